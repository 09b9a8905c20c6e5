// Recordings in the page (the desktop's format, docs/replay.md). ?replay=URL plays the recording
// at URL, headless, printing the level lines the desktop prints for it; a recording dropped on
// the page is played the same way. ?record=1 records the run; window.ballmaze.saveRecording()
// (or Ctrl+S) downloads it as a file the desktop's --replay plays. Runs before the program starts.
(function () {
  const page = window.ballmaze;
  const query = new URLSearchParams(location.search);
  const dropKey = 'ballmaze-dropped-replay';

  const source = query.get('replay');
  if (source !== null) {
    Module.preRun.push(() => {
      if (source === 'dropped') {
        FS.writeFile('/tmp/replay.rec', sessionStorage.getItem(dropKey) || '');
        return;
      }
      addRunDependency('ballmaze-replay');
      fetch(source, { cache: 'no-cache' })
        .then((r) => {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.text();
        })
        .then((text) => FS.writeFile('/tmp/replay.rec', text))
        // The program then says the file is missing, and ends with exit code 2.
        .catch((e) => console.warn('replay: cannot fetch ' + source + ': ' + e.message))
        .finally(() => removeRunDependency('ballmaze-replay'));
    });
  }

  // A dropped recording: kept for this tab, then the page loads again to play it.
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) return;
    file.text().then((text) => {
      sessionStorage.setItem(dropKey, text);
      const q = new URLSearchParams(location.search);
      q.delete('record');
      q.set('replay', 'dropped');
      location.search = q.toString();
    });
  });

  // The recording so far, closed first so the file is whole (what is played after is not in it).
  page.recording = () => {
    if (!Module._ballmaze_finish_recording || !Module._ballmaze_finish_recording()) return null;
    try {
      return FS.readFile('/tmp/run.rec', { encoding: 'utf8' });
    } catch (_) {
      return null;
    }
  };
  page.saveRecording = () => {
    const text = page.recording();
    if (text === null) {
      console.warn('replay: this run is not recorded (open the page with ?record=1)');
      return false;
    }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    a.download = 'ballmaze-' + new Date().toISOString().replace(/[:.]/g, '-') + '.rec';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    return true;
  };
  window.addEventListener('keydown', (e) => {
    if (e.key === 's' && (e.ctrlKey || e.metaKey) && query.has('record')) {
      e.preventDefault();
      page.saveRecording();
    }
  });
})();
