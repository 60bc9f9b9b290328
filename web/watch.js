// A game watched, not played: its record is played again by the real game,
// out of sight and at once, and the watcher then steps through what it
// wrote, an answer at a time, or a turn at a time. Nothing is stored, and
// no game of the watcher's is touched. Nothing here touches the page.

import { createOutputHash, createReplay } from './record.js';
import { createTypedInput } from './input.js';
import { nextTask, sliceMs } from './session.js';

// Plays the record again with the game (createGame, the game's loader, and
// gameCode, a promise of its compiled code). Resolves to what the watcher
// is shown:
//   fits    whether the game played as recorded: each line met a question
//           of the kind it was given at, and the game waited only where a
//           line was given; when not, nothing else is told
//   exact   whether this version wrote the game word for word as it was
//           played (the record's proof matched)
//   text    all the game wrote, each line given echoed where it was given
//   steps   each line given: { line, at }, at where its echo begins
//   turns   each turn as it began: { turn, at }
//   result  the game's result, as it told it once over, or null
//   over    whether the game came to its end (else it waits for an answer)
// Rejects when the game fails.
export function replayToWatch({ record, createGame, gameCode, now = () => performance.now() }) {
  return new Promise((resolve, reject) => {
    const replay = createReplay(record);
    const input = createTypedInput();
    const hash = createOutputHash();
    const decoder = new TextDecoder();
    const steps = [];
    const turns = [];
    let text = '';
    let asks = 0;
    let asked = null;
    let result = null;
    let done = false;
    let sliceStart = now();

    function finish(over) {
      if (done) {
        return;
      }
      done = true;
      text += decoder.decode();
      const shown = replay.finish();
      if (shown === null) {
        resolve({ fits: false });
        return;
      }
      resolve({ fits: true, exact: shown.exact, text, steps, turns, result, over });
    }

    function fail(error) {
      if (!done) {
        done = true;
        reject(error instanceof Error ? error : new Error(String(error)));
      }
    }

    // Hands the game what it reads, giving the page the main thread back
    // every so often.
    function deliver(room, answer) {
      if (now() - sliceStart < sliceMs) {
        answer(input.take(room));
        return;
      }
      nextTask().then(() => {
        sliceStart = now();
        answer(input.take(room));
      });
    }

    function read(room, answer) {
      if (done) {
        return;
      }
      if (input.ready()) {
        deliver(room, answer);
        return;
      }
      const given = replay.due(asks, asked, hash.state());
      if (given === null) {
        finish(false);
        return;
      }
      if (given.length > 0) {
        for (const line of given) {
          steps.push({ line, at: text.length });
          text += `${line}\n`;
        }
        input.addLines(given);
        deliver(room, answer);
      } else if (record.inputEnded && record.pending.length === 0) {
        input.end();
        deliver(room, answer);
      } else {
        finish(false);
      }
    }

    const module = {
      tarnholdClock: () => record.clock,
      tarnholdWrite(bytes) {
        const written = decoder.decode(bytes, { stream: true });
        text += written;
        hash.add(written);
        replay.output(written);
      },
      tarnholdWaiting: () => input.ready(),
      tarnholdAsking(kind) {
        asks += 1;
        asked = kind;
      },
      tarnholdRead: (room) => new Promise((answer) => read(room, answer)),
      // The last key: pressed, when the record says it was.
      tarnholdKey: () => new Promise((pressed) => {
        if (record.ended) {
          replay.pastEnd();
          pressed();
        } else {
          finish(false);
        }
      }),
      tarnholdEnded: () => finish(true),
      tarnholdTurn(turn) {
        turns.push({ turn, at: text.length });
      },
      tarnholdResult(mode, turnsPlayed, people, score, goalLevel, name) {
        result = { mode, turns: turnsPlayed, people, score, goalLevel, name: new TextDecoder().decode(name) };
      },
      instantiateWasm(imports, instantiated) {
        gameCode
          .then((code) => WebAssembly.instantiate(code, imports).then((instance) => instantiated(instance, code)))
          .catch(fail);
        return {};
      },
      onAbort: fail,
      print() {},
      printErr() {},
    };
    try {
      createGame(module).catch(fail);
    } catch (error) {
      fail(error);
    }
  });
}

// A game replayed, as the watcher goes through it: a place is how many of
// its answers are shown, from 0 (the game up to its first question) to all
// of them. At each place the game is shown up to the question the next
// answer was given at, or to its end.
export function createWatchedGame({ text, steps, turns }) {
  const places = steps.length + 1;
  // Where the text shown at a place ends.
  const end = (place) => (place < steps.length ? steps[place].at : text.length);
  // The first place that shows each turn's beginning.
  const turnPlaces = turns.map(({ at }) => {
    let place = 0;
    while (place < steps.length && end(place) <= at) {
      place += 1;
    }
    return place;
  });
  // The index, in turns, of the turn shown at a place, or -1 before the
  // first.
  function turnIndex(place) {
    let index = -1;
    while (index + 1 < turns.length && turnPlaces[index + 1] <= place) {
      index += 1;
    }
    return index;
  }
  return {
    places,
    last: places - 1,
    end,
    // All shown at a place.
    shown: (place) => text.slice(0, end(place)),
    // What a step forward to the place adds: the answer, its echo and the
    // game's reply.
    step(place) {
      const { line, at } = steps[place - 1];
      return { line, added: text.slice(end(place - 1), end(place)), reply: text.slice(at + line.length + 1, end(place)) };
    },
    // The turn shown at a place, or 0 before the first.
    turnAt: (place) => (turnIndex(place) === -1 ? 0 : turns[turnIndex(place)].turn),
    turnCount: turns.length,
    turnNumbers: turns.map(({ turn }) => turn),
    // The place that shows the turn's beginning.
    placeOfTurn(turn) {
      const index = turns.findIndex((begun) => begun.turn === turn);
      return index === -1 ? null : turnPlaces[index];
    },
    // The place of the last turn's beginning before the place, or the
    // start.
    turnBack: (place) => Math.max(0, ...turnPlaces.filter((begins) => begins < place)),
    // The place of the next turn's beginning after the place, or the end.
    turnOn: (place) => Math.min(places - 1, ...turnPlaces.filter((begins) => begins > place)),
  };
}
