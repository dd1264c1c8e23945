// The best-lap chart's steps (best_laps.js): each car's best lap as it stood, improving only, from
// the counted laps of the history's lap lines.
import assert from "node:assert/strict";
import {test} from "node:test";
import {bestLapSteps} from "../../../viewer/best_laps.js";
import {create, takeLine} from "../../../viewer/race_history.js";

// A lap line with its two sector lines (at 30 and 60 seconds), as the host times a lap.
function lap(name, id, n, time, et) {
  return [["1", "30.000"], ["2", "60.000"], ["0", time]].map(function ([point, t]) {
    return "<Score et=\"" + et + "\">" + name + "(" + id + ") lap=" + n + " point=" + point + " t=" + t + " et=" + et +
      "</Score>";
  });
}

function pit(name, id, step, et) {
  return "<Pit et=\"" + et + "\">" + name + "(" + id + ") " + step + "</Pit>";
}

function historyOf(lines) {
  const history = create();
  for (const line of ["<Stream>"].concat(lines.flat())) {
    takeLine(history, line);
  }
  return history;
}

const LINES = [
  lap("Ann Berg", 7, 1, "97.015", "120.100"), // begun on track, counted by the host
  lap("Ann Berg", 7, 2, "92.605", "212.705"),
  lap("Ann Berg", 7, 3, "99.091", "311.796"), // slower: no step
  lap("Bo Lind", 3, 1, "98.283", "126.000"),
  lap("Bo Lind", 3, 2, "93.494", "219.494"),
  "<Score et=\"230.0\">Bo Lind(3) lap=2 point=1 t=28.100 et=230.000</Score>", // a sector line
];

test("each car's best lap steps down when a counted lap beats it", function () {
  const steps = bestLapSteps(historyOf(LINES), new Map([["7", 92.605], ["3", 93.494]]), true);
  assert.deepEqual(Object.fromEntries(steps), {
    7: [{et: 120.1, best: 97.015, lap: 1}, {et: 212.705, best: 92.605, lap: 2}],
    3: [{et: 126, best: 98.283, lap: 1}, {et: 219.494, best: 93.494, lap: 2}],
  });
});

test("a lap the host did not count (below the document's BestLap) makes no step", async function (t) {
  const cases = [
    ["a thousandth below the counted best is passed over", 92.606, [97.015]],
    ["a best that rounds to the lap's thousandth counts it", 92.6054, [97.015, 92.605]],
    ["a best that rounds to the next thousandth does not", 92.6055, [97.015]],
    ["a best of the lap's own time counts it", 92.605, [97.015, 92.605]],
    ["no document: every lap counts", null, [97.015, 92.605]],
  ];
  for (const [what, best, expected] of cases) {
    await t.test(what, function () {
      const steps = bestLapSteps(historyOf(LINES.slice(0, 3)), best === null ? null : new Map([["7", best]]), true);
      assert.deepEqual(steps.get("7").map(function (step) {
        return step.best;
      }), expected);
    });
  }
});

test("a car with no timed lap has no steps", function () {
  const steps = bestLapSteps(historyOf([lap("Cy Moe", 4, 1, "-1.000", "100.0"), lap("Cy Moe", 4, 2, "0.000", "190")]), null, true);
  assert.equal(steps.has("4"), false);
});

test("a timed session's run out of the box makes no step; a race's lap after a stop does", function () {
  const lines = [pit("Ann Berg", 7, "left the pit box", "20.0"), lap("Ann Berg", 7, 1, "91.000", "120.000"),
    lap("Ann Berg", 7, 2, "92.605", "212.605")];
  assert.deepEqual(Object.fromEntries(bestLapSteps(historyOf(lines), new Map([["7", 92.605]]), true)), {
    7: [{et: 212.605, best: 92.605, lap: 2}],
  });
  assert.deepEqual(Object.fromEntries(bestLapSteps(historyOf(lines), null, false)), {
    7: [{et: 120, best: 91, lap: 1}],
  });
});
