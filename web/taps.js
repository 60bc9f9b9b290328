// A tap does one thing. The answer keys change under the thumb as each
// answer is taken, and Play again comes where Continue was: the second tap
// of a hurried double tap must not land on what the first one brought.
// A tap on a guarded control counts only
//   - within a double tap's time of the tap before, if that control stood
//     where it stands now, as it is now, when the tap before landed (two
//     quick taps on a digit are two digits);
//   - otherwise, if the control has stood where it is, as it is, for its
//     moment (a new row of keys, Play again after Continue).
// A control is told by the element and its text, where it stands by its
// box. Only touch and pen taps are judged: a mouse's click is not a thumb's.

// A thumb's double tap, from the first touch to the second: a little more
// than the time phones give a double tap.
export const doubleTapMs = 400;

// controls: [{ selector, moment }], the controls guarded and how long each
// must have stood still before a tap counts; watched: the elements whose
// changes (attributes, children, text) may move or change them. Also
// watched: the body's attributes and the window's size.
export function guardTaps(controls, watched) {
  const selector = controls.map((control) => control.selector).join(', ');
  const momentOf = (element) => controls.find((control) => element.matches(control.selector)).moment;
  let standing = new Map(); // each control shown: { text, box, since }
  let lastTap = null; // { time, shown }
  let swallowing = false;

  // The guarded controls on the screen now, by element: { text, box }.
  function shownNow() {
    const shown = new Map();
    for (const element of document.querySelectorAll(selector)) {
      const { left, top, width, height } = element.getBoundingClientRect();
      if (width > 0 && height > 0 && getComputedStyle(element).visibility === 'visible') {
        shown.set(element, { text: element.textContent, box: [left, top, width, height] });
      }
    }
    return shown;
  }

  const same = (one, other) => one !== undefined && other !== undefined && one.text === other.text &&
    one.box.every((edge, at) => Math.abs(edge - other.box[at]) < 1);

  // Something changed: each control that is new, or moved, or says
  // something else, has stood since now.
  function changed() {
    const now = performance.now();
    const shown = shownNow();
    for (const [element, look] of shown) {
      const before = standing.get(element);
      look.since = same(before, look) ? before.since : now;
    }
    standing = shown;
  }

  function counts(control, time, shown) {
    const look = shown.get(control);
    if (lastTap !== null && time - lastTap.time < doubleTapMs) {
      return same(lastTap.shown.get(control), look);
    }
    const before = standing.get(control);
    const since = same(before, look) ? before.since : time;
    return time - since >= momentOf(control);
  }

  window.addEventListener('pointerdown', (event) => {
    swallowing = false;
    if (event.pointerType === 'mouse') {
      return;
    }
    const time = performance.now();
    const shown = shownNow();
    const control = event.target instanceof Element ? event.target.closest(selector) : null;
    const ignored = control !== null && !counts(control, time, shown);
    lastTap = { time, shown };
    if (ignored) {
      swallowing = true;
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);

  // The click of a tap ignored is ignored too; a click without a pointer
  // (Enter or Space on a control) is the keyboard's.
  window.addEventListener('click', (event) => {
    if (swallowing && event.detail !== 0) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
    swallowing = false;
  }, true);

  const watch = new MutationObserver(changed);
  watch.observe(document.body, { attributes: true });
  for (const element of watched) {
    watch.observe(element, { attributes: true, childList: true, characterData: true, subtree: true });
  }
  window.addEventListener('resize', changed);
  window.visualViewport?.addEventListener('resize', changed);
  changed();
}
