// A small static server for build/web: the right types (WebAssembly must be
// served as application/wasm to compile while it downloads) and the
// compressed copies the build writes beside each file (.br, .gz), sent when
// the browser accepts them. Files with a content hash in their name
// (index.<hash>.wasm, written by scripts/web-build) never change: browsers
// may keep them for good. Every other file is checked again at each use,
// which its validator (ETag) makes a short "not modified" when it is the
// same. Used by the browser tests and by `./web --serve`.
//
//   node tests/web/serve.js DIR [PORT] [HOST]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Resolves a request path inside `root`; null for anything outside it.
function resolve(root, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath.split('?')[0]);
  } catch (e) {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

// Names that carry a hash of their content.
const HASHED = /\.[0-9a-f]{12,}\.[a-z]+$/;

function handler(root) {
  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {Allow: 'GET, HEAD'}).end();
      return;
    }
    const file = resolve(root, req.url);
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const accepts = String(req.headers['accept-encoding'] || '');
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      Vary: 'Accept-Encoding',
    };
    let body = file;
    for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (new RegExp('\\b' + encoding + '\\b').test(accepts) && fs.existsSync(file + suffix)) {
        body = file + suffix;
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    // The validator of what is sent: each compressed copy has its own.
    const stat = fs.statSync(body);
    headers.ETag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${body.slice(file.length)}"`;
    if (String(req.headers['if-none-match'] || '').split(/\s*,\s*/).includes(headers.ETag)) {
      const {'Content-Type': _, 'Content-Encoding': __, ...kept} = headers;
      res.writeHead(304, kept).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(body).pipe(res);
  };
}

// Starts serving `dir`; resolves to the server once it listens (port 0
// picks a free one: server.address().port).
function serve(dir, port = 0, host = '127.0.0.1') {
  const root = path.resolve(dir);
  const server = http.createServer(handler(root));
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

module.exports = {serve, resolve, handler};

if (require.main === module) {
  const [dir = 'build/web', port = '8000', host = '0.0.0.0'] = process.argv.slice(2);
  serve(dir, Number(port), host).then((server) => {
    const p = server.address().port;
    console.log(`serving ${path.resolve(dir)} on port ${p}; open one of:`);
    console.log(`  http://localhost:${p}/`);
    if (host === '0.0.0.0') {
      for (const list of Object.values(os.networkInterfaces()))
        for (const a of list || []) if (a.family === 'IPv4' && !a.internal) console.log(`  http://${a.address}:${p}/`);
    }
  }, (e) => {
    console.error(`cannot serve on port ${port}: ${e.message}`);
    process.exit(1);
  });
}
