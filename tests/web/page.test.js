// Browser tests of the web build (build/web), in the system's Chromium
// driven by puppeteer-core: start-up without console errors (beyond those
// the desktop build logs for the same content), the loading bar
// then the scene on screen, touch and mouse reaching the engine's input,
// and saved preferences surviving a reload. Prints the start-up times and
// the download size.
//
//   node --test tests/web/        (scripts/web-test runs it)
// Environment: RS_WEB_DIR (default build/web), RS_CHROMIUM (default
// /usr/bin/chromium), RS_DESKTOP (the desktop build to compare error lines
// with, default build/test/rollsmash).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const puppeteer = require('puppeteer-core');
const {PNG} = require('./png.js');
const {serve} = require('./serve.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const CHROMIUM = process.env.RS_CHROMIUM || '/usr/bin/chromium';
const WIDTH = 540, HEIGHT = 960;  // CSS pixels, device pixel ratio 1
const START_TIMEOUT = 60000;

let server, browser, base, profile;
// Error lines the desktop build logs for the same content: the page must
// add none of its own, but the content's own faults show on both.
let desktopErrors = new Set();

// Runs the desktop build headless over the same content, when one is built
// (./test builds it before these tests run), and gathers its error lines.
function gatherDesktopErrors() {
  const program = process.env.RS_DESKTOP || path.join(ROOT, 'build/test/rollsmash');
  if (!fs.existsSync(program)) {
    console.log(`# no desktop build at ${program}: every error line in the page fails the tests`);
    return;
  }
  const {spawnSync} = require('node:child_process');
  const run = spawnSync(program, ['--headless', '--frames', '240', '--seed', '7'], {
    encoding: 'utf8', timeout: 120000, cwd: ROOT,
    env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', ASAN_OPTIONS: 'detect_leaks=0'},
  });
  for (const line of String(run.stderr).split('\n'))
    if (line.startsWith('[error]')) desktopErrors.add(line);
  if (desktopErrors.size)
    console.log(`# the desktop build logs ${desktopErrors.size} error line(s) for this content too: ` +
                [...desktopErrors].join(' | '));
}

before(async () => {
  assert.ok(fs.existsSync(path.join(WEB_DIR, 'index.html')), `${WEB_DIR}/index.html is missing: run ./web first`);
  gatherDesktopErrors();
  server = await serve(WEB_DIR);
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-chromium-'));
  const args = [
    // WebGL 2 without a GPU: the software renderer behind ANGLE.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--no-first-run', '--no-default-browser-check', '--disable-quic', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required',
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, userDataDir: profile, args});
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) fs.rmSync(profile, {recursive: true, force: true});
});

// A page at the phone-like size, with its console collected.
// Each page has a browser context of its own: no storage, cache or
// service worker carries over from another test.
async function openPage({touch = true, scale = 1} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
  await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: scale, isMobile: touch, hasTouch: touch});
  const log = [];
  page.on('console', (m) => log.push({type: m.type(), text: m.text()}));
  page.on('pageerror', (e) => log.push({type: 'error', text: 'page error: ' + e.message}));
  return {page, log};
}

async function waitForScene(page, scene, frames = 3) {
  await page.waitForFunction((s, n) => window.rsScene === s && window.rsFrame >= n, {timeout: START_TIMEOUT},
                             scene, frames);
}

async function waitForFrame(page, frame) {
  await page.waitForFunction((n) => window.rsFrame >= n, {timeout: START_TIMEOUT}, frame);
}

async function screenshot(page) {
  return PNG.decode(await page.screenshot({type: 'png'}));
}

// Probes that hold for any scene the game shows, so they outlast changes
// of content: a drawn 3D scene has many colours across the screen and
// differs from the plain loading screen in most places.
const LOADING_BACKGROUND = [0xF6, 0xD7, 0xB0];
function grid(shot, n, visit) {
  for (let i = 0; i < n; ++i)
    for (let j = 0; j < n; ++j) visit((i + 0.5) / n, (j + 0.5) / n);
}
function assertDrawnScene(shot, what) {
  let differing = 0;
  const colours = new Set();
  grid(shot, 8, (fx, fy) => {
    const p = shot.pixel(fx * shot.width, fy * shot.height);
    if (p.some((v, i) => Math.abs(v - LOADING_BACKGROUND[i]) > 24)) ++differing;
    colours.add(p.map((v) => v >> 4).join(','));
  });
  assert.ok(differing >= 16, `${what}: only ${differing} of 64 probes differ from the loading screen`);
  assert.ok(colours.size >= 8, `${what}: only ${colours.size} distinct colours in 64 probes`);
}
// The same picture at another size: probes at the same fractions of both
// screenshots agree (allowing for what moves meanwhile).
function assertSamePicture(a, b, what) {
  let agree = 0;
  grid(a, 6, (fx, fy) => {
    const p = a.pixel(fx * a.width, fy * a.height), q = b.pixel(fx * b.width, fy * b.height);
    if (p.every((v, i) => Math.abs(v - q[i]) <= 30)) ++agree;
  });
  assert.ok(agree >= 28, `${what}: only ${agree} of 36 probes agree`);
}

