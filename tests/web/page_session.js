// One served build of the page and one browser for a test file: the
// before() hook checks the build is there, serves it on a free local port
// and opens the browser, then hands both to `use`; the after() hook closes
// them again. `launch` opens the browser (a file may need flags of its own).
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {after, before} = require('node:test');

const {serve} = require('./serve.js');
const {launchBrowser} = require('./strike.js');

function servePage(webDir, use, launch = launchBrowser) {
  let server, close;
  before(async () => {
    assert.ok(fs.existsSync(path.join(webDir, 'index.html')), `${webDir}/index.html is missing: run ./web first`);
    server = await serve(webDir);
    let browser;
    ({browser, close} = await launch());
    use({browser, base: `http://127.0.0.1:${server.address().port}/`});
  });
  after(async () => {
    await close?.();
    server?.close();
  });
}

module.exports = {servePage};
