// Starts the game's script (index.js) once the page knows which bundle it runs. The first visit
// loads it from the server and installs the offline copy (sw.js) meanwhile. Later visits run from
// that copy; the page first asks the server whether a newer bundle is out (offline this fails at
// once) and, when one is, waits until it is installed whole, then loads again from it: a page
// never starts on a mix of old and new files.
(function () {
  const start = () => {
    const s = document.createElement('script');
    s.src = 'index.js';
    s.async = true;
    document.body.appendChild(s);
  };
  const sw = navigator.serviceWorker;
  if (!sw || !window.isSecureContext) {
    start();
    return;
  }
  const within = (ms, promise) => Promise.race([promise, new Promise((_, fail) => setTimeout(() => fail(new Error('timed out')), ms))]);
  (async () => {
    let reg;
    try {
      reg = await sw.register('sw.js');
    } catch (e) {
      console.warn('page: no offline copy: ' + e.message);
      start();
      return;
    }
    if (!sw.controller) {
      start();
      return;
    }
    try {
      await within(4000, reg.update());
    } catch (_) {
      // Offline or slow: play the copy there is.
    }
    const next = reg.installing || reg.waiting;
    if (!next || sessionStorage.getItem('ballmaze-updated') === '1') {
      sessionStorage.removeItem('ballmaze-updated');
      start();
      return;
    }
    console.log('page: a new bundle is out; loading it');
    try {
      await within(60000, new Promise((done, fail) => {
        sw.addEventListener('controllerchange', done);
        next.addEventListener('statechange', () => { if (next.state === 'redundant') fail(new Error('install failed')); });
      }));
      sessionStorage.setItem('ballmaze-updated', '1');
      location.reload();
    } catch (e) {
      console.warn('page: the new bundle did not install (' + e.message + '); playing the one there is');
      start();
    }
  })();
})();
