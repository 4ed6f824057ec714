// The page's service worker: every file of the page kept in the browser's cache when it is
// first loaded, so that a class plays on with the network gone. The page's own files come from
// the cache (a new build has a new version and fetches them afresh); anything else of this site
// (a question file named by ?file=) from the network, and from the cache once it is down.
const Version = '@VERSION@';
const PageFiles = @FILES@;
const CacheName = 'talverin-' + Version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CacheName).then((cache) => cache.addAll(PageFiles))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('talverin-') &&
                                                        name !== CacheName)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page with its options (?silent, ?file=...) is the one page.
  const navigation = request.mode === 'navigate';
  event.respondWith((async () => {
    const cache = await caches.open(CacheName);
    const own = navigation || PageFiles.includes(new URL(request.url).pathname.split('/').pop());
    if (own) {
      const kept = await cache.match(request, {ignoreSearch: navigation});
      if (kept) return kept;
    }
    try {
      const response = await fetch(request);
      if (response.ok) cache.put(request, response.clone());
      return response;
    } catch (failure) {
      const before = await cache.match(request, {ignoreSearch: navigation});
      if (before) return before;
      throw failure;
    }
  })());
});
