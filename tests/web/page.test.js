// Browser tests of the web build (build/web), in the system's Chromium
// driven by puppeteer-core: start-up without console errors (beyond those
// the desktop build logs for the same content), the loading bar
// then the scene on screen, touch and mouse reaching the engine's input,
// saved preferences surviving a reload, one-shot sound through Web Audio,
// a lost and restored WebGL context, and the autoplay bot winning in the
// page. Prints the start-up times, the download size and the strike's
// frame time in the page beside the desktop build's on the same bot run.
//
//   node --test tests/web/        (scripts/web-test runs it)
// Environment: RS_WEB_DIR (default build/web), RS_CHROMIUM (default
// /usr/bin/chromium), RS_DESKTOP (the desktop build to compare error lines
// with, default build/test/rollsmash), RS_NATIVE (an optimised desktop
// build to compare frame times with, default build/release/rollsmash).
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const {PNG} = require('./png.js');
const {serve} = require('./serve.js');
const {servePage} = require('./page_session.js');
const {runNativeBot, runPageBot, strikeFigures} = require('./strike.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const WIDTH = 540, HEIGHT = 960;  // CSS pixels, device pixel ratio 1
const START_TIMEOUT = 60000;

let browser, base;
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
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-desktop-'));  // its saves stay out of the user's
  const run = spawnSync(program, ['--headless', '--frames', '240', '--seed', '7'], {
    encoding: 'utf8', timeout: 120000, cwd: ROOT,
    env: {...process.env, XDG_DATA_HOME: data, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy',
          ASAN_OPTIONS: 'detect_leaks=0'},
  });
  fs.rmSync(data, {recursive: true, force: true});
  for (const line of String(run.stderr).split('\n'))
    if (line.startsWith('[error]')) desktopErrors.add(line);
  if (desktopErrors.size)
    console.log(`# the desktop build logs ${desktopErrors.size} error line(s) for this content too: ` +
                [...desktopErrors].join(' | '));
}

before(gatherDesktopErrors);
servePage(WEB_DIR, (s) => ({browser, base} = s));

