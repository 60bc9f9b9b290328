// Lighthouse's figures for the page, on a phone (its default: a mid-range
// phone on a slow 4G network, simulated) and on a desktop, in Debian's
// Chromium. The site is served as a static host serves it, compressed with
// gzip. Reports only: the figures depend on the machine.
//
// Environment: SITE_DIR, CHROMIUM.
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

const site = process.env.SITE_DIR;
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.png': 'image/png', '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
};
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://here').pathname.replace(/\/$/, '/index.html');
  const file = join(site, path);
  if (!file.startsWith(site) || !existsSync(file)) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return;
  }
  const type = types[extname(file)] ?? 'application/octet-stream';
  const bytes = readFileSync(file);
  if (type === 'image/png') {
    response.writeHead(200, { 'Content-Type': type }).end(bytes);
  } else {
    response.writeHead(200, { 'Content-Type': type, 'Content-Encoding': 'gzip' }).end(gzipSync(bytes));
  }
});
await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
const url = `http://127.0.0.1:${server.address().port}/`;

const chrome = await chromeLauncher.launch({
  chromePath: process.env.CHROMIUM,
  chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
console.log('| form factor | performance | accessibility | best practices | SEO | first contentful paint | largest contentful paint | total blocking time | layout shift |');
console.log('|---|---|---|---|---|---|---|---|---|');
try {
  for (const [name, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
    const { lhr } = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error' }, config);
    const score = (id) => Math.round(lhr.categories[id].score * 100);
    const audit = (id) => lhr.audits[id].displayValue;
    console.log(`| ${name} | ${score('performance')} | ${score('accessibility')} | ` +
      `${score('best-practices')} | ${score('seo')} | ${audit('first-contentful-paint')} | ` +
      `${audit('largest-contentful-paint')} | ${audit('total-blocking-time')} | ${audit('cumulative-layout-shift')} |`);
    // Where the blocking time goes: the long tasks, and the main thread's
    // work by kind, as the throttled profile counts them.
    for (const task of lhr.audits['long-tasks'].details?.items ?? []) {
      console.log(`#   long task: ${Math.round(task.duration)} ms at ${Math.round(task.startTime)} ms, ${task.url}`);
    }
    const work = lhr.audits['mainthread-work-breakdown'].details?.items ?? [];
    console.log(`#   main thread: ${work.map((item) => `${item.groupLabel} ${Math.round(item.duration)} ms`).join(', ')}`);
    for (const category of Object.values(lhr.categories)) {
      for (const ref of category.auditRefs) {
        const result = lhr.audits[ref.id];
        if (ref.weight > 0 && result.score !== null && result.score < 1) {
          console.log(`#   ${category.id}: ${ref.id} ${result.score} ${result.displayValue ?? ''}`);
        }
      }
    }
  }
} finally {
  await chrome.kill();
  server.close();
}
