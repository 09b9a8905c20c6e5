// The page as something to ship: installable (the DevTools' installability check), playable
// offline after the first visit, a new bundle taken on the next load without mixing files,
// scripts/web's server sending the compressed copies with the right headers, and recordings
// crossing between the desktop build and the page both ways. Needs the bundle and the desktop
// build (build/src/app/ballmaze, or BALLMAZE_NATIVE).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { launchChromium } from './browser.mjs';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');
const native = process.env.BALLMAZE_NATIVE || path.join(root, 'build/src/app/ballmaze');
const temp = () => mkdtempSync(path.join(tmpdir(), 'ballmaze-ship-'));

let browser;
before(async () => {
  browser = await launchChromium();
});
after(() => browser?.close());

async function open(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 540, height: 960 });
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e.message));
  if (url) await page.goto(url);
  return page;
}
const ended = (page) => page.waitForFunction(() => window.ballmaze && window.ballmaze.ended, { timeout: 120000, polling: 100 });
const levelLines = (lines) => lines.filter((l) => l.startsWith('level=')).map((l) => l.replace(/ wall_m?s=[0-9.]+/g, ''));
// The service worker has installed the bundle and controls the page.
const offlineReady = (page) =>
  page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000, polling: 100 });
const stop = (server) => new Promise((done) => { server.closeAllConnections(); server.close(done); });

