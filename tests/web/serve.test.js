// The static server keeps requests inside its folder and sends the
// compressed copies only to browsers that accept them.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const {resolve, serve} = require('./serve.js');

test('request paths resolve inside the folder or not at all', () => {
  const root = path.resolve('/srv/site');
  const cases = [
    ['/', '/srv/site/index.html'],
    ['/index.wasm?v=3', '/srv/site/index.wasm'],
    ['/sub/', '/srv/site/sub/index.html'],
    ['/a%20b.js', '/srv/site/a b.js'],
    ['/../etc/passwd', '/srv/site/etc/passwd'],  // normalised against the root, never above it
    ['/%2e%2e/%2e%2e/etc/passwd', '/srv/site/etc/passwd'],
    ['/..%2f..%2fetc', '/srv/site/etc'],
    ['/x%00.html', null],
    ['/%E0%A4%A', null],  // malformed escape
  ];
  for (const [url, expected] of cases) assert.equal(resolve(root, url), expected && path.resolve(expected), url);
});

let server, port, dir;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rollsmash-serve-'));
  fs.writeFileSync(path.join(dir, 'index.wasm'), 'plain');
  fs.writeFileSync(path.join(dir, 'index.wasm.gz'), 'gzipped');
  fs.writeFileSync(path.join(dir, 'index.wasm.br'), 'brotli');
  fs.writeFileSync(path.join(dir, 'index.html'), '<p>');
  fs.mkdirSync(path.join(dir, 'sub'));
  server = await serve(dir);
  port = server.address().port;
});
after(() => {
  server.close();
  fs.rmSync(dir, {recursive: true, force: true});
});

function get(url, headers = {}, method = 'GET') {
  return new Promise((ok, fail) => {
    http.request({host: '127.0.0.1', port, path: url, headers, method}, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => ok({status: res.statusCode, headers: res.headers, body}));
    }).on('error', fail).end();
  });
}

test('compressed copies go to browsers that accept them', async () => {
  const cases = [
    [{}, 'plain', undefined],
    [{'Accept-Encoding': 'gzip, deflate'}, 'gzipped', 'gzip'],
    [{'Accept-Encoding': 'gzip, deflate, br'}, 'brotli', 'br'],
    [{'Accept-Encoding': 'identity'}, 'plain', undefined],
  ];
  for (const [headers, body, encoding] of cases) {
    const res = await get('/index.wasm', headers);
    assert.equal(res.status, 200);
    assert.equal(res.body, body, JSON.stringify(headers));
    assert.equal(res.headers['content-encoding'], encoding);
    assert.equal(res.headers['content-type'], 'application/wasm');
  }
  // A file without compressed copies is sent as it is.
  const page = await get('/', {'Accept-Encoding': 'br'});
  assert.equal(page.body, '<p>');
  assert.equal(page.headers['content-encoding'], undefined);
});

test('hashed names may be kept for good; other files are checked again, briefly when unchanged', async () => {
  fs.writeFileSync(path.join(dir, 'index.0123456789ab.js'), 'program');
  const hashed = await get('/index.0123456789ab.js');
  assert.equal(hashed.status, 200);
  assert.match(hashed.headers['cache-control'], /immutable/);
  const page = await get('/index.html');
  assert.equal(page.headers['cache-control'], 'no-cache');
  assert.ok(page.headers.etag, 'a validator for the page');
  const again = await get('/index.html', {'If-None-Match': page.headers.etag});
  assert.equal(again.status, 304);
  assert.equal(again.body, '');
  fs.writeFileSync(path.join(dir, 'index.html'), '<p>changed');
  const changed = await get('/index.html', {'If-None-Match': page.headers.etag});
  assert.equal(changed.status, 200);
  assert.equal(changed.body, '<p>changed');
  fs.writeFileSync(path.join(dir, 'index.html'), '<p>');
});

test('missing files, folders and other methods are refused', async () => {
  assert.equal((await get('/nothing.js')).status, 404);
  assert.equal((await get('/sub')).status, 404);
  assert.equal((await get('/sub/')).status, 404);  // no index.html inside
  assert.equal((await get('/../../etc/passwd')).status, 404);
  assert.equal((await get('/index.html', {}, 'POST')).status, 405);
});
