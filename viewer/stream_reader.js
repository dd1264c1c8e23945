// Zolvarin live timing: reads the filtered result stream, an open document that only grows while a
// session runs, as events. Only its new part is asked for (ranged_file.js follows it by Range), so a
// poll costs a few hundred bytes while nothing happens; a file that shrank or changed under the
// overlap (a new session) is read again from its start. A line still being written (no line end
// yet) waits for the next read. Host text is decoded defensively: one bad line or character
// reference never hides the others. No page access: it reads through the fetcher it is given.
import {decodeXml} from "./document_reader.js";
import {follow} from "./ranged_file.js";

export const FILE = "CurrentStreamFiltered.xml";
const EVENTS_KEPT = 200;

// The host sends race control's messages as chat lines of the speaker "Race Control": they are
// race control, not chat, and stay when a public screen hides chat.
const RACE_CONTROL = "Race Control:";

function asEvent(kind, et, text) {
  if (kind === "Chat" && text.startsWith(RACE_CONTROL)) {
    return {kind: "RaceControl", et: et, text: text.slice(RACE_CONTROL.length).trim()};
  }
  return {kind: kind, et: et, text: text};
}

const EVENT_LINE = /^<([A-Za-z][\w.-]*)((?:\s[^>]*)?)>(.*)<\/\1>\s*$/;
const HEADER_LINE = /^\s*<(\w+)>([^<]*)<\/\1>\s*$/;

function fresh() {
  return {pending: new Uint8Array(0), inStream: false, events: [], header: {}, inHeader: false, lines: 0,
    unreadable: 0, firstUnreadable: 0};
}

// The header's SessionInfo (the session's start, among others) is kept: it says which session
// the stream, and so the page, is in.
function takeHeaderLine(stream, raw) {
  const line = raw.trim();
  if (line === "<SessionInfo>" || line === "</SessionInfo>") {
    stream.inHeader = line === "<SessionInfo>";
    return;
  }
  stream.inStream = line === "<Stream>";
  const field = stream.inHeader ? HEADER_LINE.exec(raw) : null;
  if (field) {
    stream.header[field[1]] = decodeXml(field[2]);
  }
}

// One whole line of the stream; the plugin's own lines (its header) are not events. A line that
// is not an event line is left out and counted, so that the page can say so.
function takeLine(stream, raw) {
  stream.lines += 1;
  if (!stream.inStream) {
    takeHeaderLine(stream, raw);
    return;
  }
  if (raw.trim() === "") {
    return;
  }
  const match = EVENT_LINE.exec(raw);
  if (!match) {
    throw new Error("not an event line");
  }
  if (match[1] === "Plugin") {
    return;
  }
  const et = /\bet="([^"]*)"/.exec(match[2]);
  stream.events.push(asEvent(match[1], et ? decodeXml(et[1]) : "", decodeXml(match[3])));
  if (stream.events.length > EVENTS_KEPT) {
    stream.events.splice(0, stream.events.length - EVENTS_KEPT);
  }
}

function takeContained(stream, raw) {
  try {
    takeLine(stream, raw);
  } catch (error) {
    stream.unreadable += 1;
    stream.firstUnreadable = stream.firstUnreadable || stream.lines;
  }
}

// Takes bytes that follow what was read before: whole lines are parsed, the rest waits.
function takeBytes(stream, bytes) {
  const all = new Uint8Array(stream.pending.length + bytes.length);
  all.set(stream.pending, 0);
  all.set(bytes, stream.pending.length);
  const end = all.lastIndexOf(10);
  stream.pending = all.slice(end + 1);
  if (end >= 0) {
    for (const line of new TextDecoder().decode(all.subarray(0, end)).split("\n")) {
      takeContained(stream, line);
    }
  }
}

// A reader of the filtered stream through fetcher. read() takes what is new (it throws when the
// read fails); state() is what the stream holds: its events, the newest last, its header's fields,
// and how many lines could not be read and were left out (with the number, from 1, of the first).
export function streamReader(fetcher) {
  const file = follow(FILE, fetcher);
  let stream = fresh();

  async function read() {
    const got = await file.next();
    if (got.restart) {
      stream = fresh();
    }
    takeBytes(stream, got.bytes);
    return stream.events;
  }

  function state() {
    return {header: stream.header, events: stream.events, unreadable: stream.unreadable,
      firstUnreadable: stream.firstUnreadable};
  }

  return {read: read, state: state};
}
