// The player's input, as a terminal keeps it: the bytes typed and not yet
// read by the game, the lines submitted before (Up and Down recall them),
// and a paste cut into the lines it holds. Nothing here touches the page,
// so that it can be tested without a browser.

const encoder = new TextEncoder();

// The longest line the page takes, far above any answer the game asks for:
// the rest of a longer one is cut, and the page says so.
export const longestLine = 4096;

// The line as the page takes it: { text, cut }, cut telling that it was
// longer than the page takes.
export function boundLine(text) {
  if (text.length <= longestLine) {
    return { text, cut: false };
  }
  return { text: text.slice(0, longestLine), cut: true };
}

// A paste into the input line, with the text before and after the caret:
// each line end submits the line it ends, as at a terminal, and the last
// part, with no line end, stays in the input line. Returns { lines, rest }.
export function splitPaste(text) {
  const parts = text.split(/\r\n|\r|\n/);
  const rest = parts.pop();
  return { lines: parts, rest };
}

// The bytes typed ahead and not yet read. wake, when set, is called when
// bytes come or the input ends, for a read that waits.
export function createTypedInput() {
  let typed = new Uint8Array(0);
  let ended = false;
  let wake = null;

  function wakeReader() {
    const waiting = wake;
    wake = null;
    waiting?.();
  }

  return {
    // The lines, each with its line end, after what is typed already.
    addLines(lines) {
      const bytes = encoder.encode(lines.map((text) => text + '\n').join(''));
      const joined = new Uint8Array(typed.length + bytes.length);
      joined.set(typed);
      joined.set(bytes, typed.length);
      typed = joined;
      wakeReader();
    },
    // At most room bytes, the oldest first.
    take(room) {
      const bytes = typed.subarray(0, room);
      typed = typed.subarray(bytes.length);
      return bytes;
    },
    // Whether a read would return at once, with bytes or at the end.
    ready() {
      return typed.length > 0 || ended;
    },
    end() {
      ended = true;
      wakeReader();
    },
    // Wakes a read that waits, with nothing new typed: the reader looks
    // elsewhere for what to read.
    wake() {
      wakeReader();
    },
    get ended() {
      return ended;
    },
    // Drops whatever is typed ahead: nothing of it reaches the game.
    clear() {
      typed = new Uint8Array(0);
    },
    whenReady(callback) {
      wake = callback;
    },
  };
}

// The lines submitted, for Up and Down. An empty line, or one the same as
// the line before, is not kept again.
export function createHistory() {
  const lines = [];
  let recalled = 0;
  return {
    remember(text) {
      if (text !== '' && lines[lines.length - 1] !== text) {
        lines.push(text);
      }
      recalled = lines.length;
    },
    // The line one step back (-1) or forward (1), '' past the newest, or
    // null where there is none to go to.
    recall(step) {
      const next = recalled + step;
      if (next < 0 || next > lines.length) {
        return null;
      }
      recalled = next;
      return next === lines.length ? '' : lines[next];
    },
  };
}
