// The page's side of the console: the game's output goes to the transcript,
// each line the player submits is echoed there as a terminal echoes it and
// becomes the game's input, and the last key press may be any key or a tap.
// The game itself, its rules and its texts, are all in tarnhold.wasm.
'use strict';

(function () {
  const transcript = document.getElementById('transcript');
  const answer = document.getElementById('answer');
  const line = document.getElementById('line');
  const again = document.getElementById('again');

  // Like a terminal, the page keeps the last lines only.
  const scrollbackLines = 10000;

  // The text drawn, a text node a piece, oldest first, and the text still to
  // draw. New text is appended, never redrawn, so a long game costs nothing
  // more per answer, and a screen reader hears only what is new.
  const pieces = [];
  let drawnLineEnds = 0;
  let pending = '';
  let pendingLineEnds = 0;
  let drawPending = false;

  function countLineEnds(text) {
    let count = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) {
      count += 1;
    }
    return count;
  }

  // The text after its first lines.
  function dropLines(text, lines) {
    let at = -1;
    for (let left = lines; left > 0; left -= 1) {
      at = text.indexOf('\n', at + 1);
    }
    return text.slice(at + 1);
  }

  // Drops the oldest lines once there are a tenth more than the scrollback,
  // so that a flood of output costs little per piece.
  function tooMany(lines) {
    return lines > scrollbackLines + scrollbackLines / 10;
  }

  function keepScrollback() {
    if (!tooMany(drawnLineEnds)) {
      return;
    }
    let drop = drawnLineEnds - scrollbackLines;
    while (drop > 0) {
      const oldest = pieces[0];
      const lines = Math.min(drop, oldest.lineEnds);
      if (lines === oldest.lineEnds) {
        oldest.node.remove();
        pieces.shift();
      } else {
        oldest.node.data = dropLines(oldest.node.data, lines);
        oldest.lineEnds -= lines;
      }
      drop -= lines;
      drawnLineEnds -= lines;
    }
  }

  function draw() {
    drawPending = false;
    if (pending !== '') {
      const node = document.createTextNode(pending);
      transcript.appendChild(node);
      pieces.push({ node: node, lineEnds: pendingLineEnds });
      drawnLineEnds += pendingLineEnds;
      pending = '';
      pendingLineEnds = 0;
      keepScrollback();
    }
    transcript.scrollTop = transcript.scrollHeight;
  }

  function show(text) {
    pending += text;
    pendingLineEnds += countLineEnds(text);
    if (tooMany(pendingLineEnds)) {
      pending = dropLines(pending, pendingLineEnds - scrollbackLines);
      pendingLineEnds = scrollbackLines;
    }
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(draw);
    }
  }

  function clearTranscript() {
    transcript.textContent = '';
    pieces.length = 0;
    drawnLineEnds = 0;
    pending = '';
    pendingLineEnds = 0;
  }

  // What the player has typed and the game has not read yet, and the game's
  // read that is waiting for more.
  const encoder = new TextEncoder();
  let typed = new Uint8Array(0);
  let inputEnded = false;
  let wakeRead = null;
  let wakeKey = null;

  // What the game is doing, on the body for the stylesheet and for tests:
  // running, reading (waiting for a line), key (waiting for any key), ended.
  function setState(state) {
    document.body.dataset.state = state;
  }

  function addInput(bytes) {
    const joined = new Uint8Array(typed.length + bytes.length);
    joined.set(typed);
    joined.set(bytes, typed.length);
    typed = joined;
    if (wakeRead) {
      wakeRead();
    }
  }

  function takeInput(room) {
    const bytes = typed.subarray(0, room);
    typed = typed.subarray(bytes.length);
    return bytes;
  }

  // Earlier lines, for Up and Down.
  const history = [];
  let recalled = 0;

  function submit() {
    const text = line.value;
    line.value = '';
    if (text !== '' && history[history.length - 1] !== text) {
      history.push(text);
    }
    recalled = history.length;
    show(text + '\n');
    addInput(encoder.encode(text + '\n'));
  }

  function endInput() {
    inputEnded = true;
    if (wakeRead) {
      wakeRead();
    }
  }

  function recall(step) {
    const next = recalled + step;
    if (next < 0 || next > history.length) {
      return;
    }
    recalled = next;
    line.value = next === history.length ? '' : history[next];
    line.setSelectionRange(line.value.length, line.value.length);
  }

  answer.addEventListener('submit', function (event) {
    event.preventDefault();
    if (!inputEnded) {
      submit();
    }
    line.focus();
  });

  line.addEventListener('keydown', function (event) {
    if (wakeKey) {
      return;
    }
    if (event.key === 'ArrowUp') {
      event.preventDefault();
      recall(-1);
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      recall(1);
    } else if (event.ctrlKey && (event.key === 'd' || event.key === 'D')) {
      // As at a terminal, Ctrl-D on an empty line ends the input.
      event.preventDefault();
      if (line.value === '') {
        endInput();
      }
    }
  });

  // The last key press: any key, or a tap or click anywhere on the page.
  function keyPressed(event) {
    if (!wakeKey) {
      return;
    }
    event.preventDefault();
    const wake = wakeKey;
    wakeKey = null;
    wake();
  }
  document.addEventListener('keydown', keyPressed, true);
  document.addEventListener('pointerdown', keyPressed, true);

  const decoder = new TextDecoder();
  let gameOver = false;

  function gameEnded() {
    if (gameOver) {
      return;
    }
    gameOver = true;
    setState('ended');
    show(decoder.decode() + 'The game has ended.\n');
    answer.hidden = true;
    again.hidden = false;
    again.focus();
  }

  function startGame() {
    clearTranscript();
    typed = new Uint8Array(0);
    inputEnded = false;
    wakeRead = null;
    wakeKey = null;
    gameOver = false;
    history.length = 0;
    recalled = 0;
    show('');
    setState('running');
    again.hidden = true;
    answer.hidden = false;
    line.value = '';
    line.focus();
    createTarnhold({
      tarnholdWrite: function (bytes) {
        show(decoder.decode(bytes, { stream: true }));
      },
      tarnholdWaiting: function () {
        return typed.length > 0 || inputEnded;
      },
      tarnholdRead: function (room) {
        return new Promise(function (resolve) {
          function read() {
            if (typed.length > 0 || inputEnded) {
              wakeRead = null;
              setState('running');
              resolve(takeInput(room));
            } else {
              wakeRead = read;
              setState('reading');
            }
          }
          read();
        });
      },
      tarnholdKey: function () {
        return new Promise(function (resolve) {
          setState('key');
          wakeKey = function () {
            setState('running');
            resolve();
          };
        });
      },
      tarnholdEnded: gameEnded,
      print: function () {},
      printErr: function (text) {
        console.error(text);
      },
    });
  }

  again.addEventListener('click', function (event) {
    event.stopPropagation();
    startGame();
  });

  startGame();
})();
