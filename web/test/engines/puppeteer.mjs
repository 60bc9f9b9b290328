// Chromium (over the DevTools protocol) and Firefox (over WebDriver BiDi),
// both driven by puppeteer-core: the engine, context and tab of engine.mjs.
// The test hook runs in every document a tab opens, a page the service
// worker serves included, and the page's errors are heard from the engine
// as well.
import { testHookSource, testTab } from '../engine.mjs';

export function puppeteerEngine(name, browser, version, onClose = () => {}) {
  return {
    name,
    version,
    native: browser,
    async newContext() {
      return puppeteerContext(browser, await browser.createBrowserContext());
    },
    // The browser's own context, which does not count as private browsing.
    defaultContext() {
      return puppeteerContext(browser, browser.defaultBrowserContext(), { shared: true });
    },
    async close() {
      await browser.close();
      onClose();
    },
  };
}

function puppeteerContext(browser, context, { shared = false } = {}) {
  let front = null;
  const opened = [];
  return {
    native: context,
    async newTab() {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(testHookSource);
      opened.push(page);
      front = page;
      return testTab(puppeteerTab(page, async () => {
        // A tab in the background draws nothing: each tab is brought to
        // the front when used.
        if (front !== page) {
          await page.bringToFront();
          front = page;
        }
      }));
    },
    // Files the context's pages save go into the folder: Chromium's
    // DevTools only.
    async saveDownloadsIn(folder) {
      const cdp = await browser.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', {
        behavior: 'allow', downloadPath: folder, browserContextId: context.id,
      });
    },
    async close() {
      if (shared) {
        for (const page of opened) if (!page.isClosed()) await page.close();
      } else {
        await context.close();
      }
    },
  };
}

function puppeteerTab(page, use) {
  const nativeErrors = [];
  page.on('pageerror', (error) => nativeErrors.push(`page error: ${error}`));
  page.on('console', (message) => {
    if (message.type() === 'error') nativeErrors.push(`console error: ${message.text()}`);
  });
  return {
    native: page,
    nativeErrors,
    async navigate(url) {
      await use();
      await page.goto(url);
    },
    async url() {
      return page.url();
    },
    async run(fn, args) {
      await use();
      return page.evaluate(fn, ...args);
    },
    async typeText(selector, text) {
      await use();
      await page.type(selector, text);
    },
    async press(key, modifier) {
      await use();
      if (modifier) await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      if (modifier) await page.keyboard.up(modifier);
    },
    async click(selector) {
      await use();
      await page.click(selector);
    },
    async refresh() {
      await use();
      await page.reload();
    },
    async close() {
      await page.close();
    },
  };
}
