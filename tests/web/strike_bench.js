// The strike's frame time of the browser build beside the desktop build's,
// over several runs of the same bot game (same seed and levels, the page on
// a fixed 1/60 s step as the headless desktop run). Each run plays the
// page of every build given in turn, each beside a desktop run paced as
// the page is (one frame per 1/60 s of the clock), so that both see the
// same machine load and the same rest between frames; then the desktop
// build once unpaced (frames back to back), for comparison. Prints each
// run's figures and the medians; asserts nothing.
//
//   node tests/web/strike_bench.js [--runs N] [--levels N] [--seed N] [--web DIR]...
// --web (repeatable) names a built page folder (default build/web), with
// the page's size in CSS pixels after a '#' if not 270x480 (DIR#135x240).
// Environment: RS_CHROMIUM (default /usr/bin/chromium), RS_CHROMIUM_FLAGS
// (more flags for the browser), RS_NATIVE (default build/release/rollsmash).
'use strict';
const path = require('node:path');
const {launchBrowser, pageStrike, runNativeBot, strikeFigures} = require('./strike.js');
const {serve} = require('./serve.js');

const ROOT = path.resolve(__dirname, '../..');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? Number(process.argv[i + 1]) : fallback;
}
function options(name) {
  const out = [];
  process.argv.forEach((a, i) => {
    if (a === name && i + 1 < process.argv.length) out.push(process.argv[i + 1]);
  });
  return out;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
const levelLines = (lines) => lines.filter((t) => /^level \d+:/.test(t)).map((t) => t.replace(/, [\d.]+ s.*/, ''));
const ms = (f) => `${f.frames} frames mean ${f.mean.toFixed(2)} p99 ${f.p99.toFixed(2)} ms`;

async function main() {
  const runs = option('--runs', 3), levels = option('--levels', 2), seed = option('--seed', 7);
  const webDirs = options('--web');
  if (!webDirs.length) webDirs.push(path.join(ROOT, 'build/web'));
  const native = process.env.RS_NATIVE || path.join(ROOT, 'build/release/rollsmash');
  const sizes = webDirs.map((d) => {
    const m = /#(\d+)x(\d+)$/.exec(d);
    return m ? {width: +m[1], height: +m[2]} : {};
  });
  const servers = await Promise.all(webDirs.map((d) => serve(path.resolve(d.replace(/#.*$/, '')))));
  const bases = servers.map((s) => `http://127.0.0.1:${s.address().port}/`);
  const {browser, close} = await launchBrowser();
  const web = webDirs.map(() => []);
  try {
    for (let r = 1; r <= runs; ++r) {
      for (let w = 0; w < webDirs.length; ++w) {
        const inPage = pageStrike(browser, bases[w], {seed, levels}, sizes[w]);
        const desktop = await runNativeBot(native, ROOT, {seed, levels, paced: true});
        const p = await inPage;
        if (!p.figures) throw new Error(`run ${r}, ${webDirs[w]}: no strike figures: ${p.tail}`);
        const n = strikeFigures(desktop.lines, 'strikes:');
        if (!n) throw new Error(`run ${r}: no desktop strike figures`);
        const loop = strikeFigures((await runNativeBot(native, ROOT, {seed, levels})).lines, 'strikes:');
        if (!loop) throw new Error(`run ${r}: no unpaced desktop strike figures`);
        web[w].push({page: p.figures, native: n, loop});
        console.log(`run ${r}: page ${webDirs[w]}: ${ms(p.figures)} (${levelLines(p.lines).join('; ')}; ` +
                    `memory ${(p.memoryBytes / 1048576).toFixed(0)} MB); desktop paced beside it: ` +
                    `${ms(n)} (${levelLines(desktop.lines).join('; ')}); ratio mean ` +
                    `${(p.figures.mean / n.mean).toFixed(2)}x p99 ${(p.figures.p99 / n.p99).toFixed(2)}x; ` +
                    `desktop unpaced after: ${ms(loop)}`);
      }
    }
  } finally {
    await close();
    for (const s of servers) s.close();
  }
  console.log(`medians of ${runs} runs (${levels} levels, seed ${seed}):`);
  webDirs.forEach((d, w) => {
    const m = (f) => median(web[w].map(f)).toFixed(2);
    console.log(`  page ${d}: mean ${m((x) => x.page.mean)} p99 ${m((x) => x.page.p99)} ms; desktop paced mean ` +
                `${m((x) => x.native.mean)} p99 ${m((x) => x.native.p99)} ms; page / desktop: mean ` +
                `${m((x) => x.page.mean / x.native.mean)}x p99 ${m((x) => x.page.p99 / x.native.p99)}x; desktop ` +
                `unpaced mean ${m((x) => x.loop.mean)} p99 ${m((x) => x.loop.p99)} ms, page / that: mean ` +
                `${m((x) => x.page.mean / x.loop.mean)}x p99 ${m((x) => x.page.p99 / x.loop.p99)}x`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
