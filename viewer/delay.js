// Zolvarin live timing: ?delay=S shows every view and overlay S seconds late, to match a video
// stream's delay. delayedFetcher() makes the fetcher the page's readers read the documents through:
// each read is made at once, and answered with what the file held S seconds before (the first
// answer until the delay has run). Scoring documents are kept whole for S seconds; a stream is kept
// once, with the length it had at each read, so Range requests are answered from it as the server
// would have answered them then. No page access: it reads through the fetcher it is given.
import {follow} from "./ranged_file.js";

// A fetcher (fetch's signature) that answers the documents' reads seconds late, reading them with
// base; other files are read with base at once.
export function delayedFetcher(base, seconds) {
  const delay = seconds * 1000;
  const files = new Map(); // file name -> its timeline

  function fileName(input) {
    return String(typeof input === "string" ? input : input.url).split("?")[0].split("/").pop();
  }

  // The entry of a timeline to show now: the newest that is old enough, else the oldest.
  function due(timeline) {
    const until = Date.now() - delay;
    let chosen = 0;
    while (chosen + 1 < timeline.length && timeline[chosen + 1].at <= until) {
      chosen += 1;
    }
    timeline.splice(0, chosen); // older entries are never shown again
    return timeline[0];
  }

  function answer(entry) {
    if (entry.error) {
      return Promise.reject(entry.error);
    }
    return Promise.resolve(new Response(entry.body, {status: entry.status, headers: entry.headers}));
  }

  // A scoring document: each read kept whole (a body equal to the one before shares its text).
  async function readDocument(name, input, options) {
    const timeline = files.get(name) || (files.set(name, []), files.get(name));
    const entry = {at: Date.now()};
    try {
      const response = await base(input, options);
      entry.status = response.status;
      entry.headers = {"Content-Type": response.headers.get("Content-Type") || "application/xml"};
      entry.body = response.status === 304 ? "" : await response.text();
      const last = timeline[timeline.length - 1];
      if (last && last.body === entry.body) {
        entry.body = last.body;
      }
    } catch (error) {
      entry.error = error;
    }
    timeline.push(entry);
    return answer(due(timeline));
  }

  // A stream: its bytes followed as the page follows them, each read noting the length then.
  function streamOf(name) {
    if (!files.has(name)) {
      files.set(name, {follower: follow(name, base), timeline: [], buffer: null, length: 0});
    }
    return files.get(name);
  }

  // The stream's bytes in one buffer that only grows: what an older entry shows lies below the
  // length it noted, so the entries share the buffer (a new file gets a buffer of its own).
  function grow(stream, got) {
    if (got.restart || !stream.buffer) {
      stream.buffer = new Uint8Array(Math.max(4096, got.bytes.length * 2));
      stream.length = 0;
    }
    if (stream.length + got.bytes.length > stream.buffer.length) {
      const bigger = new Uint8Array(Math.max(stream.buffer.length * 2, stream.length + got.bytes.length));
      bigger.set(stream.buffer.subarray(0, stream.length), 0);
      stream.buffer = bigger;
    }
    stream.buffer.set(got.bytes, stream.length);
    stream.length += got.bytes.length;
  }

  function rangeAnswer(entry, wanted) {
    const from = wanted ? parseInt(wanted.replace(/^bytes=/, ""), 10) : 0;
    const length = entry.length;
    const headers = {"Content-Type": "application/xml"};
    if (!(from > 0)) {
      return new Response(entry.bytes.slice(0, length), {status: 200, headers: headers});
    }
    if (from >= length) {
      headers["Content-Range"] = "bytes */" + length;
      return new Response(null, {status: 416, headers: headers});
    }
    headers["Content-Range"] = "bytes " + from + "-" + (length - 1) + "/" + length;
    return new Response(entry.bytes.slice(from, length), {status: 206, headers: headers});
  }

  async function readStream(name, options) {
    const stream = streamOf(name);
    const entry = {at: Date.now()};
    try {
      grow(stream, await stream.follower.next());
      entry.bytes = stream.buffer;
      entry.length = stream.length;
    } catch (error) {
      entry.error = error;
    }
    stream.timeline.push(entry);
    const shown = due(stream.timeline);
    if (shown.error) {
      return Promise.reject(shown.error);
    }
    const headers = options && options.headers ? new Headers(options.headers) : new Headers();
    return rangeAnswer(shown, headers.get("Range"));
  }

  return function (input, options) {
    const name = fileName(input);
    if (!/\.xml$/.test(name)) {
      return base(input, options);
    }
    return /Stream/.test(name) ? readStream(name, options) : readDocument(name, input, options);
  };
}
