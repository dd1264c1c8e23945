// The page's one Range follower (ranged_file.js), against a fake fetcher: what it asks for, what it
// gives, and when it reads the file again from its start.
import assert from "node:assert/strict";
import {test} from "node:test";
import {follow, OVERLAP} from "../../../viewer/ranged_file.js";
import {answering} from "./fake_fetcher.js";

const decoded = function (got) {
  return {restart: got.restart, text: new TextDecoder().decode(got.bytes)};
};

function repeat(character, count) {
  return new Array(count + 1).join(character);
}

test("the overlap is 128 bytes", function () {
  assert.equal(OVERLAP, 128);
});

// Each case: the file's answers, one per read, and per read what was asked for and what was given.
const CASES = [
  ["a file of exactly the overlap is asked for whole again", [repeat("a", 128), repeat("a", 128) + "b"],
    [[null, {restart: true, text: repeat("a", 128)}], [null, {restart: true, text: repeat("a", 128) + "b"}]]],
  ["one byte past the overlap is asked for from byte 1", [repeat("a", 129), repeat("a", 129) + "new"],
    [[null, {restart: true, text: repeat("a", 129)}], ["bytes=1-", {restart: false, text: "new"}]]],
  ["nothing new gives no bytes", [repeat("a", 200)],
    [[null, {restart: true, text: repeat("a", 200)}], ["bytes=72-", {restart: false, text: ""}]]],
  ["a file changed under the overlap is read again from its start", [repeat("a", 200), repeat("b", 210)],
    [[null, {restart: true, text: repeat("a", 200)}], ["bytes=72-", {restart: true, text: repeat("b", 210)}]]],
  ["a file that shrank (416) is read again from its start", [repeat("a", 200), "short"],
    [[null, {restart: true, text: repeat("a", 200)}], ["bytes=72-", {restart: true, text: "short"}]]],
];

test("follow", async function (t) {
  for (const [what, answers, reads] of CASES) {
    await t.test(what, async function () {
      const server = answering({"S.xml": answers.slice()});
      const file = follow("S.xml", server.fetcher);
      for (const [range, expected] of reads) {
        const before = server.requests.length;
        assert.deepEqual(decoded(await file.next()), expected);
        assert.deepEqual(server.requests[before], ["S.xml", range]);
      }
    });
  }
});

test("a server that ignores Range sends the whole file, which begins it anew", async function () {
  const server = answering({"S.xml": [repeat("a", 200), repeat("a", 200) + "c"]}, {ignoresRange: true});
  const file = follow("S.xml", server.fetcher);
  await file.next();
  assert.deepEqual(decoded(await file.next()), {restart: true, text: repeat("a", 200) + "c"});
  assert.equal(file.length(), 201);
});

test("a failed answer throws in the page's words", async function (t) {
  for (const [what, answer, message] of [["not found", null, "not found"], ["a server error", 500, "HTTP 500"]]) {
    await t.test(what, async function () {
      const file = follow("S.xml", answering({"S.xml": [answer]}).fetcher);
      await assert.rejects(file.next(), function (error) {
        return error.message === message && error.fromPage === true;
      });
    });
  }
});

test("the follower reads through its fetcher alone", async function () {
  const saved = globalThis.fetch;
  globalThis.fetch = function () {
    throw new Error("the global fetch was used");
  };
  try {
    const file = follow("S.xml", answering({"S.xml": ["x"]}).fetcher);
    assert.deepEqual(decoded(await file.next()), {restart: true, text: "x"});
  } finally {
    globalThis.fetch = saved;
  }
});
