// Browser tests of the page as a phone plays it (390 x 844 CSS pixels, touch):
// a link with a typo still starts the game, ?autoplay=0 leaves the bot off,
// the testers' debug menu stays shut for three fingers unless asked for, the
// game stands still behind the sideways note and in a hidden tab and goes on
// from where it was, neither a double tap nor a pinch zooms, a long press
// selects nothing, a drag from the top neither scrolls nor refreshes, the
// screen is kept awake while the game is in view, and with a notch and a
// home indicator every read-out and control stays inside the safe area.
//
//   node --test tests/web/phone.test.js      (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {describe, test} = require('node:test');

const {PNG} = require('./png.js');
const {servePage} = require('./page_session.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const PHONE = {width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true};
const TIMEOUT = 60000;

let browser, base;
servePage(WEB_DIR, (s) => ({browser, base} = s));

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
  test('the scene capped at two pixels per CSS pixel and lowered while frames come late, the interface at the screen\'s', async () => {
    const {page} = await openPhone({...PHONE, deviceScaleFactor: 3});
    await page.goto(base + '?nosw');
    await waitForPlay(page, 3);
    const ratios = () => page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.canvasRatio,
                                              Module.renderRatio]);
    assert.deepEqual(await ratios(), [3 * PHONE.width, 3 * PHONE.height, 3, 2],
                     'a 3x phone gets its interface at 3x and its scene at 2x');
    // The inside of PLAY's face (opaque: nothing of the scene shows through)
    // as the screen shows it: white glyphs on green. Drawn at every device
    // pixel, a glyph's edge is a pixel or two of blend; scaled up from a
    // lower resolution, each edge smears over several.
    await waitForFrame(page, 60);
    const face = (await interfaceRects(page)).find((r) => /PlayButtonFace$/.test(r.path));
    assert.ok(face, 'PLAY shows');
    const clip = {x: face.left + 6, y: face.top + 6, width: face.right - face.left - 12, height: face.bottom - face.top - 12};
    const blend = async () => {
      const png = PNG.decode(await page.screenshot({clip}));
      const px = png.rgba, off = (i, c) => Math.abs(px[i] - c[0]) + Math.abs(px[i + 1] - c[1]) + Math.abs(px[i + 2] - c[2]);
      const green = [px[0], px[1], px[2]];
      let white = 0, between = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (off(i, [255, 255, 255]) < 60) ++white;
        else if (off(i, green) > 60) ++between;
      }
      return {white, between};
    };
    // A phone too slow for that: the scene's ratio comes down, the canvas
    // (and the interface drawn on it) stays at the screen's.
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 8});
    await page.waitForFunction(() => Module.renderRatio < 2, {timeout: 30000});
    const lowered = await ratios();
    await waitForFrame(page, (await frameOf(page)) + 3);  // drawn and shown at the new ratio
    const label = await blend();
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
    console.log(`# PLAY's label at a scene ratio of ${lowered[3].toFixed(2)}: ${label.white} white pixels, ` +
                `${label.between} on its edges`);
    assert.ok(label.white > 300, `the label shows (${label.white} white pixels)`);
    assert.ok(label.between < 1.5 * label.white, `the label is blurred (${label.between} edge pixels for ${label.white} white)`);
    console.log(`# scene's render ratio on a phone 8 times slower: ${lowered[3].toFixed(2)} (canvas ${lowered[0]} pixels wide)`);
    assert.ok(lowered[3] >= 1, 'never below one pixel per CSS pixel');
    assert.deepEqual(lowered.slice(0, 3), [3 * PHONE.width, 3 * PHONE.height, 3], 'the canvas keeps the screen\'s pixels');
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

  // Touches sent through the DevTools protocol, as the browser's own: each
  // point [x, y] in CSS pixels, ids by place.
  const touches = (cdp) => (type, points) => cdp.send('Input.dispatchTouchEvent',
      {type, touchPoints: points.map(([x, y], id) => ({x, y, id, radiusX: 4, radiusY: 4, force: 1}))});
  async function pinch(page) {
    await page.bringToFront();  // the compositor's gestures go to the tab in front
    const cdp = await page.createCDPSession();
    const touch = touches(cdp);
    await touch('touchStart', [[160, 420], [230, 420]]);
    for (let k = 1; k <= 12; ++k) {
      await touch('touchMove', [[160 - 9 * k, 420 - 6 * k], [230 + 9 * k, 420 + 6 * k]]);
      await new Promise((r) => setTimeout(r, 16));
    }
    await touch('touchEnd', []);
    await animationFrames(page, 10);
    const byTouches = await page.evaluate(() => visualViewport.scale);
    // The compositor's own pinch, as a phone's gesture recogniser makes it
    // (refused by some builds when the page is already zoomed).
    await cdp.send('Input.synthesizePinchGesture', {x: 195, y: 420, scaleFactor: 2.5, gestureSourceType: 'touch'})
        .catch((e) => console.log(`# the compositor's pinch: ${e.message}`));
    await animationFrames(page, 10);
    await cdp.detach();
    return [byTouches, await page.evaluate(() => visualViewport.scale)];
  }

  test('a pinch with two fingers does not zoom the page', async () => {
    // An ordinary page first: the same gesture zooms it, so the check below
    // can see a zoom.
    const plain = await openPhone();
    await plain.page.setContent('<meta name="viewport" content="width=device-width">' +
                                '<div style="height: 3000px">an ordinary page</div>');
    const plainScale = await pinch(plain.page);
    await plain.page.close();
    const {page, log} = await openPhone();
    await page.goto(base + '?nosw');
    await waitForPlay(page, 5);
    const scale = await pinch(page);
    console.log(`# two fingers apart, then the compositor's pinch: an ordinary page zooms to ${plainScale.join(', ')}; ` +
                `the game's to ${scale.join(', ')}`);
    assert.ok(plainScale[0] > 1.01, 'the touches zoom an ordinary page, so the check can see a zoom');
    assert.deepEqual(scale, [1, 1], 'the page zoomed');
    await waitForFrame(page, (await frameOf(page)) + 5);  // the game runs on
    assert.deepEqual(errorsOf(log).filter((t) => !/favicon/.test(t)), []);
    await page.close();
  });

  test('a long press selects nothing and opens no menu; a drag from the top neither scrolls nor refreshes', async () => {
    const {page} = await openPhone();
    await page.goto(base + '?nosw');
    await waitForPlay(page, 5);
    await page.evaluate(() => {
      window.rsSeen = {menus: [], moves: 0, movesTaken: 0};
      window.rsStayed = true;  // gone if the page reloads
      // Last on the way up: sees what the page's own listeners did.
      window.addEventListener('contextmenu', (e) => rsSeen.menus.push(e.defaultPrevented));
      window.addEventListener('touchmove', (e) => {
        ++rsSeen.moves;
        rsSeen.movesTaken += e.defaultPrevented ? 1 : 0;
      });
    });
    const cdp = await page.createCDPSession();
    const touch = touches(cdp);
    await touch('touchStart', [[195, 500]]);
    await new Promise((r) => setTimeout(r, 900));
    await touch('touchEnd', []);
    // Steering that starts at the top edge and pulls down: a phone's
    // pull-to-refresh gesture.
    await touch('touchStart', [[195, 20]]);
    for (let k = 1; k <= 15; ++k) await touch('touchMove', [[195 + 3 * k, 20 + 30 * k]]);
    await touch('touchEnd', []);
    await cdp.detach();
    await animationFrames(page, 10);
    const seen = await page.evaluate(() => {
      const style = (e) => getComputedStyle(e);
      return {...rsSeen, stayed: window.rsStayed === true, selected: String(getSelection()),
              scroll: [scrollX, scrollY, document.scrollingElement.scrollTop],
              overscroll: [style(document.documentElement).overscrollBehaviorY, style(document.body).overscrollBehaviorY],
              touchAction: style(document.body).touchAction, userSelect: style(document.body).userSelect};
    });
    assert.equal(seen.selected, '', 'a long press selected text');
    assert.ok(seen.menus.every((taken) => taken), `a long press opened a menu (${seen.menus})`);
    assert.equal(seen.userSelect, 'none');
    assert.ok(seen.moves >= 10, `the drag reached the page (${seen.moves} moves)`);
    assert.equal(seen.movesTaken, seen.moves, 'every move of a steering finger is the game\'s, none the browser\'s');
    assert.deepEqual(seen.scroll, [0, 0, 0], 'the page scrolled');
    assert.deepEqual(seen.overscroll, ['none', 'none'], 'no pull-to-refresh or bounce at the edges');
    assert.equal(seen.touchAction, 'none');
    assert.ok(seen.stayed, 'the page reloaded');
    await page.close();
  });
});

