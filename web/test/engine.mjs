// The browser tests' one harness beneath the game: a view of a browser
// engine, so that a test is written once and runs in Chromium, Firefox and
// WebKit alike; the one server of the site; the one collector of the
// errors a page meets; and the one way to download a file. What the tests
// do with the game itself is game.mjs's.
//
// An engine opens contexts, each with storage of its own; a context opens
// tabs (in WebKit, windows); a tab goes to a page, runs a script in it,
// types with real keys, presses a key, clicks, reloads and closes, and
// tells the errors the page met. Each engine's driver, in engines/NAME.mjs,
// only adapts the engine to this; what only one engine can do is reached
// through tab.native, context.native and engine.native, and the test that
// uses it says so.
//
// The errors are gathered by the test hook below, in the page itself, in
// every engine alike (WebKit's driver reports no console messages): console
// errors, page errors, unhandled rejections, files not loaded and CSP
// violations; an engine whose driver hears the page's errors itself adds
// what it hears. The hook also sets the clock and the storage a test asks
// for. The server adds it to the top of tarnhold.js, the page's first
// script, as the page loads it; a driver that can run a script in every new
// document (puppeteer's, for Chromium and Firefox) runs it there as well,
// so that it is in a page the service worker serves too.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';

// Waits until check() resolves to something true, and resolves to that;
// fails, saying what was awaited, once the limit has passed: only a fault
// takes that long, even on a busy machine.
export async function waitUntil(check, what, limit = 60000) {
  for (const started = Date.now(); ;) {
    const found = await check();
    if (found) return found;
    if (Date.now() - started > limit) assert.fail(`not within ${limit / 1000} s: ${what}`);
    await new Promise((waited) => setTimeout(waited, 100));
  }
}

export const engineNames = ['chromium', 'firefox', 'webkit'];

// Launches the engine named, with its driver from engines/NAME.mjs; the
// options are that engine's own (Chromium's and WebKit's arguments,
// Firefox's preferences).
export async function launchEngine(name, options) {
  const { launch } = await import(`./engines/${name}.mjs`);
  return launch(options);
}

