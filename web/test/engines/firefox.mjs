// Debian's Firefox ESR, headless, over WebDriver BiDi. FIREFOX names the
// browser if it is not /usr/bin/firefox-esr. Preferences given stand in for
// what Chromium's DevTools emulate (see the tests that use them).
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';
import { puppeteerEngine } from './puppeteer.mjs';

export const firefoxPath = () => process.env.FIREFOX || '/usr/bin/firefox-esr';

export async function launch({ preferences = {} } = {}) {
  const executablePath = firefoxPath();
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath,
    headless: true,
    extraPrefsFirefox: preferences,
  });
  // The version the driver reports is the protocol's; the browser says its own.
  const version = execFileSync(executablePath, ['--version']).toString().trim();
  return puppeteerEngine('firefox', browser, version);
}