describe('the screen kept awake', () => {
  // A stand-in for the browser's wake lock: it records each request and
  // release; `refuse` makes every request fail, as a browser does when the
  // page may not keep the screen on.
  const stubWakeLock = (page, mode) => page.evaluateOnNewDocument((how) => {
    window.rsWake = [];
    if (how === 'none') {
      Object.defineProperty(Navigator.prototype, 'wakeLock', {configurable: true, get: () => undefined});
      return;
    }
    const wakeLock = {
      request(type) {
        rsWake.push(`request ${type} ${window.Module && Module.engineStarted ? 'running' : 'loading'}`);
        if (how === 'refuse') return Promise.reject(new DOMException('not allowed', 'NotAllowedError'));
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = () => {
          if (lock.released) return Promise.resolve();
          lock.released = true;
          rsWake.push('release');
          lock.dispatchEvent(new Event('release'));
          return Promise.resolve();
        };
        return Promise.resolve(lock);
      },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', {configurable: true, get: () => wakeLock});
  }, mode);
  const hide = (page, hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const wakeOf = (page) => page.evaluate(() => rsWake.slice());

  test('asked for when the game starts and when the page shows again, let go of when hidden', async () => {
    const {page, log} = await openPhone();
    await stubWakeLock(page, 'grant');
    await page.goto(base + '?nosw');
    await waitForPlay(page, 5);
    await page.waitForFunction(() => rsWake.length >= 1, {timeout: 5000});
    assert.deepEqual(await wakeOf(page), ['request screen running']);
    await hide(page, true);
    await page.waitForFunction(() => rsWake.length >= 2, {timeout: 5000});
    await hide(page, false);
    await page.waitForFunction(() => rsWake.length >= 3, {timeout: 5000});
    await animationFrames(page, 5);
    assert.deepEqual(await wakeOf(page), ['request screen running', 'release', 'request screen running']);
    // Shown twice over, still one lock.
    await hide(page, false);
    await animationFrames(page, 5);
    assert.equal((await wakeOf(page)).length, 3);
    assert.deepEqual(errorsOf(log).filter((t) => !/favicon/.test(t)), []);
    await page.close();
  });

  for (const mode of ['none', 'refuse']) {
    test(`with ${mode === 'none' ? 'no wake lock in the browser' : 'a wake lock the browser refuses'} the game plays, with no error`, async () => {
      const {page, log} = await openPhone();
      await stubWakeLock(page, mode);
      await page.goto(base + '?nosw');
      await waitForPlay(page, 5);
      await hide(page, true);
      await hide(page, false);
      await waitForFrame(page, (await frameOf(page)) + 10);
      const asked = await wakeOf(page);
      assert.equal(asked.length, mode === 'none' ? 0 : 2, asked.join(' | '));
      assert.deepEqual(errorsOf(log).filter((t) => !/favicon/.test(t)), []);
      assert.equal(await page.evaluate(() => document.getElementById('message').textContent), '');
      await page.close();
    });
  }
});
