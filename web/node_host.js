// The game under node, as the tests play it beside the page: the whole of
// standard input is read at the start, as a script typed ahead, and the
// output goes to standard output as it comes. The host's side of the
// bridge listed atop src/console_web.cpp, but for tarnholdClock: under node
// the game reads the clock as emscripten's own time() does.
(function () {
  const fs = require('fs');
  let input = null;
  let at = 0;
  function typed() {
    // A read that fails (standard input a directory, say) is thrown on, and
    // the game reports it as a read error, not as the end of its input.
    if (input === null) {
      input = fs.readFileSync(0);
    }
    return input;
  }
  Module.tarnholdWrite = function (bytes) {
    for (let done = 0; done < bytes.length;) {
      done += fs.writeSync(1, bytes, done, bytes.length - done);
    }
  };
  // Nothing is ever waited for: the input is all there, or has ended.
  Module.tarnholdWaiting = function () {
    return true;
  };
  Module.tarnholdRead = async function (room) {
    const bytes = typed().subarray(at, at + room);
    at += bytes.length;
    return bytes;
  };
  Module.tarnholdKey = async function () {};
  // No keys to show: the answers are all typed.
  Module.tarnholdAsking = function () {};
  // No turns to jump to and no list of games: the output is all there is.
  Module.tarnholdTurn = function () {};
  Module.tarnholdResult = function () {};
  // Node ends once nothing is left to do, with status 0.
  Module.tarnholdEnded = function () {};
})();
