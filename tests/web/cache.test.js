// Browser tests of the page kept on a phone: the manifest and its icons
// make it installable; a first visit downloads each file once (the offline
// cache's worker takes them from the browser's HTTP cache); a repeat visit
// starts from the cache (its network bytes and its time to the menu on a
// throttled phone are printed); a hung server neither stops a repeat visit
// nor leaves a first one without a word.
//
//   node --test tests/web/cache.test.js      (scripts/web-test runs it)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const {handler} = require('./serve.js');
const {launchBrowser} = require('./strike.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB_DIR = path.resolve(process.env.RS_WEB_DIR || path.join(ROOT, 'build/web'));
const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const TIMEOUT = 90000;
// A phone on a slow network as page audits measure it: Slow 4G, a CPU four
// times slower.
const SLOW_4G = {offline: false, latency: 562.5, downloadThroughput: 1474.56 * 1024 / 8,
                 uploadThroughput: 675 * 1024 / 8};
const CPU_SLOWDOWN = 4;

let browser, closeBrowser;
before(async () => {
  assert.ok(fs.existsSync(path.join(WEB_DIR, 'index.html')), `${WEB_DIR}/index.html is missing: run ./web first`);
  ({browser, close: closeBrowser} = await launchBrowser());
});
after(async () => closeBrowser?.());

// A server of build/web that notes every request (path, status, bytes it
// wrote) and can be told to hang: requests then get no answer at all.
async function countingServer({hangIf = () => false} = {}) {
  const serveFile = handler(WEB_DIR);
  const s = {requests: [], hang: false, held: []};
  s.server = http.createServer((req, res) => {
    if (s.hang || hangIf(req.url)) {
      s.held.push(res);
      return;
    }
    const before = req.socket.bytesWritten;
    res.on('finish', () => s.requests.push({url: req.url.split('?')[0], status: res.statusCode,
                                            bytes: req.socket.bytesWritten - before}));
    serveFile(req, res);
  });
  await new Promise((ok) => s.server.listen(0, '127.0.0.1', ok));
  s.base = `http://127.0.0.1:${s.server.address().port}/`;  // a local address counts as secure
  s.bytes = () => s.requests.reduce((a, r) => a + r.bytes, 0);
  s.close = () => {
    for (const res of s.held) res.destroy();
    s.server.closeAllConnections();
    s.server.close();
  };
  return s;
}

async function newPage(context, viewport = PHONE) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  return {page, errors};
}

const waitForMenu = (page, timeout = TIMEOUT) =>
  page.waitForFunction(() => window.rsScene === 'Play' && window.rsFrame >= 2, {timeout});

// The first visit, until the offline cache's worker runs and holds the build.
async function firstVisit(context, s) {
  const {page} = await newPage(context);
  await page.goto(s.base);
  await waitForMenu(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: TIMEOUT});
  return page;
}

describe('kept on the home screen', () => {
  test('the manifest is found, its icons load, and the page is installable', async () => {
    // A browser installs nothing from a private window, which every other
    // context is: the browser's own profile (a server of its own, so an
    // origin no other test saw).
    const s = await countingServer();
    const context = browser.defaultBrowserContext();
    try {
      const page = await firstVisit(context, s);
      const cdp = await page.createCDPSession();
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], JSON.stringify(manifest.errors));
      const data = JSON.parse(manifest.data);
      assert.equal(data.display, 'fullscreen');
      assert.equal(data.orientation, 'portrait');
      const background = await page.evaluate(() => getComputedStyle(document.getElementById('loading')).backgroundColor);
      const hex = (c) => '#' + c.match(/\d+/g).slice(0, 3).map((v) => (+v).toString(16).padStart(2, '0')).join('');
      assert.equal(data.background_color.toLowerCase(), hex(background), 'the splash matches the loading screen');
      assert.equal(data.theme_color.toLowerCase(), hex(background));
      for (const size of [192, 512]) {
        const icon = data.icons.find((i) => i.sizes === `${size}x${size}`);
        assert.ok(icon, `an icon of ${size} pixels`);
        const got = await page.evaluate((src) => new Promise((ok) => {
          const img = new Image();
          img.onload = () => ok([img.naturalWidth, img.naturalHeight]);
          img.onerror = () => ok(null);
          img.src = src;
        }), icon.src);
        assert.deepEqual(got, [size, size], icon.src);
      }
      const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], JSON.stringify(installabilityErrors));
      await page.close();
    } finally {
      s.close();
    }
  });
});

describe('from the cache', () => {
  test('the first visit downloads each file once; a repeat visit takes almost nothing from the network',
       async () => {
    const s = await countingServer();
    const context = await browser.createBrowserContext();
    try {
      const first = await firstVisit(context, s);
      // The worker's install has finished once it controls the page.
      const perFile = {};
      for (const r of s.requests) if (r.status === 200) perFile[r.url] = (perFile[r.url] || 0) + 1;
      const twice = Object.entries(perFile).filter(([, n]) => n > 1);
      assert.deepEqual(twice, [], 'files downloaded more than once on the first visit');
      const firstBytes = s.bytes();
      await first.close();

      s.requests.length = 0;
      const {page, errors} = await newPage(context);
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', SLOW_4G);
      await cdp.send('Emulation.setCPUThrottlingRate', {rate: CPU_SLOWDOWN});
      await page.goto(s.base, {waitUntil: 'domcontentloaded'});
      await waitForMenu(page);
      const {menuAt, firstFrame} = await page.evaluate(() => ({menuAt: window.rsTimes.scenes.Play,
                                                               firstFrame: window.rsTimes.firstFrame}));
      await new Promise((r) => setTimeout(r, 1500));  // what the page or the worker still asks for
      const repeatBytes = s.bytes();
      console.log(`# first visit: ${(firstBytes / 1024).toFixed(0)} KB from the network, each file once`);
      console.log(`# repeat visit: ${(repeatBytes / 1024).toFixed(1)} KB from the network (target under 50 KB): ` +
                  s.requests.map((r) => `${r.url} ${r.status} ${r.bytes} B`).join(', '));
      console.log(`# repeat visit: ${menuAt.toFixed(0)} ms to the menu on Slow 4G with a CPU ${CPU_SLOWDOWN} ` +
                  `times slower (target at most 2000 ms; the first frame at ${firstFrame.toFixed(0)} ms)`);
      assert.ok(repeatBytes < 50 * 1024, `${repeatBytes} bytes on a repeat visit`);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      await context.close();
      s.close();
    }
  });

  test('with the server hung, a repeat visit starts from the cache within seconds', async () => {
    const s = await countingServer();
    const context = await browser.createBrowserContext();
    try {
      await (await firstVisit(context, s)).close();
      s.hang = true;
      const {page} = await newPage(context);
      const started = Date.now();
      await page.goto(s.base, {waitUntil: 'domcontentloaded', timeout: 10000});
      await waitForMenu(page, 10000);
      console.log(`# repeat visit with the server hung: the menu after ${Date.now() - started} ms`);
      await page.close();
    } finally {
      await context.close();
      s.close();
    }
  });

  test('with the server hung on a first visit, the page says what it waits for', async () => {
    const s = await countingServer({hangIf: (url) => /\.wasm$/.test(url.split('?')[0])});
    const context = await browser.createBrowserContext();
    try {
      const {page} = await newPage(context);
      await page.goto(s.base, {waitUntil: 'domcontentloaded'});
      await page.waitForFunction(() => /Waiting for the server/.test(document.getElementById('message').textContent),
                                 {timeout: 10000});
      await page.close();
    } finally {
      await context.close();
      s.close();
    }
  });
});
