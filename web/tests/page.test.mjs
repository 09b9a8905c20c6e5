// The game's page in headless chromium: the bot's levels print what the desktop prints, a drag
// turns the maze the way the finger goes, progress survives a reload, and the screens have the
// game's colours. Needs the bundle (scripts/web --build-only) and, for the first check, the
// desktop build (build/src/app/ballmaze, or BALLMAZE_NATIVE).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');
const native = process.env.BALLMAZE_NATIVE || path.join(root, 'build/src/app/ballmaze');

let server, browser, base;
before(async () => {
  server = await serveBundle(bundle);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A page in a fresh profile (its own IndexedDB), portrait phone-sized unless told otherwise.
async function open(context, query = '', viewport = { width: 540, height: 960, hasTouch: true }) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e.message));
  await page.goto(base + query);
  return page;
}
// Closes a test's context once each of its pages' offline copy is installed: chromium refuses the
// next new context when one goes while its service worker is still installing.
async function close(context) {
  for (const page of await context.pages())
    await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
                                            new Promise((done) => setTimeout(() => done(false), 15000))])).catch(() => {});
  return context.close();
}
const ended = (page, timeout = 120000) =>
  page.waitForFunction(() => window.ballmaze && window.ballmaze.ended, { timeout, polling: 100 });
const drawing = (page) =>
  page.waitForFunction(() => window.ballmaze && window.ballmaze.firstFrameMs !== null, { timeout: 60000 });
const frames = (page, n) =>
  page.evaluate((n) => new Promise((done) => {
    const step = () => (n-- <= 0 ? done() : requestAnimationFrame(step));
    step();
  }), n);
// The lines that do not depend on the machine's speed.
const steady = (lines) => lines.filter((l) => /^(level=|autoplay:)/.test(l)).map((l) => l.replace(/ wall_m?s=[0-9.]+/g, ''));

