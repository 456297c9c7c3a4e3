// The page's frame times on a phone-sized page (390 x 844 CSS pixels at one
// device pixel each) while the bot plays three levels, with the processor
// at full speed and slowed four times (the DevTools protocol's CPU
// throttling, as page audits slow it for phones). Printed with the targets
// beside them, never asserted on: they measure this machine and its load.
// What is checked is that the run plays through and that the figures are
// there to print.
//
//   node --test tests/web/frames.test.js      (scripts/web-test runs it;
//   RS_CPU_RATES=4 plays the throttled run alone, RS_WEB_DIR another build)
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {test} = require('node:test');

const {servePage} = require('./page_session.js');
const {strikeFigures} = require('./strike.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const QUERY = '?autoplay=1&levels=3&seed=7&strike-times&nosw';
const TARGET = {medianFps: 60, overShare: 0.01, overMs: 33, strikeP99Ms: 12};
// The CPU slow-downs to play at (RS_CPU_RATES=4 for the throttled run alone).
const RATES = (process.env.RS_CPU_RATES || '1,4').split(',').map(Number).filter((r) => r >= 1);

let browser, base;
servePage(WEB_DIR, (s) => ({browser, base} = s));

// The value below which a share `q` of the sorted values lies.
function quantile(sorted, q) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

// Intervals between the page's animation frames while the game plays (from
// its first frame in the play scene to its end), and the engine's own time
// per frame.
function frameStats(intervals, engineMs) {
  const s = [...intervals].sort((a, b) => a - b);
  const e = [...engineMs].sort((a, b) => a - b);
  return {
    frames: s.length,
    median: quantile(s, 0.5),
    p95: quantile(s, 0.95),  // the 5th percentile of the frame rate
    worst: s[s.length - 1],
    over: s.filter((ms) => ms > TARGET.overMs).length / Math.max(1, s.length),
    engineMedian: quantile(e, 0.5),
  };
}

async function playThrottled(rate) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const lines = [], errors = [];
  try {
    await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    page.on('console', (m) => {
      lines.push(m.text());
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push('page error: ' + e.message));
    // A recorder of its own beside the game's loop: one animation frame is
    // one frame of the game.
    await page.evaluateOnNewDocument(() => {
      window.rsIntervals = [];
      let last = 0;
      const tick = (now) => {
        if (window.rsScene === 'Play' && window.rsStopped === undefined && !document.hidden) {
          if (last) window.rsIntervals.push(now - last);
          last = now;
        } else {
          last = 0;
        }
        if (window.rsStopped === undefined) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', {rate});
    await page.goto(base + QUERY);
    const deadline = Date.now() + 300000;
    while (await page.evaluate(() => window.rsStopped === undefined)) {
      if (Date.now() > deadline) break;
      await new Promise((r) => setTimeout(r, 1000));
    }
    const got = await page.evaluate(() => ({status: window.rsStopped, intervals: window.rsIntervals,
                                            engine: window.rsFrameMs}));
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
    return {status: got.status, errors, lines, stats: frameStats(got.intervals, got.engine),
            strike: strikeFigures(lines, 'strikes:')};
  } finally {
    await context.close().catch(() => {});
  }
}

const ms = (v) => `${v.toFixed(1)} ms`;
const fps = (v) => `${(1000 / v).toFixed(0)} fps`;

test('frame times of a three-level bot run, at full speed and with the CPU four times slower', {timeout: 700000},
     async () => {
  for (const rate of RATES) {
    const r = await playThrottled(rate);
    const name = rate === 1 ? 'full CPU speed' : `CPU ${rate}x slower`;
    assert.equal(r.status, 0, `${name}: the bot's run ends well (${r.lines.slice(-3).join(' | ')})`);
    assert.deepEqual(r.errors, [], name);
    assert.ok(r.stats.frames > 100, `${name}: ${r.stats.frames} frames measured`);
    assert.ok(r.strike, `${name}: the strike's summary line is printed`);
    const st = r.stats;
    console.log(`# page frames, 390x844 at 1 device px per CSS px, ${name}: ${st.frames} frames, median ` +
                `${ms(st.median)} (${fps(st.median)}), 5th percentile of the rate ${ms(st.p95)} (${fps(st.p95)}), ` +
                `worst ${ms(st.worst)}, ${(100 * st.over).toFixed(2)} % over ${TARGET.overMs} ms; ` +
                `engine frame median ${ms(st.engineMedian)}; strike logic and physics p99 ${ms(r.strike.p99)} ` +
                `(max ${ms(r.strike.max)})`);
    if (rate === 4) {
      const met = (ok) => (ok ? 'met' : 'missed');
      console.log(`#   targets at 4x: median ${TARGET.medianFps} fps (${met(1000 / st.median >= TARGET.medianFps - 0.5)}), ` +
                  `at most ${100 * TARGET.overShare} % over ${TARGET.overMs} ms (${met(st.over <= TARGET.overShare)}), ` +
                  `strike p99 at most ${TARGET.strikeP99Ms} ms (${met(r.strike.p99 <= TARGET.strikeP99Ms)})`);
    }
  }
});
