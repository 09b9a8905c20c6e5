// Starts the game's script (index.js) once the page knows which bundle it runs. The first visit
// loads it from the server and installs the offline copy (sw.js) once the game runs. Later visits run from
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
  const register = () => sw.register('sw.js').catch((e) => {
    console.warn('page: no offline copy: ' + e.message);
    return null;
  });
  // A first visit: the game first, then the offline copy, once the game runs (its files are in
  // the HTTP cache by then, so the worker's fetches are answered with 304s, not downloaded again).
  if (!sw.controller) {
    start();
    const t0 = Date.now();
    const later = () => (window.ballmaze && window.ballmaze.started) || Date.now() - t0 > 20000 ? register() : setTimeout(later, 100);
    later();
    return;
  }
  (async () => {
    const reg = await register();
    if (!reg) {
      start();
      return;
    }
    const controller = sw.controller;
    try {
      await within(4000, reg.update());
    } catch (_) {
      // Offline or slow: play the copy there is.
    }
    // A small bundle installs fast: the new worker may have taken over before this line.
    const tookOver = () => sw.controller !== controller;
    const next = reg.installing || reg.waiting || (tookOver() ? reg.active : null);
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
        if (tookOver()) done();
      }));
      sessionStorage.setItem('ballmaze-updated', '1');
      location.reload();
    } catch (e) {
      console.warn('page: the new bundle did not install (' + e.message + '); playing the one there is');
      start();
    }
  })();
})();
