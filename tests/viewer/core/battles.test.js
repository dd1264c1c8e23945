// The battle rule (battles.js): cars within a second of the car ahead on the same lap, both running
// and out of the pit lane; a chain of such pairs is one battle.
import assert from "node:assert/strict";
import {test} from "node:test";
import {battleMarks, Battles} from "../../../viewer/battles.js";

// Each car: [place, IntTime, IntLaps, InPits, FinishStatus]; the slot id is the place.
function field(cars) {
  return cars.map(function ([place, intTime, intLaps, inPits, finish]) {
    return {SlotID: String(place), Place: String(place), IntTime: intTime, IntLaps: intLaps, InPits: inPits || "0",
      FinishStatus: finish || "0"};
  });
}

const CASES = [
  ["0.999 s apart is a battle", [[1, "0.000", "0"], [2, "0.999", "0"]], [["1", "2"]]],
  ["exactly a second apart is not", [[1, "0.000", "0"], [2, "1.000", "0"]], []],
  ["a chain is one battle", [[1, "0", "0"], [2, "0.5", "0"], [3, "0.4", "0"], [4, "3.0", "0"], [5, "0.2", "0"]],
    [["1", "2", "3"], ["4", "5"]]],
  ["a lap apart is not", [[1, "0", "0"], [2, "0.5", "1"]], []],
  ["a car in the pit lane is in no battle", [[1, "0", "0"], [2, "0.5", "0", "1"], [3, "0.5", "0"]], []],
  ["a car that finished is in no battle", [[1, "0", "0", "0", "1"], [2, "0.5", "0"]], []],
  ["a negative interval is no battle", [[1, "0", "0"], [2, "-0.1", "0"]], []],
  ["the places decide the order, not the slots'", [[2, "0.5", "0"], [1, "0", "0"]], [["1", "2"]]],
];

test("Battles", async function (t) {
  for (const [what, cars, battles] of CASES) {
    await t.test(what, function () {
      assert.deepEqual(Battles(field(cars)).map(function (battle) {
        return battle.map(function (slot) {
          return slot.SlotID;
        });
      }), battles);
    });
  }
});

test("a wider gap given finds more", function () {
  assert.equal(Battles(field([[1, "0", "0"], [2, "1.5", "0"]]), 2.0).length, 1);
});

test("battleMarks numbers each car's battle from 1", function () {
  const marks = battleMarks(field([[1, "0", "0"], [2, "0.5", "0"], [3, "4", "0"], [4, "0.1", "0"], [5, "9", "0"]]));
  assert.deepEqual(Object.fromEntries(marks), {1: 1, 2: 1, 3: 2, 4: 2});
});
