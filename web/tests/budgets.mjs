// The page's budgets, printed as one line each (medians; not a test): the bundle's size
// compressed, the bytes a first visit transfers from scripts/web's server (web/page/serve.py,
// the brotli copies), the time to the first drawn frame in headless chromium on a first visit
// and offline from the service worker's copy, and one physics step of the boss level with 300
// balls (?bench=). Compare the step with bench_game_bench's ours_mean_ms.
//   node web/tests/budgets.mjs [runs]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');
const runs = Number(process.argv[2] || 5);
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

// The files the page is made of (not the compressed copies beside them).
const files = JSON.parse(/const FILES = (.*);/.exec(readFileSync(path.join(bundle, 'sw.js'), 'utf8'))[1]).concat(['sw.js']);
let raw = 0, gz = 0, br = 0;
for (const f of files) {
  const body = readFileSync(path.join(bundle, f));
  raw += body.length;
  gz += gzipSync(body, { level: 9 }).length;
  br += brotliCompressSync(body).length;
}
console.log(`budget: bundle files=${files.length} bytes=${raw} gzip_bytes=${gz} gzip_mb=${(gz / 1e6).toFixed(2)} brotli_mb=${(br / 1e6).toFixed(2)}`);

const server = await serveBundle(bundle);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
// A first visit through scripts/web's server, then the same page offline: the server stops and the
// page loads again from the service worker's copy.
const py = spawn('python3', [path.join(root, 'web/page/serve.py'), bundle, '--port', '0'],
                 { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, BALLMAZE_SERVE_BYTES: '1' } });
let sent = 0;
py.stderr.on('data', (d) => { for (const m of String(d).matchAll(/^sent \S+ (\d+)$/gm)) sent += Number(m[1]); });
const pyPort = await new Promise((done) => py.stdout.once('data', (d) => done(Number(/:(\d+)\//.exec(String(d))[1]))));
const first = [], offline = [], transfer = [];
const firstFrame = async (page) => {
  await page.waitForFunction(() => window.ballmaze && window.ballmaze.firstFrameMs !== null, { timeout: 60000 });
  return page.evaluate(() => window.ballmaze.firstFrameMs);
};
for (let i = 0; i < runs; ++i) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 540, height: 960 });
  const cdp = await page.createCDPSession();
  sent = 0;
  await page.goto(`http://127.0.0.1:${pyPort}/`);
  first.push(await firstFrame(page));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 500));
  transfer.push(sent);
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.reload();
  offline.push(await firstFrame(page));
  await context.close();
}
py.kill();
console.log(`budget: first_frame_ms median=${median(first).toFixed(0)} runs=${first.map((v) => v.toFixed(0)).join(',')}`);
console.log(`budget: first_frame_offline_ms median=${median(offline).toFixed(0)} runs=${offline.map((v) => v.toFixed(0)).join(',')}`);
console.log(`budget: first_visit_transfer_bytes median=${median(transfer)} runs=${transfer.join(',')} (bodies the server sent: the page and the service worker's copy)`);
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
