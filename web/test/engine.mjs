// The browser tests' one view of a browser engine, so that a test is written
// once and runs in Chromium, Firefox and WebKit alike. An engine opens
// contexts, each with storage of its own; a context opens tabs (in WebKit,
// windows); a tab goes to a page, runs a script in it, types with real keys,
// presses a key, clicks, reloads and closes, and tells the errors the page
// met: console errors, page errors and CSP violations. Each engine's driver
// is in engines/NAME.mjs; what only one engine can do is reached through
// tab.native and engine.native, and the test that uses it says so.
//
// The site is served by serveSite(), which adds the test hook below to the
// top of tarnhold.js, the page's first script, as the page loads it (not as
// the service worker keeps it): WebKit's driver reports no console
// messages, so the hook gathers the errors in the page itself, in every
// engine alike, and sets the clock and the storage a test asks for.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';

export const engineNames = ['chromium', 'firefox', 'webkit'];

// Launches the engine named, with its driver from engines/NAME.mjs; the
// options are that engine's own (Firefox's preferences, WebKit's arguments).
export async function launchEngine(name, options) {
  const { launch } = await import(`./engines/${name}.mjs`);
  return launch(options);
}

// Runs in the page before the page's own scripts. Options come in the
// address's fragment, which the page and its service worker ignore:
// clock, the seconds the page's Date stands still at; refuseStorage, that
// every write to storage fails as when the quota is spent.
function testHook() {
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
}

// The page's address with the hook's options in its fragment.
export function withOptions(url, options = {}) {
  const bare = url.split('#')[0];
  if (Object.keys(options).length === 0) return bare;
  return `${bare}#tarnhold-test=${encodeURIComponent(JSON.stringify(options))}`;
}

// Serves the site's folder on 127.0.0.1, from the subpath /site/ as a
// static host may, with the test hook. Resolves to its address and to
// close(), after which the site cannot be reached.
export async function serveSite(siteDir) {
  const root = resolve(siteDir);
  const hook = `(${testHook.toString()})();\n`;
  const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
    '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
  };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://here').pathname;
    const file = join(root, decodeURIComponent(path.replace(/^\/site\//, '/')).replace(/\/$/, '/index.html'));
    if (!path.startsWith('/site/') || !file.startsWith(root) || !existsSync(file) ||
        !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    let body = readFileSync(file);
    // Only the page's own load gets the hook: the service worker keeps the
    // build's bytes, so a page it serves offline runs without the hook.
    if (path.endsWith('/tarnhold.js') && request.headers['sec-fetch-dest'] === 'script') {
      body = Buffer.concat([Buffer.from(hook), body]);
    }
    response.writeHead(200, {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
    });
    response.end(body);
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return {
    url: `http://127.0.0.1:${server.address().port}/site/`,
    async close() {
      server.closeAllConnections();
      await new Promise((closed) => server.close(closed));
    },
  };
}

// A tab as the tests see it, over an engine's own tab (see engines/*.mjs),
// which has navigate, url, run, typeText, press, click, refresh, close and
// nativeErrors, and native for what only that engine does.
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
    // Clicks the element's middle with the mouse.
    click(selector) {
      return raw.click(selector);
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
    // The errors met so far: console errors, page errors, CSP violations.
    async errors() {
      await gather();
      return [...raw.nativeErrors, ...errors];
    },
  };
}
