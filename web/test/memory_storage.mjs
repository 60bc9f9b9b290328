// The browser's storage for the tests that run under node: a map behind
// the Storage calls the page makes. Like a browser's, it holds a quota of
// characters (keys and values), past which a write throws and changes
// nothing; full(true) makes every write throw, as when the quota is spent
// by another page of the site.
export function memoryStorage({ quota = Infinity } = {}) {
  const items = new Map();
  let full = false;
  const used = () => [...items].reduce((sum, [key, value]) => sum + key.length + value.length, 0);
  const refuse = () => {
    throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
  };
  return {
    items,
    full(now) {
      full = now;
    },
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      if (full) refuse();
      const before = items.get(key);
      items.set(key, String(value));
      if (quota !== Infinity && used() > quota) {
        if (before === undefined) items.delete(key);
        else items.set(key, before);
        refuse();
      }
    },
    removeItem: (key) => items.delete(key),
    key: (at) => [...items.keys()][at] ?? null,
    get length() {
      return items.size;
    },
  };
}

// Resolves once check() is true, polled at once and then every
// millisecond; rejects past the limit, which only a fault reaches.
export function pollUntil(check, limit = 120000) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = () => {
      if (check()) resolve();
      else if (Date.now() - started > limit) reject(new Error(`not within ${limit / 1000} s`));
      else setTimeout(poll, 1);
    };
    poll();
  });
}
