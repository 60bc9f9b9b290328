// What the page adds around the game: the text-size control, paging the
// transcript from the answer line, saving the transcript, the last figures
// at hand, Ctrl+D that ends the input, the page following the part of the
// window an on-screen keyboard leaves, and offline play.

import { lastTable } from './transcript.js';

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

// Where the player is reading: the text at the top of the transcript's
// view and how far it stands from the top, or null when the view is at the
// end, following the game.
function readingPlace(transcriptElement) {
  if (transcriptElement.scrollHeight - transcriptElement.scrollTop - transcriptElement.clientHeight <= 2) {
    return null;
  }
  const box = transcriptElement.getBoundingClientRect();
  const x = box.left + 2;
  const y = box.top + 2;
  let node = null;
  let offset = 0;
  if (document.caretPositionFromPoint) {
    const caret = document.caretPositionFromPoint(x, y);
    node = caret?.offsetNode;
    offset = caret?.offset ?? 0;
  } else if (document.caretRangeFromPoint) {
    const caret = document.caretRangeFromPoint(x, y);
    node = caret?.startContainer;
    offset = caret?.startOffset ?? 0;
  }
  if (!node || !transcriptElement.contains(node)) {
    return null;
  }
  // The character there, not the caret, which at the end of a wrapped line
  // may stand on the line before; in a row, its cell or the line end there.
  if (node.nodeType !== Node.TEXT_NODE) {
    node = node.childNodes[Math.min(offset, node.childNodes.length - 1)] ?? node;
    offset = 0;
  }
  const range = document.createRange();
  if (node.nodeType === Node.TEXT_NODE) {
    range.setStart(node, Math.min(offset, node.data.length));
    range.setEnd(node, Math.min(offset + 1, node.data.length));
  } else {
    range.selectNode(node);
  }
  return { range, from: range.getBoundingClientRect().top - box.top };
}

// Scrolls the place read back to where it stood, or to the end.
function keepReadingPlace(transcriptElement, place) {
  if (place === null) {
    transcriptElement.scrollTop = transcriptElement.scrollHeight;
    return;
  }
  const top = transcriptElement.getBoundingClientRect().top;
  transcriptElement.scrollTop += place.range.getBoundingClientRect().top - top - place.from;
}

// Smaller and larger, remembered for the next visit. The line the player
// was reading stays where it was, over several steps too: as lines wrap
// anew, the line at the top may begin elsewhere, but the place read is the
// same until the player scrolls.
// At its limit a button stays where it is, and can keep the focus, but
// says that it can go no further.
export function setUpTextSize(smaller, larger, transcriptElement, backToTyping) {
  let size = storedTextSize();
  let kept = null;
  function apply() {
    document.documentElement.style.setProperty('--text-size', String(textSizes[size]));
    smaller.setAttribute('aria-disabled', String(size === 0));
    larger.setAttribute('aria-disabled', String(size === textSizes.length - 1));
  }
  function step(by) {
    backToTyping();
    const next = Math.min(Math.max(size + by, 0), textSizes.length - 1);
    if (next === size) {
      return;
    }
    const place = kept !== null && kept.scrollTop === transcriptElement.scrollTop
      ? kept.place
      : readingPlace(transcriptElement);
    size = next;
    apply();
    try {
      window.localStorage.setItem(textSizeKey, String(textSizes[size]));
    } catch {
      // Kept for this visit only.
    }
    keepReadingPlace(transcriptElement, place);
    kept = { place, scrollTop: transcriptElement.scrollTop };
  }
  smaller.addEventListener('click', () => step(-1));
  larger.addEventListener('click', () => step(1));
  // A tap leaves the focus in the answer line, and its keyboard open.
  for (const button of [smaller, larger]) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
  }
  apply();
}

// PageUp and PageDown in the answer line scroll the transcript a screen,
// less a line, as they would with the focus in it.
export function setUpPaging(line, transcriptElement) {
  line.addEventListener('keydown', (event) => {
    if (event.key !== 'PageUp' && event.key !== 'PageDown') {
      return;
    }
    event.preventDefault();
    const lineHeight = parseFloat(getComputedStyle(transcriptElement).lineHeight) || 20;
    const page = Math.max(transcriptElement.clientHeight - lineHeight, lineHeight);
    transcriptElement.scrollBy({ top: event.key === 'PageUp' ? -page : page });
  });
}

// Where the player types: the answer line, or the transcript (focused
// when the game is over, or by the player). Returns a function that puts
// the focus back there after a control of the page has been used, so that
// the next key plays, and does not use the control again.
export function trackTypingPlace(answer, transcriptElement) {
  const line = answer.element;
  let typing = line;
  for (const place of [line, transcriptElement]) {
    place.addEventListener('focus', () => {
      typing = place;
    });
  }
  return () => {
    const place = typing === line && line.closest('[hidden]') !== null ? transcriptElement : typing;
    if (document.activeElement !== place) {
      place.focus({ preventScroll: true });
    }
  };
}

