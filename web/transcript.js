// The transcript: the game's output and the player's echoed lines, drawn as
// a terminal draws them. New text is appended, never redrawn, so a long game
// costs nothing more per answer, and a screen reader hears only what is new.
// The lines stand in blocks of some fifty, each laid out on its own, so
// that an answer lays out only the newest block, whatever the game's length.

// Like a terminal, the page keeps the last lines only: the oldest go a
// thousand at a time once there are more than this. What is kept depends on
// the number of lines written and on nothing else, so a resumed game shows
// exactly the lines it showed before.
const scrollbackLines = 10000;
const dropStep = 1000;
// The lines of a block: a new one starts at the first line end after them.
// The block in view is laid out anew as lines come, so a block holds about
// a screenful.
const blockLines = 50;
// A frame draws for this long at most, block by block, while the game
// writes, and for longer once it has stopped, to catch up; output still to
// draw is cut to the scrollback once it holds this many lines.
const frameDrawMs = 8;
const catchUpDrawMs = 30;
const floodLines = 2 * (scrollbackLines + dropStep);

// Control characters other than the line end and the tab, which an answer
// may hold (a paste, mostly), are shown as their pictures (ESC as U+241B),
// so that neither the screen nor a saved transcript holds one: a terminal
// would run them. The controls of 0x80 to 0x9F are dropped.
const controlCharacters = /[\x00-\x08\x0b-\x1f\x7f-\x9f]/g;

export function visibleText(text) {
  return text.replace(controlCharacters, (control) => {
    const code = control.charCodeAt(0);
    if (code < 0x20) {
      return String.fromCharCode(0x2400 + code);
    }
    return code === 0x7f ? '\u2421' : '';
  });
}

// A row of columns, such as those of the resource overview: a gap of two or
// more blanks between words. Such a row wraps only between its cells; prose
// wraps between words.
const aligned = /\S {2,}\S/;

// A row of a table, such as each row of the resource overview, is cut into
// cells, each a label and its number: after a number that two blanks or
// more follow. On a narrow screen the cells wrap, never inside a cell, and
// as the rows of a table have cells of the same widths, all its rows wrap
// at the same cells and its columns still line up. The text stays as the
// game wrote it, byte for byte, only in more than one element.
const cellEnd = /\d(?= {2,}\S)/g;

function cellsOf(line) {
  const cells = [];
  let from = 0;
  for (const end of line.matchAll(cellEnd)) {
    cells.push(line.slice(from, end.index + 1));
    from = end.index + 1;
  }
  cells.push(line.slice(from));
  return cells;
}

// Whether a line is a row of a table: it has more than one cell.
export function tableRow(line) {
  return cellsOf(line).length > 1;
}

// The spans that lay the lines out (rows, cells, isolates) are no objects
// of a screen reader's, and a block of lines is one: a long transcript
// drawn at once, as a kept game comes back, reaches a reader as a change
// for each block, not as one for each of its thousand cells and runs of
// text, which flood it and drown what the page says next.
function layoutSpan(className) {
  const span = document.createElement('span');
  span.className = className;
  span.setAttribute('role', 'none');
  return span;
}

// A character that sets the direction of the text after it (an override,
// an embedding, an isolate or a mark) stands in an isolate of its own, which
// ends its effect: a name given in the game cannot reorder the line it
// stands on, nor the lines after it. The text is still the game's, byte for
// byte.
const directionControl = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
const directionControls = /([\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]+)/;

function appendText(holder, text) {
  if (!directionControl.test(text)) {
    holder.appendChild(document.createTextNode(text));
    return;
  }
  for (const [at, part] of text.split(directionControls).entries()) {
    if (at % 2 === 1) {
      const isolate = layoutSpan('isolate');
      isolate.textContent = part;
      holder.appendChild(isolate);
    } else if (part !== '') {
      holder.appendChild(document.createTextNode(part));
    }
  }
}