// The page's console errors that the desktop build does not log as well.
function errorsOf(log) {
  return log.filter((m) => m.type === 'error' && !desktopErrors.has(m.text)).map((m) => m.text);
}

// Console lines of the engine's input trace, parsed.
function inputLines(log) {
  const out = [];
  for (const {text} of log) {
    const m = /^\[info\] input: frame (\d+) (touch|mouse) (-?\d+) (\w+) at (-?\d+) (-?\d+)$/.exec(text);
    if (m) out.push({frame: +m[1], kind: m[2], id: +m[3], phase: m[4], x: +m[5], y: +m[6]});
  }
  return out;
}

async function waitForInput(log, predicate, what) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    if (inputLines(log).some(predicate)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`the engine's input never showed ${what}; it showed: ${JSON.stringify(inputLines(log))}`);
}

describe('start-up', () => {
  test('the loading bar shows first, then the scene, with no console errors', async () => {
    const {page, log} = await openPage();
    // Hold the program's download back a moment, as a slow network would,
    // so the loading screen can be looked at.
    let release;
    const held = new Promise((r) => (release = r));
    await page.setRequestInterception(true);
    page.on('request', async (req) => {
      if (req.url().endsWith('/index.wasm')) await held;
      req.continue();
    });
    await page.goto(base, {waitUntil: 'domcontentloaded'});
    await page.waitForFunction(() => document.getElementById('fill').getBoundingClientRect().width > 0);
    const loading = await screenshot(page);
    const bar = await page.evaluate(() => {
      const r = document.getElementById('bar').getBoundingClientRect();
      return {x: Math.round(r.x + r.width * 0.9), y: Math.round(r.y + r.height / 2), left: Math.round(r.x + 2)};
    });
    assert.ok(loading.near(bar.x, bar.y, [0xE8, 0xB9, 0x8A], 12), `unfilled bar colour at ${bar.x},${bar.y}`);
    assert.ok(loading.near(bar.left, bar.y, [0xC8, 0x50, 0x2A], 12), `filled bar colour at ${bar.left},${bar.y}`);
    assert.ok(loading.near(10, 10, [0xF6, 0xD7, 0xB0], 6), 'loading screen background');
    release();

    await waitForScene(page, 'Play', 10);
    await page.setRequestInterception(false);
    const scene = await screenshot(page);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).opacity), '0');
    assertDrawnScene(scene, 'the play scene');
    assert.deepEqual(errorsOf(log), []);

    const times = await page.evaluate(() => window.rsTimes);
    console.log(`# start-up: page load to first frame ${times.firstFrame.toFixed(0)} ms, to the Play scene ` +
                `${times.scenes.Play.toFixed(0)} ms (the download was held back for this test)`);
    await page.close();
  });

  test('start-up time and download size', async () => {
    const {page, log} = await openPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
    await page.goto(base + '?nosw');
    await waitForScene(page, 'Play', 120);
    const times = await page.evaluate(() => window.rsTimes);
    assert.deepEqual(errorsOf(log), []);
    // Frames of the scene once it runs (the first ones build GPU objects).
    const ms = (await page.evaluate(() => window.rsFrameMs)).slice(30).sort((a, b) => a - b);
    const mean = ms.reduce((a, b) => a + b, 0) / ms.length, p99 = ms[Math.floor(ms.length * 0.99)];
    console.log(`# frame: Engine::Frame of the play scene mean ${mean.toFixed(2)} ms, p99 ${p99.toFixed(2)} ms ` +
                `over ${ms.length} frames (software WebGL)`);
    console.log(`# start-up: page load to first frame ${times.firstFrame.toFixed(0)} ms, to the Play scene ` +
                `${times.scenes.Play.toFixed(0)} ms (target 1500 ms)`);
    console.log(`# download: ${(bytes / 1048576).toFixed(2)} MB as sent (target 8 MB)`);
    await page.close();
  });
});

