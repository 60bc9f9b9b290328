// The page's game session, without the page: it runs the game (its code is
// tarnhold.wasm), gives it the player's lines one at a time as it asks for
// them, keeps its record, brings a kept game back, and tells a view what to
// show and say. Nothing here touches the page's elements, so that the
// session can be played under node against the real game (web/test/session).
//
// The view it is given:
//   start(record)     a game starts, new or brought back (record, or null)
//   phase(phase)      the game's phase, below, has changed
//   output(text)      the game wrote this, in play
//   echo(line, kind)  the player's line has gone to the game, in play, at
//                     a question of this kind
//   replayed(text)    the game wrote this while a kept game is brought back
//                     (not shown: its transcript is rebuilt out of sight)
//   shown(rebuilt)    a kept game's transcript, rebuilt: { text, dropped }
//   asked(kind)       the game waits for an answer of this kind (its name
//                     from src/console_web.cpp), or for the last key
//   ended()           the game is over, and another may be played
//   failed()          the game could not start, or stopped on an error
//   say(text, now)    a notice about the page; now: the game will not
//                     speak after it
//   offerGame(listing, record)  a game Your games could not keep is
//                     offered as a file (gamefile.js)

import { createOutputHash, createReplay, recordFormat } from './record.js';
import { boundLine, createLineQueue, createTypedInput, longestLine } from './input.js';

// The calls the game makes to its host, each a function on its module. The
// game makes them in src/console_web.cpp; gameModule() below answers them in
// the page, web/node_host.js under node, and the build hands the game this
// list (web/web.cmake reads it from here).
export const bridgeCalls = [
  'tarnholdClock',
  'tarnholdWrite',
  'tarnholdWaiting',
  'tarnholdAsking',
  'tarnholdRead',
  'tarnholdKey',
  'tarnholdEnded',
  'tarnholdTurn',
  'tarnholdResult',
];

// The game's phases, one at a time:
//   starting   its code is loading; it has written nothing yet
//   replaying  a kept game's lines go to it as it comes to them, and its
//              transcript is rebuilt out of sight
//   running    it works out its reply
//   reading    it waits for a line
//   key        it waits for the last key press
//   ended      it is over, and another may be played
//   failed     it could not start, or stopped on an error
export const phases = ['starting', 'replaying', 'running', 'reading', 'key', 'ended', 'failed'];

// Whether the player's lines are taken: while a new game loads and while
// it is played, not while a kept game is brought back, nor once it is over
// or its input has ended. A line sent at the last key is that key.
const phasesTakingLines = new Set(['starting', 'running', 'reading', 'key']);

export const notices = {
  dropped: 'The kept game could not be used, so a new game has started.',
  newVersion: 'A new version of TARNHOLD could not continue your game, so a new game has started.',
  inYourGames: 'A new version of TARNHOLD could not continue your game, so a new game has started. ' +
    'Your game is kept whole in Your games, under Games: save it there as a file to play it on ' +
    'in a version of TARNHOLD that can.',
  notListed: 'Your games could not keep your last game (the storage for this site is full): save it as a file.',
  gaveUp: 'The game you gave up is kept in Your games, under Games.',
  leftUnfinished: 'The game you were playing is kept in Your games, under Games, to play on later.',
  opened: 'The game you opened goes on where it was saved.',
  openedReworded: 'The game you opened goes on where it was saved, in the words of this version of TARNHOLD.',
  kept: 'Your game was kept: it goes on where you left it.',
  reworded: 'Your game was kept: it goes on where you left it, in the words of this new version of TARNHOLD.',
  unsaved: 'This browser does not let the page keep the game: it goes on, but a reload will start a new one.',
  refused: 'This browser no longer lets the page keep the game: it goes on, but a reload goes back to where it was last kept.',
  fullNew: 'The browser\'s storage for this site is full, so the game is not being kept: it goes on, but a reload will start a new one.',
  full: 'The browser\'s storage for this site is full, so the game is no longer being kept: it goes on, but a reload goes back to where it was last kept.',
  // Formatted when first said: the first number formatting of a page
  // costs more than the rest of its start.
  get cut() {
    return `A line is at most ${longestLine.toLocaleString('en')} characters: the rest was cut.`;
  },
  failed: 'The kept game could not be brought back, so a new game has started.',
  replaying: 'Bringing your game back…',
  stopped: 'The game stopped on an error. Try again to bring it back where it was.',
  unloaded: 'The game could not be loaded: a download failed or was cut short, or this browser cannot run it. Check that you are online, then try again.',
  renamed: 'This game was also open in another tab: this tab now keeps a copy of its own.',
};

