// The service worker: it keeps every file of the site, so that a second
// visit plays offline. The files are kept under a name made from their
// contents when the site was built, so a new build is kept apart and, once
// no page of the old one is open, replaces it. Sites in other folders of the
// same host keep caches of their own.
//
// A file is kept only when its bytes are the build's: each is fetched past
// the browser's HTTP cache and checked against its SHA-256, taken when the
// site was built. One that does not check out (a download cut short, a
// site half uploaded) fails the install: the new worker is not installed,
// and the old one goes on serving the old site until a visit finds the
// whole new one.
'use strict';

const siteVersion = '@TARNHOLD_SITE_VERSION@';
// Each file of the site, with its SHA-256 in hexadecimal.
const siteFiles = {@TARNHOLD_SITE_FILES@};
const cachePrefix = `tarnhold ${self.registration.scope} `;
const cacheName = cachePrefix + siteVersion;

function hex(digest) {
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(file, hash) {
  const response = await fetch(new Request(file, { cache: 'no-store' }));
  if (!response.ok) {
    throw new Error(`${file}: status ${response.status}`);
  }
  const bytes = await response.arrayBuffer();
  if (hex(await crypto.subtle.digest('SHA-256', bytes)) !== hash) {
    throw new Error(`${file} is not this build's`);
  }
  return new Response(bytes, { status: response.status, statusText: response.statusText, headers: response.headers });
}

// All files are fetched and checked before any is kept.
async function keepSite() {
  const checked = await Promise.all(Object.entries(siteFiles).map(
    async ([file, hash]) => [file, await fetchChecked(file, hash)]));
  const cache = await caches.open(cacheName);
  await Promise.all(checked.map(([file, response]) => cache.put(file, response)));
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepSite());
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
