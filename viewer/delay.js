// Zolvarin live timing: ?delay=S shows every view and overlay S seconds late, to match a video
// stream's delay. delayedFetcher() makes the fetcher the page's readers read the documents through:
// each read is made at once, and answered with what the file held S seconds before (the first
// answer until the delay has run). Scoring documents are kept whole for S seconds; a stream is kept
// once, with the length it had at each read, so Range requests are answered from it as the server
// would have answered them then. The documents kept are bounded (an hour of 128 cars would be
// some 440 MB): a delay whose documents would pass MOST_KEPT is cut to the time they span at the
// bound, and the fetcher says the delay in force. No page access: it reads through the fetcher
// it is given.
import {follow} from "./ranged_file.js";

export const MOST_KEPT = 64 * 1024 * 1024; // the documents' characters kept for the delay, at most

// A fetcher (fetch's signature) that answers the documents' reads seconds late, reading them with
// base; other files are read with base at once. cut(seconds), if given, is told the delay in force
// (in whole seconds) each time the bound shortens it.
export function delayedFetcher(base, seconds, cut) {
  let delay = seconds * 1000;
  const files = new Map(); // file name -> its timeline
  let kept = 0; // the characters of the documents' timelines, a shared text counted once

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
    forget(timeline, chosen); // older entries are never shown again
    return timeline[0];
  }

  // The first count entries go; a text the next entry shares stays counted, with that entry.
  function forget(timeline, count) {
    const gone = timeline.splice(0, count);
    const next = timeline[0];
    for (const entry of gone) {
      if (next && entry.size && entry.body === next.body) {
        next.size = entry.size;
      } else {
        kept -= entry.size || 0;
      }
    }
  }

  // Past the bound, the oldest documents go, and the delay becomes the time the rest span.
  function bound(timeline) {
    if (kept <= MOST_KEPT || timeline.length < 2) {
      return;
    }
    while (kept > MOST_KEPT && timeline.length > 1) {
      forget(timeline, 1);
    }
    delay = Math.min(delay, Date.now() - timeline[0].at);
    if (cut) {
      cut(Math.floor(delay / 1000));
    }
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
      } else {
        entry.size = entry.body.length;
        kept += entry.size;
      }
    } catch (error) {
      entry.error = error;
    }
    timeline.push(entry);
    bound(timeline);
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