describe('shipping the page', () => {
  test('the page is installable: a manifest with its icons and an offline copy', async () => {
    const server = await serveBundle(bundle);
    // Not a context of its own: chromium installs nothing from an incognito one.
    const page = await open(browser.defaultBrowserContext(), `http://127.0.0.1:${server.address().port}/`);
    await offlineReady(page);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = JSON.parse(readFileSync(path.join(bundle, 'manifest.webmanifest'), 'utf8'));
    const icons = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).sort();
    assert.deepEqual(icons, ['192x192 any', '192x192 maskable', '512x512 any', '512x512 maskable']);
    assert.match(manifest.name, /球球迷宫/);
    assert.match(manifest.name, /Ball Maze/);
    await page.close();
    await stop(server);
  });

  test('after one visit it plays offline, and a changed bundle is taken whole on the next load', async () => {
    const dir = temp();
    cpSync(bundle, dir, { recursive: true });
    let server = await serveBundle(dir);
    const port = server.address().port, base = `http://127.0.0.1:${port}/`;
    const context = await browser.createBrowserContext();
    let page;
    // A failure must not leave the browser context or the server open: node would not exit.
    try {
      page = await open(context, base + '?lang=en');
      await offlineReady(page);
      await stop(server);
      server = null;
      // The server is gone: the bot plays a level from the offline copy.
      await page.goto(base + '?autoplay=1&seed=1');
      await ended(page);
      assert.equal(await page.evaluate(() => window.ballmaze.exitCode), 0);
      assert.match(levelLines(page.lines)[0] || '', /^level=1 .*result=completed/);

      // A new build: another page, stamped again (a new sw.js), served where the old one was.
      const html = path.join(dir, 'index.html');
      writeFileSync(html, readFileSync(html, 'utf8').replace('<head>', '<head>\n<meta name="bundle-mark" content="2">'));
      execFileSync('node', [path.join(root, 'web/page/finish-bundle.mjs'), dir]);
      const version = /const VERSION = '([0-9a-f]+)'/.exec(readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
      server = await serveBundle(dir, port);
      page.lines.length = 0;
      await page.goto(base + '?lang=en');
      await page.waitForFunction(() => document.querySelector('meta[name=bundle-mark]') && window.ballmaze && window.ballmaze.started,
                                 { timeout: 60000, polling: 100 })
        .catch((e) => { throw new Error(`${e.message}; the page said: ${page.lines.slice(-8).join(' | ')}`); });
      // One cache, the new bundle's: the old one went once the new one was complete.
      assert.deepEqual(await page.evaluate(() => caches.keys()), ['ballmaze-' + version]);
    } finally {
      await context.close();
      if (server) await stop(server);
    }
  });

  test("scripts/web's server sends the compressed copy a browser accepts, with its type and cache headers", async () => {
    const server = spawn('python3', [path.join(root, 'web/page/serve.py'), bundle, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const port = await new Promise((done) => server.stdout.once('data', (d) => done(Number(/:(\d+)\//.exec(String(d))[1]))));
      const get = (name, headers = {}) => new Promise((done, fail) => {
        http.get({ host: '127.0.0.1', port, path: '/' + name, headers }, (res) => {
          const parts = [];
          res.on('data', (d) => parts.push(d));
          res.on('end', () => done({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
        }).on('error', fail);
      });
      const wasm = readFileSync(path.join(bundle, 'index.wasm'));
      const cases = [
        { accept: 'gzip, deflate, br', encoding: 'br', decode: brotliDecompressSync },
        { accept: 'gzip', encoding: 'gzip', decode: gunzipSync },
        { accept: '', encoding: undefined, decode: (b) => b },
      ];
      for (const { accept, encoding, decode } of cases) {
        const r = await get('index.wasm', accept ? { 'Accept-Encoding': accept } : {});
        assert.equal(r.status, 200);
        assert.equal(r.headers['content-encoding'], encoding, accept);
        assert.equal(r.headers['content-type'], 'application/wasm');
        assert.equal(r.headers['cache-control'], 'no-cache');
        assert.equal(r.headers.vary, 'Accept-Encoding');
        assert.ok(decode(r.body).equals(wasm), `the ${encoding || 'plain'} body is the program`);
        if (encoding === 'br') assert.ok(r.body.length < wasm.length / 2, `brotli: ${r.body.length} of ${wasm.length} bytes`);
        const again = await get('index.wasm', { 'Accept-Encoding': accept, 'If-None-Match': r.headers.etag });
        assert.equal(again.status, 304);
      }
      assert.equal((await get('manifest.webmanifest')).headers['content-type'], 'application/manifest+json');
      assert.equal((await get('?autoplay=1')).headers['content-type'], 'text/html; charset=utf-8');
      assert.equal((await get('../CMakeLists.txt')).status, 404);
      assert.equal((await get('index.wasm.gz')).status, 404);
    } finally {
      server.kill();
    }
  });

  test('a desktop recording plays in the page (by URL and dropped) and a page recording on the desktop, to the same lines', async () => {
    const dir = temp();
    const desktopRec = path.join(dir, 'desktop.rec');
    const desktop = execFileSync(native, ['--headless', '--autoplay', '--levels', '2', '--seed', '4', '--bot', 'mixed',
                                          '--record', desktopRec, '--data-dir', temp()]).toString().split('\n');
    const want = levelLines(desktop);
    assert.equal(want.length, 2);
    const server = await serveBundle(bundle);
    const base = `http://127.0.0.1:${server.address().port}/`;
    const context = await browser.createBrowserContext();
    // By URL (the test answers for the recording's address).
    const page = await open(context);
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url().endsWith('/desktop.rec') ? r.respond({ body: readFileSync(desktopRec, 'utf8') }) : r.continue()));
    await page.goto(base + '?replay=desktop.rec');
    await ended(page);
    assert.equal(await page.evaluate(() => window.ballmaze.exitCode), 0);
    assert.deepEqual(levelLines(page.lines), want);
    // Dropped on the page. One game per origin: the first tab goes before the next can start.
    await page.close();
    const dropped = await open(context, base + '?lang=en');
    await dropped.waitForFunction(() => window.ballmaze && window.ballmaze.started, { timeout: 60000 });
    await dropped.evaluate((text) => {
      const dt = new DataTransfer();
      dt.items.add(new File([text], 'desktop.rec'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, readFileSync(desktopRec, 'utf8'));
    await dropped.waitForFunction(() => location.search.includes('replay=dropped') && window.ballmaze && window.ballmaze.ended,
                                  { timeout: 120000, polling: 100 });
    assert.deepEqual(levelLines(dropped.lines), want);

    // The other way: the page records the bot's run, the desktop replays it.
    await dropped.close();
    const rec = await open(context, base + '?autoplay=2&seed=6&bot=mixed&record=1');
    await ended(rec);
    const text = await rec.evaluate(() => window.ballmaze.recording());
    assert.match(text || '', /^ballmaze-replay 1\n[^]*\nend \d+ [0-9a-f]{8}\n$/);
    const pageRec = path.join(dir, 'page.rec');
    writeFileSync(pageRec, text);
    const replayed = execFileSync(native, ['--replay', pageRec, '--headless']).toString().split('\n');
    const got = levelLines(rec.lines);
    assert.equal(got.length, 2);
    assert.deepEqual(levelLines(replayed), got);
    // Chromium refuses the next new context when one goes while its service worker installs.
    await rec.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await context.close();
    await stop(server);
  });
});
