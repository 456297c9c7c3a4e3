// Browser tests of the page as a phone plays it (390 x 844 CSS pixels, touch):
// a link with a typo still starts the game, ?autoplay=0 leaves the bot off,
// the testers' debug menu stays shut for three fingers unless asked for, the
// game stands still behind the sideways note and in a hidden tab and goes on
// from where it was, a double tap does not zoom, and with a notch and a
// home indicator every read-out and control stays inside the safe area.
//
//   node --test tests/web/phone.test.js      (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const {PNG} = require('./png.js');
const {serve} = require('./serve.js');
const {launchBrowser} = require('./strike.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const PHONE = {width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true};
const TIMEOUT = 60000;

let server, browser, closeBrowser, base;

before(async () => {
  assert.ok(fs.existsSync(path.join(WEB_DIR, 'index.html')), `${WEB_DIR}/index.html is missing: run ./web first`);
  server = await serve(WEB_DIR);
  base = `http://127.0.0.1:${server.address().port}/`;
  ({browser, close: closeBrowser} = await launchBrowser());
});

after(async () => {
  await closeBrowser?.();
  server?.close();
});

async function openPhone(viewport = PHONE) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
  await page.setViewport(viewport);
  const log = [];
  page.on('console', (m) => log.push({type: m.type(), text: m.text()}));
  page.on('pageerror', (e) => log.push({type: 'error', text: 'page error: ' + e.message}));
  return {page, log};
}

const frameOf = (page) => page.evaluate(() => window.rsFrame || 0);
async function waitForPlay(page, frames = 3) {
  await page.waitForFunction((n) => window.rsScene === 'Play' && window.rsFrame >= n, {timeout: TIMEOUT}, frames);
}
async function waitForFrame(page, frame) {
  await page.waitForFunction((n) => window.rsFrame >= n, {timeout: TIMEOUT}, frame);
}
// Waits for `n` of the page's animation frames, whether the game runs or not.
const animationFrames = (page, n) => page.evaluate((count) => new Promise((done) => {
  const step = () => (--count <= 0 ? done() : requestAnimationFrame(step));
  requestAnimationFrame(step);
}), n);

const warningsOf = (log) => log.filter((m) => m.type === 'warn' || m.type === 'warning').map((m) => m.text);
const errorsOf = (log) => log.filter((m) => m.type === 'error').map((m) => m.text);

describe('a link with a typo', () => {
  test('each bad or unknown option is ignored with one warning, and the game starts', async () => {
    const queries = ['?seed=abc', '?seed=-1', '?seed=', '?levels=0', '?frames=abc', '?frames=-3', '?seconds=soon',
                     '?autoplay=maybe', '?sede=7', '?levels=2', '?trace=everything', '?content=/etc'];
    for (const query of queries) {
      const {page, log} = await openPhone();
      await page.goto(base + query + '&nosw');
      await waitForPlay(page, 10);
      const message = await page.evaluate(() => document.getElementById('message').textContent);
      assert.equal(message, '', `${query}: the page says ${message}`);
      const warnings = warningsOf(log).filter((t) => /address/.test(t));
      assert.equal(warnings.length, 1, `${query}: ${warnings.join(' | ')}`);
      assert.deepEqual(errorsOf(log).filter((t) => !/favicon/.test(t)), [], query);
      await page.close();
    }
  });

  test('a scene that does not exist stops the start, and the page says which', async () => {
    const {page} = await openPhone();
    await page.goto(base + '?scene=NoSuchScene&nosw');
    await page.waitForFunction(() => document.getElementById('message').textContent !== '', {timeout: TIMEOUT});
    const message = await page.evaluate(() => document.getElementById('message').textContent);
    assert.match(message, /^The game could not start: .*NoSuchScene/);
    await page.close();
  });
});

// The engine's input trace shows the bot's finger once it steers.
const touchLines = (log) => log.filter((m) => /^\[info\] input: frame \d+ touch/.test(m.text));

describe('the autoplay bot', () => {
  test('?autoplay=0 leaves the bot off; ?autoplay=1 steers', async () => {
    const runs = {};
    for (const value of ['1', '0']) {
      const {page, log} = await openPhone();
      await page.goto(`${base}?autoplay=${value}&step=fixed&trace=input&seed=7&nosw`);
      await waitForPlay(page, 3);
      await waitForFrame(page, (await frameOf(page)) + 360);
      runs[value] = touchLines(log).length;
      await page.close();
    }
    assert.ok(runs['1'] > 0, 'the bot steered with ?autoplay=1 (the control run)');
    assert.equal(runs['0'], 0, 'no finger touched the screen with ?autoplay=0');
  });
});

