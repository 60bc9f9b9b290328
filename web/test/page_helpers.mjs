// What kept_test.mjs adds to engine.mjs and game.mjs, in Chromium alone:
// pages with their errors collected (a Content-Security-Policy violation
// counts as one) and a fault that can be planted in them, and sites served
// from several folders by the test itself so that they can change, break or
// go away.
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { launchEngine } from './engine.mjs';

// Another host name for this machine: a page served from it over plain http
// is not a secure one (no service worker, no Web Locks).
export const insecureHost = 'tarnhold.test';

// Debian's Chromium, as engines/chromium.mjs starts it, with that host
// mapped to this machine. Resolves to engine.mjs's engine; its native is
// puppeteer's browser.
export const launchChromium = () =>
  launchEngine('chromium', { args: [`--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`] });

const desktop = { width: 900, height: 700 };

// A page in the browser context given, or in a new one with storage of its
// own, with its errors collected.
export async function openPage(browser, { context, viewport = desktop } = {}) {
  const inContext = context ?? (await browser.createBrowserContext());
  const page = await inContext.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.evaluateOnNewDocument(() => {
    // A test plants a fault in the page's decoder, for one call, with this.
    const decode = TextDecoder.prototype.decode;
    TextDecoder.prototype.decode = function decodeOrThrow(...given) {
      let planted = false;
      try {
        planted = localStorage.getItem('tarnhold-test-throw') !== null;
        localStorage.removeItem('tarnhold-test-throw');
      } catch {
        // No storage here.
      }
      if (planted) {
        throw new Error('a fault planted by the test');
      }
      return decode.apply(this, given);
    };
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  return { page, errors, context: inContext };
}

// These take a puppeteer page as well as a tab of engine.mjs.
export { notice, paste, state, transcript, waitFor } from './game.mjs';

// Submits the line with the Enter key, and does not wait for the game.
export async function submit(page, text) {
  await page.$eval('#line', (line, value) => {
    line.value = value;
  }, text);
  await page.focus('#line');
  await page.keyboard.press('Enter');
}

// The records this site keeps in the page's storage.
export const storedRecords = (page) => page.evaluate(() =>
  Object.keys(localStorage).filter((key) => key.startsWith('tarnhold-game-')));

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
};

// Serves each folder under its path ('/v1/' and the like) on 127.0.0.1.
// alter(path, bytes), set on what this returns, may change a file as it goes
// out, or make it not found by returning null; cacheControl, the same, is
// the Cache-Control of every answer.
export async function serveFolders(folders) {
  const served = { alter: (path, bytes) => bytes, cacheControl: 'no-cache' };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://here').pathname.replace(/\/$/, '/index.html');
    const folder = Object.keys(folders).find((prefix) => path.startsWith(prefix));
    const file = folder && normalize(join(folders[folder], path.slice(folder.length)));
    if (!file || !file.startsWith(folders[folder]) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const bytes = served.alter(path, readFileSync(file));
    if (bytes === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': served.cacheControl,
    });
    response.end(bytes);
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  served.port = server.address().port;
  served.url = (folder, host = '127.0.0.1') => `http://${host}:${served.port}${folder}`;
  served.close = async () => {
    server.closeAllConnections();
    await new Promise((closed) => server.close(closed));
  };
  return served;
}
