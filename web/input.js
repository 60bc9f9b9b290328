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
  // Split at the plain line end alone where there is no other, which is
  // far quicker on a large paste.
  const parts = text.includes('\r') ? text.split(/\r\n|\r|\n/) : text.split('\n');
  const rest = parts.pop();
  return { lines: parts, rest };
}

// The bytes typed ahead and not yet read. wake, when set, is called when
// bytes come or the input ends, for a read that waits. The bytes stand in
// one buffer kept from read to read, so that a burst of lines, a read a
// line, allocates nothing: what take() returns is read at once.
export function createTypedInput() {
  let typed = new Uint8Array(1024);
  let from = 0;
  let to = 0;
  let ended = false;
  let wake = null;

  function wakeReader() {
    const waiting = wake;
    wake = null;
    waiting?.();
  }

  // Room for this many more bytes after what is typed.
  function makeRoom(bytes) {
    if (from === to) {
      from = 0;
      to = 0;
    }
    if (typed.length - to >= bytes) {
      return;
    }
    const grown = new Uint8Array(Math.max(2 * typed.length, to - from + bytes));
    grown.set(typed.subarray(from, to));
    typed = grown;
    to -= from;
    from = 0;
  }

  return {
    // The lines, each with its line end, after what is typed already.
    addLines(lines) {
      const text = lines.length === 1 ? `${lines[0]}\n` : lines.map((line) => `${line}\n`).join('');
      // A UTF-16 unit is at most three bytes of UTF-8.
      makeRoom(3 * text.length);
      to += encoder.encodeInto(text, typed.subarray(to)).written;
      wakeReader();
    },
    // At most room bytes, the oldest first.
    take(room) {
      const bytes = typed.subarray(from, Math.min(to, from + room));
      from += bytes.length;
      return bytes;
    },
    // Whether a read would return at once, with bytes or at the end.
    ready() {
      return to > from || ended;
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
      from = 0;
      to = 0;
    },
    whenReady(callback) {
      wake = callback;
    },
  };
}

// Lines sent and not yet given, oldest first: a paste may hold a million,
// taken one at a time, each in a time that does not grow with their count.
export function createLineQueue(lines = []) {
  let queued = lines.slice();
  let at = 0;
  return {
    push(line) {
      queued.push(line);
    },
    shift() {
      const line = queued[at];
      at += 1;
      if (at >= 1024 && 2 * at >= queued.length) {
        queued = queued.slice(at);
        at = 0;
      }
      return line;
    },
    get length() {
      return queued.length - at;
    },
    clear() {
      queued = [];
      at = 0;
    },
    // The lines still queued, a copy.
    lines: () => queued.slice(at),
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
