// The page's budgets, printed as one line each (medians; not a test): the bundle's size
// compressed, the time to the first drawn frame in headless chromium, and one physics step of
// the boss level with 300 balls (?bench=). Compare the step with bench_game_bench's ours_mean_ms.
//   node web/tests/budgets.mjs [runs]
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');
const runs = Number(process.argv[2] || 5);
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

let raw = 0, gz = 0;
for (const f of readdirSync(bundle)) {
  const body = readFileSync(path.join(bundle, f));
  raw += body.length;
  gz += gzipSync(body, { level: 9 }).length;
}
console.log(`budget: bundle bytes=${raw} gzip_bytes=${gz} gzip_mb=${(gz / 1e6).toFixed(2)}`);

const server = await serveBundle(bundle);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new',
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const first = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 540, height: 960 });
  await page.goto(base);
  await page.waitForFunction(() => window.ballmaze && window.ballmaze.firstFrameMs !== null, { timeout: 60000 });
  first.push(await page.evaluate(() => window.ballmaze.firstFrameMs));
  await context.close();
}
console.log(`budget: first_frame_ms median=${median(first).toFixed(0)} runs=${first.map((v) => v.toFixed(0)).join(',')}`);
for (const mode of ['still', 'rocking']) {
  const steps = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    let line = null;
    page.on('console', (m) => { if (m.text().startsWith('bench:')) line = m.text(); });
    await page.goto(base + '?bench=' + mode);
    await page.waitForFunction(() => window.ballmaze && window.ballmaze.ended, { timeout: 300000 });
    steps.push(Number(/ours_mean_ms=([0-9.]+)/.exec(line)[1]));
    await context.close();
  }
  console.log(`budget: boss_step mode=${mode} wasm_ours_mean_ms median=${median(steps).toFixed(3)} runs=${steps.join(',')}`);
}
await browser.close();
server.close();
