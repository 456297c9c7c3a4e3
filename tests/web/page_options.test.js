// The address's options as the page turns them into the game's command line
// (scripts/web/page_options.js): a bad or unknown option is dropped with one
// warning, good ones pass through in a fixed order.
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {test} = require('node:test');

const {rsPageOptions} = require(path.resolve(__dirname, '../../scripts/web/page_options.js'));

test('good options reach the command line', () => {
  const cases = [
    ['', []],
    ['?seed=7', ['--seed', '7']],
    ['?seed=0', ['--seed', '0']],
    ['?seed=4294967295', ['--seed', '4294967295']],
    ['?frames=0&seconds=2.5', ['--frames', '0', '--seconds', '2.5']],
    ['?scene=Play', ['--scene', 'Play']],
    ['?levels=2&autoplay=1', ['--levels', '2', '--autoplay']],
    ['?autoplay', ['--autoplay']],
    ['?autoplay=true', ['--autoplay']],
    ['?autoplay=0', []],
    ['?autoplay=off&strike-times', ['--strike-times']],
    ['?strike-times=0', []],
    ['?variant=3&level=7&scheme=2', ['--level', '7', '--scheme', '2', '--variant', '3']],
    ['?autoplay-via-window&autoplay-input=touch&autoplay=1',
     ['--autoplay', '--autoplay-input', 'touch', '--autoplay-via-window']],
    ['?autoplay&autoplay-input=keys&autoplay-via-window=0', ['--autoplay', '--autoplay-input', 'keys']],
    ['?autoplay-via-window=0', []],
  ];
  for (const [query, args] of cases) {
    const o = rsPageOptions(query);
    assert.deepEqual(o.args, args, query);
    assert.deepEqual(o.warnings, [], query);
  }
});

test('a bad or unknown option is dropped with exactly one warning', () => {
  const cases = [
    ['?seed=abc', 'seed'], ['?seed=-1', 'seed'], ['?seed=', 'seed'], ['?seed=4294967296', 'seed'],
    ['?seed=1.5', 'seed'], ['?seed=0x10', 'seed'], ['?seed= 7', 'seed'],
    ['?level=0', 'level'], ['?scheme=x', 'scheme'], ['?variant=-1', 'variant'],
    ['?levels=0&autoplay=1', 'levels'], ['?levels=abc&autoplay=1', 'levels'], ['?levels=2', 'levels'],
    ['?frames=abc', 'frames'], ['?frames=-3', 'frames'], ['?frames=', 'frames'], ['?frames=1e3', 'frames'],
    ['?seconds=-1', 'seconds'], ['?seconds=NaN', 'seconds'], ['?seconds=Infinity', 'seconds'],
    ['?scene=', 'scene'], ['?scene=../x', 'scene'],
    ['?autoplay=maybe', 'autoplay'], ['?strike-times=2', 'strike-times'],
    ['?autoplay=1&autoplay-input=pen', 'autoplay-input'], ['?autoplay=1&autoplay-input=', 'autoplay-input'],
    ['?autoplay-input=touch', 'autoplay-input'], ['?autoplay=0&autoplay-input=mouse', 'autoplay-input'],
    ['?autoplay-via-window', 'autoplay-via-window'], ['?autoplay=1&autoplay-via-window=2', 'autoplay-via-window'],
    ['?trace=all', 'trace'], ['?step=slow', 'step'], ['?debug=please', 'debug'],
    ['?sede=7', 'sede'], ['?--seed=7', '--seed'], ['?headless', 'headless'], ['?content=/etc', 'content'],
    ['?log=/tmp/x', 'log'], ['?screenshot=x.png', 'screenshot'], ['?replay=run.rec', 'replay'],
  ];
  for (const [query, name] of cases) {
    const o = rsPageOptions(query);
    assert.equal(o.warnings.length, 1, `${query}: ${o.warnings}`);
    assert.ok(o.warnings[0].includes(name), `${query}: ${o.warnings[0]}`);
    assert.ok(!o.args.some((a) => a.includes(name.replace(/^--/, '')) && a !== '--autoplay'), `${query}: ${o.args}`);
  }
  // A bad option leaves the good ones beside it alone.
  const mixed = rsPageOptions('?seed=abc&frames=60&sede=3');
  assert.deepEqual(mixed.args, ['--frames', '60']);
  assert.equal(mixed.warnings.length, 2);
});

test('page settings and repeated options', () => {
  const o = rsPageOptions('?trace=input&step=fixed&nosw&debug=1');
  assert.deepEqual([o.traceInput, o.fixedStep, o.noServiceWorker, o.debugMenu], [true, true, true, true]);
  assert.deepEqual(o.args, []);
  const none = rsPageOptions('?nosw=0&debug=0');
  assert.deepEqual([none.traceInput, none.fixedStep, none.noServiceWorker, none.debugMenu], [false, false, false, false]);
  // The last of a repeated option counts, as on the command line, and the
  // page says so once.
  const twice = rsPageOptions('?seed=1&seed=2');
  assert.deepEqual(twice.args, ['--seed', '2']);
  assert.equal(twice.warnings.length, 1);
});
