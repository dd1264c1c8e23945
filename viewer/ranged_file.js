// Zolvarin live timing: follows a file that only grows (a stream document) by HTTP Range from a
// little before the length already read, so a late viewer pays for the file once and then only for
// its new bytes. A file that shrank, or changed under the overlap, is read again from its start.
// The page's one Range follower (the events and the race history alike); it reads through the
// fetcher it is given, never fetch of its own.
import {say} from "./say.js";

export const OVERLAP = 128; // bytes read again before the new part, to see it is the same file

// An error whose message the page shows as it is: its words are the page's, not the browser's.
export function pageError(message) {
  const error = new Error(message);
  error.fromPage = true;
  return error;
}

// A failed answer in the page's words ("not found", "HTTP 500").
export function httpError(response) {
  return pageError(response.status === 404 ? say("read.notFound") : say("read.http", {status: response.status}));
}

function sameBytes(a, b) {
  if (a.length !== b.length) {
    return false;
  }
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) {
      return false;
    }
  }
  return true;
}

// A follower of one file, read with fetcher (fetch's signature). next() gives {restart, bytes}:
// restart says the bytes begin the file anew (the first read, or a new file); bytes are what is
// new. It throws when the read fails: an answer that is not a success as httpError's.
export function follow(name, fetcher) {
  let length = 0;
  let tail = new Uint8Array(0);

  function keep(bytes, restart) {
    if (restart) {
      length = 0;
      tail = new Uint8Array(0);
    }
    length += bytes.length;
    const seen = new Uint8Array(tail.length + bytes.length);
    seen.set(tail, 0);
    seen.set(bytes, tail.length);
    tail = seen.slice(Math.max(0, seen.length - OVERLAP));
    return {restart: restart, bytes: bytes};
  }

  async function next(again) {
    const from = length > OVERLAP && !again ? length - OVERLAP : 0;
    const headers = from > 0 ? {Range: "bytes=" + from + "-"} : {};
    const response = await fetcher(name, {cache: "no-store", headers: headers});
    if (response.status === 416 && from > 0) {
      return next(true); // shorter than the part already read
    }
    if (!response.ok) {
      throw httpError(response);
    }
    const body = new Uint8Array(await response.arrayBuffer());
    if (response.status !== 206) {
      return keep(body, true);
    }
    if (!sameBytes(body.subarray(0, OVERLAP), tail)) {
      return next(true);
    }
    return keep(body.subarray(OVERLAP), false);
  }

  return {name: name, next: function () {
    return next(false);
  }, length: function () {
    return length;
  }};
}
