// One game per origin: two tabs of the page would each save their own progress over the other's.
// The first tab holds a Web Lock for as long as it lives (the browser frees it when the tab closes
// or crashes); a later tab says so on the page, in both languages, and neither plays nor touches
// the stored progress until it gets the lock. web/pre.js loads the progress only then, so the
// waiting tab starts from what the first one saved. Runs before the program starts.
(function () {
  const page = window.ballmaze;
  let granted;
  Module.ballmazeTurn = new Promise((resolve) => { granted = resolve; });
  const locks = navigator.locks;
  if (!locks) {
    console.warn('page: this browser has no Web Locks; a second tab of the game could save over this one');
    granted();
    return;
  }
  const held = () => new Promise(() => {});  // kept until the tab goes
  let notice = null;
  function showNotice() {
    notice = document.createElement('div');
    notice.id = 'other-tab';
    notice.setAttribute('role', 'alert');
    notice.style.cssText = 'position:fixed;inset:0;display:flex;flex-direction:column;justify-content:center;' +
      'align-items:center;gap:12px;padding:24px;background:#000;color:#fff;font:18px/1.5 sans-serif;' +
      'text-align:center;z-index:10';
    // (No destructuring here: the toolchain's minifier mangles it.)
    const lines = [{ lang: 'zh', text: '游戏已在另一个标签页中打开。关闭那个标签页后，游戏会在这里继续。' },
                   { lang: 'en', text: 'The game is already open in another tab. It continues here once that tab is closed.' }];
    lines.forEach((line) => {
      const p = document.createElement('p');
      p.lang = line.lang;
      p.style.margin = '0';
      p.textContent = line.text;
      notice.appendChild(p);
    });
    document.body.appendChild(notice);
  }
  locks.request('ballmaze-game', { ifAvailable: true }, (lock) => {
    if (lock) {
      granted();
      return held();
    }
    page.otherTab = true;
    showNotice();
    console.log('page: the game is open in another tab; waiting for it to close');
    locks.request('ballmaze-game', () => {
      page.otherTab = false;
      if (notice) notice.remove();
      console.log('page: the other tab has closed; starting here');
      granted();
      return held();
    });
    return undefined;
  });
})();