// A page at the phone-like size, with its console collected.
// Each page has a browser context of its own: no storage, cache or
// service worker carries over from another test.
async function openPage({touch = true, scale = 1, width = WIDTH, height = HEIGHT} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
  await page.setViewport({width, height, deviceScaleFactor: scale, isMobile: touch, hasTouch: touch});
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
      if (/\.wasm$/.test(req.url())) await held;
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
  // (A bad or unknown option only brings a warning: phone.test.js.)
  test('a frame limit stops the run; a missing scene stops the start with a message', async () => {
    const cases = [
      {query: '?frames=5&seed=7', frames: 5, stopped: 0, message: ''},
      {query: '?scene=NoSuchScene', frames: undefined, stopped: undefined, message: 'The game could not start: ',
       error: /NoSuchScene/},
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
    // (The bottom row is probed near the left edge: the middle of the
    // banner strip holds its label, whose glyphs fall elsewhere at another
    // size.)
    for (const [fx, fy] of [[0.5, 0.02], [0.08, 0.98]]) {
      const p = before.pixel(fx * WIDTH, fy * HEIGHT), q = shot.pixel(fx * 400, fy * 700);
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

// A WAV file of a sine tone: 16-bit mono at `rate`.
function sineWav({seconds = 0.3, rate = 48000, amplitude = 0.5, hz = 440} = {}) {
  const n = Math.round(seconds * rate), data = Buffer.alloc(n * 2);
  for (let i = 0; i < n; ++i) data.writeInt16LE(Math.round(amplitude * 32767 * Math.sin(2 * Math.PI * hz * i / rate)), i * 2);
  const head = Buffer.alloc(44);
  head.write('RIFF', 0, 'latin1');
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8, 'latin1');
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);  // integer PCM
  head.writeUInt16LE(1, 22);  // mono
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36, 'latin1');
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

describe('sound', () => {
  test('a one-shot clip is heard through the page\'s audio context, and ends', async () => {
    const {page, log} = await openPage();
    await page.goto(base + '?nosw');
    await waitForScene(page, 'Play', 2);
    // The game's music would sound through the blocks counted here.
    await page.evaluate(() => Module.ccall('rs_audio_bus_volume', null, ['number', 'number'], [1, 0]));
    const play = (file, volume) => page.evaluate((f, v) => Module.ccall('rs_audio_play_wav', 'number',
                                                                         ['string', 'number'], [f, v]), file, volume);
    await page.evaluate((bytes) => {
      Module.FS.writeFile('/tmp/tone.wav', new Uint8Array(bytes));
      Module.FS.writeFile('/tmp/not-a-clip.wav', new TextEncoder().encode('RIFF but nothing more'));
    }, [...sineWav({amplitude: 0.5})]);

    // The first play opens the context (silently: at no volume); the
    // game's sound starts with the player's first touch (a click on the
    // sky, away from every control), on the context's own time.
    await play('/tmp/tone.wav', 0);
    await page.mouse.click(WIDTH / 2, 5);
    await page.waitForFunction(() => Module.rsAudio && Module.rsAudio.context.state === 'running', {timeout: 10000});
    await page.waitForFunction(() => Module.rsAudioOutput.blocks >= 4, {timeout: 10000});
    assert.equal(await page.evaluate(() => Module.rsAudioOutput.audible), 0, 'silence before a play with a volume');
    assert.equal(await play('/tmp/tone.wav', 0.5), 1, 'the play sounds once the context runs');
    await page.waitForFunction(() => Module.rsAudioOutput.audible > 0, {timeout: 10000});
    // The tone's amplitude times the volume.
    const heard = await page.evaluate(() => Module.rsAudioOutput.peak);
    assert.ok(heard > 0.2 && heard <= 0.26, `the loudest sample heard: ${heard}`);
    // The tone lasts 0.3 s: after it the blocks are silent again.
    await new Promise((r) => setTimeout(r, 800));
    const a = await page.evaluate(() => ({...Module.rsAudioOutput}));
    await new Promise((r) => setTimeout(r, 300));
    const b = await page.evaluate(() => ({...Module.rsAudioOutput}));
    assert.ok(b.blocks > a.blocks, 'the context keeps asking for blocks');
    assert.equal(b.audible, a.audible, 'silence once the clip ended');
    assert.ok(a.audible * 1024 / 48000 < 1.0, `${a.audible} blocks with sound for a 0.3 s clip`);

    assert.equal(await play('/tmp/not-a-clip.wav', 1), 0, 'a file that is no clip does not play');
    assert.equal(await play('/tmp/no-such-file.wav', 1), 0, 'a missing file does not play');
    const errors = errorsOf(log);
    assert.equal(errors.length, 2, errors.join(' | '));
    assert.ok(errors.every((e) => /cannot load WAV/.test(e)), errors.join(' | '));
    await page.close();
  });
});

describe('a lost WebGL context', () => {
  test('the game stands still without GL calls while it is lost, and draws its scene again once it is back', async () => {
    const {page, log} = await openPage();
    await page.goto(base + '?nosw');
    await waitForScene(page, 'Play', 10);
    const drawn = await screenshot(page);
    assertDrawnScene(drawn, 'before the loss');
    // Every call on the program's context is counted while it is lost.
    await page.evaluate(() => {
      const gl = Module.canvas.getContext('webgl2');  // the context the program made
      window.rsLostCalls = [];
      window.rsContextEvents = [];
      const seen = new Set();
      for (let proto = Object.getPrototypeOf(gl); proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto)) {
        for (const name of Object.getOwnPropertyNames(proto)) {
          const d = Object.getOwnPropertyDescriptor(proto, name);
          if (seen.has(name) || typeof d.value !== 'function' || name === 'constructor' || name === 'isContextLost') continue;
          seen.add(name);
          const call = d.value;
          gl[name] = function(...args) {
            if (gl.isContextLost()) window.rsLostCalls.push(name);
            return call.apply(gl, args);
          };
        }
      }
      window.rsLoseContext = gl.getExtension('WEBGL_lose_context');
      for (const type of ['webglcontextlost', 'webglcontextrestored'])
        Module.canvas.addEventListener(type, () => window.rsContextEvents.push(type));
    });
    assert.ok(await page.evaluate(() => !!window.rsLoseContext), 'the browser offers WEBGL_lose_context');

    // Twice, so that a context restored once can be lost and restored again.
    for (let round = 1; round <= 2; ++round) {
      await page.evaluate(() => window.rsLoseContext.loseContext());
      await page.waitForFunction((n) => window.rsContextEvents.filter((t) => t === 'webglcontextlost').length === n,
                                 {}, round);
      // The game stands still meanwhile: no frame runs, so nothing moves.
      const lostAt = await page.evaluate(() => window.rsFrame);
      await page.evaluate(() => new Promise((done) => {
        let n = 30;
        const step = () => (--n <= 0 ? done() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }));
      assert.equal(await page.evaluate(() => window.rsFrame), lostAt, `round ${round}: frames ran on the lost context`);
      assert.equal(await page.evaluate(() => Module.pausedFor), 'context lost');
      const lost = await screenshot(page);
      assert.deepEqual(await page.evaluate(() => window.rsLostCalls), [], `round ${round}: GL calls on the lost context`);
      let plain = 0;
      grid(lost, 8, (fx, fy) => {
        if (lost.near(fx * lost.width, fy * lost.height, LOADING_BACKGROUND, 24)) ++plain;
      });
      assert.ok(plain >= 56, `round ${round}: the lost context still shows a scene (${plain} of 64 probes blank)`);

      await page.evaluate(() => window.rsLoseContext.restoreContext());
      await page.waitForFunction((n) => window.rsContextEvents.filter((t) => t === 'webglcontextrestored').length === n,
                                 {}, round);
      await waitForFrame(page, (await page.evaluate(() => window.rsFrame)) + 10);
      const back = await screenshot(page);
      assertDrawnScene(back, `round ${round}: after the context came back`);
      assertSamePicture(drawn, back, `round ${round}: the scene before the loss and after`);
    }
    const lines = log.map((m) => m.text);
    const rebuilt = lines.filter((t) => /the context came back; \d+ meshes and \d+ textures rebuilt/.test(t));
    assert.equal(rebuilt.length, 2, lines.slice(-10).join(' | '));
    assert.ok(rebuilt.every((t) => !/ 0 meshes| 0 textures/.test(t)), rebuilt.join(' | '));
    assert.deepEqual(errorsOf(log), []);
    await page.close();
  });
});

describe('autoplay', () => {
  // The same bot run in the page and on the desktop: same seed, levels and
  // fixed step, so both play the same game. Three levels: three strikes,
  // some 300 frames timed on each side. The desktop build plays it paced
  // as the page is (one frame per 1/60 s of the clock, idle between), at
  // the same time as the page, so that both see the same load of this
  // machine and both frames meet caches and a processor that rested since
  // the last one.
  const RUN = {seed: 7, levels: 3};
  const NATIVE = process.env.RS_NATIVE || path.join(ROOT, 'build/release/rollsmash');
  let web, native;
  test('the bot wins level 1 in the page and prints its level lines', async () => {
    const inPage = runPageBot(browser, base, RUN);
    const onDesktop = fs.existsSync(NATIVE) ? runNativeBot(NATIVE, ROOT, {...RUN, paced: true}) : Promise.resolve(null);
    const run = await inPage;
    native = await onDesktop;
    assert.ok(!run.timedOut, `the run did not end: ${run.lines.slice(-5).join(' | ')}`);
    web = {lines: run.lines, errors: run.errors.filter((e) => !desktopErrors.has(e)), status: run.status};
    const levels = web.lines.filter((t) => /^level \d+: (won|lost|unfinished)/.test(t));
    for (const l of levels) console.log(`# autoplay in the page: ${l}`);
    assert.match(levels[0] ?? '', /^level 1: won/, `the first level line: ${web.lines.slice(-10).join(' | ')}`);
    assert.equal(levels.length, RUN.levels, levels.join(' | '));
    assert.ok(web.lines.some((t) => new RegExp(`^autoplay: ${RUN.levels} levels, [1-9]\\d* won`).test(t)), 'the summary line');
    assert.ok(web.lines.some((t) => /^digest: [0-9a-f]+$/.test(t)), 'the state digest');
    assert.equal(web.status, 0, 'the run ends well');
    assert.deepEqual(web.errors, []);
  });

  test('strike frame time in the page and on the desktop (printed)', async (t) => {
    assert.ok(web, 'the bot ran in the page');
    const inPage = strikeFigures(web.lines, 'strikes:');
    assert.ok(inPage && inPage.frames > 0, `the page timed the strike: ${web.lines.filter((l) => l.startsWith('strike')).join(' | ')}`);
    console.log(`# strike in the page: ${inPage.frames} frames, mean ${inPage.mean.toFixed(2)} ms, p99 ` +
                `${inPage.p99.toFixed(2)} ms, max ${inPage.max.toFixed(2)} ms (logic and physics, performance.now())`);
    if (!native) {
      t.diagnostic(`no desktop build at ${NATIVE}: no figure to compare with`);
      console.log(`# strike on the desktop: no build at ${NATIVE} (scripts/web-test builds one)`);
      return;
    }
    for (const l of native.lines.filter((x) => /^level \d+:/.test(x))) console.log(`# autoplay on the desktop: ${l}`);
    const nat = strikeFigures(native.lines, 'strikes:');
    assert.ok(nat && nat.frames > 0, `the desktop build timed the strike: ${native.lines.slice(-3).join(' | ')}`);
    console.log(`# strike on the desktop, paced as the page and beside it: ${nat.frames} frames, mean ` +
                `${nat.mean.toFixed(2)} ms, p99 ${nat.p99.toFixed(2)} ms, max ${nat.max.toFixed(2)} ms`);
    const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : 'n/a');
    // Each figure says where it stands against the 2x target, so that a
    // missed figure is not read as a pass, nor a printed target as a fault:
    // one run on a shared machine is a figure, the medians are the measure.
    const against = (a, b) => {
      if (!(b > 0)) return 'n/a';
      const r = a / b;
      return `${r.toFixed(2)}x (${r <= 2 ? 'within the 2x target' : 'MISSES the 2x target'})`;
    };
    console.log(`# strike, page / desktop: mean ${against(inPage.mean, nat.mean)}, p99 ${against(inPage.p99, nat.p99)}; ` +
                'one run, not a test: node tests/web/strike_bench.js --runs 5 takes the medians the target is about');
    // The desktop build once more, on its own and unpaced (frames back to
    // back, as a batch run plays them): the figure of a loop that never
    // rests, for comparison.
    const loop = strikeFigures((await runNativeBot(NATIVE, ROOT, RUN)).lines, 'strikes:');
    assert.ok(loop && loop.frames > 0, 'the desktop build timed the strike unpaced');
    console.log(`# strike on the desktop, unpaced and on its own after the page: mean ${loop.mean.toFixed(2)} ms, p99 ` +
                `${loop.p99.toFixed(2)} ms; page / that: mean ${ratio(inPage.mean, loop.mean)}x, ` +
                `p99 ${ratio(inPage.p99, loop.p99)}x`);
  });
});
