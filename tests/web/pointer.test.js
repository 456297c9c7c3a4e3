// A player in the page on a phone-sized screen, with touch events only (the
// browser's own, dispatched through the DevTools protocol as a touch screen
// makes them): tap PLAY where the game draws it, steer the ball with a
// finger swept from side to side, and tap whichever control the outcome
// shows (TRY AGAIN after a crash, TRY AGAIN in play after a strike that
// cannot win, PLAY on the next level's menu after a win), then see the next
// attempt roll. The game tells where its controls are with
// ?trace-controls (one console line per control shown or gone, and one per
// ball that starts rolling); everything else goes through the page's input.
//
//   node --test tests/web/        (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const {serve} = require('./serve.js');
const {launchBrowser} = require('./strike.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const WIDTH = 360, HEIGHT = 640;  // CSS pixels of a phone held upright, one device pixel each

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

// The page's console lines, and a wait for the next one (after `from`)
// that matches.
function console_(page) {
  const lines = [];
  page.on('console', (m) => lines.push({type: m.type(), text: m.text()}));
  page.on('pageerror', (e) => lines.push({type: 'error', text: 'page error: ' + e.message}));
  return lines;
}
async function nextLine(lines, from, re, what, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    for (let i = from; i < lines.length; ++i) {
      const m = re.exec(lines[i].text);
      if (m) return {index: i, match: m};
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${what} never came; the page said: ${lines.slice(from).map((l) => l.text).join(' | ')}`);
}

const SHOWN = /^control: (PLAY|TRY AGAIN|TRY AGAIN IN PLAY|CONTINUE) shown at (\d+) (\d+)$/;
const ROLLING = /^rolling: level (\d+), try (\d+)$/;

describe('a player in the page', () => {
  test('taps PLAY, steers with a finger, and taps the control the outcome shows', {timeout: 300000}, async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
      const lines = console_(page);
      await page.goto(base + '?trace-controls&seed=7&step=fixed&nosw');
      const cdp = await page.createCDPSession();
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});

      // The menu: PLAY, tapped where it is drawn.
      let at = await nextLine(lines, 0, SHOWN, 'a control on the menu');
      assert.equal(at.match[1], 'PLAY', 'the menu shows PLAY first');
      const [px, py] = [+at.match[2], +at.match[3]];
      assert.ok(px > 0 && px < WIDTH && py > HEIGHT / 2 && py < HEIGHT, `PLAY on the screen's lower half: ${px} ${py}`);
      await page.touchscreen.tap(px, py);
      const gone = await nextLine(lines, at.index + 1, /^control: PLAY gone$/, 'the menu closing on the tap', 10000);
      let rolling = await nextLine(lines, gone.index + 1, ROLLING, 'the ball rolling');
      assert.deepEqual([+rolling.match[1], +rolling.match[2]], [1, 0], 'level 1, first try');

      // Steering: one finger down low on the screen, swept from side to
      // side, until the attempt ends on a control.
      let x = WIDTH / 2, t = 0;
      const y = Math.round(HEIGHT * 0.75);
      await touch('touchStart', [{x, y, id: 1}]);
      let outcome = null;
      const deadline = Date.now() + 200000;
      while (!outcome && Date.now() < deadline) {
        t += 1;
        x = Math.round(WIDTH / 2 + WIDTH * 0.3 * Math.sin(t / 12));
        await touch('touchMove', [{x, y, id: 1}]);
        await new Promise((r) => setTimeout(r, 40));
        for (let i = rolling.index + 1; i < lines.length && !outcome; ++i) {
          const m = SHOWN.exec(lines[i].text);
          if (m) outcome = {index: i, match: m};
        }
      }
      await touch('touchEnd', []);
      assert.ok(outcome, 'the attempt ended on a control within the time');
      const [name, ox, oy] = [outcome.match[1], +outcome.match[2], +outcome.match[3]];
      assert.notEqual(name, 'CONTINUE', 'level 1 is no boss level');

      // The control the outcome shows, tapped: the next attempt rolls
      // (the same level once more after a loss, level 2 after a win).
      await new Promise((r) => setTimeout(r, 500));  // as a player reads the screen
      await page.touchscreen.tap(ox, oy);
      await nextLine(lines, outcome.index + 1, new RegExp(`^control: ${name} gone$`), `${name} going on the tap`, 10000);
      rolling = await nextLine(lines, outcome.index + 1, ROLLING, 'the next attempt rolling');
      const next = [+rolling.match[1], +rolling.match[2]];
      if (name === 'PLAY') assert.deepEqual(next, [2, 0], 'after a win: level 2');
      else assert.deepEqual(next, [1, 1], `after ${name}: level 1 again, the next try`);
      console.log(`# a player in the page: PLAY at ${px},${py}; the attempt ended on ${name} at ${ox},${oy}; ` +
                  `then level ${next[0]}, try ${next[1]}`);
    } finally {
      await context.close();
    }
  });
});