// A burst of lines (a paste, lines typed ahead, a replay) goes to the game
// a line at a time; the page gets the main thread back this often, to draw
// and to take input, and the record is stored at most this often meanwhile,
// and no more often than keeps its storing to a twentieth of the time (a
// paste of a hundred thousand lines makes a record of megabytes).
export const sliceMs = 40;
const saveEveryMs = 1000;
const saveShare = 20;

// A task of its own, after what the page has to do: drawing, input.
export function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Creates the page's session. Given: the view above; the store of records
// (record.js); Your games (games.js), or null; the build of the page;
// createGame, the game's loader (createTarnhold, from tarnhold.js), or null
// when it did not load; and gameCode, a promise of the game's compiled
// code.
export function createSession({ view, store, games = null, build, createGame, gameCode, now = () => performance.now() }) {
  let current = null;

  // The one place a game changes phase, and the view with it.
  function enter(game, phase) {
    game.phase = phase;
    if (game === current) {
      view.phase(phase);
    }
  }

  // The phase a game goes to once it writes or reads: a kept game is
  // replayed, a new one runs.
  function begin(game) {
    if (game.phase === 'starting') {
      enter(game, game.record === null ? 'running' : 'replaying');
    }
  }

  function say(text, now = false) {
    view.say(text, now);
  }

  // What to say when the game's record could not be stored, given why (the
  // keeper tells each failure once, until a save succeeds again), or ''.
  function unsavedNotice(game, failure) {
    if (failure === null) {
      return '';
    }
    const earlier = game.keeper.hasStored();
    if (failure === 'full') {
      return earlier ? notices.full : notices.fullNew;
    }
    return earlier ? notices.refused : notices.unsaved;
  }

  // Stores the record as it stands, and says once why it could not be. A
  // kept game not yet back is stored as it was: its keeper holds only what
  // the replay has given it so far.
  function save(game) {
    if (notBackYet(game)) {
      return;
    }
    game.unsaved = false;
    const started = now();
    game.keeper.waiting(game.pending.lines());
    const failure = game.keeper.save();
    game.savedAt = now();
    game.saveGap = Math.max(saveEveryMs, saveShare * (game.savedAt - started));
    const text = unsavedNotice(game, failure);
    if (text !== '') {
      say(text);
    }
  }

  // The record has changed: it is stored now when the game is about to wait
  // for the player or the player has sent lines, and meanwhile at most every
  // so often.
  function changed(game, atOnce = false) {
    game.unsaved = true;
    if (atOnce || now() - game.savedAt >= game.saveGap) {
      save(game);
    }
  }

  // Lines go to the game: each is kept in the record with the question it
  // answers, and, in play, echoed where the output stands, as a terminal
  // echoes it.
  function give(game, lines) {
    game.keeper.gave(lines, game.asks, game.asked, game.hash.state());
    if (game.phase !== 'replaying') {
      for (const line of lines) {
        view.echo(line, game.asked);
      }
      changed(game);
    }
    game.input.addLines(lines);
  }

  // The game waits for the player; the page has the main thread until the
  // player answers.
  function wait(game, phase) {
    game.sliceStart = Infinity;
    enter(game, phase);
    if (game.unsaved) {
      save(game);
    }
    view.asked(phase === 'key' ? 'key' : game.asked);
  }

  // Hands the game what it reads, giving the page the main thread back
  // first when the game has had it a while.
  function deliver(game, room, resolve) {
    if (game.phase === 'reading') {
      enter(game, 'running');
    }
    if (game.sliceStart === Infinity) {
      game.sliceStart = now();
    }
    if (now() - game.sliceStart < sliceMs) {
      resolve(game.input.take(room));
      return;
    }
    nextTask().then(() => {
      game.sliceStart = now();
      if (live(game)) {
        resolve(game.input.take(room));
      }
    });
  }

  // Whether the game is still the page's, and working.
  function live(game) {
    return game === current && game.phase !== 'failed';
  }

  // A read of the game: what is typed, the lines of a kept game where the
  // game comes to them, the player's lines one at a time, the end of the
  // input, or a wait for the player.
  function read(game, room, resolve) {
    begin(game);
    if (game.input.ready()) {
      deliver(game, room, resolve);
      return;
    }
    if (game.phase === 'replaying') {
      const given = game.replay.due(game.asks, game.asked, game.hash.state());
      if (given === null) {
        cannotContinue(game);
        return;
      }
      if (given.length > 0) {
        give(game, given);
        deliver(game, room, resolve);
        return;
      }
      if (!finishReplay(game)) {
        return;
      }
    }
    if (game.pending.length > 0) {
      give(game, [game.pending.shift()]);
      deliver(game, room, resolve);
    } else if (game.inputEnding) {
      game.input.end();
      deliver(game, room, resolve);
    } else {
      game.input.whenReady(guarded(game, () => read(game, room, resolve)));
      wait(game, 'reading');
    }
  }

  // The replay has come to where the game waits for the player: the
  // transcript is shown as it was, at once, and not read out again; the
  // lines the player had sent and the game had not come to go on. Returns
  // false when the record does not fit the game, which then starts afresh.
  function finishReplay(game) {
    const shown = game.replay.finish();
    if (shown === null) {
      cannotContinue(game);
      return false;
    }
    const { record } = game;
    enter(game, 'running');
    view.shown(shown);
    // Lines sent while the game loaded follow those it had kept.
    game.pending = createLineQueue([...record.pending, ...game.pending.lines()]);
    game.inputEnding = record.inputEnded;
    if (game.inputEnding) {
      game.keeper.endInput();
    }
    // A finished game is not said to go on: its end says what it is.
    if (!record.ended && game.opened) {
      say(shown.exact ? notices.opened : notices.openedReworded);
    } else if (!record.ended) {
      say(shown.exact ? notices.kept : notices.reworded);
    }
    if (game.laterNotice !== '') {
      say(game.laterNotice);
    }
    if (game.laterOffer !== null) {
      view.offerGame(game.laterOffer.listing, game.laterOffer.record);
    }
    // Stored anew, in this format, with this version's proof.
    if (!shown.exact || record.format !== recordFormat) {
      save(game);
    } else {
      game.keeper.waiting(game.pending.lines());
    }
    return true;
  }

  // The record being replayed does not play as this version plays it: when
  // another version made it, the game is kept whole in Your games (or, when
  // they cannot keep it, offered as a file) for a version that can play it;
  // a record of this version's that does not replay is damaged.
  function cannotContinue(game) {
    const { record } = game;
    if (record.build === build) {
      dropRecord(game, notices.dropped);
      return;
    }
    list(game, 'cannotContinue').then((kept) => {
      if (game === current) {
        dropRecord(game, kept ? notices.inYourGames : notices.newVersion);
        if (!kept && record.lines.length > 0) {
          view.offerGame(listingOf(game, 'cannotContinue'), record);
        }
      }
    });
  }

  function notBackYet(game) {
    return game.record !== null && (game.phase === 'starting' || game.phase === 'replaying');
  }

  // The record of a game as it stands: a kept game not yet back is its
  // record, whole; a game in play is what its keeper holds.
  function recordOf(game) {
    return notBackYet(game) ? game.record : game.keeper.record();
  }

  function listingOf(game, how) {
    return { how, turn: game.turn, result: game.result };
  }

  // Keeps the game in Your games, as it stands and as how says it stood.
  // Resolves to whether it is kept, or to null when it has no answer to
  // keep or there are no Your games.
  function list(game, how) {
    const record = recordOf(game);
    if (record.lines.length === 0 || games === null) {
      return Promise.resolve(null);
    }
    return games.keep({ id: game.keeper.id, ...listingOf(game, how), record }).catch(() => false);
  }

  // Lists the game; when Your games cannot keep it, says so and offers it
  // as a file. Resolves as list().
  function listOrOffer(game, how) {
    const record = recordOf(game);
    return list(game, how).then((kept) => {
      if (kept === false) {
        say(notices.notListed);
        view.offerGame(listingOf(game, how), record);
      }
      return kept;
    });
  }

  // The game being played gives way to another: kept in Your games unless
  // it is over (and listed as it ended); then its record goes. Resolves to
  // { kept } as list() resolves, and offer, the game to offer as a file
  // when Your games could not keep it, or null.
  async function giveWay(how) {
    const game = current;
    let kept = null;
    if (game !== null && game.phase !== 'ended') {
      kept = await list(game, how);
    }
    const offer = kept === false ? { listing: listingOf(game, how), record: recordOf(game) } : null;
    game?.keeper.drop();
    return { kept, offer };
  }

  // What is said of the game that gave way, by giveWay's answer.
  function gaveWayNotice({ kept, offer }, keptNotice) {
    if (kept) {
      return keptNotice;
    }
    return offer === null ? '' : notices.notListed;
  }

  // The record being played cannot be used: it goes, and a new game starts.
  function dropRecord(game, noticeText) {
    game.keeper.drop();
    startGame(store.newKeeper(build), null, noticeText);
  }

  // Anything that goes wrong in a game: before it starts, the page says it
  // cannot; while its record is replayed, the record goes and a new game
  // starts, so that no record can stick the page; in play, the record stays
  // for a reload to replay.
  function gameFailed(game, error) {
    if (game !== current || game.phase === 'failed') {
      return;
    }
    console.warn('TARNHOLD:', error);
    if (game.phase === 'starting') {
      enter(game, 'failed');
      say(notices.unloaded, true);
      view.failed();
    } else if (game.phase === 'replaying') {
      dropRecord(game, notices.failed);
    } else {
      if (game.unsaved) {
        save(game);
      }
      enter(game, 'failed');
      say(notices.stopped, true);
      view.failed();
    }
  }

  // A call of the game's, answered only while the game is the page's; an
  // error in it fails the game.
  function guarded(game, call) {
    return (...given) => {
      try {
        return live(game) ? call(...given) : undefined;
      } catch (error) {
        gameFailed(game, error);
        return undefined;
      }
    };
  }

  // The game's last key: a finished game brought back has had it; a line
  // sent ahead is it, as a key typed ahead is at a terminal; otherwise the
  // player's.
  function lastKey(game, resolve) {
    begin(game);
    if (game.phase === 'replaying') {
      if (game.record.ended) {
        game.replay.pastEnd();
      }
      if (!finishReplay(game)) {
        return;
      }
      if (game.record.ended) {
        resolve();
        return;
      }
    }
    if (game.pending.length > 0 || game.input.ready()) {
      game.pending.clear();
      resolve();
      return;
    }
    game.pressKey = () => {
      game.pressKey = null;
      enter(game, 'running');
      resolve();
    };
    wait(game, 'key');
  }

  // The game is over: the record says so, so that the finished game stays
  // until another is played.
  function gameOver(game) {
    if (game.phase === 'ended') {
      return;
    }
    game.pending.clear();
    game.input.clear();
    game.keeper.finish();
    save(game);
    // Listed as it ends, once: a finished game brought back was listed
    // then, unless it was brought from elsewhere.
    if (!game.record?.ended || game.opened) {
      listOrOffer(game, game.result === null ? 'gaveUp' : 'finished');
    }
    enter(game, 'ended');
    const rest = game.decoder.decode();
    if (rest !== '') {
      view.output(rest);
    }
    view.ended();
  }

  // The module the game runs in: the host's side of the bridge, and what
  // emscripten's runtime is handed.
  function gameModule(game) {
    const calls = {
      // The clock reading the game seeds its draws from (web/clock.js): the
      // game's first, however often it is replayed.
      tarnholdClock: () => game.keeper.clock,
      // The game's output, UTF-8, in pieces of any size.
      tarnholdWrite: guarded(game, (bytes) => {
        begin(game);
        const text = game.decoder.decode(bytes, { stream: true });
        game.written += text.length;
        game.hash.add(text);
        if (game.phase === 'replaying') {
          game.replay.output(text);
          view.replayed(text);
        } else {
          view.output(text);
        }
      }),
      // Whether a read would return at once. The player's lines go to the
      // game one at a time, each when the game comes to read it, as if
      // typed then: lines sent ahead are not waiting yet, so the game shows
      // what it wrote before each.
      tarnholdWaiting: () => game.input.ready(),
      // Said before each read of the game's: the kind of answer it asks for.
      tarnholdAsking: (kind) => {
        game.asks += 1;
        game.asked = kind;
      },
      // Resolves to at most room bytes of input, waiting for at least one;
      // none at the end of the input.
      tarnholdRead: (room) => new Promise((resolve) => {
        guarded(game, read)(game, room, resolve);
      }),
      // Resolves when the last key is pressed.
      tarnholdKey: () => new Promise((resolve) => {
        guarded(game, lastKey)(game, resolve);
      }),
      // The game is over; it makes no call after this.
      tarnholdEnded: guarded(game, () => gameOver(game)),
      // A turn begins, the first 1: what the game printed before has been
      // written, the turn's header not.
      tarnholdTurn: (turn) => {
        game.turn = turn;
      },
      // The game is over, its last news or report written and the last key
      // not yet asked for (never said when the input ends in mid-game): the
      // mode (0 goal-based, 1 score), the turns played, the people left, the
      // score as last computed (a finished score game's final score), the
      // goal level, and the settlement's name, a copy of its bytes, which
      // may be any (none before it is named).
      tarnholdResult: (mode, turns, people, score, goalLevel, name) => {
        game.result = { mode, turns, people, score, goalLevel, name: new TextDecoder().decode(name) };
      },
    };
    return {
      ...calls,
      // The game's code, compiled once for every game the page starts.
      instantiateWasm(imports, instantiated) {
        gameCode
          .then((code) => WebAssembly.instantiate(code, imports)
            .then(guarded(game, (instance) => instantiated(instance, code))))
          .catch((error) => gameFailed(game, error));
        return {};
      },
      onAbort: (what) => gameFailed(game, what),
      print() {},
      printErr(text) {
        console.error(text);
      },
    };
  }

  // Starts a game: a record given is replayed first, its lines given as
  // the game comes to them, and its transcript rebuilt out of sight; opened,
  // when it was brought from elsewhere, and laterNotice said (and
  // laterOffer, a game, offered as a file) once it is back.
  function startGame(keeper, record, noticeText, { opened = false, laterNotice = '', laterOffer = null } = {}) {
    const game = {
      opened,
      laterNotice,
      laterOffer,
      phase: null,
      keeper,
      record,
      replay: record === null ? null : createReplay(record),
      input: createTypedInput(), // what the game has been given and not read
      pending: createLineQueue(), // lines the player has sent, the game has not come to
      inputEnding: false, // the player has ended the input after them
      asks: 0, // the questions the game has asked
      asked: null, // the kind of the last
      written: 0, // characters of output
      hash: createOutputHash(), // of all the output so far
      decoder: new TextDecoder(),
      pressKey: null, // while the game waits for the last key press
      unsaved: false,
      savedAt: now(),
      saveGap: saveEveryMs, // the time between two saves in a burst
      sliceStart: now(),
      turn: 0,
      result: null,
    };
    current = game;
    view.start(record);
    say(record === null ? noticeText : notices.replaying);
    enter(game, 'starting');
    if (typeof createGame !== 'function') {
      gameFailed(game, 'tarnhold.js was not loaded');
      return;
    }
    createGame(gameModule(game)).catch((error) => gameFailed(game, error));
  }

  function takesLines() {
    return current !== null && phasesTakingLines.has(current.phase) && !current.inputEnding;
  }

  return {
    // Finds this tab's game, kept or new, and starts it.
    async start() {
      const claim = await store.claim(build);
      startGame(claim.keeper, claim.record, claim.dropped ? notices.dropped : '');
    },
    get phase() {
      return current?.phase ?? null;
    },
    // The name of the game being played, for what the page keeps beside its
    // record.
    get gameId() {
      return current?.keeper.id ?? null;
    },
    get turn() {
      return current?.turn ?? 0;
    },
    get result() {
      return current?.result ?? null;
    },
    takesLines,
    waitsForKey: () => current?.phase === 'key',
    // Lines the player sends: each goes to the game when it comes to read
    // it; at the last key they are that key. Returns whether they were
    // taken.
    send(lines) {
      if (!takesLines()) {
        return false;
      }
      const game = current;
      if (game.phase === 'key') {
        game.pressKey();
        return true;
      }
      // A paste may hold a million lines: each is pushed on its own.
      let cut = false;
      for (const line of lines) {
        const taken = boundLine(line);
        game.pending.push(taken.text);
        cut ||= taken.cut;
      }
      if (cut) {
        say(notices.cut);
      }
      // Stored at once: what the player sent outlives a tab closed the
      // moment after, though the game has yet to come to it.
      changed(game, true);
      game.input.wake();
      return true;
    },
    // The player ends the input, after the lines sent.
    endInput() {
      if (!takesLines() || current.phase === 'key') {
        return;
      }
      const game = current;
      game.inputEnding = true;
      game.keeper.endInput();
      changed(game);
      game.input.wake();
    },
    pressKey() {
      if (current?.phase === 'key') {
        current.pressKey();
      }
    },
    // The finished game goes, and a new one starts.
    playAgain() {
      current.keeper.drop();
      startGame(store.newKeeper(build), null, '');
    },
    // The player gives up the game: it is kept in Your games, and a new one
    // starts. After a game's end, as Play again.
    async newGame() {
      const gaveWay = await giveWay('gaveUp');
      startGame(store.newKeeper(build), null, gaveWayNotice(gaveWay, notices.gaveUp));
      if (gaveWay.offer !== null) {
        view.offerGame(gaveWay.offer.listing, gaveWay.offer.record);
      }
    },
    // A game brought from elsewhere (a saved game's record, or one of Your
    // games) is played on as this tab's, in place of the game being played,
    // which is kept in Your games.
    async open(record) {
      const gaveWay = await giveWay('unfinished');
      startGame(store.adopt(build, record), record, '', {
        opened: true, laterNotice: gaveWayNotice(gaveWay, notices.leftUnfinished), laterOffer: gaveWay.offer,
      });
    },
    // The game as it stands, for a file or a link: { listing, record }, or
    // null before the page has found its game.
    game() {
      const game = current;
      if (game === null) {
        return null;
      }
      let how = 'playing';
      if (game.phase === 'ended') {
        how = game.result === null ? 'gaveUp' : 'finished';
      }
      return { listing: listingOf(game, how), record: recordOf(game) };
    },
    // Another tab has written this stored item: when it is this game's
    // record (a duplicated tab, where there are no locks to keep it out),
    // this tab goes on with a copy of its own.
    storedElsewhere(key) {
      if (current !== null && current.keeper.isMine(key)) {
        say(notices.renamed);
        const text = unsavedNotice(current, current.keeper.rename());
        if (text !== '') {
          say(text);
        }
      }
    },
    // The page is going away: what has changed is stored now.
    saveNow() {
      if (current !== null && current.unsaved) {
        save(current);
      }
    },
  };
}
