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
// Then the whole run a player makes, as the desktop's windowed test plays
// it: the page's bot in touch mode, its taps and drags put into the page as
// the browser's own touch events on the canvas (?autoplay-via-window), from
// the menu through levels 1 and 2, the boss level and the end screen, and
// CONTINUE to level 4. Every control goes when a touch ends on it, and the
// saved level counts 1, 2, 3, 4. The bot's mouse and keys reach the page's
// listeners as well.
//
//   node --test tests/web/        (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {describe, test} = require('node:test');

const {servePage} = require('./page_session.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const WIDTH = 360, HEIGHT = 640;  // CSS pixels of a phone held upright, one device pixel each

let browser, base;
servePage(WEB_DIR, (s) => ({browser, base} = s));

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

// Every touch that starts or ends on the canvas, every mouse press and
// release there and every key of the page, as the page's listeners see
// them, in the console's order beside the game's own lines: "page event:
// touchstart 180 470", "page event: mousedown 180 470", "page event:
// keydown Enter".
function watchPageEvents(page) {
  return page.evaluateOnNewDocument(() => {
    const seen = (e) => {
      if (e.type.startsWith('key')) return console.log(`page event: ${e.type} ${e.key === ' ' ? 'Space' : e.key}`);
      if (!e.target || e.target.id !== 'canvas') return;
      if (e.type.startsWith('mouse')) return console.log(`page event: ${e.type} ${Math.round(e.clientX)} ${Math.round(e.clientY)}`);
      for (const t of e.changedTouches) console.log(`page event: ${e.type} ${Math.round(t.clientX)} ${Math.round(t.clientY)}`);
    };
    for (const type of ['touchstart', 'touchend', 'touchcancel', 'mousedown', 'mouseup', 'keydown', 'keyup'])
      addEventListener(type, seen, true);
  });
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

  test('the bot plays menu, levels 1 and 2, the boss, the end screen and CONTINUE to level 4 with touch events',
       {timeout: 600000}, async () => {
    const context = await browser.createBrowserContext();  // a fresh profile: level 1, no saves
    const page = await context.newPage();
    const started = Date.now();
    try {
      await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
      await watchPageEvents(page);
      const lines = console_(page);
      await page.goto(base + '?autoplay=1&autoplay-input=touch&autoplay-via-window&trace-controls&seed=7&step=fixed&nosw');

      // The saved level, read a few times a second until level 4 rolls (a
      // fresh profile has none yet: the game starts it at level 1).
      const saved = [];
      let level4 = null;
      const deadline = Date.now() + 540000;
      while (!level4 && Date.now() < deadline) {
        const n = await page.evaluate(() => typeof Module !== 'undefined' && Module.ccall ?
                                        Module.ccall('rs_pref_get_int', 'number', ['string', 'number'], ['levelN_intPrefs', 1]) : -1)
                              .catch(() => -1);
        if (n > 0 && saved[saved.length - 1] !== n) saved.push(n);
        const at = lines.findIndex((l) => +(ROLLING.exec(l.text)?.[1] ?? 0) >= 4);
        if (at >= 0) level4 = at;
        else await new Promise((r) => setTimeout(r, 200));
      }
      const seconds = (Date.now() - started) / 1000;
      const text = lines.map((l) => l.text);
      assert.ok(level4 !== null, `level 4 never rolled within the time; the page said: ${text.slice(-12).join(' | ')}`);
      await new Promise((r) => setTimeout(r, 300));
      const n = await page.evaluate(() => Module.ccall('rs_pref_get_int', 'number', ['string', 'number'], ['levelN_intPrefs', 1]));
      if (saved[saved.length - 1] !== n) saved.push(n);

      // The levels rolled, in order: none skipped, none repeated but after
      // a loss.
      const rolled = text.filter((t) => ROLLING.test(t)).map((t) => ROLLING.exec(t).slice(1, 3).map(Number));
      const firsts = rolled.filter(([, tries]) => tries === 0).map(([level]) => level);
      assert.deepEqual(firsts, [1, 2, 3, 4], `the levels rolled: ${JSON.stringify(rolled)}`);
      assert.deepEqual(saved, [1, 2, 3, 4], 'levelN_intPrefs counts up one level at a time');

      // Each control the run went through was pressed where it was drawn: a
      // touch of the page started and ended on it between its showing and
      // its going (one control may show in the frame another goes). The
      // steering finger's touches come and go between the controls.
      const pressed = [];
      const trace = text.slice(0, level4 + 1).filter((t) => /^(control|rolling|page event): /.test(t));
      const shown = new Map();  // control -> where it is drawn, and its line
      for (let i = 0; i <= level4; ++i) {
        const m = SHOWN.exec(text[i]);
        if (m) shown.set(m[1], {x: +m[2], y: +m[3], at: i});
        const g = /^control: (.+) gone$/.exec(text[i]);
        const was = g && shown.get(g[1]);
        if (!was) continue;
        shown.delete(g[1]);
        const touches = text.slice(was.at, i).map((l) => /^page event: (touchstart|touchend) (\d+) (\d+)$/.exec(l))
                            .filter(Boolean);
        const end = touches.findLastIndex((e) => e[1] === 'touchend');
        const start = touches.findLastIndex((e, k) => k < end && e[1] === 'touchstart');
        assert.ok(start >= 0, `${g[1]} went without a touch of the page; the trace: ${trace.join(' | ')}`);
        for (const e of [touches[start], touches[end]])
          assert.ok(Math.hypot(+e[2] - was.x, +e[3] - was.y) <= 4,
                    `${g[1]} drawn at ${was.x} ${was.y}, touched at ${e[2]} ${e[3]}; the trace: ${trace.join(' | ')}`);
        pressed.push(g[1]);
      }
      assert.deepEqual(pressed.filter((c) => c !== 'TRY AGAIN' && c !== 'TRY AGAIN IN PLAY'),
                       ['PLAY', 'PLAY', 'PLAY', 'CONTINUE', 'PLAY'],
                       `the controls pressed: ${pressed.join(', ')}; the trace: ${trace.join(' | ')}`);
      assert.ok(!text.some((t) => /^page event: (mouse|key)/.test(t)), 'touches only: no mouse press or key reached the page');
      // The game's warnings and errors (the browser's own notes aside): one
      // would say that an event did not go through the page.
      const problems = lines.filter((l) => l.type === 'error' || /^\[(warning|error)\]/.test(l.text));
      assert.deepEqual(problems.map((l) => l.text), [], 'no error or warning of the game in the console');
      console.log(`# the bot in the page with touch events: ${pressed.join(', ')}; levels rolled ` +
                  `${rolled.map(([l, t]) => (t ? `${l} (try ${t})` : `${l}`)).join(', ')}; levelN_intPrefs ` +
                  `${saved.join(' -> ')}; ${seconds.toFixed(0)} s`);
    } finally {
      await context.close();
    }
  });

  // The bot's other devices through the page: a click of the mouse on
  // PLAY (a button acts on release), or its key (a key acts as it goes
  // down); the ball rolls.
  for (const [device, press] of [['mouse', /^page event: mouseup (\d+) (\d+)$/], ['keys', /^page event: keydown (Space|Enter)$/]]) {
    test(`the bot in ${device} mode presses PLAY through the page's own events`, {timeout: 120000}, async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      try {
        // Keys steer with a finger: a phone with a keyboard.
        const phone = device === 'keys';
        await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, isMobile: phone, hasTouch: phone});
        await watchPageEvents(page);
        const lines = console_(page);
        await page.goto(base + `?autoplay=1&autoplay-input=${device}&autoplay-via-window&trace-controls&seed=7&step=fixed&nosw`);
        const play = await nextLine(lines, 0, SHOWN, 'PLAY on the menu');
        const gone = await nextLine(lines, play.index + 1, /^control: PLAY gone$/, 'PLAY going on the press', 30000);
        await nextLine(lines, gone.index + 1, ROLLING, 'the ball rolling');
        const between = lines.slice(play.index, gone.index).map((l) => l.text);
        const pressed = between.map((t) => press.exec(t)).filter(Boolean);
        assert.ok(pressed.length > 0, `no ${device} press reached the page before PLAY went: ${between.join(' | ')}`);
        if (device === 'mouse') {
          const [x, y] = [+pressed[0][1], +pressed[0][2]];
          assert.ok(Math.hypot(x - +play.match[2], y - +play.match[3]) <= 4, `clicked at ${x} ${y}, PLAY at ${play.match[2]} ${play.match[3]}`);
          assert.ok(!between.some((t) => /^page event: touch/.test(t)), 'a mouse run makes no touches');
        }
        const problems = lines.filter((l) => l.type === 'error' || /^\[(warning|error)\]/.test(l.text));
        assert.deepEqual(problems.map((l) => l.text), [], 'every event went through the page');
      } finally {
        await context.close();
      }
    });
  }
});
