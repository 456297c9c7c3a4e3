// The address's query as the game's command line (linked before pre.js with
// --pre-js; tests/web/page_options.test.js loads it under node).
//
// A player cannot open a console, and a link passed on by hand picks up
// typos: an option the page does not know, or a value the game would refuse,
// is dropped with one warning in the console and the game starts as without
// it. Only a value that is well formed but names something missing (a scene
// that does not exist) still stops the start, and the page says why.
//
// rsPageOptions(search) -> {args, warnings, traceInput, fixedStep,
// serviceWorker, debugMenu}

var rsPageOptions = (function() {
  var count = function(min) {
    return function(v) {
      if (!/^\d+$/.test(v) || +v < min || +v > 2147483647) return 'a whole number of at least ' + min;
      return null;
    };
  };
  var flag = function(v) { return /^(|1|true|yes|on|0|false|no|off)$/i.test(v) ? null : '1 or 0'; };
  var on = function(v) { return !/^(0|false|no|off)$/i.test(v); };
  // name -> {check(value) -> null or what it needs; arg: how it reaches the
  // command line (a value option, a switch, or a page setting)}
  var OPTIONS = {
    seed: {check: function(v) {
      return /^\d+$/.test(v) && +v <= 4294967295 ? null : 'a whole number from 0 to 4294967295';
    }, value: true},
    scene: {check: function(v) { return /^[A-Za-z0-9_ -]+$/.test(v) ? null : 'a scene name'; }, value: true},
    frames: {check: count(0), value: true},
    seconds: {check: function(v) {
      return /^\d+(\.\d+)?$/.test(v) && isFinite(+v) ? null : 'a number of at least 0';
    }, value: true},
    levels: {check: count(1), value: true},
    level: {check: count(1), value: true},
    scheme: {check: count(1), value: true},
    variant: {check: count(1), value: true},
    autoplay: {check: flag, toggle: true},
    'autoplay-input': {check: function(v) {
      return /^(touch|mouse|keys)$/.test(v) ? null : 'touch, mouse or keys';
    }, value: true},
    'autoplay-via-window': {check: flag, toggle: true},
    'strike-times': {check: flag, toggle: true},
    'trace-controls': {check: flag, toggle: true},
    trace: {check: function(v) { return v === 'input' ? null : '"input"'; }, page: 'traceInput'},
    step: {check: function(v) { return v === 'fixed' ? null : '"fixed"'; }, page: 'fixedStep'},
    nosw: {check: flag, page: 'noServiceWorker', toggle: true},
    debug: {check: flag, page: 'debugMenu', toggle: true},
  };

  return function(search) {
    var out = {args: [], warnings: [], traceInput: false, fixedStep: false, noServiceWorker: false, debugMenu: false};
    var chosen = {};
    var query = new URLSearchParams(search || '');
    query.forEach(function(value, key) {
      var o = Object.prototype.hasOwnProperty.call(OPTIONS, key) ? OPTIONS[key] : null;
      if (!o) {
        out.warnings.push('the address option "' + key + '" is not one the game knows; it is ignored');
        return;
      }
      var needs = o.check(value);
      if (needs) {
        out.warnings.push('the address option ' + key + '=' + JSON.stringify(value) + ' needs ' + needs +
                          '; it is ignored');
        return;
      }
      if (key in chosen)
        out.warnings.push('the address gives ' + key + ' more than once; the last one counts');
      chosen[key] = o.toggle ? on(value) : o.page ? true : value;
    });
    // The bot's own options mean nothing without the bot (the game would
    // refuse to start on them).
    ['levels', 'autoplay-input', 'autoplay-via-window'].forEach(function(key) {
      if (!(key in chosen) || chosen.autoplay) return;
      if (chosen[key] !== false) out.warnings.push('the address option ' + key + ' needs autoplay=1; it is ignored');
      delete chosen[key];
    });
    // In the order of the table, so the command line does not depend on the
    // order of the address.
    Object.keys(OPTIONS).forEach(function(key) {
      if (!(key in chosen)) return;
      var o = OPTIONS[key], v = chosen[key];
      if (o.page) out[o.page] = !!v;
      else if (o.value) out.args.push('--' + key, v);
      else if (v) out.args.push('--' + key);
    });
    return out;
  };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = {rsPageOptions: rsPageOptions};
