// Frames per second of the page in headless chromium's software renderer (SwiftShader) on a
// phone-sized viewport at each device pixel ratio, the main screen drawn with its level, and a
// screenshot of each (not a test; medians of the runs). One line per ratio:
//   frames: dpr=D css=WxH pixels=PWxPH fps=F runs=... gpu_cpu_ms=G main_cpu_ms=M
//           ui_quads=Q ui_draws=D ui_px=P ui_uploads=U ui_upload_px=UP
// gpu_cpu_ms and main_cpu_ms: CPU time per frame of chromium's GPU process (where SwiftShader
// draws, on all its threads) and of the page's renderer process (the wasm loop and WebGL's
// calls), from /proc; a loaded machine stretches frames but much less the CPU a frame takes.
// The ui_ figures are the last frame's (ballmaze_ui_stats): ui_px the pixels its quads cover.
//   node web/tests/frames.mjs [runs] [shots-dir]
// BALLMAZE_WEB_BUNDLES=a,b measures two bundles in turns (an A/B of a change), one line each.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');
const runs = Number(process.argv[2] || 3);
const shots = process.argv[3];
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

// CPU seconds so far of the browser's processes of one type (gpu-process, renderer); NaN where
// /proc cannot tell.
function cpuSeconds(type) {
  let total = 0;
  try {
    for (const d of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(d)) continue;
      try {
        if (!fs.readFileSync(`/proc/${d}/cmdline`, 'utf8').includes(`--type=${type}`)) continue;
        const fields = fs.readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ');
        total += (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in ticks
      } catch {}  // a process that just went
    }
  } catch {
    return NaN;
  }
  return total;
}

const bundles = (process.env.BALLMAZE_WEB_BUNDLES || bundle).split(',');
const servers = await Promise.all(bundles.map((b) => serveBundle(b)));
const browser = await launchChromium();
const css = { width: 390, height: 844 };
for (const dpr of [1, 2, 3]) {
  const got = bundles.map(() => ({ fps: [], gpu: [], main: [], ui: null }));
  for (let i = 0; i < runs; ++i) {
    for (let b = 0; b < bundles.length; ++b) {  // in turns, so both see the same load
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ ...css, deviceScaleFactor: dpr, hasTouch: true });
      await page.goto(`http://127.0.0.1:${servers[b].address().port}/`);
      await page.waitForFunction(() => window.ballmaze && window.ballmaze.firstFrameMs !== null, { timeout: 60000 });
      await new Promise((r) => setTimeout(r, 2000));  // the main screen's entrance
      const gpu0 = cpuSeconds('gpu-process'), main0 = cpuSeconds('renderer');
      const [fps, frames] = await page.evaluate(() => new Promise((resolve) => {
        let n = 0;
        const t0 = performance.now();
        const tick = (t) => {
          ++n;
          if (t - t0 < 4000) requestAnimationFrame(tick);
          else resolve([(n * 1000) / (t - t0), n]);
        };
        requestAnimationFrame(tick);
      }));
      const r = got[b];
      r.fps.push(fps);
      r.gpu.push(((cpuSeconds('gpu-process') - gpu0) * 1000) / frames);
      r.main.push(((cpuSeconds('renderer') - main0) * 1000) / frames);
      r.ui = await page.evaluate(() => {
        const p = Module._ballmaze_ui_stats ? Module._ballmaze_ui_stats() : 0;
        return p ? Array.from(Module.HEAPF64.subarray(p / 8, p / 8 + 5)) : null;
      });
      if (shots && i === 0) {
        const tag = bundles.length > 1 ? `-${b}` : '';
        await page.screenshot({ path: path.join(shots, `frames-dpr${dpr}${tag}.png`) });
      }
      await context.close();
    }
  }
  for (let b = 0; b < bundles.length; ++b) {
    const r = got[b];
    const ui = r.ui ? ` ui_quads=${r.ui[0]} ui_draws=${r.ui[1]} ui_px=${Math.round(r.ui[2])} ui_uploads=${r.ui[3]} ` +
                      `ui_upload_px=${r.ui[4]}` : '';
    const which = bundles.length > 1 ? ` bundle=${bundles[b]}` : '';
    console.log(`frames: dpr=${dpr} css=${css.width}x${css.height} pixels=${css.width * dpr}x${css.height * dpr} ` +
                `fps=${median(r.fps).toFixed(1)} runs=${r.fps.map((v) => v.toFixed(1)).join(',')} ` +
                `gpu_cpu_ms=${median(r.gpu).toFixed(1)} main_cpu_ms=${median(r.main).toFixed(1)}${ui}${which}`);
  }
}
await browser.close();
servers.forEach((s) => s.close());
