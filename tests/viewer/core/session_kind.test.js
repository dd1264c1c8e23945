// What the session's kind decides (timing.js): a race by SessionID 10-13 alone, never by MaxLaps;
// the first car's word ("Leader" once a race is under way, "Fastest" once a timed session's first
// car has a best lap, nothing before); and an out-lap's splits, never a session best.
import assert from "node:assert/strict";
import {test} from "node:test";
import * as T from "../../../viewer/timing.js";

const TIMED_LAPS = "2147483647";

test("isRace by SessionID alone", async function (t) {
  const cases = [
    ["0", TIMED_LAPS, false], ["1", TIMED_LAPS, false], ["5", TIMED_LAPS, false],
    ["5", "12", false], // a qualifying with a lap limit
    ["8", "1", false], ["9", "5", false], ["9", TIMED_LAPS, false],
    ["10", "8", true], ["10", TIMED_LAPS, true], // a timed race
    ["13", "8", true], ["14", "8", false], ["", "8", false],
  ];
  for (const [id, maxLaps, race] of cases) {
    await t.test("SessionID " + id + ", MaxLaps " + maxLaps, function () {
      assert.equal(T.isRace({SessionID: id, MaxLaps: maxLaps}), race);
    });
  }
});

test("a qualifying with a lap limit counts its time down, not laps", function () {
  const info = {SessionID: "5", MaxLaps: "12", SessionEnd: "600", SessionTime: "120"};
  assert.equal(T.remainingText(info, 3), "8:00 left");
  assert.equal(T.remainingText(Object.assign({}, info, {SessionID: "10"}), 3), "Lap 4 / 12");
});

test("the first car's word", async function (t) {
  const cases = [
    ["race on the grid, no lap", {SessionID: "10", SessionState: "4"}, {Laps: "0", BestLap: "-1.000"}, ""],
    ["race at the green flag", {SessionID: "10", SessionState: "5"}, {Laps: "0", BestLap: "-1.000"}, "Leader"],
    ["race under a full-course yellow", {SessionID: "13", SessionState: "6"}, {Laps: "4", BestLap: "88.1"}, "Leader"],
    ["race with a lap done", {SessionID: "10", SessionState: "3"}, {Laps: "1", BestLap: "-1.000"}, "Leader"],
    ["practice, no time yet", {SessionID: "1", SessionState: "5"}, {Laps: "0", BestLap: "-1.000"}, ""],
    ["practice, a lap not timed", {SessionID: "1", SessionState: "5"}, {Laps: "1", BestLap: "0.000"}, ""],
    ["practice with a best lap", {SessionID: "1", SessionState: "5"}, {Laps: "2", BestLap: "84.018"}, "Fastest"],
    ["qualifying with a lap limit", {SessionID: "5", SessionState: "5", MaxLaps: "12"},
      {Laps: "2", BestLap: "92.605"}, "Fastest"],
    ["warm-up (SessionID 9)", {SessionID: "9", SessionState: "5"}, {Laps: "1", BestLap: "90.0"}, "Fastest"],
  ];
  for (const [what, info, slot, word] of cases) {
    await t.test(what, function () {
      assert.equal(T.firstMark(info, slot), word);
    });
  }
});

// A car on its run out of the garage has split sector 1 at 32.709; another's counted lap has 28.1.
function car(changes) {
  return Object.assign({Laps: "0", CurS1: "32.709", CurS2: "-1.000", LastS1: "-1.000", LastS2: "-1.000",
    LastLap: "-1.000", BestS1: "-1.000", BestS2: "-1.000", BestLap: "-1.000"}, changes);
}

test("an out-lap's splits are no session best", async function (t) {
  const cases = [
    ["qualifying, the first car out", {SessionID: "5"}, [car({})], Infinity, "uncounted"],
    ["qualifying, a car on its first flying lap", {SessionID: "5"}, [car({Laps: "1"})], 32.709, "session-best"],
    ["practice, the first car out", {SessionID: "1"}, [car({})], Infinity, "uncounted"],
    ["a race's first lap from the grid counts", {SessionID: "10"}, [car({})], 32.709, "session-best"],
    ["qualifying, beside a counted lap", {SessionID: "5"},
      [car({}), car({Laps: "1", CurS1: "-1.000", LastS1: "28.100", LastS2: "60.000", LastLap: "90.000",
        BestS1: "28.100", BestS2: "60.000", BestLap: "90.000"})], 28.1, "uncounted"],
  ];
  for (const [what, info, slots, best, colour] of cases) {
    await t.test(what, function () {
      const bests = T.sessionBestSectors(slots, info);
      assert.equal(bests[0], best);
      const cell = T.sectorCells(slots[0], bests, info)[0];
      assert.deepEqual([cell.text, cell.colour, cell.live], [Number(slots[0].CurS1).toFixed(3), colour, true]);
    });
  }
});
