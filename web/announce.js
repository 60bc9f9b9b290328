// What a screen reader says as the game is played. The transcript is the
// whole log, for the reader's own review keys, and is not itself live: a
// log that grows by text nodes is read again from the top by some readers,
// cell by cell by others. Instead each reply, all the game wrote after an
// answer up to its next question, is said as one message in a live region
// of its own: without the echo of the answer, the question last, once.
// Two keys say again what matters most; on a touch screen the Figures
// button says the figures.

import { lastTable, tableRow } from './transcript.js';

// The keys: Alt with a letter no command uses, nor the browsers' menus, nor
// a screen reader. Matched by the key's place, as Option with a letter
// types a character on a Mac.
export const listeningKeys = {
  question: { code: 'KeyQ', name: 'Alt+Q' },
  figures: { code: 'KeyR', name: 'Alt+R' },
};

export const spoken = {
  ended: 'The game has ended.',
  again: 'Play again, the next button, starts a new game.',
  noFigures: 'No figures yet.',
  figuresNow: (turn) => `The figures now, turn ${turn}:`,
  figuresNowNoTurn: 'The figures now:',
  lastFigures: (turn) => `The last overview, from turn ${turn}:`,
  lastFiguresNoTurn: 'The last overview:',
};

// The page's help about the keys, written before the transcript, and said
// with the first message after the page loads, ahead of it: a player who
// reads the page in focus mode hears only what is said.
export const listeningHelp = `${listeningKeys.question.name} says the question again; ` +
  `${listeningKeys.figures.name} says the last figures.`;

// The lines of a reply as they are said: blanks at the ends of lines and
// empty lines say nothing.
export function replyText(text) {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .join('\n');
}

// The final lines of a finished game: its last paragraphs with words in
// them, enough for the verdict; not the game's last line, the prompt for
// its last key, which asks for nothing once the game has ended.
const finalParagraphs = 3;

export function finalLines(text) {
  const before = text.slice(0, text.trimEnd().lastIndexOf('\n') + 1);
  const paragraphs = before.split(/\n\s*\n/).map(replyText).filter((paragraph) => paragraph !== '');
  return paragraphs.slice(-finalParagraphs).join('\n');
}

// A table the transcript drew, said as its cells, each a label and its
// number, row by row; the blanks that line up the columns say nothing.
export function figuresText(rows) {
  return rows
    .map((cells) => cells.map((cell) => cell.trim().replace(/\s+/g, ' '))
      .filter((cell) => cell !== '').join(', '))
    .filter((row) => row !== '')
    .join('\n');
}

// Which figures the last table holds: the turn in which the game drew it,
// and whether the player has answered since (until then they are the
// figures now). Told the game's output, in play or replayed, with the turn
// the game is in as it writes it.
export function createFiguresWatch() {
  let open = '';
  let turn = null;
  let current = false;
  return {
    output(text, turnNow) {
      const lines = (open + text).split('\n');
      open = lines.pop();
      if (lines.some(tableRow)) {
        turn = turnNow;
        current = true;
      }
    },
    // An answer was given, or the game was brought back, whose answers
    // since its last table are not told here.
    answered() {
      current = false;
    },
    // What is said before the figures.
    heading() {
      if (turn === null) {
        return '';
      }
      if (current) {
        return turn > 0 ? spoken.figuresNow(turn) : spoken.figuresNowNoTurn;
      }
      return turn > 0 ? spoken.lastFigures(turn) : spoken.lastFiguresNoTurn;
    },
  };
}

// The cells of the last table in the transcript, a list a row.
function lastTableCells(transcriptElement) {
  const table = lastTable(transcriptElement);
  if (!table) {
    return [];
  }
  const rows = [[]];
  for (const node of table.childNodes) {
    if (node.nodeType === Node.ELEMENT_NODE) {
      rows[rows.length - 1].push(node.textContent);
    } else if (node.textContent.includes('\n')) {
      rows.push([]);
    }
  }
  return rows;
}

// A reply is said as its last lines at most: a burst of answers (a paste)
// may make a reply of any length, which no one would listen to, and which
// must not grow without bound.
const longestReply = 8000;

// The end of a reply that grew past the bound, from a line's start.
export function boundReply(text) {
  if (text.length <= longestReply) {
    return text;
  }
  const tail = text.slice(-longestReply);
  const lineStart = tail.indexOf('\n');
  return lineStart === -1 ? tail : tail.slice(lineStart + 1);
}

// Runs run() once a screen reader has been told of the page as loaded:
// once the page has loaded and the next frame is drawn (Chromium may first
// tell it of a page only then). A message already in a live region when a
// reader is first told of the page is part of the page, not news.
function whenReaderHasPage(run) {
  const shown = () => requestAnimationFrame(() => setTimeout(run));
  if (document.readyState === 'complete') {
    shown();
  } else {
    window.addEventListener('load', shown, { once: true });
  }
}

// A game watched is said a step at a time, once each: the answer given
// (an empty one is Enter), then the game's reply, as a reply in play is.
export function stepSaid(line, reply) {
  const answer = `Answer: ${line.trim() === '' ? 'Enter' : line}`;
  return [answer, replyText(boundReply(reply))].filter((part) => part !== '').join('\n');
}

// Says the text in the live region, once, as a message of its own.
export function sayInRegion(region, text) {
  const message = document.createElement('p');
  message.textContent = text;
  region.replaceChildren(message);
}

