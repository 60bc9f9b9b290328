// The answer line, where the player types, and the one place that writes
// it: typing, a paste, a line recalled with Up and Down, the key row, what
// the game asks for, and what a screen reader is told of the line all go
// through here. It also keeps the half-typed answer for a reload: one for
// the folder the site is served from, brought back only into the game it
// was typed in, and forgotten once sent.

import { createHistory, splitPaste } from './input.js';

// The half-typed answer is the tab's (session storage): { game, text }.
const typedKey = (folder) => `tarnhold-typed ${folder}`;

// line: the input element; description: the element that describes it (the
// question); store(): the tab's session storage, or null; folder: the
// site's folder.
export function createAnswerLine({ line, description, store, folder }) {
  const history = createHistory();
  let game = null;

  function keep() {
    try {
      const kept = store();
      if (kept === null || game === null) {
        return;
      }
      if (line.value === '') {
        kept.removeItem(typedKey(folder));
      } else {
        kept.setItem(typedKey(folder), JSON.stringify({ game, text: line.value }));
      }
    } catch {
      // Lost on a reload, as without the keeping.
    }
  }

  function set(text, caret = text.length) {
    line.value = text;
    line.setSelectionRange(caret, caret);
    keep();
  }

  line.addEventListener('input', keep);

  return {
    element: line,
    get value() {
      return line.value;
    },
    // The game now played, by name: its half-typed answer, if this tab kept
    // one, comes back; any other is forgotten. What was typed while the
    // page loaded, before it knew its game, follows it.
    playing(name) {
      const typedFirst = game === null ? line.value : '';
      game = name;
      let kept = null;
      try {
        kept = JSON.parse(store()?.getItem(typedKey(folder)) ?? 'null');
      } catch {
        // Nothing kept.
      }
      set((kept?.game === name && typeof kept.text === 'string' ? kept.text : '') + typedFirst);
    },
    // The line is sent: it empties, and what it held is remembered for Up.
    take() {
      const text = line.value;
      history.remember(text);
      set('');
      return text;
    },
    // Lines sent otherwise (pasted, or replayed from a kept game), for Up.
    remember(lines) {
      lines.forEach(history.remember);
    },
    clear() {
      set('');
    },
    // The key row types where the caret is, as a keyboard would; the
    // delete key takes the character before the caret, or the selection.
    type(text) {
      const start = line.selectionStart ?? line.value.length;
      const end = line.selectionEnd ?? line.value.length;
      set(line.value.slice(0, start) + text + line.value.slice(end), start + text.length);
    },
    deleteBack() {
      let start = line.selectionStart ?? line.value.length;
      const end = line.selectionEnd ?? line.value.length;
      if (start === end) {
        start = Math.max(start - 1, 0);
      }
      set(line.value.slice(0, start) + line.value.slice(end), start);
    },
    // A paste into the line: each line end sends the line it ends, as at a
    // terminal; the part after the last stays in the line. Returns the
    // lines to send, and leaves the line alone when the paste holds no line
    // end (the browser pastes it).
    paste(pasted) {
      if (!/[\r\n]/.test(pasted)) {
        return [];
      }
      const after = line.value.slice(line.selectionEnd ?? line.value.length);
      const before = line.value.slice(0, line.selectionStart ?? line.value.length);
      const { lines, rest } = splitPaste(before + pasted + after);
      set(rest, rest.length - after.length);
      this.remember(lines);
      return lines;
    },
    // Up (-1) and Down (1) through the lines sent before.
    recall(step) {
      const recalled = history.recall(step);
      if (recalled !== null) {
        set(recalled);
      }
    },
    // The kind of answer the game asks for: a number opens a device's
    // keyboard at its digits.
    expect(kind) {
      line.inputMode = kind === 'number' ? 'numeric' : 'text';
    },
    // What the line is for, said by a screen reader as it comes to the
    // line; changed only while the focus is elsewhere, since a description
    // that changes under the focus is said at once.
    describe(text) {
      if (document.activeElement !== line) {
        description.textContent = text;
      }
    },
    // The keys that work in the line, for a screen reader.
    shortcuts(keys) {
      line.setAttribute('aria-keyshortcuts', keys);
    },
    focus() {
      line.focus({ preventScroll: true });
    },
    // The focus given anew, not merely kept: a screen reader then takes
    // the keys for the line again, not for its own commands.
    refocus() {
      line.blur();
      line.focus({ preventScroll: true });
    },
    // Whether the line is on the screen to type in.
    shown: () => line.offsetParent !== null && !line.disabled,
  };
}