// Downloads the text as a file of the name given.
export function downloadText(text, name, type = 'text/plain;charset=utf-8') {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Downloads the transcript as a text file, as it is on the screen.
export function setUpSave(button, transcriptText, backToTyping) {
  button.addEventListener('click', () => {
    backToTyping();
    downloadText(transcriptText(), 'tarnhold-transcript.txt');
  });
}

const wholeCaption = 'The last overview:';
const scrollingCaption = 'The last overview (scroll for the rest):';

// The last table the game wrote (the resource overview), in a panel above
// the answer line, on a tap of its button and until the next: the figures
// at hand while the turn's commands are asked, without scrolling back. The
// panel says whose figures they are, shows the table as the transcript
// draws it, and follows it while it is open. The button is offered once
// there is a table, and leaves the focus in the answer line. The panel
// takes the room left once the question is in view: the transcript keeps
// the height of its open line, scrolled to its end, and the panel scrolls,
// and says so where it does.
export function setUpLastTable(button, panel, transcriptElement) {
  // The question is the end of the last text, in the newest block.
  function questionHeight() {
    let last = transcriptElement.lastChild;
    while (last && last.nodeType !== Node.TEXT_NODE) {
      last = last.lastChild;
    }
    if (!last) {
      return 0;
    }
    const range = document.createRange();
    range.setStart(last, last.data.lastIndexOf('\n') + 1);
    range.setEnd(last, last.data.length);
    const rects = [...range.getClientRects()];
    if (rects.length === 0) {
      return 0;
    }
    return Math.max(...rects.map((rect) => rect.bottom)) - Math.min(...rects.map((rect) => rect.top));
  }
  function fit() {
    if (panel.hidden) {
      if (transcriptElement.style.minHeight !== '') {
        transcriptElement.style.minHeight = '';
      }
      return;
    }
    const lineHeight = parseFloat(getComputedStyle(transcriptElement).lineHeight) || 20;
    transcriptElement.style.minHeight = `${Math.ceil(Math.max(questionHeight(), lineHeight)) + 2}px`;
    transcriptElement.scrollTop = transcriptElement.scrollHeight;
    // A panel too low for all the figures says that it scrolls.
    const caption = panel.querySelector('.caption');
    const text = panel.scrollHeight > panel.clientHeight + 1 ? scrollingCaption : wholeCaption;
    if (caption !== null && caption.textContent !== text) {
      caption.textContent = text;
    }
  }
  function refresh() {
    const table = lastTable(transcriptElement);
    button.hidden = table === null;
    if (table === null) {
      panel.hidden = true;
    }
    button.setAttribute('aria-expanded', String(!panel.hidden));
    if (!panel.hidden) {
      const caption = document.createElement('p');
      caption.className = 'caption';
      caption.textContent = wholeCaption;
      panel.replaceChildren(caption, table.cloneNode(true));
    }
    fit();
  }
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    refresh();
  });
  new MutationObserver(refresh).observe(transcriptElement, { childList: true, subtree: true });
  new MutationObserver(fit).observe(transcriptElement, { characterData: true, subtree: true });
  // The text size and the visible height are set on the root's style.
  new MutationObserver(fit).observe(document.documentElement, { attributes: true, attributeFilter: ['style'] });
  window.addEventListener('resize', fit);
  refresh();
}

// Ctrl+D on an empty answer line ends the input, as at a terminal, but
// only pressed twice in a row: the first press says so, beside the answer
// line, as any other key or a tap takes it back. Anywhere else, or on a
// line with text, Ctrl+D is the browser's.
export function setUpEndOfInput(answer, hint, canEnd, end) {
  const line = answer.element;
  let armed = null; // what the hint said before the first press
  function disarm() {
    if (armed !== null) {
      hint.textContent = armed;
      armed = null;
    }
  }
  line.addEventListener('keydown', (event) => {
    const ctrlD = event.ctrlKey && !event.altKey && !event.metaKey &&
      (event.key === 'd' || event.key === 'D');
    if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) {
      return;
    }
    if (!ctrlD || answer.value !== '' || !canEnd()) {
      disarm();
      return;
    }
    event.preventDefault();
    if (armed === null) {
      armed = hint.textContent;
      hint.textContent = 'Press Ctrl+D again to end the input, and with it the game.';
    } else {
      armed = null;
      hint.textContent = '';
      end();
    }
  });
  line.addEventListener('blur', disarm);
  line.addEventListener('input', disarm);
  line.form?.addEventListener('submit', disarm);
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
// plays offline. It is registered once the page has loaded and the promise
// given is settled (the page settles it once the first question is on the
// screen), not to compete with the game's start.
export function setUpOffline(ready) {
  if (!('serviceWorker' in navigator)) {
    return;
  }
  const register = () => {
    navigator.serviceWorker.register('sw.js').catch(() => {
      // Online play goes on without it.
    });
  };
  const loaded = document.readyState === 'complete'
    ? Promise.resolve()
    : new Promise((done) => window.addEventListener('load', done, { once: true }));
  Promise.all([loaded, ready]).then(register);
}
