// The battle rule (battles.js): in a race under green, cars within a second (that second included)
// of the car ahead on the same lap, both running and out of the pit lane; a chain of such pairs is
// one battle. Practice, qualifying, a full-course yellow and a halt have none; a local yellow does
// not end one.
import assert from "node:assert/strict";
import {test} from "node:test";
import {battleMarks, Battles, racing} from "../../../viewer/battles.js";

// A race under green, with what a case changes.
function session(changes) {
  return Object.assign({SessionID: "10", SessionState: "5", YellowFlagState: "0", SectorFlags: "0::0::0"}, changes);
}

// Each car: [place, IntTime, IntLaps, InPits, FinishStatus]; the slot id is the place.
function field(cars) {
  return cars.map(function ([place, intTime, intLaps, inPits, finish]) {
    return {SlotID: String(place), Place: String(place), IntTime: intTime, IntLaps: intLaps, InPits: inPits || "0",
      FinishStatus: finish || "0"};
  });
}

function ids(battles) {
  return battles.map(function (battle) {
    return battle.map(function (slot) {
      return slot.SlotID;
    });
  });
}

const CASES = [
  ["0.999 s apart is a battle", [[1, "0.000", "0"], [2, "0.999", "0"]], [["1", "2"]]],
  ["exactly a second apart is within", [[1, "0.000", "0"], [2, "1.000", "0"]], [["1", "2"]]],
  ["a thousandth past the second is not", [[1, "0.000", "0"], [2, "1.001", "0"]], []],
  ["a chain is one battle", [[1, "0", "0"], [2, "0.5", "0"], [3, "0.4", "0"], [4, "3.0", "0"], [5, "0.2", "0"]],
    [["1", "2", "3"], ["4", "5"]]],
  ["a lap apart is not", [[1, "0", "0"], [2, "0.5", "1"]], []],
  ["a car in the pit lane is in no battle", [[1, "0", "0"], [2, "0.5", "0", "1"], [3, "0.5", "0"]], []],
  ["a car that finished is in no battle", [[1, "0", "0", "0", "1"], [2, "0.5", "0"]], []],
  ["a retired car is in no battle", [[1, "0", "0"], [2, "0.5", "0", "0", "2"]], []],
  ["a negative interval is no battle", [[1, "0", "0"], [2, "-0.1", "0"]], []],
  ["the places decide the order, not the slots'", [[2, "0.5", "0"], [1, "0", "0"]], [["1", "2"]]],
];

test("Battles in a race under green", async function (t) {
  for (const [what, cars, battles] of CASES) {
    await t.test(what, function () {
      assert.deepEqual(ids(Battles(session({}), field(cars))), battles);
    });
  }
});

// The same close pair in each session and state: a battle only where racing says so.
const SESSIONS = [
  ["warm-up (SessionID 9)", {SessionID: "9"}, false],
  ["race 1 (SessionID 10)", {SessionID: "10"}, true],
  ["race 4 (SessionID 13)", {SessionID: "13"}, true],
  ["SessionID 14, past the races", {SessionID: "14"}, false],
  ["practice 1", {SessionID: "1"}, false],
  ["qualifying 1", {SessionID: "5"}, false],
  ["a qualifying with a lap limit is still timed", {SessionID: "5", MaxLaps: "10"}, false],
  ["on the grid (SessionState 4)", {SessionState: "4"}, false],
  ["full-course yellow (SessionState 6)", {SessionState: "6"}, false],
  ["a full-course yellow pending (YellowFlagState 1)", {YellowFlagState: "1"}, false],
  ["the resume step (YellowFlagState 6)", {YellowFlagState: "6"}, false],
  ["a halt (YellowFlagState 7)", {YellowFlagState: "7"}, false],
  ["red flag (SessionState 7)", {SessionState: "7"}, false],
  ["chequered (SessionState 8)", {SessionState: "8"}, false],
  ["no yellow known (YellowFlagState -1)", {YellowFlagState: "-1"}, true],
  ["a local yellow in sector 2 leaves the battle", {SectorFlags: "0::0::1"}, true],
  ["local yellows in every sector leave it too", {SectorFlags: "1::1::1"}, true],
];

test("Battles only in a race that is racing", async function (t) {
  const pair = field([[1, "0", "0"], [2, "0.4", "0"]]);
  for (const [what, changes, battle] of SESSIONS) {
    await t.test(what, function () {
      const info = session(changes);
      assert.equal(racing(info), battle);
      assert.deepEqual(ids(Battles(info, pair)), battle ? [["1", "2"]] : []);
    });
  }
});

test("the same slots in another session are found again, not taken from the last answer", function () {
  const pair = field([[1, "0", "0"], [2, "0.4", "0"]]);
  assert.equal(Battles(session({}), pair).length, 1);
  assert.equal(Battles(session({SessionID: "5"}), pair).length, 0);
});

test("a wider gap given finds more", function () {
  assert.equal(Battles(session({}), field([[1, "0", "0"], [2, "1.5", "0"]]), 2.0).length, 1);
});

test("battleMarks numbers each car's battle from 1, and marks none in qualifying", function () {
  const cars = field([[1, "0", "0"], [2, "0.5", "0"], [3, "4", "0"], [4, "0.1", "0"], [5, "9", "0"]]);
  assert.deepEqual(Object.fromEntries(battleMarks(session({}), cars)), {1: 1, 2: 1, 3: 2, 4: 2});
  assert.deepEqual(Object.fromEntries(battleMarks(session({SessionID: "5"}), cars)), {});
});