describe("the address's options", () => {
  test('a frame limit stops the run; a missing scene or a bad option stops the start with a message', async () => {
    const cases = [
      {query: '?frames=5&seed=7', frames: 5, stopped: 0, message: ''},
      {query: '?scene=NoSuchScene', frames: undefined, stopped: undefined, message: 'The game could not start',
       error: /NoSuchScene/},
      {query: '?frames=-3', frames: undefined, stopped: undefined, message: 'The game could not start'},
    ];
    for (const c of cases) {
      const {page, log} = await openPage();
      await page.goto(base + c.query + '&nosw');
      await page.waitForFunction(() => window.rsStopped !== undefined ||
                                       document.getElementById('message').textContent !== '',
                                 {timeout: START_TIMEOUT});
      await new Promise((r) => setTimeout(r, 300));  // no frame may follow
      const state = await page.evaluate(() => ({frames: window.rsFrame, stopped: window.rsStopped,
                                                 message: document.getElementById('message').textContent}));
      assert.equal(state.frames, c.frames, c.query);
      assert.equal(state.stopped, c.stopped, c.query);
      assert.ok(state.message.startsWith(c.message), `${c.query}: ${state.message}`);
      if (c.error) assert.ok(errorsOf(log).some((e) => c.error.test(e)), `${c.query}: ${errorsOf(log)}`);
      else if (!c.message) assert.deepEqual(errorsOf(log), [], c.query);
      await page.close();
    }
  });
});

describe('input', () => {
  let page, log;
  before(async () => {
    ({page, log} = await openPage());
    await page.goto(base + '?trace=input&nosw');
    await waitForScene(page, 'Play', 5);
  });
  after(() => page.close());

  test('a tap shows as a touch that begins and ends where it was made', async () => {
    await page.touchscreen.tap(200, 300);
    // Finger positions are a fraction of the canvas times its pixels, from the bottom.
    await waitForInput(log, (l) => l.kind === 'touch' && l.phase === 'Ended', 'the tap ending');
    const lines = inputLines(log).filter((l) => l.kind === 'touch');
    const began = lines.find((l) => l.phase === 'Began');
    const ended = lines.find((l) => l.phase === 'Ended');
    assert.ok(began, 'a touch began');
    assert.deepEqual([began.x, began.y], [200, HEIGHT - 300]);
    assert.equal(ended.id, began.id);
    assert.ok(ended.frame > began.frame, 'the end shows on a later frame than the start');
    assert.ok(!inputLines(log).some((l) => l.kind === 'mouse'), 'a touch does not come back as a mouse click');
  });

  test('a drag moves, and two fingers are two touches', async () => {
    log.length = 0;
    const cdp = await page.createCDPSession();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
    await touch('touchStart', [{x: 100, y: 500, id: 1}]);
    await waitForFrame(page, (await page.evaluate(() => window.rsFrame)) + 2);
    for (let x = 120; x <= 300; x += 60) {
      await touch('touchMove', [{x, y: 500, id: 1}]);
      await waitForFrame(page, (await page.evaluate(() => window.rsFrame)) + 1);
    }
    await touch('touchStart', [{x: 300, y: 500, id: 1}, {x: 400, y: 200, id: 2}]);
    await waitForFrame(page, (await page.evaluate(() => window.rsFrame)) + 2);
    await touch('touchEnd', []);
    await waitForInput(log, (l) => l.phase === 'Ended', 'the drag ending');
    await waitForFrame(page, (await page.evaluate(() => window.rsFrame)) + 2);

    const lines = inputLines(log).filter((l) => l.kind === 'touch');
    const first = lines.find((l) => l.phase === 'Began');
    const moves = lines.filter((l) => l.phase === 'Moved' && l.id === first.id);
    assert.ok(moves.length >= 3, `moves of the dragging finger: ${JSON.stringify(lines)}`);
    const xs = moves.map((m) => m.x);
    assert.deepEqual(xs, [...xs].sort((a, b) => a - b), 'the finger moves right');
    assert.equal(xs[xs.length - 1], 300);
    assert.ok(moves.every((m) => m.y === HEIGHT - 500));
    const second = lines.find((l) => l.phase === 'Began' && l.id !== first.id);
    assert.ok(second, 'the second finger began as a touch of its own');
    assert.deepEqual([second.x, second.y], [400, HEIGHT - 200]);
    const ends = new Set(lines.filter((l) => l.phase === 'Ended').map((l) => l.id));
    assert.deepEqual(ends, new Set([first.id, second.id]), 'both fingers end');
  });
});

describe('high-density screens', () => {
  test('the canvas has a pixel per device pixel, and touches land on them', async () => {
    const {page, log} = await openPage({scale: 2});
    await page.goto(base + '?trace=input&nosw');
    await waitForScene(page, 'Play', 5);
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height]), [2 * WIDTH, 2 * HEIGHT]);
    await page.touchscreen.tap(100, 200);
    await waitForInput(log, (l) => l.kind === 'touch' && l.phase === 'Began', 'the tap');
    const began = inputLines(log).find((l) => l.phase === 'Began');
    assert.deepEqual([began.x, began.y], [200, 2 * (HEIGHT - 200)]);
    const shot = await screenshot(page);
    assert.equal(shot.width, 2 * WIDTH);
    assertDrawnScene(shot, 'at two device pixels per CSS pixel');
    // The same picture as at one device pixel per CSS pixel, only finer.
    const plain = await openPage();
    await plain.page.goto(base + '?nosw');
    await waitForScene(plain.page, 'Play', 5);
    assertSamePicture(await screenshot(plain.page), shot, 'one and two device pixels per CSS pixel');
    await plain.page.close();
    assert.deepEqual(errorsOf(log), []);
    await page.close();
  });
});

