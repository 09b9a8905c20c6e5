// The page around the game: progress on persistent storage, pointer and key input, sound on the
// first tap, and what a run prints. Runs before the program starts.
(function () {
  const page = (window.ballmaze = { started: false, ended: false, exitCode: null, syncs: 0, syncing: false,
                                    firstFrameMs: null, lines: [], otherTab: false });
  const status = document.getElementById('status');
  const output = document.getElementById('output');

  // Lines the program prints go to the console exactly as the desktop prints them; a run with
  // nothing to draw (the bot's headless levels) shows them on the page too.
  Module.print = (text) => {
    console.log(text);
    page.lines.push(text);
    if (output && output.style.display === 'block') output.textContent += text + '\n';
  };
  Module.printErr = (text) => console.warn(text);

  // Progress: /data is the browser's IndexedDB, loaded before main runs and written back after
  // each committed save batch (the store calls ballmazeStoreWritten from its commit hook).
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('ballmaze-data');
    // Loaded only once this tab is the game's one tab (web/one_tab.js), so it starts from the
    // progress the other tab saved last.
    (Module.ballmazeTurn || Promise.resolve()).then(() => FS.syncfs(true, (err) => {
      if (err) console.warn('storage: cannot load saved progress: ' + err);
      removeRunDependency('ballmaze-data');
    }));
  });
  let again = false;
  function syncOut() {
    if (page.syncing) { again = true; return; }
    page.syncing = true;
    FS.syncfs(false, (err) => {
      page.syncing = false;
      if (err) console.warn('storage: cannot write progress to the browser: ' + err);
      else page.syncs++;
      if (again) { again = false; syncOut(); }
    });
  }
  Module.ballmazeStoreWritten = () => setTimeout(syncOut, 0);

  Module.ballmazeStarted = () => {
    page.started = true;
    const headless = !Module.ctx;
    if (status) status.textContent = headless ? 'autoplay…' : '';
    if (headless && output) output.style.display = 'block';
    if (!headless) requestAnimationFrame(() => requestAnimationFrame(() => {
      page.firstFrameMs = performance.now();
      console.log('page: first frame after ' + page.firstFrameMs.toFixed(0) + ' ms');
    }));
  };
  Module.ballmazeEnded = (code) => {
    page.ended = true;
    page.exitCode = code;
    if (status) status.textContent = code === 0 ? '' : 'exit ' + code;
  };
  Module.setStatus = (text) => { if (status && !page.started) status.textContent = text; };

  // Pointer events: the mouse (id -1) and each touch or pen (its pointer id). Positions in CSS
  // pixels from the canvas's corner; the program maps them onto the drawn area.
  const canvas = Module.canvas;
  function send(type, e) {
    if (!Module._ballmaze_pointer) return;
    const r = canvas.getBoundingClientRect();
    const id = e.pointerType === 'mouse' ? -1 : e.pointerId;
    if (e.pointerType === 'mouse' && e.button !== undefined && type !== 1 && e.button !== 0) return;
    Module._ballmaze_pointer(type, e.clientX - r.left, e.clientY - r.top, id);
  }
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.focus();
    try { canvas.setPointerCapture(e.pointerId); } catch (_) {}
    // Browsers start sound only from a gesture: the first tap resumes it.
    const a = Module.ballmazeAudio;
    if (a && a.ctx && a.ctx.state !== 'running') a.ctx.resume();
    send(0, e);
  });
  canvas.addEventListener('pointermove', (e) => { e.preventDefault(); send(1, e); });
  canvas.addEventListener('pointerup', (e) => { e.preventDefault(); send(2, e); });
  canvas.addEventListener('pointercancel', (e) => send(2, e));
  for (const t of ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'])
    canvas.addEventListener(t, (e) => e.preventDefault(), { passive: false });
  document.addEventListener('selectstart', (e) => e.preventDefault());
  window.addEventListener('keydown', (e) => {
    const codes = { Escape: 27, F3: 114, F11: 122, F12: 123, ' ': 32, Enter: 13 };
    if (codes[e.key] === undefined || e.repeat) return;
    if (e.key !== 'F11' && e.key !== 'F12') e.preventDefault();
    if (Module._ballmaze_key) Module._ballmaze_key(codes[e.key]);
  });
  document.addEventListener('visibilitychange', () => {
    if (Module._ballmaze_focus) Module._ballmaze_focus(document.hidden ? 0 : 1);
  });
})();
