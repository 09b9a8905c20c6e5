// What the page keeps through what a phone and a browser do to it: a phone turned mid-level and
// back still turns the maze as far per drag, a second tab waits for the first instead of saving
// over it, and a reload on the result screen keeps the won level's gems. Needs the bundle
// (scripts/web --build-only).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { serveBundle } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = process.env.BALLMAZE_WEB_BUNDLE || path.join(root, 'build-web/bundle');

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

const phone = { width: 390, height: 844, hasTouch: true, isMobile: true };
async function open(context, query = '', viewport = phone) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e.message));
  await page.goto(base + query);
  return page;
}
const drawing = (page) =>
  page.waitForFunction(() => window.ballmaze && window.ballmaze.firstFrameMs !== null, { timeout: 60000 });
const frames = (page, n) =>
  page.evaluate((n) => new Promise((done) => {
    const step = () => (n-- <= 0 ? done() : requestAnimationFrame(step));
    step();
  }), n);
const stored = (page) => page.evaluate(() => ({ level: Module._ballmaze_stored_level(), gems: Module._ballmaze_stored_gems() }));

// The maze's pivot in CSS pixels, where its up points (degrees clockwise from screen up), and the
// drawn area's width in CSS pixels (pillarboxed on a landscape screen, as the game draws it).
async function maze(page) {
  return page.evaluate(() => {
    const p = Module._ballmaze_maze_probe();
    if (!p) return null;
    const f = HEAPF32.subarray(p >> 2, (p >> 2) + 3);
    const c = Module.canvas, ratio = c.width / c.clientWidth;
    const contentW = c.width / c.height > 9 / 16 ? Math.round(c.height * 9 / 16) : c.width;
    const left = Math.floor((c.width - contentW) / 2);
    return { x: (f[0] + left) / ratio, y: (c.height - f[1]) / ratio, angle: f[2], width: contentW / ratio };
  });
}
const turned = (from, to) => ((to - from + 540) % 360) - 180;

describe('the page holds', () => {
  test('a phone turned mid-level and back: drags turn the maze as far as before, each way', async () => {
    const context = await browser.createBrowserContext();
    const page = await open(context, '?lang=en');
    await drawing(page);
    await page.touchscreen.tap(phone.width / 2, phone.height * 0.6);
    await frames(page, 30);
    // A 60 degree touch drag around the maze, at the same distance from it in the world on any
    // screen: the game keeps the width of the view, so a share of the drawn width.
    async function drag(from, by) {
      const start = await maze(page);
      assert.ok(start, 'a level is on the screen');
      const r = 0.38 * start.width;
      const at = (deg) => ({ x: start.x + r * Math.sin(deg * Math.PI / 180), y: start.y - r * Math.cos(deg * Math.PI / 180) });
      await page.touchscreen.touchStart(at(from).x, at(from).y);
      for (let i = 1; i <= 12; ++i) {
        await page.touchscreen.touchMove(at(from + by * i / 12).x, at(from + by * i / 12).y);
        await frames(page, 1);
      }
      await page.touchscreen.touchEnd();
      await frames(page, 40);
      return turned(start.angle, (await maze(page)).angle);
    }
    const bothWays = async () => [await drag(200, 60), await drag(260, -60)];
    const [cw0, ccw0] = await bothWays();
    assert.ok(cw0 > 15 && ccw0 < -15, `turned ${cw0.toFixed(1)} and ${ccw0.toFixed(1)} for drags of +60 and -60`);
    for (const viewport of [{ ...phone, width: phone.height, height: phone.width }, phone]) {
      await page.setViewport(viewport);
      await frames(page, 10);
      const [cw, ccw] = await bothWays();
      const what = `${viewport.width}x${viewport.height}: turned ${cw.toFixed(1)} / ${ccw.toFixed(1)}, before ${cw0.toFixed(1)} / ${ccw0.toFixed(1)}`;
      assert.ok(Math.abs(cw - cw0) <= 0.1 * cw0 && Math.abs(ccw - ccw0) <= -0.1 * ccw0, what);
    }
    await context.close();
  });

  test('a second tab says so and waits, then starts from what the first one saved', async () => {
    const context = await browser.createBrowserContext();
    const first = await open(context, '?autoplay=1&seed=1');
    await first.waitForFunction(() => window.ballmaze.ended, { timeout: 120000, polling: 100 });
    await first.waitForFunction(() => window.ballmaze.syncs > 0 && !window.ballmaze.syncing, { timeout: 10000 });
    const second = await open(context, '');
    await second.waitForSelector('#other-tab', { timeout: 20000 });
    const notice = await second.$eval('#other-tab', (n) => n.innerText);
    assert.match(notice, /另一个标签页/);
    assert.match(notice, /another tab/);
    await frames(second, 30);
    // Nothing runs meanwhile, so nothing can be written.
    assert.deepEqual(await second.evaluate(() => [window.ballmaze.started, window.ballmaze.syncs]), [false, 0]);
    await first.close();
    await drawing(second);
    assert.equal(await second.$('#other-tab'), null);
    assert.equal((await stored(second)).level, 2, 'the level the first tab reached');
    await context.close();
  });

  test('a reload on the result screen keeps the won level and its gems', async () => {
    const context = await browser.createBrowserContext();
    // The bot plays level 1 in sight, as a person would, and stays on the result screen for a
    // while before it taps on.
    const page = await open(context, '?autoplay=1&watch=1&seed=1');
    await page.waitForFunction(() => window.ballmaze.lines.some((l) => /^level=1 .*result=completed/.test(l)),
                               { timeout: 120000, polling: 50 });
    // The win's save has reached the browser's storage; the next-level tap comes seconds later.
    await new Promise((done) => setTimeout(done, 300));
    await page.waitForFunction(() => !window.ballmaze.syncing, { timeout: 10000, polling: 20 });
    await page.reload();
    await drawing(page);
    assert.deepEqual(await stored(page), { level: 2, gems: 50 });
    await context.close();
  });
});
