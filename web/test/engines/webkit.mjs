// WebKitGTK's MiniBrowser, driven over classic WebDriver by selenium-webdriver
// through WebKitWebDriver, which run.sh starts (under Xvfb: MiniBrowser has
// no headless mode) and names in WEBKIT_DRIVER_URL. MINIBROWSER names the
// browser if it is not in Debian's WebKitGTK 4.1 library folder.
//
// Each context is a session of its own, and so a browser of its own with
// storage of its own; the driver keeps one session at a time, so a context
// must be closed before the next opens. A tab is a window: a new tab stays hidden and draws
// nothing. The driver reports no console messages; the test hook of
// engine.mjs gathers the page's errors.
import { Builder, By, Key } from 'selenium-webdriver';
import { testTab } from '../engine.mjs';

const miniBrowser = () =>
  process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const keys = {
  Enter: Key.ENTER, Escape: Key.ESCAPE, Tab: Key.TAB, Backspace: Key.BACK_SPACE,
  ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, Home: Key.HOME, End: Key.END,
  Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META,
};

export async function launch({ args = [] } = {}) {
  const server = process.env.WEBKIT_DRIVER_URL;
  if (!server) throw new Error('WEBKIT_DRIVER_URL is not set: run the tests with run.sh');
  async function session() {
    const driver = await new Builder()
      .usingServer(server)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation', ...args] },
      })
      .build();
    await driver.manage().setTimeouts({ script: 300000, pageLoad: 60000 });
    return driver;
  }
  const first = await session();
  const version = `WebKitGTK ${(await first.getCapabilities()).get('browserVersion')}`;
  let spare = first;
  let live = null;
  return {
    name: 'webkit',
    version,
    native: null,
    async newContext() {
      if (live !== null) throw new Error('WebKitWebDriver drives one session at a time: close the last context first');
      const driver = spare ?? (await session());
      spare = null;
      const context = webkitContext(driver);
      live = context;
      return {
        ...context,
        async close() {
          live = null;
          await context.close();
        },
      };
    },
    async close() {
      await spare?.quit();
    },
  };
}

function webkitContext(driver) {
  let current = null;
  const open = new Set();
  let blank = null; // the session's first window, or one kept open for it
  async function use(handle) {
    if (current !== handle) {
      await driver.switchTo().window(handle);
      current = handle;
    }
  }
  return {
    native: driver,
    async newTab() {
      let handle = blank ?? (open.size === 0 ? await driver.getWindowHandle() : null);
      blank = null;
      if (handle === null) {
        await driver.switchTo().newWindow('window');
        handle = await driver.getWindowHandle();
      }
      current = null;
      await use(handle);
      open.add(handle);
      return testTab(webkitTab(driver, () => use(handle), async () => {
        // The session ends with its last window: a blank one is kept.
        if (open.size === 1) {
          await driver.switchTo().newWindow('window');
          blank = await driver.getWindowHandle();
          current = blank;
        }
        await use(handle);
        await driver.close();
        open.delete(handle);
        current = null;
        if (blank !== null) await use(blank);
      }));
    },
    async close() {
      await driver.quit();
    },
  };
}

function webkitTab(driver, use, close) {
  return {
    native: driver,
    nativeErrors: [],
    async navigate(url) {
      await use();
      await driver.get(url);
    },
    async url() {
      await use();
      return driver.getCurrentUrl();
    },
    async run(fn, args) {
      await use();
      const result = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn})(...arguments[0])).then(
          (value) => done({ value: value === undefined ? null : value }),
          (error) => done({ error: String((error && error.stack) || error) }));`, args);
      if (result.error !== undefined) throw new Error(result.error);
      return result.value;
    },
    async typeText(selector, text) {
      await use();
      await driver.findElement(By.css(selector)).sendKeys(text);
    },
    async press(name, modifier) {
      await use();
      const key = keys[name] ?? name;
      const actions = driver.actions();
      if (modifier) actions.keyDown(keys[modifier]);
      actions.keyDown(key).keyUp(key);
      if (modifier) actions.keyUp(keys[modifier]);
      await actions.perform();
    },
    async click(selector) {
      await use();
      await driver.findElement(By.css(selector)).click();
    },
    async refresh() {
      await use();
      await driver.navigate().refresh();
    },
    close,
  };
}
