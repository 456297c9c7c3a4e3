// The game heard in the page: silent until the player's first touch or
// click (as browsers keep audio until then), its music and effects audible
// after it, silent with the sound switch off (pressed where it is drawn on
// the settings panel), suspended while the page is hidden and back when it
// shows. Prints the page's start latency.
//
//   node --test tests/web/sound.test.js     (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, test} = require('node:test');

const os = require('node:os');
const puppeteer = require('puppeteer-core');

const {CHROMIUM} = require('./strike.js');
const {servePage} = require('./page_session.js');

// The browsers' own rule for sound, not the other tests' leave to play at
// once: the page's audio starts only with a gesture of the player's.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-extensions', '--mute-audio',
                '--autoplay-policy=document-user-activation-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, userDataDir: profile, args});
  return {browser, close: async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }};
}

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = process.env.RS_WEB_DIR || path.join(ROOT, 'build/web');
const WIDTH = 540, HEIGHT = 960;
const START_TIMEOUT = 60000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let browser, base;
servePage(WEB_DIR, (s) => ({browser, base} = s), launchBrowser);

// What the audio node handed the context so far.
const output = (page) => page.evaluate(() => ({
  blocks: Module.rsAudioOutput ? Module.rsAudioOutput.blocks : 0,
  audible: Module.rsAudioOutput ? Module.rsAudioOutput.audible : 0,
  state: Module.rsAudio ? Module.rsAudio.context.state : 'none',
}));

// The canvas units of the play scene's interface: the screen is 1080 wide
// in them on this portrait page, so a unit is half a CSS pixel.
const at = (x, yFromBottom) => [x / 2, HEIGHT - yFromBottom / 2];

test('silent before the first touch, heard after it, silent with sound off, paused while hidden', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
  await page.goto(base + '?nosw');
  await page.waitForFunction(() => window.rsScene === 'Play' && window.rsFrame >= 60, {timeout: START_TIMEOUT});

  let o = await output(page);
  assert.equal(o.audible, 0, 'nothing is heard before the player touches the page');
  await new Promise((r) => setTimeout(r, 500));
  o = await output(page);
  assert.equal(o.audible, 0, 'still nothing, however long the page waits');

  // A tap on the scene, away from every control: the music starts.
  await page.touchscreen.tap(WIDTH / 2, HEIGHT * 0.45);
  await page.waitForFunction(() => Module.rsAudio && Module.rsAudio.context.state === 'running', {timeout: 10000});
  await page.waitForFunction(() => Module.rsAudioOutput.audible > 4, {timeout: 10000});

  // SETTINGS (bottom left), then SOUND: nothing is heard any more.
  await page.touchscreen.tap(...at(190, 155));
  await sleep(300);
  await page.touchscreen.tap(...at(540, 960 + 150));
  await sleep(400);
  const a = await output(page);
  await sleep(600);
  const b = await output(page);
  assert.ok(b.blocks > a.blocks + 5, 'the context still asks for blocks');
  assert.equal(b.audible, a.audible, 'with sound off every block is silent');

  // SOUND on again: heard again; the page hidden: the context suspends and
  // asks for nothing; shown again: it runs on.
  await page.touchscreen.tap(...at(540, 960 + 150));
  await page.waitForFunction((n) => Module.rsAudioOutput.audible > n + 4, {timeout: 10000}, b.audible);
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await hide(true);
  await page.waitForFunction(() => Module.rsAudio.context.state === 'suspended', {timeout: 10000});
  const c = await output(page);
  await sleep(500);
  const d = await output(page);
  assert.ok(d.blocks <= c.blocks + 1, `no blocks while hidden (${c.blocks} then ${d.blocks})`);
  await hide(false);
  await page.waitForFunction(() => Module.rsAudio.context.state === 'running', {timeout: 10000});
  await page.waitForFunction((n) => Module.rsAudioOutput.blocks > n + 4, {timeout: 10000}, d.blocks);

  // The start latency: from a play to the end of the block that first
  // carried it, and what the context holds back on top of that.
  const latency = await page.evaluate(() => ({
    mix: Module.ccall('rs_audio_last_latency', 'number', [], []),
    context: (Module.rsAudio.context.baseLatency || 0) + (Module.rsAudio.context.outputLatency || 0),
  }));
  console.log(`# audio latency in the page: ${(latency.mix * 1000).toFixed(1)} ms to the first block, ` +
              `plus ${(latency.context * 1000).toFixed(1)} ms the context holds (target 60 ms)`);
  await context.close();
});
