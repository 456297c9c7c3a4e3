// Keeps the game's files once loaded, so that a later visit starts from
// them at once, with the network slow, hung or gone. The cache is named
// after the build (stamped in by scripts/web-build, with the hashed names
// of the program, its WebAssembly and its content).
//
// - Every file of the build (the hashed ones never change under their
//   names; the page, the manifest and the icons belong to the build that
//   cached them) comes from this build's cache, the network only when
//   missing. A copy of the page never mixes with another build's files.
// - The browser looks for a new sw.js at each visit, in the background;
//   a new build's worker fills its own cache (taking what the browser's
//   HTTP cache already holds), takes over and drops the old caches, so
//   the new build shows at the next start.
//
// The page registers this worker once the game runs, so on a first visit
// its install finds every file in the HTTP cache instead of downloading it
// a second time.
var CACHE = 'rollsmash-@BUILD@';
var VERSIONED = ['@VERSIONED@'];
var PAGE = ['./', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return cache.addAll(PAGE.concat(VERSIONED).map(function(url) { return new Request(url, {cache: 'default'}); }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(n) { return n !== CACHE && n.indexOf('rollsmash-') === 0; })
                            .map(function(n) { return caches.delete(n); }));
  }).then(function() { return self.clients.claim(); }));
});

function inScope(url) {
  var own = new URL(self.registration.scope);
  return url.origin === own.origin && url.pathname.indexOf(own.pathname) === 0;
}

// The name of a request within the scope ('./' for the page itself).
function nameOf(url) {
  var rest = url.pathname.slice(new URL(self.registration.scope).pathname.length);
  return rest === '' || rest === 'index.html' ? './' : rest;
}

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (!inScope(url)) return;
  var name = nameOf(url);
  if (VERSIONED.indexOf(name) >= 0 || PAGE.indexOf(name) >= 0 || request.mode === 'navigate') {
    event.respondWith(caches.match(name, {cacheName: CACHE}).then(function(hit) {
      return hit || fetch(request).catch(function() { return caches.match(name); });
    }));
    return;
  }
  // Anything else: the network, the cache when offline.
  event.respondWith(fetch(request).catch(function() { return caches.match(request, {ignoreSearch: true}); }));
});
