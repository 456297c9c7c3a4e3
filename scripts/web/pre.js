// Runs before the program in the page (linked with --pre-js):
// - the address's query becomes the command line, for the options a page
//   may set (?seed=7&scene=Play&frames=600&autoplay=1&levels=2&strike-times,
//   ?trace-controls, ?autoplay-input=mouse&autoplay-via-window for the
//   bot; checked by page_options.js); ?trace=input logs the engine's input,
//   ?step=fixed advances every frame by 1/60 s (see
//   platform/backend/web_runner.cpp), ?debug=1 lets the debug menu's
//   gesture open it;
// - the log's lines go to the console by their level, errors as errors;
// - /persist (the engine's data folder here) is kept in the browser's
//   IndexedDB: loaded before the program starts, and written back after
//   every file in it is renamed into place or closed after writing, which
//   is how the preference store finishes a save. One write-back is one
//   IndexedDB transaction, so a save lands whole or not at all.

var Module = typeof Module !== 'undefined' ? Module : {};

(function() {
  // The address's options (scripts/web/page_options.js): what is bad is
  // dropped with a warning, so a typo never keeps the game from starting.
  var options = rsPageOptions(typeof location !== 'undefined' ? location.search : '');
  options.warnings.forEach(function(w) { console.warn('[warning] ' + w); });
  var args = options.args.slice();
  // The testers' debug menu opens by its gesture only when asked for.
  args.push('--debug-gesture', options.debugMenu ? 'on' : 'off');
  Module.arguments = (Module.arguments || []).concat(args);
  Module.pageOptions = options;
  if (options.traceInput) Module.traceInput = true;
  if (options.fixedStep) Module.fixedStep = true;

  var line = function(text) {
    if (text.startsWith('[error]')) console.error(text);
    else if (text.startsWith('[warning]')) console.warn(text);
    else console.log(text);
  };
  Module.print = Module.print || line;
  // The first error of a start that fails is what the page shows.
  Module.printErr = Module.printErr || function(text) {
    if (!Module.engineStarted && !Module.startError && !/^\[(info|warning)\]|^usage:|^ |^\(/.test(text))
      Module.startError = text.replace(/^\[error\] /, '');
    line(text);
  };

  var persist = '/persist';
  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(function() {
    FS.mkdir(persist);
    FS.mount(IDBFS, {}, persist);
    addRunDependency('persist');
    FS.syncfs(true, function(err) {
      if (err) console.warn('[warning] saved data could not be read back: ' + err);
      removeRunDependency('persist');
    });

    // A save is several file operations in one call of the program: the
    // write-back waits for the call to return, and one runs at a time.
    var scheduled = false, syncing = false, again = false;
    var writeBack = function() {
      if (scheduled) return;
      scheduled = true;
      setTimeout(function() {
        scheduled = false;
        sync();
      }, 0);
    };
    var sync = function() {
      if (syncing) {
        again = true;
        return;
      }
      syncing = true;
      FS.syncfs(false, function(err) {
        syncing = false;
        if (err) console.error('[error] saving to the browser storage failed: ' + err);
        if (Module.onPersisted) Module.onPersisted(!err);
        if (again) {
          again = false;
          sync();
        }
      });
    };
    var inside = function(path) { return typeof path === 'string' && path.startsWith(persist + '/'); };
    var rename = FS.rename;
    FS.rename = function(from, to) {
      rename(from, to);
      if (inside(to)) writeBack();
    };
    var close = FS.close;
    FS.close = function(stream) {
      var wrote = stream && (stream.flags & 3) !== 0 && inside(stream.path);  // opened for writing
      close(stream);
      if (wrote) writeBack();
    };
    var unlink = FS.unlink;
    FS.unlink = function(path) {
      unlink(path);
      if (inside(path)) writeBack();
    };
  });
})();
