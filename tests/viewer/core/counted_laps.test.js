// The one rule for the laps the host counted (counted_laps.js), on a car of the race history: each
// reason a lap is not counted, the BestLap at and a thousandth either side of the lap's time, and a
// departure from the box at the very start and end of a lap.
import assert from "node:assert/strict";
import {test} from "node:test";
import {BELOW_BEST, counted, NO_SPLITS, OUT_LAP, whyNotCounted} from "../../../viewer/counted_laps.js";
import {create, takeLine} from "../../../viewer/race_history.js";

function score(n, point, t, et) {
  return "<Score et=\"" + et + "\">Ann Berg(7) lap=" + n + " point=" + point + " t=" + t + " et=" + et + "</Score>";
}

function carOf(lines) {
  const history = create();
  for (const line of ["<Stream>"].concat(lines)) {
    takeLine(history, line);
  }
  return history.cars.get("7");
}

// Two laps, the second ending at 200.000 and timed 90.000, with what the case adds.
function twoLaps(extra) {
  return [score(1, 1, "31.000", "71.000"), score(1, 2, "62.000", "102.000"), score(1, 0, "100.000", "110.000")]
    .concat(extra.before || [], [score(2, 1, "30.000", "140.000")], extra.split2 === false ? [] :
      [score(2, 2, "60.000", "170.000")], [score(2, 0, extra.time || "90.000", "200.000")]);
}

function left(et) {
  return "<Pit et=\"" + et + "\">Ann Berg(7) left the pit box</Pit>";
}

test("why lap 2 was not counted", async function (t) {
  // Each case: what, the lines' extras, timed, BestLap, why.
  const cases = [
    ["BestLap exactly the lap's time", {}, true, 90.000, ""],
    ["BestLap a thousandth above the lap's time: below the best", {}, true, 90.001, BELOW_BEST],
    ["BestLap a thousandth below the lap's time", {}, true, 89.999, ""],
    ["no BestLap yet (-1)", {}, true, -1, ""],
    ["no document (NaN)", {}, true, NaN, ""],
    ["a sector line missing", {split2: false}, true, 90, NO_SPLITS],
    ["a sector of no time", {time: "60.000"}, false, NaN, NO_SPLITS],
    ["no lap time", {time: "-1.000"}, false, NaN, NO_SPLITS],
    ["left the box during it, timed", {before: [left("150.0")]}, true, 90, OUT_LAP],
    ["left the box during it, in a race", {before: [left("150.0")]}, false, 90, ""],
    ["left the box at the lap's start", {before: [left("110.000")]}, true, 90, OUT_LAP],
    ["left the box a thousandth after the lap's start", {before: [left("110.001")]}, true, 90, OUT_LAP],
    ["left the box a thousandth before the lap's start", {before: [left("109.999")]}, true, 90, ""],
    ["left the box a thousandth before the lap's end", {before: [left("199.999")]}, true, 90, OUT_LAP],
    ["out-lap goes before the missing sector", {before: [left("150.0")], split2: false}, true, 90, OUT_LAP],
    ["a missing sector goes before below the best", {split2: false}, true, 95, NO_SPLITS],
  ];
  for (const [what, extra, timed, best, why] of cases) {
    await t.test(what, function () {
      const car = carOf(twoLaps(extra));
      assert.equal(whyNotCounted(car, 1, timed, best), why);
      assert.equal(counted(car, 1, timed, best), why === "");
    });
  }
});

test("a departure at the very end of a lap begins the next one", function () {
  const car = carOf([score(1, 1, "31.000", "71.000"), score(1, 2, "62.000", "102.000"),
    score(1, 0, "100.000", "110.000"), "<Pit et=\"110.000\">Ann Berg(7) left the pit box</Pit>", score(2, 1, "30.000", "140.000"),
    score(2, 2, "60.000", "170.000"), score(2, 0, "90.000", "200.000")]);
  assert.deepEqual([whyNotCounted(car, 0, true, 90), whyNotCounted(car, 1, true, 90)], ["", OUT_LAP]);
});

test("lap 1 from the session's start: a departure before its end makes it an out-lap", function () {
  const car = carOf([left("5.0"), score(1, 1, "31.000", "71.000"), score(1, 2, "62.000", "102.000"),
    score(1, 0, "100.000", "110.000")]);
  assert.deepEqual([whyNotCounted(car, 0, true, 100), whyNotCounted(car, 0, false, 100)], [OUT_LAP, ""]);
});