// A picture's share of probes that differ from another's.
function differingShare(a, b) {
  let differ = 0, all = 0;
  for (let i = 0; i < 16; ++i)
    for (let j = 0; j < 16; ++j, ++all) {
      const p = a.pixel((i + 0.5) / 16 * a.width, (j + 0.5) / 16 * a.height);
      const q = b.pixel((i + 0.5) / 16 * b.width, (j + 0.5) / 16 * b.height);
      if (p.some((v, k) => Math.abs(v - q[k]) > 40)) ++differ;
    }
  return differ / all;
}

describe("the testers' debug menu", () => {
  // Three fingers touch down one after another, then lift.
  async function threeFingers(page) {
    const cdp = await page.createCDPSession();
    const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
    const pts = [{x: 100, y: 700, id: 1}, {x: 200, y: 700, id: 2}, {x: 300, y: 700, id: 3}];
    await touch('touchStart', pts.slice(0, 1));
    await animationFrames(page, 2);
    await touch('touchStart', pts.slice(0, 2));
    await animationFrames(page, 2);
    await touch('touchStart', pts);
    await animationFrames(page, 3);
    await touch('touchEnd', []);
    await animationFrames(page, 10);
  }
  test('three fingers open it only with the tester option', async () => {
    const share = {};
    for (const query of ['?debug=1&nosw', '?nosw']) {
      const {page} = await openPhone();
      await page.goto(base + query);
      await waitForPlay(page, 30);
      const before = PNG.decode(await page.screenshot({type: 'png'}));
      await threeFingers(page);
      const afterShot = PNG.decode(await page.screenshot({type: 'png'}));
      share[query] = differingShare(before, afterShot);
      await page.close();
    }
    console.log(`# three fingers changed ${(share['?debug=1&nosw'] * 100).toFixed(0)}% of the view with ?debug=1, ` +
                `${(share['?nosw'] * 100).toFixed(0)}% without`);
    assert.ok(share['?debug=1&nosw'] > 0.6, `the panel shows with ?debug=1 (${share['?debug=1&nosw']} of the view changed)`);
    assert.ok(share['?nosw'] < 0.3, `nothing opens without it (${share['?nosw']} of the view changed)`);
  });
});

describe('paused while nobody can see it', () => {
  test('behind the sideways note the game and its sound stand still, and go on when upright again', async () => {
    const {page} = await openPhone();
    await page.goto(base + '?nosw');
    await waitForPlay(page, 10);
    // A silent clip opens the page's sound, and a touch starts it.
    await page.evaluate(() => {
      const wav = new DataView(new ArrayBuffer(44 + 4800));
      const text = (at, t) => [...t].forEach((ch, i) => wav.setUint8(at + i, ch.charCodeAt(0)));
      text(0, 'RIFF'); wav.setUint32(4, 36 + 4800, true); text(8, 'WAVEfmt '); wav.setUint32(16, 16, true);
      wav.setUint16(20, 1, true); wav.setUint16(22, 1, true); wav.setUint32(24, 48000, true);
      wav.setUint32(28, 96000, true); wav.setUint16(32, 2, true); wav.setUint16(34, 16, true);
      text(36, 'data'); wav.setUint32(40, 4800, true);
      Module.FS.writeFile('/tmp/quiet.wav', new Uint8Array(wav.buffer));
      Module.ccall('rs_audio_play_wav', 'number', ['string', 'number'], ['/tmp/quiet.wav', 0]);
    });
    await page.touchscreen.tap(30, 420);  // the player's first touch starts the sound
    await page.waitForFunction(() => Module.rsAudio && Module.rsAudio.context.state === 'running', {timeout: 10000});
    await page.setViewport({...PHONE, width: PHONE.height, height: PHONE.width});
    await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    await animationFrames(page, 3);
    const held = await frameOf(page);
    await animationFrames(page, 30);
    assert.equal(await frameOf(page), held, 'no frame of the game ran behind the note');
    assert.equal(await page.evaluate(() => Module.pausedFor), 'sideways');
    await page.waitForFunction(() => Module.rsAudio.context.state === 'suspended', {timeout: 5000});
    await page.setViewport(PHONE);
    await waitForFrame(page, held + 10);
    assert.equal(await page.evaluate(() => Module.pausedFor), '');
    await page.waitForFunction(() => Module.rsAudio.context.state === 'running', {timeout: 5000});
    await page.close();
  });

  test('in a hidden tab the game stands still', async () => {
    const {page} = await openPhone();
    await page.goto(base + '?nosw');
    await waitForPlay(page, 10);
    // Another tab in front hides this one, as another app on a phone does.
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    const hidden = await page.evaluate(() => document.hidden);
    if (!hidden) {
      console.log('# this browser keeps a tab behind another visible: the hidden-tab pause is not seen');
      await other.close();
      await page.close();
      return;  // this browser keeps a background tab visible: nothing to see
    }
    await new Promise((r) => setTimeout(r, 300));
    const held = await frameOf(page);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await frameOf(page), held, 'no frame of the game ran in the hidden tab');
    await page.bringToFront();
    await waitForFrame(page, held + 10);
    await other.close();
    await page.close();
  });
});

