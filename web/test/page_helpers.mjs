// What the browser tests share: Debian's Chromium started by puppeteer-core,
// pages with their errors collected (a Content-Security-Policy violation
// counts as one), the game's states, and the site served by the test itself
// so that it can change, break or go away.
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

// Another host name for this machine: a page served from it over plain http
// is not a secure one (no service worker, no Web Locks).
export const insecureHost = 'tarnhold.test';

export function launchChromium(profile) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`,
      `--user-data-dir=${profile}`,
    ],
  });
}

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

// Waits until the game is in the state (running, reading, key, ended) and
// the page has drawn what it has.
export async function waitFor(page, state, timeout = 60000) {
  await page.waitForFunction((wanted) => document.body.dataset.state === wanted, { timeout }, state);
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
}

export const transcript = (page) => page.$eval('#transcript', (element) => element.textContent);
export const notice = (page) => page.$eval('#notice', (shown) => shown.textContent);
export const state = (page) => page.evaluate(() => document.body.dataset.state);

export async function submit(page, text) {
  await page.$eval('#line', (line, value) => {
    line.value = value;
  }, text);
  await page.focus('#line');
  await page.keyboard.press('Enter');
}

// Pastes the text into the input line, as the browser does on Ctrl-V.
export async function paste(page, text) {
  await page.$eval('#line', (line, pasted) => {
    line.focus();
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    line.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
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
// out, or make it not found by returning null.
export async function serveFolders(folders) {
  const served = { alter: (path, bytes) => bytes };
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
      'Cache-Control': 'no-cache',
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
