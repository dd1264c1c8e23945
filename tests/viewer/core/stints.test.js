// A car's stops and stints from the race history's stream lines (stints.js): the stint under way,
// none while the car is in the pits (its last stop still open), and one again past the stop.
import assert from "node:assert/strict";
import {test} from "node:test";
import {create, takeLine} from "../../../viewer/race_history.js";
import {currentStint, stintsOf} from "../../../viewer/stints.js";

function lap(n, et) {
  return "<Score et=\"" + et + "\">Ann Berg(7) lap=" + n + " point=0 t=90.000 et=" + et + "</Score>";
}

function pit(step, et) {
  return "<Pit et=\"" + et + "\">Ann Berg(7) " + step + "</Pit>";
}

function historyOf(lines) {
  const history = create();
  for (const line of ["<Stream>"].concat(lines)) {
    takeLine(history, line);
  }
  return history;
}

const THREE_LAPS = [lap(1, 90), lap(2, 180), lap(3, 270)];

// Each case: the lines after three laps, the car's laps now, its stints ([laps, current]), and the
// stint under way as the tower shows it (NaN: none). A stop belongs to the lap it is made on (the
// fourth), which ends the stint before it.
const CASES = [
  ["no stop: one stint, under way", [], 3, [[3, true]], 3],
  ["at the open stop: in the pit lane, no stint under way",
    [pit("entered the pit lane", 275)], 3, [[4, false]], NaN],
  ["at the open stop: stopped in the box", [pit("entered the pit lane", 275), pit("stopped in the pit box", 280)],
    3, [[4, false]], NaN],
  ["one past the open stop: out of the pit lane, a new stint under way",
    [pit("entered the pit lane", 275), pit("stopped in the pit box", 280), pit("left the pit box", 300),
      pit("exited the pit lane", 310)], 3, [[4, false], [0, true]], 0],
  ["a lap after the stop's lap", [pit("entered the pit lane", 275), pit("exited the pit lane", 310), lap(4, 380),
    lap(5, 470)], 5, [[4, false], [1, true]], 1],
];

test("stints and the stint under way", async function (t) {
  for (const [what, lines, laps, stints, current] of CASES) {
    await t.test(what, function () {
      const history = historyOf(THREE_LAPS.concat(lines));
      const car = history.cars.get("7");
      assert.deepEqual(stintsOf(car, laps).stints.map(function (stint) {
        return [stint.laps, stint.current];
      }), stints);
      assert.deepEqual(currentStint(history, "7", laps), current);
    });
  }
});

test("a stop's times: the lane from entry to exit, the box from stop to leaving", function () {
  const history = historyOf(THREE_LAPS.concat([pit("entered the pit lane", 275), pit("stopped in the pit box", 280),
    pit("left the pit box", 300.5), pit("exited the pit lane", 310)]));
  assert.deepEqual(stintsOf(history.cars.get("7"), 3).stops, [{lap: 4, lane: 35, box: 20.5, open: false}]);
});

test("a car the history lacks has no stint", function () {
  assert.deepEqual(currentStint(historyOf(THREE_LAPS), "8", 3), NaN);
});

// A run out of the garage (practice, qualifying): the car leaves its box without entering the lane.
test("a run out of the garage is no stop, and leaving the lane holds no stint", async function (t) {
  const cases = [
    ["leaving the pits", [pit("left the pit box", 6.1)], 0, [{lap: 1, lane: NaN, open: true}], [], NaN],
    ["out on track", [pit("left the pit box", 6.1), pit("exited the pit lane", 22.3)], 0,
      [{lap: 1, lane: 16.2, open: false}], [[0, true]], 0],
    ["a lap after the run", [pit("left the pit box", 6.1), pit("exited the pit lane", 22.3), lap(1, 100)], 1,
      [{lap: 1, lane: 16.2, open: false}], [[1, true]], 1],
  ];
  for (const [what, lines, laps, runs, stints, current] of cases) {
    await t.test(what, function () {
      const history = historyOf(lines);
      const story = stintsOf(history.cars.get("7"), laps);
      assert.deepEqual(story.stops, []);
      assert.deepEqual(story.runs.map(function (run) {
        return {lap: run.lap, lane: Math.round(run.lane * 10) / 10, open: run.open};
      }), runs);
      assert.deepEqual(story.stints.map(function (stint) {
        return [stint.laps, stint.current];
      }), stints);
      assert.deepEqual(currentStint(history, "7", laps), current);
    });
  }
});
