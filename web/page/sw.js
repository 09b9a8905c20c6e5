// The page's offline copy. Every file of one bundle goes into one cache named after the bundle's
// hash (written in by web/page/finish-bundle.mjs), fetched afresh from the server, all or none.
// The page is served from that cache only, so old and new files never mix; a new bundle installs
// beside the old one, takes over once it is complete, and the old cache is deleted.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'ballmaze-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // cache: 'no-cache' revalidates with the server: never a stale file from the HTTP cache.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('ballmaze-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '') name = 'index.html';
  // Anything else (a recording named by ?replay=) goes to the network as usual.
  if (!FILES.includes(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(name);
    return hit || fetch(request);
  })());
});

// The page asks which bundle it runs (the tests, and a look in the console).
self.addEventListener('message', (event) => {
  if (event.data === 'version') event.source.postMessage({ version: VERSION });
});
