// The game's clock in the page is the page's to give. The game seeds its
// draws once, from time() as it starts; a game resumed after a reload is
// replayed from its first line and must draw the same numbers, so it must
// read the clock reading it first started with, however the clock has moved
// since. The page hands every game that reading (for a new game, the time it
// starts), and the game's clock stands at it: the game reads the time at its
// start only, and a clock that moved on would make a replay of any later
// reading differ from the game played.
mergeInto(LibraryManager.library, {
  time: function (ptr) {
    // As emscripten's own time() reads Date.now(), so the same reading
    // draws what the node flavour draws.
    var seconds = (Module.tarnholdClock() / 1000) | 0;
    if (ptr) {
      HEAP32[ptr >> 2] = seconds;
    }
    return seconds;
  },
});
