// Zolvarin live timing: reads the filtered result stream, an open document that only grows while a
// session runs, as events. Only its new part is asked for (an HTTP Range from a little before the
// length seen), so a poll costs a few hundred bytes while nothing happens; a server that ignores
// Range sends the whole file, and a file that shrank or changed under the overlap (a new session) is
// read again from its start. A line still being written (no line end yet) waits for the next read.
// Host text is decoded defensively: one bad line or character reference never hides the others.
"use strict";

window.ZolvarinStream = (function () {
  const FILE = "CurrentStreamFiltered.xml";
  const EVENTS_KEPT = 200;
  const OVERLAP = 128; // bytes read again before the new part, to see it is the same file

  const decodeXml = window.ZolvarinDocument.decodeXml;

  // The host sends race control's messages as chat lines of the speaker "Race Control": they are
  // race control, not chat, and stay when a public screen hides chat.
  const RACE_CONTROL = "Race Control:";

  function asEvent(kind, et, text) {
    if (kind === "Chat" && text.startsWith(RACE_CONTROL)) {
      return {kind: "RaceControl", et: et, text: text.slice(RACE_CONTROL.length).trim()};
    }
    return {kind: kind, et: et, text: text};
  }

  const stream = {length: 0, tail: new Uint8Array(0), pending: new Uint8Array(0), inStream: false, events: [],
    header: {}, inHeader: false, lines: 0, unreadable: 0, firstUnreadable: 0};

  // An error whose message the page shows as it is: its words are the page's, not the browser's.
  function pageError(message) {
    const error = new Error(message);
    error.fromPage = true;
    return error;
  }

  function httpError(response) {
    const say = window.ZolvarinWords.say;
    return pageError(response.status === 404 ? say("read.notFound") : say("read.http", {status: response.status}));
  }

  const EVENT_LINE = /^<([A-Za-z][\w.-]*)((?:\s[^>]*)?)>(.*)<\/\1>\s*$/;
  const HEADER_LINE = /^\s*<(\w+)>([^<]*)<\/\1>\s*$/;

  // The header's SessionInfo (the session's start, among others) is kept: it says which session
  // the stream, and so the page, is in.
  function takeHeaderLine(raw) {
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
  function takeLine(raw) {
    stream.lines += 1;
    if (!stream.inStream) {
      takeHeaderLine(raw);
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

  function joined(a, b) {
    const both = new Uint8Array(a.length + b.length);
    both.set(a, 0);
    both.set(b, a.length);
    return both;
  }

  // Takes bytes that follow what was read before: whole lines are parsed, the rest waits.
  function takeBytes(bytes) {
    const all = joined(stream.pending, bytes);
    const end = all.lastIndexOf(10);
    stream.length += bytes.length;
    const seen = joined(stream.tail, bytes);
    stream.tail = seen.slice(Math.max(0, seen.length - OVERLAP));
    stream.pending = all.slice(end + 1);
    if (end >= 0) {
      new TextDecoder().decode(all.subarray(0, end)).split("\n").forEach(takeContained);
    }
  }

  function takeContained(raw) {
    try {
      takeLine(raw);
    } catch (error) {
      stream.unreadable += 1;
      stream.firstUnreadable = stream.firstUnreadable || stream.lines;
    }
  }

  function restartStream() {
    stream.length = 0;
    stream.tail = new Uint8Array(0);
    stream.pending = new Uint8Array(0);
    stream.inStream = false;
    stream.events = [];
    stream.header = {};
    stream.inHeader = false;
    stream.lines = 0;
    stream.unreadable = 0;
    stream.firstUnreadable = 0;
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every(function (value, i) {
      return value === b[i];
    });
  }

  // The events read so far, the newest last, after reading what is new; throws when the read fails.
  async function readStream() {
    const from = stream.length > OVERLAP ? stream.length - OVERLAP : 0;
    const headers = from > 0 ? {Range: "bytes=" + from + "-"} : {};
    const response = await fetch(FILE, {cache: "no-store", headers: headers});
    if (response.status === 416) {
      restartStream(); // shorter than the part already read
      return readStream();
    }
    if (!response.ok) {
      throw httpError(response);
    }
    const body = new Uint8Array(await response.arrayBuffer());
    if (response.status !== 206) {
      restartStream();
      takeBytes(body);
      return stream.events;
    }
    if (!sameBytes(body.subarray(0, OVERLAP), stream.tail)) {
      restartStream();
      return readStream();
    }
    takeBytes(body.subarray(OVERLAP));
    return stream.events;
  }

  // What the stream holds: its events, the newest last, its header's fields, and how many lines could not be read
  // and were left out (with the number, from 1, of the first).
  function state() {
    return {header: stream.header, events: stream.events, unreadable: stream.unreadable,
      firstUnreadable: stream.firstUnreadable};
  }

  return {FILE: FILE, read: readStream, state: state, httpError: httpError, pageError: pageError};
})();