// Runs in the page before the page's own scripts, once however often it is
// put there. Options come in the address's fragment, which the page and its
// service worker ignore: clock, the seconds the page's Date stands still
// at; refuseStorage, that every write to storage fails as when the quota is
// spent; plantFault, that the page's decoder throws once when a test has
// put tarnhold-test-throw in the site's storage.
function testHook() {
  if (window.tarnholdTestErrors) return;
  const errors = [];
  window.tarnholdTestErrors = errors;
  window.addEventListener('error', (event) => {
    const source = event.target;
    if (source && source !== window && source.tagName) {
      errors.push(`not loaded: ${source.src || source.href || source.tagName}`);
    } else {
      errors.push(`page error: ${event.message}`);
    }
  }, true);
  window.addEventListener('unhandledrejection', (event) => {
    errors.push(`unhandled rejection: ${event.reason}`);
  });
  document.addEventListener('securitypolicyviolation', (event) => {
    errors.push(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`);
  });
  const consoleError = console.error;
  console.error = function error(...given) {
    errors.push(`console error: ${given.join(' ')}`);
    return consoleError.apply(this, given);
  };
  let options = {};
  const given = /tarnhold-test=([^&]*)/.exec(location.hash);
  if (given) options = JSON.parse(decodeURIComponent(given[1]));
  if (options.clock !== undefined) {
    const RealDate = Date;
    const fixed = options.clock * 1000;
    globalThis.Date = class extends RealDate {
      constructor(...when) {
        if (when.length === 0) super(fixed);
        else super(...when);
      }
      static now() {
        return fixed;
      }
    };
  }
  if (options.refuseStorage) {
    Storage.prototype.setItem = function refuse() {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  }
  if (options.plantFault) {
    const decode = TextDecoder.prototype.decode;
    TextDecoder.prototype.decode = function decodeOrThrow(...text) {
      let planted = false;
      try {
        planted = localStorage.getItem('tarnhold-test-throw') !== null;
        localStorage.removeItem('tarnhold-test-throw');
      } catch {
        // No storage here.
      }
      if (planted) throw new Error('a fault planted by the test');
      return decode.apply(this, text);
    };
  }
}

// The hook as a script, for the server and the drivers.
export const testHookSource = `(${testHook.toString()})();\n`;

// The page's address with the hook's options in its fragment, beside the
// fragment's other parts (a game to watch, watch=...), which stay.
export function withOptions(url, options = {}) {
  const [bare, fragment = ''] = url.split('#');
  const parts = fragment.split('&').filter((part) => part !== '' && !part.startsWith('tarnhold-test='));
  if (Object.keys(options).length > 0) {
    parts.unshift(`tarnhold-test=${encodeURIComponent(JSON.stringify(options))}`);
  }
  return parts.length === 0 ? bare : `${bare}#${parts.join('&')}`;
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
};

// Serves the built site on 127.0.0.1 as a static host may: from the subpath
// /site/, or, given { '/v1/': folder, ... }, each folder under its own path,
// with the test hook. Resolves to the server: url, the first folder's
// address; urlOf(path, host), a folder's address at another host name for
// this machine; close(), after which the site cannot be reached; and two
// that a test may set at any time: alter(path, bytes), which may change a
// file as it goes out or make it not found by returning null, and
// cacheControl, the Cache-Control of every answer.
export async function serveSite(site) {
  const folders = Object.entries(typeof site === 'string' ? { '/site/': site } : site)
    .map(([path, folder]) => [path, resolve(folder)]);
  const served = { alter: (path, bytes) => bytes, cacheControl: 'no-cache' };
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://here').pathname).replace(/\/$/, '/index.html');
    const [prefix, root] = folders.find(([under]) => path.startsWith(under)) ?? [];
    const file = root && resolve(root, `.${path.slice(prefix.length - 1)}`);
    const bytes = file?.startsWith(`${root}${sep}`) && existsSync(file) && statSync(file).isFile()
      ? served.alter(path, readFileSync(file)) : null;
    if (bytes === null) {
      response.writeHead(404).end();
      return;
    }
    // Only the page's own load gets the hook: the service worker keeps the
    // build's bytes, so a page it serves runs without it, unless the
    // engine's driver puts the hook into every page itself.
    const hooked = path.endsWith('/tarnhold.js') && request.headers['sec-fetch-dest'] === 'script';
    response.writeHead(200, {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': served.cacheControl,
    });
    response.end(hooked ? Buffer.concat([Buffer.from(testHookSource), bytes]) : bytes);
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const { port } = server.address();
  served.urlOf = (path, host = '127.0.0.1') => `http://${host}:${port}${path}`;
  served.url = served.urlOf(folders[0][0]);
  served.close = async () => {
    server.closeAllConnections();
    await new Promise((closed) => server.close(closed));
  };
  return served;
}

// A tab as the tests see it, over an engine's own tab (see engines/*.mjs),
// which has navigate, url, run, typeText, press, click, refresh and close;
// nativeErrors, the page's errors as the engine itself reports them (none,
// where its driver hears none); and native for what only that engine does.
export function testTab(raw) {
  const errors = [];
  let options = {};
  // The hook's errors are fetched before the page goes away.
  async function gather() {
    try {
      errors.push(...(await raw.run(() => window.tarnholdTestErrors?.splice(0) ?? [], [])));
    } catch {
      // The page is gone, or not yet there.
    }
  }
  return {
    native: raw.native,
    // Goes to the page, with the clock and storage given (see testHook).
    async goto(url, given = {}) {
      await gather();
      options = given;
      await raw.navigate(withOptions(url, options));
    },
    // Runs fn(...args) in the page and resolves to what it returns (or
    // what the promise it returns resolves to).
    evaluate(fn, ...args) {
      return raw.run(fn, args);
    },
    // Types the text into the element with real key presses.
    type(selector, text) {
      return raw.typeText(selector, text);
    },
    // Presses the key (a character, or a name such as Enter, ArrowUp,
    // Escape, Shift, Tab) on what has the focus, with Control or Alt held
    // if asked.
    press(key, { control = false, alt = false } = {}) {
      return raw.press(key, (control && 'Control') || (alt && 'Alt') || null);
    },
    // Clicks the element's middle with the mouse. A click may go to
    // another page: the hook's errors are fetched first.
    async click(selector) {
      await gather();
      await raw.click(selector);
    },
    // Reloads; options given replace the clock and storage.
    async reload(given) {
      await gather();
      if (given !== undefined) {
        options = given;
        await raw.run((url) => history.replaceState(null, '', url), [withOptions(await raw.url(), options)]);
      }
      await raw.refresh();
    },
    async close() {
      await gather();
      await raw.close();
    },
    // The errors the page met so far, the hook's and the engine's own:
    // console errors, page errors, files not loaded, CSP violations.
    async errors() {
      await gather();
      return [...raw.nativeErrors, ...errors];
    },
  };
}

// Runs start(), which makes the page in a tab of the context save a file,
// and resolves to the bytes of the file saved, which must be named name and
// be the only one. The context's driver must save downloads (Chromium's).
export async function download(context, start, name = 'tarnhold-transcript.txt') {
  const folder = mkdtempSync(join(tmpdir(), 'tarnhold-download-'));
  try {
    await context.saveDownloadsIn(folder);
    await start();
    const saved = join(folder, name);
    await waitUntil(() => existsSync(saved), `${name} downloaded`);
    assert.deepEqual(readdirSync(folder), [name]);
    return readFileSync(saved);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
