// Preloaded into node with --require: the clock stands still at the seconds
// given in FIXED_CLOCK_SECONDS, so the game's draws, and so a whole game,
// repeat. The page's tests put the same clock in the page.
'use strict';
const seconds = Number(process.env.FIXED_CLOCK_SECONDS || '1000000000');
Date.now = function () {
  return seconds * 1000;
};
