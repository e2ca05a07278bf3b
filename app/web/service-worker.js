// Keeps the page and everything it loads in a cache of this build's own, so the game starts and
// plays with no network. The build writes its version in (a hash of the page's files): a new
// build served is a new worker, which fills a new cache beside the old one and waits, as workers
// do, until no page of the old build is open (a tab closed, the installed app left); then it
// takes over and the old cache is deleted. So a page never mixes files of two builds.
const version = '@VOLTLIFT_PAGE_VERSION@';
const cacheName = `voltlift-${version}`;
const files = [@VOLTLIFT_PAGE_FILES@];

self.addEventListener('install', (event) => {
  // The page has just fetched these; the server's validators make each a quick "not modified".
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('voltlift-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

const scope = new URL(self.registration.scope);

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  // The query string is the game's command line: every address of the page is index.html.
  const key = request.mode === 'navigate' && (name === '' || name === 'index.html') ? 'index.html' : name;
  if (!files.includes(key)) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const hit = await cache.match(key);
    if (!hit) return fetch(request);
    // Answered with the whole body at once: a body streamed from the cache and never read to
    // its end (the browser's own favicon fetch) keeps this worker busy in Chromium's eyes, and a
    // newer worker waits for it for ever.
    return new Response(await hit.blob(), { status: hit.status, statusText: hit.statusText, headers: hit.headers });
  })());
});
