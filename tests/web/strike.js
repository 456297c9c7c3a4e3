// The headless Chromium the browser tests drive, and the bot run that times
// the strike in the page and in the desktop build (the same game: same
// seed and levels, the page on a fixed 1/60 s step as a headless desktop
// run). Used by page.test.js and strike_bench.js.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');

const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.RS_CHROMIUM || '/usr/bin/chromium';

// A browser with a profile of its own (removed by close()).
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-chromium-'));
  const args = [
    // WebGL 2 without a GPU: the software renderer behind ANGLE.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--no-first-run', '--no-default-browser-check', '--disable-quic', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required',
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // More flags for a measurement (space-separated), e.g. to compare the
  // JavaScript engine's compiler settings; the tests set none.
  if (process.env.RS_CHROMIUM_FLAGS) args.push(...process.env.RS_CHROMIUM_FLAGS.split(/\s+/).filter(Boolean));
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, userDataDir: profile, args});
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// The figures of a strike line: "strike 1: 212 frames, logic and physics
// mean 2.41 ms, p99 6.10 ms, max 7.20 ms" (and the "strikes:" summary).
function strikeFigures(lines, prefix) {
  const re = /^strikes?[ :].*?(\d+) frames, logic and physics mean ([\d.]+) ms, p99 ([\d.]+) ms, max ([\d.]+) ms$/;
  const line = lines.find((t) => t.startsWith(prefix) && re.test(t));
  if (!line) return null;
  const m = re.exec(line);
  return {line, frames: +m[1], mean: +m[2], p99: +m[3], max: +m[4]};
}

const botQuery = ({seed, levels}) => `?autoplay=1&levels=${levels}&seed=${seed}&step=fixed&strike-times&nosw`;

// The bot's run in a page of its own (no storage or cache from another
// run): its console lines, the page's error lines and its exit status.
// A small page: the software renderer draws it faster, and the bot steers
// by fractions of the screen.
async function runPageBot(browser, base, run, {width = 270, height = 480, timeoutMs = 300000} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const lines = [], errors = [];
  try {
    await page.setViewport({width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
    page.on('console', (m) => {
      lines.push(m.text());
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push('page error: ' + e.message));
    await page.goto(base + botQuery(run));
    // Polled from here: one long wait inside the page outlasts the protocol's timeout.
    const deadline = Date.now() + timeoutMs;
    while (await page.evaluate(() => window.rsStopped === undefined)) {
      if (Date.now() > deadline) return {lines, errors, status: undefined, timedOut: true};
      await new Promise((r) => setTimeout(r, 500));
    }
    const end = await page.evaluate(() => ({status: window.rsStopped,
                                            memory: typeof wasmMemory === 'undefined' ? 0 : wasmMemory.buffer.byteLength}));
    return {lines, errors, status: end.status, memoryBytes: end.memory, timedOut: false};
  } finally {
    await context.close().catch(() => {});
  }
}

// The same bot run in the desktop build, headless: its command line.
// Paced, it plays one frame per 1/60 s of the clock as the page does (one
// per animation frame) and idles between them; unpaced, it plays them
// back to back, a loop that never rests, whose frames meet warm caches
// and a busy processor and so run faster than any played game's.
const nativeArgs = ({seed, levels, paced = false}) =>
  ['--headless', ...(paced ? ['--paced'] : []), '--autoplay', '--levels', String(levels), '--seed', String(seed),
   '--strike-times'];

// The bot run in the desktop build, without blocking (a paced run plays
// beside the page and takes as long): its stdout lines and exit status.
function runNativeBot(program, root, run) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-native-'));  // its saves stay out of the user's
  return new Promise((resolve) => {
    const env = {...process.env, XDG_DATA_HOME: data, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy'};
    const child = spawn(program, nativeArgs(run), {cwd: root, stdio: ['ignore', 'pipe', 'ignore'], env});
    let text = '';
    const timer = setTimeout(() => child.kill('SIGKILL'), 240000);
    child.stdout.on('data', (d) => (text += d));
    child.on('close', (status) => {
      clearTimeout(timer);
      fs.rmSync(data, {recursive: true, force: true});
      resolve({lines: text.split('\n'), status});
    });
  });
}

async function pageStrike(browser, base, run, page = {}) {
  const r = await runPageBot(browser, base, run, page);
  return {...r, figures: strikeFigures(r.lines, 'strikes:'), tail: r.lines.slice(-5).join(' | ')};
}

module.exports = {CHROMIUM, launchBrowser, strikeFigures, runPageBot, runNativeBot, pageStrike};
