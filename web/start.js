// The page's first script, a file of its own and small, so that it runs
// where the page's script (page.js) does not: once the page has loaded, if
// that script has not started the game, or the stylesheet came cut short,
// the page's message for it shows at once. Its "try again" fetches every
// file of the page anew, past the browser's HTTP cache, which may keep a
// download cut short for as long as the site lets it. Without this script
// (itself cut short, or blocked) the stylesheet still shows the message
// after a while, and its link loads the page as it is.
import { loadAgain } from './reload.js';

// Set by the stylesheet's last rule: a stylesheet cut short lacks it.
const styleEnd = '--style-end';

function styleWhole() {
  return getComputedStyle(document.documentElement).getPropertyValue(styleEnd).trim() === '1';
}

// The page's script marks the body once it has set the page up.
const pageStarted = () => document.body?.dataset.state !== undefined;

// A page loaded again past the cache as soon as it is found cut short
// before its message comes back as it was, the same: it is loaded so at
// most once a minute, and otherwise left to the player.
const reloadedKey = 'tarnhold-reloaded';

function reloadedLately() {
  try {
    return Date.now() - Number(sessionStorage.getItem(reloadedKey)) < 60000;
  } catch {
    return true;
  }
}

function loadAgainNow() {
  try {
    sessionStorage.setItem(reloadedKey, String(Date.now()));
  } catch {
    // Loaded again all the same.
  }
  loadAgain();
}

function tryAgainLink() {
  return document.querySelector('#stuck a');
}

document.addEventListener('click', (event) => {
  const link = tryAgainLink();
  if (link !== null && event.target instanceof Node && link.contains(event.target)) {
    event.preventDefault();
    loadAgain();
  }
});

window.addEventListener('load', () => {
  if (pageStarted() && styleWhole()) {
    return;
  }
  const stuck = document.getElementById('stuck');
  if (stuck !== null) {
    stuck.hidden = false;
  } else if (!reloadedLately()) {
    loadAgainNow();
  }
});
