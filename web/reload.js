// Loads the page again with every file of it fetched anew past the
// browser's HTTP cache, which may keep a download cut short for as long as
// the site lets it: a whole file on the site wins. The files are those the
// page names (its scripts, its stylesheet, the game's code it preloads) and
// the page itself, so that no list of them is kept here.
export async function loadAgain() {
  const named = [...document.querySelectorAll('script[src], link[rel=stylesheet], link[rel=preload]')]
    .map((element) => element.src || element.href);
  await Promise.allSettled([window.location.href, ...named].map((file) =>
    fetch(file, { cache: 'reload' }).then((response) => response.arrayBuffer())));
  // Firefox keeps a stylesheet it has parsed across a reload, unless told
  // to load the page past its caches, as here; other browsers ignore this.
  window.location.reload(true);
}
