// The balance report's page (tools/balance_report.py) as a designer opens
// it: straight from the file, in Chromium, with nothing fetched. The page is
// made from a small fixed attempts file (tests/fixtures/balance), so no bot
// plays. Each skill's curve must be drawn where its win rates put it: one
// vertex per level the skill played, at the mean over seeds of its win
// share, inside the chart, and its stroke colour on screen at a vertex no
// other curve passes near.
//
//   node --test tests/web/balance_report.test.js   (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {pathToFileURL} = require('node:url');
const {after, before, test} = require('node:test');

const {launchBrowser} = require('./strike.js');
const {PNG} = require('./png.js');

const ROOT = path.resolve(__dirname, '../..');
const FIXTURE = path.join(ROOT, 'tests/fixtures/balance/attempts.jsonl');
const COLOURS = {expert: [0x1f, 0x6f, 0xd1], human: [0xd1, 0x40, 0x1f], novice: [0x8a, 0x3f, 0xd1],
                 idle: [0x6b, 0x6b, 0x6b]};

let out, browser, closeBrowser;

before(async () => {
  out = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-balance-'));
  execFileSync('python3', [path.join(ROOT, 'tools/balance_report.py'), '--from-attempts', FIXTURE, '--out', out],
               {stdio: ['ignore', 'ignore', 'inherit']});
  ({browser, close: closeBrowser} = await launchBrowser());
});

after(async () => {
  await closeBrowser?.();
  if (out) fs.rmSync(out, {recursive: true, force: true});
});

// group -> skill -> [[level, mean over seeds of the seed's win share]],
// levels in order: what the curve of a run shows, from the fixture itself.
function expectedCurves() {
  const shares = new Map();  // "group skill level seed" -> [won, tried]
  for (const line of fs.readFileSync(FIXTURE, 'utf8').split('\n')) {
    if (!line.trim()) continue;
    const a = JSON.parse(line);
    if (a.mode !== 'run') continue;
    const key = [a.hardness, a.skill, a.level, a.seed].join(' ');
    const s = shares.get(key) ?? [0, 0];
    s[0] += a.outcome === 'won';
    s[1] += 1;
    shares.set(key, s);
  }
  const perLevel = new Map();  // "group skill level" -> [shares]
  for (const [key, [won, tried]] of shares) {
    const k = key.split(' ').slice(0, 3).join(' ');
    perLevel.set(k, [...(perLevel.get(k) ?? []), won / tried]);
  }
  const curves = {};
  for (const [k, xs] of perLevel) {
    const [group, skill, level] = k.split(' ');
    ((curves[group] ??= {})[skill] ??= []).push([+level, xs.reduce((s, x) => s + x, 0) / xs.length]);
  }
  for (const bySkill of Object.values(curves)) for (const pts of Object.values(bySkill)) pts.sort((p, q) => p[0] - q[0]);
  return curves;
}

function distanceToSegment([px, py], [ax, ay], [bx, by]) {
  const dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const t = len2 ? Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / len2)) : 0;
  return Math.hypot(px - ax - t * dx, py - ay - t * dy);
}

test('the report page draws each skill\'s curve, from the file alone', async () => {
  const file = pathToFileURL(path.join(out, 'report.html')).href;
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.setViewport({width: 1000, height: 1400, deviceScaleFactor: 1});
    const refused = [];
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (r.url() === file) return r.continue();
      refused.push(r.url());
      return r.abort();
    });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(file, {waitUntil: 'load'});

    // Each chart: its plot area and its curves in screen pixels (the
    // polyline's points through the SVG's own transform to the screen).
    const charts = await page.$$eval('svg.curve', (svgs) => svgs.map((svg) => {
      const toScreen = (el, x, y) => {
        const p = new DOMPoint(x, y).matrixTransform(el.getScreenCTM());
        return [p.x, p.y];
      };
      const box = (el) => {
        const r = el.getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
      };
      const area = svg.querySelector('rect');
      const curves = {};
      for (const line of svg.querySelectorAll('polyline')) {
        const skill = [...line.classList].find((c) => c.startsWith('skill-'))?.slice(6);
        const points = [...line.points].map((p) => toScreen(line, p.x, p.y));
        const style = getComputedStyle(line);
        curves[skill] = {points, box: box(line), stroke: style.stroke, visible: style.visibility === 'visible' &&
                         style.display !== 'none' && +style.strokeWidth.replace('px', '') > 0};
      }
      return {group: svg.dataset.group, area: box(area), curves};
    }));

    const expected = expectedCurves();
    assert.deepEqual(charts.map((c) => c.group).sort(), Object.keys(expected).sort(), 'one chart per group');
    const shot = PNG.decode(await page.screenshot({type: 'png', fullPage: true}));
    for (const {group, area, curves} of charts) {
      assert.deepEqual(Object.keys(curves).sort(), Object.keys(expected[group]).sort(), `group ${group}: skills`);
      const levels = Math.max(...Object.values(expected[group]).flat().map(([level]) => level));
      for (const [skill, want] of Object.entries(expected[group])) {
        const {points, box, stroke, visible} = curves[skill];
        const what = `group ${group} ${skill}`;
        assert.ok(visible, `${what}: the curve is hidden`);
        const [r, g, b] = COLOURS[skill];
        assert.equal(stroke, `rgb(${r}, ${g}, ${b})`, `${what}: stroke colour`);
        assert.equal(points.length, want.length, `${what}: one point per level played`);
        // Not empty, and inside the plot area (its edges are 0 % and 100 %).
        assert.ok(box.width > 0 && box.height > 0, `${what}: empty box ${JSON.stringify(box)}`);
        assert.ok(box.left >= area.left - 0.5 && box.right <= area.right + 0.5 &&
                  box.top >= area.top - 0.5 && box.bottom <= area.bottom + 0.5,
                  `${what}: ${JSON.stringify(box)} outside the chart ${JSON.stringify(area)}`);
        // Each point where its level and win rate put it.
        points.forEach(([x, y], i) => {
          const [level, share] = want[i];
          const wantX = area.left + (level - 1) / Math.max(1, levels - 1) * area.width;
          const wantY = area.top + (1 - share) * area.height;
          assert.ok(Math.abs(x - wantX) <= 1 && Math.abs(y - wantY) <= 1,
                    `${what}: level ${level} (${share}) drawn at ${x},${y}, not ${wantX},${wantY}`);
        });
        // The pixel probe: the vertex farthest from every other curve shows
        // this curve's colour.
        const others = Object.entries(curves).filter(([s]) => s !== skill).map(([, c]) => c.points);
        const clearance = ([x, y]) => Math.min(...others.flatMap((o) => o.slice(1).map((q, j) =>
          distanceToSegment([x, y], o[j], q))));
        const probe = points.reduce((best, p) => (clearance(p) > clearance(best) ? p : best));
        assert.ok(clearance(probe) > 6, `${what}: every point lies on another curve; the fixture cannot tell them apart`);
        let hit = null;
        for (let dy = -1; dy <= 1 && !hit; ++dy) {
          for (let dx = -1; dx <= 1 && !hit; ++dx) {
            if (shot.near(probe[0] + dx, probe[1] + dy, COLOURS[skill], 40)) hit = [dx, dy];
          }
        }
        assert.ok(hit, `${what}: pixel at ${probe} is ${shot.pixel(probe[0], probe[1])}, not ${COLOURS[skill]}`);
      }
    }
    assert.deepEqual(refused, [], 'the page asked for something besides itself');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
