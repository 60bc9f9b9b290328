// The service worker: it keeps every file of the site, so that a second
// visit plays offline. The files are kept under a name made from their
// contents when the site was built, so a new build is kept apart and, once
// no page of the old one is open, replaces it. Sites in other folders of the
// same host keep caches of their own.
'use strict';

const siteVersion = '@TARNHOLD_SITE_VERSION@';
const siteFiles = [@TARNHOLD_SITE_FILES@];
const cachePrefix = `tarnhold ${self.registration.scope} `;
const cacheName = cachePrefix + siteVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(cacheName).then((cache) =>
      cache.addAll(siteFiles.map((file) => new Request(file, { cache: 'reload' })))),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys().then((names) =>
      Promise.all(names
        .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
        .map((name) => caches.delete(name)))),
  );
});

// The site's files from the cache, anything else from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(
    caches.open(cacheName)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(event.request)),
  );
});