// Fills a row's element with its lines, each line's cells in spans of their
// own and its line end after them.
function fillRow(holder, text) {
  holder.textContent = '';
  let table = false;
  for (const line of text.split(/(?<=\n)/)) {
    const body = line.endsWith('\n') ? line.slice(0, -1) : line;
    const cells = cellsOf(body);
    table ||= cells.length > 1;
    for (const text of cells) {
      const cell = layoutSpan('cell');
      appendText(cell, text);
      holder.appendChild(cell);
    }
    if (body !== line) {
      holder.appendChild(document.createTextNode('\n'));
    }
  }
  holder.classList.toggle('table', table);
}

// A piece's text: a text node's; or a span's, a row's drawn in cells, or
// prose that holds a direction control.
function setPieceText(piece, text) {
  piece.text = text;
  piece.lineEnds = countLineEnds(text);
  if (piece.row) {
    fillRow(piece.holder, text);
  } else if (piece.holder.nodeType === 3) {
    piece.holder.data = text;
  } else {
    piece.holder.textContent = '';
    appendText(piece.holder, text);
  }
}

function countLineEnds(text) {
  let count = 0;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) {
    count += 1;
  }
  return count;
}

// The text after its first lines.
export function dropLines(text, lines) {
  let at = -1;
  for (let left = lines; left > 0; left -= 1) {
    at = text.indexOf('\n', at + 1);
  }
  return text.slice(at + 1);
}

// How many of the lines written so far the transcript no longer shows.
export function droppedLines(written) {
  return written < scrollbackLines + dropStep
    ? 0
    : Math.floor((written - scrollbackLines) / dropStep) * dropStep;
}

// The scrollback's one rule, for the transcript on screen and for a game
// replayed out of sight alike: given the text kept, in pieces oldest first,
// each { text, lineEnds }, the oldest lines to drop go with every piece
// that ends before the last of them. Returns { whole, rest }: how many
// pieces go whole, and the text the next piece keeps, or null when it
// keeps all of it. A piece without a line end (a question left open) that
// stands before the last line dropped goes with it.
export function cutOldest(pieces, lines) {
  let left = lines;
  let whole = 0;
  while (left > 0 && whole < pieces.length) {
    const piece = pieces[whole];
    if (piece.lineEnds >= left) {
      const rest = dropLines(piece.text, left);
      return rest === '' ? { whole: whole + 1, rest: null } : { whole, rest };
    }
    left -= piece.lineEnds;
    whole += 1;
  }
  return { whole, rest: null };
}

// The same scrollback as plain text, for a game replayed out of sight: it
// keeps what the transcript would keep, and no more, however long the game.
// dropped() is the count of lines it no longer keeps.
export function createScrollbackText() {
  const pieces = [];
  let written = 0;
  let dropped = 0;
  return {
    add(text) {
      if (text === '') {
        return;
      }
      const lineEnds = countLineEnds(text);
      pieces.push({ text, lineEnds });
      written += lineEnds;
      const cut = droppedLines(written) - dropped;
      if (cut > 0) {
        const { whole, rest } = cutOldest(pieces, cut);
        pieces.splice(0, whole);
        if (rest !== null) {
          pieces[0] = { text: rest, lineEnds: countLineEnds(rest) };
        }
        dropped += cut;
      }
    },
    text: () => pieces.map((piece) => piece.text).join(''),
    dropped: () => dropped,
  };
}

// The last table drawn in a transcript (the resource overview, mostly), or
// null: the newest block of lines that holds one has it.
export function lastTable(element) {
  for (let lines = element.lastElementChild; lines; lines = lines.previousElementSibling) {
    const tables = lines.querySelectorAll('.table');
    if (tables.length > 0) {
      return tables[tables.length - 1];
    }
  }
  return null;
}

// A copy of the transcript's text holds it as it is: a browser may leave
// out of a copy the lines of a block out of view that it has not laid out
// (Firefox does), so a selection wholly in the transcript is copied as the
// text it spans.
export function copyWhole(element) {
  element.ownerDocument.addEventListener('copy', (event) => {
    const selection = element.ownerDocument.getSelection();
    const ranges = Array.from({ length: selection?.rangeCount ?? 0 }, (_, at) => selection.getRangeAt(at));
    if (ranges.length === 0 || selection.isCollapsed || event.clipboardData === null ||
        !ranges.every((range) => element.contains(range.commonAncestorContainer))) {
      return;
    }
    event.clipboardData.setData('text/plain', ranges.map((range) => range.toString()).join(''));
    event.preventDefault();
  });
}