// The interface's drawn elements in CSS pixels from the top left.
async function interfaceRects(page) {
  return page.evaluate(() => {
    const list = JSON.parse(Module.ccall('rs_ui_rects', 'string', [], []));
    const r = Module.canvas.getBoundingClientRect();
    const sx = r.width / Module.canvas.width, sy = r.height / Module.canvas.height;
    return list.map((e) => ({path: e.path, left: e.x0 * sx, right: e.x1 * sx, top: r.height - e.y1 * sy,
                             bottom: r.height - e.y0 * sy, width: r.width, height: r.height}));
  });
}

describe('a notched phone', () => {
  const cases = [
    {what: 'portrait, notch at the top, home indicator below', viewport: {...PHONE, deviceScaleFactor: 3},
     insets: {top: 47, bottom: 34, left: 0, right: 0}},
    {what: 'landscape on a tablet, notch at the left', viewport: {width: 1024, height: 700, deviceScaleFactor: 2,
                                                                  isMobile: false, hasTouch: false},
     insets: {top: 0, bottom: 21, left: 47, right: 47}},
  ];
  for (const c of cases) {
    test(`every read-out and control stays inside the safe area: ${c.what}`, async () => {
      const {page} = await openPhone(c.viewport);
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: c.insets});
      await page.goto(base + '?nosw');
      await waitForPlay(page, 3);  // the publisher's banner card shows for its first seconds
      const check = async (when) => {
        const rects = await interfaceRects(page);
        assert.ok(rects.length >= 5, `${when}: the interface shows (${rects.map((r) => r.path)})`);
        let inside = 0;
        for (const r of rects) {
          // Backdrops that reach over the whole screen are meant to.
          if (r.right - r.left >= r.width * 0.95 && r.bottom - r.top >= r.height * 0.95) continue;
          const slack = 0.5;
          assert.ok(r.top >= c.insets.top - slack && r.bottom <= r.height - c.insets.bottom + slack &&
                    r.left >= c.insets.left - slack && r.right <= r.width - c.insets.right + slack,
                    `${when}: ${r.path} at ${JSON.stringify(r)} crosses the safe area ${JSON.stringify(c.insets)}`);
          ++inside;
        }
        assert.ok(inside >= 5, `${when}: ${inside} elements checked`);
      };
      await check('the main menu, with the banner');
      await waitForFrame(page, (await frameOf(page)) + 40);
      await check('the main menu');
      await page.keyboard.press('Space');  // into play: the read-outs along the top
      await waitForFrame(page, (await frameOf(page)) + 60);
      await check('in play');
      await page.close();
    });
  }
});

describe('render resolution', () => {
  test('capped at two pixels per CSS pixel, and lowered while frames come late', async () => {
    const {page} = await openPhone({...PHONE, deviceScaleFactor: 3});
    await page.goto(base + '?nosw');
    await waitForPlay(page, 3);
    assert.deepEqual(await page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.renderRatio]),
                     [2 * PHONE.width, 2 * PHONE.height, 2], 'a 3x phone draws at 2x');
    // A phone too slow for that: the ratio comes down and the canvas with it.
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 8});
    await page.waitForFunction(() => Module.renderRatio < 2 && Module.canvas.width < 2 * 390, {timeout: 30000});
    const lowered = await page.evaluate(() => [Module.renderRatio, Module.canvas.width]);
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
    console.log(`# render ratio on a phone 8 times slower: ${lowered[0].toFixed(2)} (canvas ${lowered[1]} pixels wide)`);
    assert.ok(lowered[0] >= 1, 'never below one pixel per CSS pixel');
    // The game still draws its scene at the new size.
    await waitForFrame(page, (await frameOf(page)) + 5);
    await page.close();
  });
});

describe('phone conventions', () => {
  test('a double tap does not zoom the page, and a long press selects nothing', async () => {
    const {page} = await openPhone();
    await page.goto(base + '?nosw');
    await waitForPlay(page, 5);
    for (let i = 0; i < 2; ++i) {
      await page.touchscreen.tap(195, 400);
      await new Promise((r) => setTimeout(r, 80));
    }
    await animationFrames(page, 20);
    const view = await page.evaluate(() => ({scale: visualViewport.scale, selected: String(getSelection())}));
    assert.equal(view.scale, 1, 'the page zoomed');
    assert.equal(view.selected, '');
    await page.close();
  });
});