describe('resizing', () => {
  test('the canvas follows the page size and the scene is drawn at the new size', async () => {
    const {page, log} = await openPage();
    await page.goto(base + '?nosw');
    await waitForScene(page, 'Play', 5);
    const before = await screenshot(page);
    await page.setViewport({width: 400, height: 700, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    await page.waitForFunction(() => Module.canvas.width === 400 && Module.canvas.height === 700);
    await waitForFrame(page, (await page.evaluate(() => window.rsFrame)) + 5);
    const shot = await screenshot(page);
    assertDrawnScene(shot, 'after resizing');
    // The top and bottom of the screen show what they showed before: the
    // frame was made at the new size, not cut from one of the old size.
    for (const fy of [0.02, 0.98]) {
      const p = before.pixel(WIDTH / 2, fy * HEIGHT), q = shot.pixel(200, fy * 700);
      assert.ok(p.every((v, i) => Math.abs(v - q[i]) <= 30), `row at ${fy}: ${p} before, ${q} after`);
    }
    assert.deepEqual(errorsOf(log), []);
    await page.close();
  });
});

describe('mouse', () => {
  test('a click shows as the left button going down and up, rows counted from the bottom', async () => {
    const {page, log} = await openPage({touch: false});
    await page.goto(base + '?trace=input&nosw');
    await waitForScene(page, 'Play', 5);
    await page.mouse.click(150, 250);
    await waitForInput(log, (l) => l.kind === 'mouse' && l.phase === 'Up', 'the button going up');
    const lines = inputLines(log).filter((l) => l.kind === 'mouse');
    const down = lines.find((l) => l.phase === 'Down');
    assert.ok(down);
    assert.deepEqual([down.id, down.x, down.y], [0, 150, HEIGHT - 1 - 250]);
    assert.ok(!inputLines(log).some((l) => l.kind === 'touch'));
    assert.deepEqual(errorsOf(log), []);
    await page.close();
  });
});

describe('saves', () => {
  test('a preference saved by the engine is there after a reload', async () => {
    const {page, log} = await openPage();
    await page.goto(base + '?nosw');
    await waitForScene(page, 'Play', 2);
    const value = 1000 + Math.floor(Math.random() * 100000);
    const saved = await page.evaluate((v) => new Promise((resolve) => {
      Module.onPersisted = resolve;  // the write-back to the browser's storage finished
      if (!Module.ccall('rs_pref_set_int', 'number', ['string', 'number'], ['webTestValue', v])) resolve(false);
    }), value);
    assert.equal(saved, true, 'the save reached the browser storage');

    await page.reload();
    await waitForScene(page, 'Play', 2);
    const read = await page.evaluate(() => Module.ccall('rs_pref_get_int', 'number', ['string', 'number'],
                                                        ['webTestValue', -1]));
    assert.equal(read, value);
    assert.deepEqual(errorsOf(log), []);
    await page.close();
  });
});

describe('offline', () => {
  test('once loaded, the page starts again with its server gone', async () => {
    const own = await serve(WEB_DIR);
    const url = `http://127.0.0.1:${own.address().port}/`;  // a local address counts as secure: service workers run
    const {page, log} = await openPage();
    try {
      await page.goto(url);
      await waitForScene(page, 'Play', 2);
      // The service worker has stored the build once it is active.
      assert.equal(await page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active)), true);
      own.closeAllConnections();
      await new Promise((resolve) => own.close(resolve));

      await page.reload();
      await waitForScene(page, 'Play', 10);
      assert.deepEqual(errorsOf(log), []);
    } finally {
      own.close();
      await page.close();
    }
  });
});

describe('autoplay', () => {
  test('the bot plays a level in the page and prints its level lines', async () => {
    const {page, log} = await openPage();
    await page.goto(base + '?autoplay=1&levels=1&seed=7&nosw');
    await page.waitForFunction(() => window.rsStopped !== undefined, {timeout: 180000});
    const lines = log.map((m) => m.text);
    const level = lines.find((t) => /^level 1: (won|lost|unfinished)/.test(t));
    assert.ok(level, `a level line: ${lines.slice(-10).join(' | ')}`);
    assert.ok(lines.some((t) => /^autoplay: 1 levels/.test(t)), 'the summary line');
    assert.ok(lines.some((t) => /^digest: [0-9a-f]+$/.test(t)), 'the state digest');
    console.log(`# autoplay in the page: ${level}`);
    assert.deepEqual(errorsOf(log), []);
    await page.close();
  });
});
