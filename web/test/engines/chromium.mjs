// Debian's Chromium, headless, over the DevTools protocol. CHROMIUM names
// the browser if it is not /usr/bin/chromium; args given are added to its
// command line.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { puppeteerEngine } from './puppeteer.mjs';

export async function launch({ args = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tarnhold-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--user-data-dir=${profile}`,
      ...args,
    ],
  });
  return puppeteerEngine('chromium', browser, await browser.version(), () => {
    rmSync(profile, { recursive: true, force: true });
  });
}
