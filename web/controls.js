// What the page adds around the game: the text-size control, saving the
// transcript, the page following
// the part of the window an on-screen keyboard leaves, and offline play.

const textSizeKey = 'tarnhold-text-size';
// Times the browser's own font size.
const textSizes = [0.75, 0.875, 1, 1.125, 1.25, 1.5, 1.75, 2];
const defaultTextSize = 2;

function storedTextSize() {
  try {
    const stored = Number(window.localStorage.getItem(textSizeKey));
    const at = textSizes.indexOf(stored);
    return at === -1 ? defaultTextSize : at;
  } catch {
    return defaultTextSize;
  }
}

// Smaller and larger, remembered for the next visit.
export function setUpTextSize(smaller, larger, sizeChanged) {
  let size = storedTextSize();
  function apply() {
    document.documentElement.style.setProperty('--text-size', String(textSizes[size]));
    smaller.disabled = size === 0;
    larger.disabled = size === textSizes.length - 1;
  }
  function step(by) {
    size = Math.min(Math.max(size + by, 0), textSizes.length - 1);
    apply();
    try {
      window.localStorage.setItem(textSizeKey, String(textSizes[size]));
    } catch {
      // Kept for this visit only.
    }
    sizeChanged();
  }
  smaller.addEventListener('click', () => step(-1));
  larger.addEventListener('click', () => step(1));
  apply();
}

// Downloads the transcript as a text file, as it is on the screen.
export function setUpSave(button, transcriptText) {
  button.addEventListener('click', () => {
    const file = new Blob([transcriptText()], { type: 'text/plain;charset=utf-8' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file);
    link.download = 'tarnhold-transcript.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  });
}

// The last table the game wrote (the resource overview), in a panel above
// the answer line, on a tap of its button and until the next: the figures
// at hand while the turn's commands are asked, without scrolling back. The
// panel shows the table as the transcript draws it, and follows it while
// it is open. The button leaves the focus in the answer line.
export function setUpLastTable(button, panel, transcriptElement) {
  function lastTable() {
    let row = transcriptElement.lastElementChild;
    while (row && !row.classList.contains('table')) {
      row = row.previousElementSibling;
    }
    return row;
  }
  function refresh() {
    const table = lastTable();
    panel.replaceChildren(...(table ? [table.cloneNode(true)] : []));
  }
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    button.setAttribute('aria-expanded', String(!panel.hidden));
    refresh();
  });
  new MutationObserver(() => {
    if (!panel.hidden) {
      refresh();
    }
  }).observe(transcriptElement, { childList: true });
}

// The page is as tall as the part of the window that can be seen, so that
// the prompt and the input line stay in view when an on-screen keyboard
// opens. Browsers that resize the page for the keyboard need nothing; the
// others only shrink the visual viewport.
export function followVisibleHeight(keepInView) {
  const visible = window.visualViewport;
  if (!visible) {
    return;
  }
  function follow() {
    if (visible.scale > 1.01) {
      return; // pinch-zoomed: the page keeps its height
    }
    document.documentElement.style.setProperty('--visible-height', `${visible.height}px`);
    if (window.scrollY !== 0) {
      window.scrollTo(0, 0);
    }
    keepInView();
  }
  visible.addEventListener('resize', follow);
  follow();
}

// The service worker keeps every file of the site, so that a second visit
// plays offline. The page sets it up once the game first waits for the
// player, and it registers after the page has loaded, not to compete with
// the game's start.
export function setUpOffline() {
  if (!('serviceWorker' in navigator)) {
    return;
  }
  const register = () => {
    navigator.serviceWorker.register('sw.js').catch(() => {
      // Online play goes on without it.
    });
  };
  if (document.readyState === 'complete') {
    register();
  } else {
    window.addEventListener('load', register, { once: true });
  }
}