describe('the page', () => {
  test('the bot prints the desktop build\'s level lines and summary for the same seed', async () => {
    const want = steady(execFileSync(native, ['--headless', '--autoplay', '--levels', '3', '--seed', '1', '--data-dir',
                                              mkdtempSync(path.join(tmpdir(), 'ballmaze-web-'))]).toString().split('\n'));
    assert.equal(want.length, 4);
    const context = await browser.createBrowserContext();
    const page = await open(context, '?autoplay=3&seed=1');
    await ended(page);
    assert.equal(await page.evaluate(() => window.ballmaze.exitCode), 0);
    assert.deepEqual(steady(page.lines), want);
    await close(context);
  });

  // Where the maze's up points (degrees clockwise from screen up) and its pivot in CSS pixels.
  async function maze(page) {
    return page.evaluate(() => {
      const p = Module._ballmaze_maze_probe();
      if (!p) return null;
      const f = HEAPF32.subarray(p >> 2, (p >> 2) + 3);
      const c = Module.canvas, ratio = c.width / c.clientWidth;
      // Content pixels (origin bottom-left) to CSS pixels; the test's viewport has no pillarbox.
      return { x: f[0] / ratio, y: (c.height - f[1]) / ratio, angle: f[2] };
    });
  }
  const turned = (from, to) => ((to - from + 540) % 360) - 180;

  for (const { device, sense } of [{ device: 'touch', sense: 1 }, { device: 'touch', sense: -1 }, { device: 'mouse', sense: 1 }]) {
    test(`a ${device} drag ${sense > 0 ? 'clockwise' : 'anticlockwise'} around the maze turns it that way`, async () => {
      const context = await browser.createBrowserContext();
      const page = await open(context, '?lang=en');
      await drawing(page);
      // The play tap, where the bot taps.
      const tap = { x: 270, y: 960 * 0.6 };
      if (device === 'touch') await page.touchscreen.tap(tap.x, tap.y);
      else await page.mouse.click(tap.x, tap.y);
      await frames(page, 30);
      const start = await maze(page);
      assert.ok(start, 'a level is on the screen');
      const r = 150, at = (deg) => ({ x: start.x + r * Math.sin(deg * Math.PI / 180), y: start.y - r * Math.cos(deg * Math.PI / 180) });
      const down = device === 'touch' ? (p) => page.touchscreen.touchStart(p.x, p.y) : async (p) => { await page.mouse.move(p.x, p.y); await page.mouse.down(); };
      const move = device === 'touch' ? (p) => page.touchscreen.touchMove(p.x, p.y) : (p) => page.mouse.move(p.x, p.y);
      const up = device === 'touch' ? () => page.touchscreen.touchEnd() : () => page.mouse.up();
      // Every touch and pointer move of the drag is kept from scrolling, zooming or selecting.
      await page.evaluate(() => {
        window.moves = [];
        for (const t of ['touchmove', 'pointermove']) window.addEventListener(t, (e) => moves.push([t, e.defaultPrevented]));
      });
      await down(at(200));
      for (let i = 1; i <= 12; ++i) {
        await move(at(200 + sense * 5 * i));
        await frames(page, 1);
      }
      await up();
      const moves = await page.evaluate(() => window.moves);
      const kind = device === 'touch' ? 'touchmove' : 'pointermove';
      assert.ok(moves.some(([t]) => t === kind), `no ${kind} seen`);
      assert.deepEqual(moves.filter(([, prevented]) => !prevented), []);
      await frames(page, 40);
      const end = await maze(page);
      const d = turned(start.angle, end.angle);
      // A 60 degree drag turns the maze by a good part of it, the same way.
      assert.ok(sense * d > 15 && sense * d < 90, `turned ${d.toFixed(1)} degrees for a drag of ${sense * 60}`);
      await close(context);
    });
  }

  test('the level reached is kept across a reload', async () => {
    const context = await browser.createBrowserContext();
    const first = await open(context, '?autoplay=1&seed=1');
    await ended(first);
    assert.match(steady(first.lines)[0], /^level=1 .*result=completed/);
    // The store's last batch has reached the browser's storage.
    await first.waitForFunction(() => window.ballmaze.syncs > 0 && !window.ballmaze.syncing, { timeout: 10000 });
    await first.close();
    const again = await open(context, '');
    await drawing(again);
    assert.equal(await again.evaluate(() => Module._ballmaze_stored_level()), 2);
    await again.close();
    const next = await open(context, '?autoplay=1&seed=1');
    await ended(next);
    assert.match(steady(next.lines)[0], /^level=2 /);
    await close(context);
  });

  test('a damaged progress file in the browser is moved aside and play starts afresh', async () => {
    const context = await browser.createBrowserContext();
    const first = await open(context, '?autoplay=1&seed=1');
    await ended(first);
    await first.waitForFunction(() => window.ballmaze.syncs > 0 && !window.ballmaze.syncing, { timeout: 10000 });
    await first.evaluate(() => new Promise((done) => {
      FS.writeFile('/data/progress.db', 'not a database, '.repeat(512));
      FS.syncfs(false, done);
    }));
    await first.close();
    const page = await open(context, '');
    await drawing(page);
    const files = await page.evaluate(() => FS.readdir('/data'));
    const aside = files.find((f) => /^progress\.db\.corrupt-\d+$/.test(f));
    assert.ok(aside, `no file moved aside in ${files}`);
    // Kept as it was, never written over.
    assert.equal(await page.evaluate((f) => FS.readFile('/data/' + f, { encoding: 'utf8' }), aside), 'not a database, '.repeat(512));
    // The level reached went with the damaged file.
    assert.notEqual(await page.evaluate(() => Module._ballmaze_stored_level()), 2);
    await close(context);
  });

  test('sound starts with the first tap', async () => {
    const context = await browser.createBrowserContext();
    const page = await open(context, '');
    await drawing(page);
    const state = () => page.evaluate(() => Module.ballmazeAudio && Module.ballmazeAudio.ctx.state);
    // A phone's browser keeps the page's sound suspended until the person touches it (headless
    // chromium does not, so the test puts it in that state).
    await page.evaluate(() => Module.ballmazeAudio.ctx.suspend());
    assert.equal(await state(), 'suspended');
    await page.touchscreen.tap(270, 576);
    await frames(page, 5);
    assert.equal(await state(), 'running');
    await close(context);
  });

  test('the canvas has the device\'s pixels on a phone screen', async () => {
    const context = await browser.createBrowserContext();
    const page = await open(context, '', { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await drawing(page);
    await frames(page, 2);
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, document.scrollingElement.scrollHeight]);
    assert.deepEqual(size, [720, 1280, 640]);
    await close(context);
  });

  // Colours read from the desktop build's pictures of the same screens at these points.
  const near = (got, want, what) =>
    assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 24), `${what}: rgb(${got}) is not near rgb(${want})`);
  async function pixels(page, points) {
    const png = await page.screenshot({ encoding: 'base64' });
    return page.evaluate(async (png, points) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height), g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return points.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3)));
    }, png, points);
  }

  test('the main and play screens have the game\'s colours, pillarboxed on a wide screen', async () => {
    const context = await browser.createBrowserContext();
    const page = await open(context, '');
    await drawing(page);
    await frames(page, 60);
    const probes = [
      ['sky at the top', [300, 20], [159, 195, 247]],
      ['sky at the bottom', [100, 900], [245, 217, 236]],
      ['maze ring', [110, 300], [158, 137, 225]],
      ['skin button', [60, 480], [255, 158, 41]],
    ];
    const got = await pixels(page, probes.map((p) => p[1]));
    probes.forEach(([what, , want], i) => near(got[i], want, 'main: ' + what));
    await page.touchscreen.tap(270, 576);
    await frames(page, 90);
    const play = await pixels(page, [[300, 20], [110, 300]]);
    near(play[0], [159, 195, 247], 'play: sky');
    near(play[1], [158, 137, 225], 'play: maze ring');
    // On a landscape desktop window the portrait game sits in the middle between black bars.
    await page.setViewport({ width: 1280, height: 720 });
    await frames(page, 10);
    const wide = await pixels(page, [[20, 360], [1260, 360], [640, 15]]);
    near(wide[0], [0, 0, 0], 'left bar');
    near(wide[1], [0, 0, 0], 'right bar');
    near(wide[2], [159, 195, 247], 'pillarboxed sky');
    await close(context);
  });
});