// Sets up the announcer: the live region, the help about its keys, the
// answer line (answer.js), the Figures button, the transcript, and turn(),
// the turn the game is in. Returns the calls the page makes as the game
// goes.
export function setUpAnnouncer({ region, help, answer, figures, transcriptElement, turn }) {
  help.textContent = listeningHelp;
  answer.shortcuts(`${listeningKeys.question.name} ${listeningKeys.figures.name}`);
  let reply = '';
  let question = '';
  let last = '';
  // Said before the next message: that a game was brought back.
  let preface = '';
  // The keys are told once a page, with its first message.
  let keysTold = false;
  // Whether the game's last question was said with the reply before it (a
  // game brought back says only its question).
  let replySaid = false;
  let watch = createFiguresWatch();

  // A message waits while something holds it: the first until the reader
  // has the page; the first after a game brought back until its transcript,
  // drawn at once, has reached the reader. Chromium tells a reader of a
  // message drawn in the same frame as that transcript as part of it, and
  // Orca then says nothing of it.
  // What is held is the text of the last message said meanwhile: the
  // notice and the keys go with the message once it is said.
  let holds = 0;
  let held = null;
  function hold() {
    holds += 1;
  }
  function release() {
    holds -= 1;
    if (holds === 0 && held !== null) {
      const text = held;
      held = null;
      say(text);
    }
  }
  hold();
  whenReaderHasPage(release);

  // Each message is a new paragraph in place of the last, so that every
  // reader hears it as an addition, once, even when it is the same words.
  function say(text) {
    last = text;
    if (holds > 0) {
      held = text;
      return;
    }
    const message = document.createElement('p');
    const keys = keysTold ? '' : listeningHelp;
    keysTold = true;
    message.textContent = [preface, keys, text].filter((part) => part !== '').join('\n');
    preface = '';
    region.replaceChildren(message);
  }

  // The answer line is described by the question only while the focus is
  // elsewhere: a description that changes under the focus is said at once,
  // ahead of the reply that leads to the question.
  function describe() {
    answer.describe(question);
  }
  answer.element.addEventListener('blur', describe);

  // The figures, after what they are: the figures now, or the last
  // overview and its turn.
  function sayFigures() {
    const text = figuresText(lastTableCells(transcriptElement));
    say(text === '' ? spoken.noFigures : [watch.heading(), text].filter((part) => part !== '').join('\n'));
  }

  window.addEventListener('keydown', (event) => {
    if (!event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    if (event.code === listeningKeys.question.code) {
      say(question || last);
    } else if (event.code === listeningKeys.figures.code) {
      sayFigures();
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  }, true);

  // The Figures button, whatever opens it, says what it shows.
  new MutationObserver(() => {
    if (figures.getAttribute('aria-expanded') === 'true') {
      sayFigures();
    }
  }).observe(figures, { attributes: true, attributeFilter: ['aria-expanded'] });

  return {
    // A new game, or one being brought back: nothing said before is said
    // again.
    start() {
      reply = '';
      question = '';
      last = '';
      preface = '';
      replySaid = false;
      watch = createFiguresWatch();
      held = null;
      region.replaceChildren();
      describe();
    },
    // A notice of the page's (a game brought back, a line cut, a game no
    // longer kept) is said with the next message, ahead of it, and not
    // on its own: the reply it comes with follows at once, and a reader
    // may drop one of two messages so close. A notice the game will not
    // follow (it stopped, or could not start) is said now. A game brought
    // back is not read again: its notice and its question are said.
    notice(text, now = false) {
      preface = text;
      if (now && text !== '') {
        say('');
      }
    },
    // Output of the game as it is played (not of a replay).
    output(text) {
      watch.output(text, turn());
      reply += text;
      if (reply.length > 2 * longestReply) {
        reply = boundReply(reply);
      }
    },
    // Output of a game being brought back: not said, but its figures are
    // the last the player saw.
    replayed(text) {
      watch.output(text, turn());
    },
    // The game was brought back: the answers given since its last figures
    // are not told here.
    broughtBack() {
      watch.answered();
      hold();
      requestAnimationFrame(() => setTimeout(release));
    },
    // The player's line has gone to the game.
    answered() {
      watch.answered();
    },
    // The game waits for an answer: its reply since the last answer is
    // said, ending with the question it left open.
    asked(open) {
      question = open.trim();
      const text = replyText(boundReply(reply));
      reply = '';
      replySaid = text !== '';
      say(replySaid ? text : question);
      describe();
    },
    // The game is over: what it wrote after the last key, if anything,
    // that it ended, and how to play again. Its final lines were said as
    // it asked for that key; a game brought back finished, or at its last
    // key, says them now, as it says nothing of its replay.
    ended(final) {
      const text = replyText(boundReply(reply)) || (replySaid ? '' : finalLines(final));
      reply = '';
      question = '';
      replySaid = false;
      say([text, spoken.ended, spoken.again].filter((part) => part !== '').join('\n'));
      describe();
    },
  };
}

// The answer line is where the keys go: when the window or the page comes
// back to the front with the focus on no element (F6 back from Firefox's
// address bar focuses the page's root), the line is given the focus anew
// (the page's own buttons give it back themselves, controls.js), so that
// keys are for the line again, not for a screen reader's commands. A focus
// the browser gives back to the line itself is left alone: given again, a
// reader says the line and its question twice.
export function keepAnswerFocus(answer) {
  window.addEventListener('focus', (event) => {
    const active = document.activeElement;
    const onNothing = active === null || active === document.body || active === document.documentElement;
    if (event.target === window && answer.shown() && onNothing) {
      answer.refocus();
    }
  });
}