export function createTranscript(element) {
  // The text drawn, a node a piece, oldest first: a text node, or a run of
  // rows of columns in a span of its own. Then the text still to draw.
  const pieces = [];
  // Line ends written since the game started: dropped, drawn or pending.
  let written = 0;
  let dropped = 0;
  let pending = '';
  let pendingLines = 0;
  let drawPending = false;
  // Whether text came since the last frame: the game is writing.
  let writing = false;
  // The last line drawn when it has no line end yet (a prompt, mostly).
  let openLine = '';
  // The same for all the text shown, drawn or not: the question asked.
  let question = '';

  // The block new lines go to, and the line ends in it.
  let block = null;
  let blockEnds = 0;
  // Whether a whole transcript is being drawn at once, in one block.
  let drawingWhole = false;

  function blockForPiece() {
    const last = pieces[pieces.length - 1];
    if (block === null || (!drawingWhole && blockEnds >= blockLines && last?.text.endsWith('\n'))) {
      block = document.createElement('span');
      block.className = 'lines';
      blockEnds = 0;
      element.appendChild(block);
    }
    return block;
  }

  function addPiece(text, row) {
    const holder = row || directionControl.test(text)
      ? layoutSpan(row ? 'row' : '')
      : document.createTextNode('');
    const piece = { holder, row, text: '', lineEnds: 0, block: blockForPiece() };
    setPieceText(piece, text);
    blockEnds += piece.lineEnds;
    piece.block.appendChild(holder);
    pieces.push(piece);
  }

  function removeBlock(gone) {
    gone.remove();
    if (gone === block) {
      block = null;
    }
  }

  function removePiece(piece) {
    piece.holder.remove();
    if (piece.block.firstChild === null) {
      removeBlock(piece.block);
    }
  }

  // Draws whole lines as runs of prose and runs of rows. The first line may
  // finish the open line; if that makes it a row, the open part moves into
  // the row, which is rare: output is cut mid-line only at a prompt or at
  // the end of a large block.
  function addLines(text) {
    const firstEnd = text.indexOf('\n');
    const first = firstEnd === -1 ? text : text.slice(0, firstEnd);
    if (openLine !== '' && aligned.test(openLine + first) && !aligned.test(openLine)) {
      // The open line may stand in more than one piece, drawn in frames
      // of its own.
      let left = openLine.length;
      while (left > 0 && pieces.length > 0) {
        const last = pieces[pieces.length - 1];
        if (last.text.length <= left) {
          left -= last.text.length;
          removePiece(last);
          pieces.pop();
        } else {
          setPieceText(last, last.text.slice(0, -left));
          left = 0;
        }
      }
      text = openLine + text;
      openLine = '';
    }
    let run = '';
    let runIsRow = false;
    let start = 0;
    while (start < text.length) {
      const end = text.indexOf('\n', start);
      const stop = end === -1 ? text.length : end + 1;
      const line = text.slice(start, stop);
      const lineIsRow = aligned.test(start === 0 ? openLine + line : line);
      if (run !== '' && lineIsRow !== runIsRow) {
        addPiece(run, runIsRow);
        run = '';
      }
      run += line;
      runIsRow = lineIsRow;
      start = stop;
    }
    if (run !== '') {
      addPiece(run, runIsRow);
    }
    const lastEnd = text.lastIndexOf('\n');
    openLine = lastEnd === -1 ? openLine + text : text.slice(lastEnd + 1);
  }

  // Removes the oldest pieces, gone from the list: a block that goes
  // whole goes at once, not piece by piece.
  function removeOldest(gone) {
    const kept = pieces.length > 0 ? pieces[0].block : null;
    let removed = null;
    for (const piece of gone) {
      if (piece.block === kept) {
        piece.holder.remove();
      } else if (piece.block !== removed) {
        removed = piece.block;
        removeBlock(removed);
      }
    }
  }

  // Drops the oldest lines, drawn or still to draw, once more are written
  // than the scrollback keeps.
  function keepScrollback() {
    const cut = droppedLines(written) - dropped;
    if (cut <= 0) {
      return;
    }
    const drawn = pieces.length;
    const { whole, rest } = cutOldest([...pieces, { text: pending, lineEnds: pendingLines }], cut);
    removeOldest(pieces.splice(0, Math.min(whole, drawn)));
    if (whole > drawn) {
      pending = '';
      pendingLines = 0;
    } else if (rest !== null && whole < drawn) {
      setPieceText(pieces[0], rest);
    } else if (rest !== null) {
      pending = rest;
      pendingLines = countLineEnds(rest);
    }
    if (pieces.length === 0) {
      openLine = '';
    }
    dropped += cut;
  }

  // Draws the first lines still to draw, up to the line end that ends
  // the given count of them, or all of them.
  function drawLines(lines) {
    let end = -1;
    for (let left = lines; left > 0 && end < pending.length; left -= 1) {
      end = pending.indexOf('\n', end + 1);
      if (end === -1) {
        end = pending.length;
      }
    }
    const drawn = lines >= pendingLines ? pending : pending.slice(0, end + 1);
    addLines(drawn);
    pending = pending.slice(drawn.length);
    pendingLines -= countLineEnds(drawn);
  }

  // Draws what is still to draw, the oldest first, and for no longer than
  // given (a frame's share): what a flood leaves is drawn at the frames
  // after, block by block, and what would be dropped is never drawn.
  function drawFor(budgetMs) {
    drawPending = false;
    keepScrollback();
    const started = performance.now();
    while (pending !== '' && performance.now() - started < budgetMs) {
      drawLines(blockLines);
    }
    element.scrollTop = element.scrollHeight;
    if (pending === '') {
      delete element.dataset.drawing;
    } else {
      element.dataset.drawing = '';
      drawAtNextFrame();
    }
  }

  function drawAtNextFrame() {
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(() => {
        const budget = writing ? frameDrawMs : catchUpDrawMs;
        writing = false;
        drawFor(budget);
      });
    }
  }

  // Draws all that is still to draw, now. Its whole lines drawn into an
  // empty transcript (a kept game brought back) are one block: a screen
  // reader learns of them as one change, not as one for each of hundreds
  // of blocks, which flood it and drown what the page says next. Once that
  // block holds fifty lines, the open line, where the game goes on, starts
  // a block of its own, as the lines after it do: no new line lays the
  // large block out again.
  function draw() {
    if (element.firstChild === null && pendingLines > 0) {
      keepScrollback();
      const whole = pending.slice(0, pending.lastIndexOf('\n') + 1);
      drawingWhole = true;
      try {
        addLines(whole);
      } finally {
        drawingWhole = false;
      }
      pending = pending.slice(whole.length);
      pendingLines = 0;
    }
    drawFor(Infinity);
  }

  // Text is drawn at the next frame, all that came by then at once, or
  // as much as a frame has time for.
  function show(shown) {
    const text = visibleText(shown);
    const lineEnds = countLineEnds(text);
    const lastEnd = text.lastIndexOf('\n');
    question = lastEnd === -1 ? question + text : text.slice(lastEnd + 1);
    written += lineEnds;
    pending += text;
    pendingLines += lineEnds;
    writing = true;
    // A flood of output is cut before it is drawn, what would be dropped
    // never drawn, and cut seldom: each cut copies what stays.
    if (pendingLines >= floodLines) {
      keepScrollback();
    }
    drawAtNextFrame();
  }

  // Empties the transcript, as if linesBefore lines had been written and
  // dropped already.
  function clear(linesBefore = 0) {
    element.textContent = '';
    block = null;
    pieces.length = 0;
    written = linesBefore;
    dropped = linesBefore;
    pending = '';
    pendingLines = 0;
    openLine = '';
    question = '';
  }

  // The whole text shown, drawn or still to draw, as the screen will have
  // it once drawn.
  function text() {
    const whole = element.textContent + pending;
    const cut = droppedLines(written) - dropped;
    return cut > 0 ? dropLines(whole, cut) : whole;
  }

  // The line the game left open, which asks what it waits for.
  function questionAsked() {
    return question;
  }

  return { show, clear, text, draw, question: questionAsked };
}
