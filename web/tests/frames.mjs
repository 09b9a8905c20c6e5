// Frames per second of the page in headless chromium's software renderer (SwiftShader) on a
// phone-sized viewport at each device pixel ratio, the main screen drawn with its level, and a
// screenshot of each (not a test; medians of the runs). One line per ratio:
//   frames: dpr=D css=WxH pixels=PWxPH fps=F runs=...
//   node web/tests/frames.mjs [runs] [shots-dir]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');
const runs = Number(process.argv[2] || 3);
const shots = process.argv[3];
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serveBundle(bundle);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
const css = { width: 390, height: 844 };
for (const dpr of [1, 2, 3]) {
  const fps = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ ...css, deviceScaleFactor: dpr, hasTouch: true });
    await page.goto(base);
    await page.waitForFunction(() => window.ballmaze && window.ballmaze.firstFrameMs !== null, { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 2000));  // the main screen's entrance
    fps.push(await page.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const t0 = performance.now();
      const tick = (t) => {
        ++n;
        if (t - t0 < 4000) requestAnimationFrame(tick);
        else resolve((n * 1000) / (t - t0));
      };
      requestAnimationFrame(tick);
    })));
    if (shots && i === 0) await page.screenshot({ path: path.join(shots, `frames-dpr${dpr}.png`) });
    await context.close();
  }
  console.log(`frames: dpr=${dpr} css=${css.width}x${css.height} pixels=${css.width * dpr}x${css.height * dpr} ` +
              `fps=${median(fps).toFixed(1)} runs=${fps.map((v) => v.toFixed(1)).join(',')}`);
}
await browser.close();
server.close();
