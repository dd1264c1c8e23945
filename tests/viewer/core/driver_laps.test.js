// A driver's lap table (driver_laps.js) from the race history's lines (race_history.js): each lap's
// sectors from its two sector lines, which laps the host counted, the best sector and lap of the
// counted ones, and the ideal lap.
import assert from "node:assert/strict";
import {test} from "node:test";
import {bestOf, driverLaps} from "../../../viewer/driver_laps.js";
import {create, takeLine} from "../../../viewer/race_history.js";

function score(n, point, t, et) {
  return "<Score et=\"" + et + "\">Ann Berg(7) lap=" + n + " point=" + point + " t=" + t + " et=" + et + "</Score>";
}

function pit(what, et) {
  return "<Pit et=\"" + et + "\">Ann Berg(7) " + what + "</Pit>";
}

function carOf(lines) {
  const history = create();
  for (const line of ["<Stream>"].concat(lines)) {
    takeLine(history, line);
  }
  return history.cars.get("7");
}

function shown(rows) {
  return rows.map(function (row) {
    return [row.lap, row.time, row.sectors, row.why];
  });
}

// A qualifying run: out of the garage, three timed laps, into the pits and out again.
const RUN = [
  pit("left the pit box", "20.0"),
  pit("exited the pit lane", "35.5"),
  score(1, 1, "31.238", "51.238"), score(1, 2, "62.331", "82.331"), score(1, 0, "90.271", "110.271"),
  score(2, 1, "25.235", "135.506"), score(2, 2, "56.345", "166.616"), score(2, 0, "84.018", "194.289"),
  score(3, 1, "25.100", "219.389"), score(3, 2, "56.500", "250.789"), score(3, 0, "84.400", "278.689"),
  score(4, 1, "25.300", "303.989"), score(4, 2, "56.300", "334.989"), pit("entered the pit lane", "350.0"),
  score(4, 0, "95.000", "373.689"), pit("returned to the garage", "380.0"),
  pit("left the pit box", "500.0"), score(5, 1, "30.000", "530.000"), score(5, 2, "61.000", "561.000"),
  score(5, 0, "89.000", "589.000"),
];

test("each lap's sectors, and a timed session's runs out of the box not counted", function () {
  assert.deepEqual(shown(driverLaps(carOf(RUN), true, 84.018)), [
    [1, 90271, [31238, 31093, 27940], "out"],
    [2, 84018, [25235, 31110, 27673], ""],
    [3, 84400, [25100, 31400, 27900], ""],
    [4, 95000, [25300, 31000, 38700], ""], // the in-lap counts
    [5, 89000, [30000, 31000, 28000], "out"],
  ]);
});

test("in a race a lap after a stop counts", function () {
  assert.deepEqual(driverLaps(carOf(RUN), false, 84.018).map(function (row) {
    return row.why;
  }), ["", "", "", "", ""]);
});

test("the best of each sector, the best lap and the ideal lap, of the counted laps only", function () {
  const best = bestOf(driverLaps(carOf(RUN), true, 84.018));
  // sector 1: lap 3's 25.100; sector 2: lap 4's 31.000 (lap 5's equal one is an out-lap); sector
  // 3: lap 2's 27.673
  assert.deepEqual(best, {lap: 2, sectors: [3, 4, 2], ideal: 83773});
});

test("a lap the host did not count: below its best, or without a sector line", async function (t) {
  const laps = [
    score(1, 1, "30.000", "40.000"), score(1, 2, "60.000", "70.000"), score(1, 0, "90.000", "100.000"),
    score(2, 1, "29.000", "129.000"), score(2, 2, "57.000", "157.000"), score(2, 0, "87.999", "187.999"),
    score(3, 2, "60.000", "247.999"), score(3, 0, "89.000", "276.999"), // its sector 1 line is missing
    score(4, 1, "30.000", "306.999"), score(4, 0, "91.000", "367.999"), // its sector 2 line is missing
  ];
  const cases = [
    ["lap 2 a thousandth below the host's best", 88.000, ["", "below", "splits", "splits"], {lap: 1,
      sectors: [1, 1, 1], ideal: 90000}],
    ["lap 2 at the host's best", 87.999, ["", "", "splits", "splits"], {lap: 2, sectors: [2, 2, 1], ideal: 87000}],
    ["no document: the host's best unknown", NaN, ["", "", "splits", "splits"], {lap: 2, sectors: [2, 2, 1],
      ideal: 87000}],
  ];
  for (const [what, hostBest, whys, best] of cases) {
    await t.test(what, function () {
      const rows = driverLaps(carOf(laps), false, hostBest);
      assert.deepEqual(rows.map(function (row) {
        return row.why;
      }), whys);
      assert.deepEqual(bestOf(rows), best);
    });
  }
});

test("a sector line for a lap begun anew (a run out of the garage mid-lap) replaces the earlier splits",
  function () {
    const car = carOf([score(1, 1, "30.000", "40.000"), score(1, 2, "61.000", "71.000"),
      pit("entered the pit lane", "80.0"), pit("returned to the garage", "90.0"), pit("left the pit box", "200.0"),
      score(1, 1, "31.000", "231.000"), score(1, 0, "95.000", "295.000")]);
    assert.deepEqual(shown(driverLaps(car, false, NaN)), [[1, 95000, [31000, NaN, NaN], "splits"]]);
  });

test("no counted lap: no best and no ideal lap; a counted lap with a sector of no time is not timed", function () {
  const car = carOf([score(1, 1, "30.000", "40.000"), score(1, 2, "30.000", "40.000"), score(1, 0, "90.000", "100")]);
  const rows = driverLaps(car, false, NaN);
  assert.deepEqual(shown(rows), [[1, 90000, [30000, NaN, 60000], "splits"]]);
  assert.deepEqual(bestOf(rows), {lap: 0, sectors: [0, 0, 0], ideal: NaN});
  assert.deepEqual(bestOf([]), {lap: 0, sectors: [0, 0, 0], ideal: NaN});
});
