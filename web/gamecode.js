// A game in a few characters: its record, compressed with gzip and written
// in base64url, for a link to watch it, for a saved game's file and for the
// games kept in the browser. gzip's CRC-32 and length make a code that has
// been changed or cut short fail to unpack, and the record is checked as a
// kept one is: what unpacks is a whole game or nothing.
//
// The record is packed as it is stored (record.js), but for the questions
// each line was given at, which are written as the steps between them: a
// game's counts grow by one or two a line, and steps compress to almost
// nothing where counts do not.
//
// Nothing here touches the page: the browser's and node's own streams do
// the compressing.

import { checkRecord } from './record.js';

// The version of the packing, in the packed text: a code of a later one is
// one this page does not know.
export const codeVersion = 1;

// Why a code gives no game: it is not base64url, or does not unpack whole
// (changed or cut), or is of a later version.
export const codeRefusals = {
  damaged: 'damaged',
  unknown: 'unknown',
};

function steps(counts) {
  return counts.map((count, at) => count - (at === 0 ? 0 : counts[at - 1]));
}

function sums(given) {
  let sum = 0;
  return given.map((step) => {
    sum += step;
    return sum;
  });
}

// The bytes through a compression stream, read here to the end: the
// stream's failure (bytes that do not unpack) is the read's, and no other
// promise is left to fail unheard.
async function streamed(bytes, through) {
  const writer = through.writable.getWriter();
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  const reader = through.readable.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    chunks.push(value);
    size += value.length;
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  return whole;
}

// Bytes as base64url, without padding, a slice at a time (a call takes only
// so many arguments).
export function toBase64url(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of base64url text, or null when it is not.
export function fromBase64url(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
    return null;
  }
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let at = 0; at < binary.length; at += 1) {
    bytes[at] = binary.charCodeAt(at);
  }
  return bytes;
}

// The record (as checkRecord gives it, or as stored) packed into a code.
export async function packGame(record) {
  const packed = { tarnhold: codeVersion, ...record };
  if (Array.isArray(record.asks)) {
    packed.asks = steps(record.asks);
  }
  const text = JSON.stringify(packed);
  return toBase64url(await streamed(new TextEncoder().encode(text), new CompressionStream('gzip')));
}

// The record a code holds, checked: { record }, or { refused } with one of
// codeRefusals.
export async function unpackGame(code) {
  const bytes = fromBase64url(code);
  if (bytes === null || bytes.length === 0) {
    return { refused: codeRefusals.damaged };
  }
  let packed;
  try {
    packed = JSON.parse(new TextDecoder('utf-8', { fatal: true })
      .decode(await streamed(bytes, new DecompressionStream('gzip'))));
  } catch {
    return { refused: codeRefusals.damaged };
  }
  if (packed === null || typeof packed !== 'object' || !Number.isSafeInteger(packed.tarnhold)) {
    return { refused: codeRefusals.damaged };
  }
  if (packed.tarnhold !== codeVersion) {
    return { refused: packed.tarnhold > codeVersion ? codeRefusals.unknown : codeRefusals.damaged };
  }
  const stored = { ...packed };
  delete stored.tarnhold;
  if (Array.isArray(stored.asks) && stored.asks.every(Number.isSafeInteger)) {
    stored.asks = sums(stored.asks);
  }
  const record = checkRecord(JSON.stringify(stored));
  return record === null ? { refused: codeRefusals.damaged } : { record };
}

// The page's address's fragment holds the page's options as name=value
// parts joined by '&' (the tests' own among them): a game to watch is
// watch=CODE.
const watchPart = 'watch=';

function fragmentParts(hash) {
  return hash.replace(/^#/, '').split('&').filter((part) => part !== '');
}

// The code of the game the fragment asks to watch, or null.
export function watchedCode(hash) {
  const part = fragmentParts(hash).find((given) => given.startsWith(watchPart));
  return part === undefined ? null : part.slice(watchPart.length);
}

// The fragment with the game to watch in place of any other, or with none
// when code is null; the other parts stay.
export function withWatched(hash, code) {
  const others = fragmentParts(hash).filter((part) => !part.startsWith(watchPart));
  const parts = code === null ? others : [...others, watchPart + code];
  return parts.length === 0 ? '' : `#${parts.join('&')}`;
}

// The link that watches a game: the page's address (without its fragment)
// with the code in the fragment, which a browser never sends to a server.
export function watchLink(pageUrl, code) {
  return `${pageUrl.split('#')[0]}#${watchPart}${code}`;
}
