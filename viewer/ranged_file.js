// Zolvarin live timing: follows a file that only grows (a stream document) by HTTP Range from a
// little before the length already read, so a late viewer pays for the file once and then only for
// its new bytes. A file that shrank, or changed under the overlap, is read again from its start.
"use strict";

window.ZolvarinRanged = (function () {
  const OVERLAP = 128; // bytes read again before the new part, to see it is the same file

  function httpError(name, response) {
    const say = window.ZolvarinWords.say;
    return new Error(say("read.problem", {file: name, message: response.status === 404 ? say("read.notFound") :
      say("read.http", {status: response.status})}));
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

  // A follower of one file. next() gives {restart, bytes}: restart says the bytes begin the file
  // anew (the first read, or a new file); bytes are what is new. It throws when the read fails.
  // fetcher, if given, reads in fetch's place (the delay reads through it).
  function follow(name, fetcher) {
    const read = fetcher || function (input, options) {
      return fetch(input, options);
    };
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
      const response = await read(name, {cache: "no-store", headers: headers});
      if (response.status === 416 && from > 0) {
        return next(true); // shorter than the part already read
      }
      if (!response.ok) {
        throw httpError(name, response);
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

  return {follow: follow, OVERLAP: OVERLAP};
})();
