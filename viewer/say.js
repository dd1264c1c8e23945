// Zolvarin live timing: the page's words with their values filled in, from the data of words.js.
// No page access: the views, the core and a translation's own test read words through here.
import {WORDS} from "./words.js";

// A letter written right to left, or a control that changes the text's direction: a host's text
// (a driver's name is anyone's) holding one could turn the page's own words round it.
const DIRECTIONAL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]|[\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]/u;
const FIRST_STRONG_ISOLATE = "\u2068";
const POP_ISOLATE = "\u2069";

// A text isolated from what stands round it (between U+2068 and U+2069, which also end any
// embedding or override it leaves open) when it could turn it; other texts as they are, since
// isolating them changes nothing a viewer sees.
export function isolated(text) {
  const value = String(text);
  return DIRECTIONAL.test(value) ? FIRST_STRONG_ISOLATE + value + POP_ISOLATE : value;
}

// The word of a key with its values filled in, each isolated from the word's own text. A key the file lacks shows as itself, so that a
// gap in a translation is seen on the page rather than hidden.
export function say(key, values) {
  let word = Object.prototype.hasOwnProperty.call(WORDS, key) ? WORDS[key] : key;
  if (typeof word === "object") {
    word = values && values.n === 1 ? word.one : word.other;
  }
  const parts = partsOf(String(word));
  let text = parts[0];
  for (let i = 1; i < parts.length; i += 2) {
    const value = values ? values[parts[i]] : undefined;
    text += (value !== undefined ? isolated(value) : "{" + parts[i] + "}") + parts[i + 1];
  }
  return text;
}

// A word split once into its texts and the names of its {value} places between them (text,
// name, text, ...): the tower and the map say a word per car at every poll.
const split = new Map();

function partsOf(word) {
  let parts = split.get(word);
  if (!parts) {
    parts = word.split(/\{(\w+)\}/);
    split.set(word, parts);
  }
  return parts;
}

// A word for a host's code that the file may not know (an element name of the stream, say): the
// file's word if it has one, else the code itself.
export function sayOr(key, fallback) {
  return Object.prototype.hasOwnProperty.call(WORDS, key) ? say(key) : fallback;
}
