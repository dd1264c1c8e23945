// Zolvarin live timing: reads the filtered result stream, an open document that only grows while a
// session runs, as events. Only its new part is asked for (an HTTP Range from a little before the
// length seen), so a poll costs a few hundred bytes while nothing happens; a server that ignores
// Range sends the whole file, and a file that shrank or changed under the overlap (a new session) is
// read again from its start. A line still being written (no line end yet) waits for the next read.
"use strict";

window.ZolvarinStream = (function () {
  const FILE = "CurrentStreamFiltered.xml";
  const EVENTS_KEPT = 200;
  const OVERLAP = 128; // bytes read again before the new part, to see it is the same file

  const stream = {length: 0, tail: new Uint8Array(0), pending: new Uint8Array(0), inStream: false, events: []};

  function httpError(response) {
    return new Error(response.status === 404 ? "not found" : "HTTP " + response.status);
  }

  function decodeXml(text) {
    return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, function (_, name) {
      const named = {lt: "<", gt: ">", amp: "&", quot: "\"", apos: "'"};
      if (name in named) {
        return named[name];
      }
      const code = name[1] === "x" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return String.fromCodePoint(code);
    });
  }

  const EVENT_LINE = /^<([A-Za-z][\w.-]*)((?:\s[^>]*)?)>(.*)<\/\1>\s*$/;

  // One whole line of the stream; the plugin's own lines (its header) are not events.
  function takeLine(raw) {
    if (!stream.inStream) {
      stream.inStream = raw.trim() === "<Stream>";
      return;
    }
    const match = EVENT_LINE.exec(raw);
    if (!match || match[1] === "Plugin") {
      return;
    }
    const et = /\bet="([^"]*)"/.exec(match[2]);
    stream.events.push({kind: match[1], et: et ? decodeXml(et[1]) : "", text: decodeXml(match[3])});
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
      new TextDecoder().decode(all.subarray(0, end)).split("\n").forEach(takeLine);
    }
  }

  function restartStream() {
    stream.length = 0;
    stream.tail = new Uint8Array(0);
    stream.pending = new Uint8Array(0);
    stream.inStream = false;
    stream.events = [];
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

  return {FILE: FILE, read: readStream, httpError: httpError};
})();
