// The results document (results_document.js) from a scoring document's read and its race history:
// every field of a small race worked out by hand, a timed session's, the codes, the sectors, and
// the file's text.
import assert from "node:assert/strict";
import {test} from "node:test";
import {create, PENALTIES_KEPT, takeLine} from "../../../viewer/race_history.js";
import {jsonOf, localTime, resultsDocument, sectorsOf, sessionKind} from "../../../viewer/results_document.js";

function historyOf(lines) {
  const history = create();
  for (const line of ["<SessionStart>2027-01-02-20-00-05</SessionStart>", "<Stream>"].concat(lines)) {
    takeLine(history, line);
  }
  return history;
}

// A lap of car id: its two sector lines (null for one not sent) and its line.
function lap(name, id, n, split1, split2, time, et) {
  const line = function (point, t) {
    return "<Score et=\"" + et + "\">" + name + "(" + id + ") lap=" + n + " point=" + point + " t=" + t + " et=" + et +
      "</Score>";
  };
  return [split1 && line(1, split1), split2 && line(2, split2), line(0, time)].filter(Boolean);
}

function pit(name, id, step, et) {
  return "<Pit et=\"" + et + "\">" + name + "(" + id + ") " + step + "</Pit>";
}

function slot(id, fields) {
  return Object.assign({SlotID: String(id), DriverName: "D" + id, VehicleName: "Car #" + id, VehicleClass: "GT3",
    PitGroup: "Group 1", Laps: "3", BestLap: "-1.000", BestS1: "-1.000", BestS2: "-1.000", GapTime: "0.000",
    GapLaps: "0", Pitstops: "0", Penalties: "0", FinishStatus: "1"}, fields);
}

const RACE_INFO = {SessionID: "10", SessionStart: "2027-01-02-20-00-05", ServerStart: "0", SessionTime: "320.4",
  SessionEnd: "3600.0", MaxLaps: "3", SessionState: "8", TrackName: "Rivermoor Circuit", TrackLength: "3714.0"};

// Ann wins; Cem (GT4) runs a lap below his own best (one the host did not count); Bo stops on his
// third lap; Dan is a lap down; Eva retired, and the stream lost her first lap. A lap without its
// sector lines (Ann's third, Dan's) is one the host did not time, so not counted.
const RACE_STREAM = [].concat(
  lap("Ann", 0, 1, "30.500", "61.000", "91.100", "101.100"), lap("Cem", 2, 1, "31.000", "62.000", "92.000", "102.500"),
  lap("Bo", 1, 1, "31.000", "62.000", "93.000", "103.000"), lap("Dan", 3, 1, null, null, "100.000", "110.000"),
  lap("Cem", 2, 2, "28.000", "57.000", "85.000", "187.500"), lap("Ann", 0, 2, "30.100", "60.300", "90.500", "191.600"),
  lap("Bo", 1, 2, "30.500", "61.000", "91.000", "194.000"), lap("Dan", 3, 2, null, null, "100.000", "210.000"),
  lap("Eva", 4, 2, "33.000", "66.000", "99.000", "215.000"),
  ["<Penalty et=\"150.0\">Bo: drive-through for speeding in the pit lane</Penalty>",
    "<Chat et=\"160.5\">Race Control: Ann warned, next time a penalty</Chat>", "<Chat et=\"161.0\">Bo: penalty?</Chat>",
    pit("Bo", 1, "entered the pit lane", "270.0"), pit("Bo", 1, "stopped in the pit box", "275.0")],
  lap("Ann", 0, 3, "30.200", null, "90.700", "282.300"), lap("Cem", 2, 3, "31.500", "63.000", "95.000", "282.500"),
  [pit("Bo", 1, "left the pit box", "290.0"), pit("Bo", 1, "exited the pit lane", "300.0")],
  lap("Bo", 1, 3, "45.000", "80.000", "116.000", "310.000"));

const RACE_SLOTS = [
  slot(0, {DriverName: "Ann", Place: "1", BestLap: "90.500", BestS1: "30.100", BestS2: "60.300"}),
  slot(1, {DriverName: "Bo", Place: "3", BestLap: "91.000", BestS1: "30.500", BestS2: "61.000", GapTime: "27.700",
    Pitstops: "1", Penalties: "1"}),
  slot(2, {DriverName: "Cem", VehicleClass: "GT4", PitGroup: "Group 2", Place: "2", BestLap: "92.000", BestS1: "31.000",
    BestS2: "62.000", GapTime: "0.200"}),
  slot(3, {DriverName: "Dan", Place: "4", Laps: "2", BestLap: "100.000", GapTime: "95.123", GapLaps: "1"}),
  slot(4, {DriverName: "Eva", VehicleClass: "GT4", PitGroup: "Group 2", Place: "5", Laps: "2", GapTime: "NaN",
    GapLaps: "1", FinishStatus: "2"}),
];

function carLap(n, time, sectors, sessionTime, position, counted) {
  return {lap: n, time: time, sectors: sectors, sessionTime: sessionTime, position: position, counted: counted};
}

const ONE_STINT = [{fromLap: 1, toLap: 3, laps: 3}];

const RACE_RESULTS = {
  schemaVersion: 1,
  track: {name: "Rivermoor Circuit", length: 3714},
  session: {id: 10, kind: "Race1", type: "race", start: "2027-01-02T20:00:05", utcOffset: null, serverStart: null,
    sessionTime: 320.4, scheduledEnd: 3600, maxLaps: 3, sessionState: 8, unfinished: false},
  fastestLap: {position: 1, slotId: 0, driver: "Ann", lap: 2, time: 90.5, sessionTime: 191.6,
    sectors: [30.1, 30.2, 30.2]},
  cars: [
    {position: 1, classPosition: 1, class: "GT3", slotId: 0, driver: "Ann", vehicle: "Car #0", pitGroup: "Group 1",
      laps: 3, totalTime: 272.3, gapToWinner: 0, lapsBehind: 0, bestLap: 90.5, bestLapNumber: 2,
      bestSectors: [30.1, 30.2, 30.2], stops: 0, penalties: 0, status: "finished",
      lapList: [carLap(1, 91.1, [30.5, 30.5, 30.1], 101.1, 1, true), carLap(2, 90.5, [30.1, 30.2, 30.2], 191.6, 2, true),
        carLap(3, 90.7, [30.2, null, null], 282.3, 1, false)],
      stopList: [], stints: ONE_STINT},
    {position: 2, classPosition: 1, class: "GT4", slotId: 2, driver: "Cem", vehicle: "Car #2", pitGroup: "Group 2",
      laps: 3, totalTime: 272, gapToWinner: 0.2, lapsBehind: 0, bestLap: 92, bestLapNumber: 1,
      bestSectors: [31, 31, 30], stops: 0, penalties: 0, status: "finished",
      lapList: [carLap(1, 92, [31, 31, 30], 102.5, 2, true), carLap(2, 85, [28, 29, 28], 187.5, 1, false),
        carLap(3, 95, [31.5, 31.5, 32], 282.5, 2, true)],
      stopList: [], stints: ONE_STINT},
    {position: 3, classPosition: 2, class: "GT3", slotId: 1, driver: "Bo", vehicle: "Car #1", pitGroup: "Group 1",
      laps: 3, totalTime: 300, gapToWinner: 27.7, lapsBehind: 0, bestLap: 91, bestLapNumber: 2,
      bestSectors: [30.5, 30.5, 30], stops: 1, penalties: 1, status: "finished",
      lapList: [carLap(1, 93, [31, 31, 31], 103, 3, true), carLap(2, 91, [30.5, 30.5, 30], 194, 3, true),
        carLap(3, 116, [45, 35, 36], 310, 3, true)],
      stopList: [{lap: 3, fromGarage: false, entered: 270, stopped: 275, left: 290, exited: 300}],
      stints: [{fromLap: 1, toLap: 3, laps: 3}, {fromLap: 4, toLap: 3, laps: 0}]},
    {position: 4, classPosition: 3, class: "GT3", slotId: 3, driver: "Dan", vehicle: "Car #3", pitGroup: "Group 1",
      laps: 2, totalTime: 200, gapToWinner: 95.123, lapsBehind: 1, bestLap: 100, bestLapNumber: 1,
      bestSectors: [null, null, null], stops: 0, penalties: 0, status: "finished",
      lapList: [carLap(1, 100, [null, null, null], 110, 4, false), carLap(2, 100, [null, null, null], 210, 4, false)],
      stopList: [], stints: [{fromLap: 1, toLap: 2, laps: 2}]},
    {position: 5, classPosition: 2, class: "GT4", slotId: 4, driver: "Eva", vehicle: "Car #4", pitGroup: "Group 2",
      laps: 2, totalTime: null, gapToWinner: null, lapsBehind: 1, bestLap: null, bestLapNumber: null,
      bestSectors: [null, null, null], stops: 0, penalties: 0, status: "dnf",
      lapList: [carLap(2, 99, [33, 33, 33], 215, 5, true)], stopList: [], stints: [{fromLap: 1, toLap: 2, laps: 2}]},
  ],
  penalties: [{sessionTime: 150, text: "Bo: drive-through for speeding in the pit lane"},
    {sessionTime: 160.5, text: "Ann warned, next time a penalty"}],
};

test("a race: places, classes, laps with sectors, stops, stints, the fastest counted lap, penalties", function () {
  assert.deepEqual(resultsDocument({info: RACE_INFO, slots: RACE_SLOTS}, historyOf(RACE_STREAM)), RACE_RESULTS);
});

test("a race without its stream: the document's fields, no laps, no total", function () {
  const results = resultsDocument({info: RACE_INFO, slots: [RACE_SLOTS[0]]}, null, {unfinished: true});
  assert.equal(results.session.unfinished, true);
  assert.equal(results.fastestLap, null);
  assert.deepEqual(results.penalties, []);
  assert.deepEqual(results.cars, [{position: 1, classPosition: 1, class: "GT3", slotId: 0, driver: "Ann",
    vehicle: "Car #0", pitGroup: "Group 1", laps: 3, totalTime: null, gapToWinner: 0, lapsBehind: 0, bestLap: 90.5,
    bestLapNumber: null, bestSectors: [30.1, 30.2, 30.2], stops: 0, penalties: 0, status: "finished", lapList: [],
    stopList: [], stints: ONE_STINT}]);
});

test("practice: no total time, a run out of the garage is no stop, the fastest lap's tie goes to the first", function () {
  const info = Object.assign({}, RACE_INFO, {SessionID: "1", MaxLaps: "2147483647", SessionState: "5"});
  const stream = [].concat([pit("Ann", 0, "left the pit box", "20.0"), pit("Ann", 0, "exited the pit lane", "30.0")],
    lap("Ann", 0, 1, "40.000", "60.000", "70.000", "80.000"), lap("Bo", 1, 1, "30.000", "60.000", "90.000", "95.000"),
    lap("Ann", 0, 2, "30.000", "60.000", "90.000", "170.000"),
    [pit("Ann", 0, "entered the pit lane", "175.0"), pit("Ann", 0, "returned to the garage", "180.0")]);
  const slots = [slot(0, {DriverName: "Ann", Place: "2", Laps: "2", BestLap: "90.000", BestS1: "30.000",
    BestS2: "60.000", GapTime: "0.000", FinishStatus: "0"}),
  slot(1, {DriverName: "Bo", Place: "1", Laps: "1", BestLap: "90.000", BestS1: "30.000", BestS2: "60.000",
    FinishStatus: "0"})];
  const results = resultsDocument({info: info, slots: slots}, historyOf(stream));
  assert.deepEqual(results.session, {id: 1, kind: "Practice1", type: "practice", start: "2027-01-02T20:00:05",
    utcOffset: null, serverStart: null, sessionTime: 320.4, scheduledEnd: 3600, maxLaps: 2147483647, sessionState: 5,
    unfinished: false});
  assert.deepEqual(results.fastestLap, {position: 1, slotId: 1, driver: "Bo", lap: 1, time: 90, sessionTime: 95,
    sectors: [30, 30, 30]});
  const ann = results.cars[1];
  assert.deepEqual([ann.totalTime, ann.status, ann.bestLapNumber], [null, "running", 2]);
  assert.deepEqual(ann.lapList, [carLap(1, 70, [40, 20, 10], 80, 1, false), carLap(2, 90, [30, 30, 30], 170, 1, true)]);
  assert.deepEqual(ann.stopList, [{lap: 1, fromGarage: true, entered: null, stopped: null, left: 20, exited: 30},
    {lap: 3, fromGarage: false, entered: 175, stopped: 180, left: null, exited: null}]);
  assert.deepEqual(ann.stints, [{fromLap: 1, toLap: 3, laps: 3}], "none under way while in the garage");
});

test("a lap counted from the car's BestLap on, a race's total only with every lap", async function (t) {
  // Each case: the car's BestLap, Laps, and its lap lines' times (each lap with its sector lines at 30
  // and 60 seconds); whether each lap counted, the total.
  const cases = [
    ["a lap of the best's time counts", "90.000", "1", ["90.000"], [true], 90],
    ["a thousandth below the best does not", "90.000", "2", ["89.999", "90.000"], [false, true], 179.999],
    ["a thousandth above counts", "90.000", "1", ["90.001"], [true], 90.001],
    ["below the thousandth is the same time", "90.000", "1", ["89.9996"], [true], 90],
    ["no best: every lap counts", "-1.000", "1", ["95.000"], [true], 95],
    ["the history one lap short: no total", "90.000", "3", ["90.000", "91.000"], [true, true], null],
    ["no lap: no total", "-1.000", "0", [], [], null],
  ];
  for (const [what, best, laps, times, counted, total] of cases) {
    await t.test(what, function () {
      const lines = times.map(function (time, i) {
        return [["1", "30.000"], ["2", "60.000"], ["0", time]].map(function ([point, t]) {
          return "<Score et=\"1.0\">Ann(0) lap=" + (i + 1) + " point=" + point + " t=" + t + " et=" + (100 * (i + 1)) +
            ".000</Score>";
        });
      }).flat();
      const results = resultsDocument({info: RACE_INFO, slots: [slot(0, {Place: "1", BestLap: best, Laps: laps})]},
        historyOf(lines));
      assert.deepEqual(results.cars[0].lapList.map(function (one) {
        return one.counted;
      }), counted);
      assert.equal(results.cars[0].totalTime, total);
    });
  }
});

test("FinishStatus as a code", async function (t) {
  for (const [status, code] of [["0", "running"], ["1", "finished"], ["2", "dnf"], ["3", "dq"], ["4", "unknown"],
    ["-1", "unknown"], ["", "unknown"]]) {
    await t.test(status || "empty", function () {
      const results = resultsDocument({info: RACE_INFO, slots: [slot(0, {Place: "1", FinishStatus: status})]}, null);
      assert.equal(results.cars[0].status, code);
    });
  }
});

test("SessionID's kind and type", async function (t) {
  const cases = [[-1, "Session", "other"], [0, "TestDay", "testday"], [1, "Practice1", "practice"],
    [4, "Practice4", "practice"], [5, "Qualifying1", "qualifying"], [8, "Qualifying4", "qualifying"],
    [9, "Warmup", "warmup"], [10, "Race1", "race"], [13, "Race4", "race"], [14, "Session", "other"],
    [null, "Session", "other"]];
  for (const [id, kind, type] of cases) {
    await t.test(String(id), function () {
      assert.deepEqual(sessionKind(id), {kind: kind, type: type});
    });
  }
});

test("the plugin's local time as ISO 8601", async function (t) {
  for (const [text, iso] of [["2027-01-02-20-00-05", "2027-01-02T20:00:05"], ["0", null], ["", null],
    [undefined, null], ["2027-01-02-20-00", null], ["2027-01-02-20-00-05-1", null]]) {
    await t.test(String(text), function () {
      assert.equal(localTime(text), iso);
    });
  }
});

test("sectors from cumulative splits, in thousandths", async function (t) {
  const cases = [
    ["all three", [25.151, 56.652, 84.798], [25.151, 31.501, 28.146]],
    ["no float residue", [0.1, 0.3, 0.6], [0.1, 0.2, 0.3]],
    ["the splits unset", [-1, -1, 84.798], [null, null, null]],
    ["the second split unset", [25.151, -1, 84.798], [25.151, null, null]],
    ["the first split unset", [-1, 56.652, 84.798], [null, null, 28.146]],
    ["no lap", [25.151, 56.652, -1], [25.151, 31.501, null]],
    ["zero is unset", [0, 56.652, 84.798], [null, null, 28.146]],
    ["the smallest set split", [0.001, 0.002, 0.003], [0.001, 0.001, 0.001]],
    ["not a number", [NaN, NaN, NaN], [null, null, null]],
  ];
  for (const [what, [split1, split2, lapTime], sectors] of cases) {
    await t.test(what, function () {
      assert.deepEqual(sectorsOf(split1, split2, lapTime), sectors);
    });
  }
});

test("a new sector-1 line begins the lap's splits anew, the same one read again changes nothing, a late one for a lap done is passed over", function () {
  const history = historyOf([].concat(lap("Ann", 0, 1, "30.000", "60.000", "90.000", "100.000"),
    ["<Score et=\"100.1\">Ann(0) lap=1 point=1 t=31.000 et=100.1</Score>",
      "<Score et=\"130.0\">Ann(0) lap=2 point=1 t=30.000 et=130.000</Score>",
      "<Score et=\"130.1\">Ann(0) lap=2 point=1 t=29.000 et=130.100</Score>",
      "<Score et=\"160.0\">Ann(0) lap=2 point=2 t=59.000 et=160.000</Score>",
      "<Score et=\"130.1\">Ann(0) lap=2 point=1 t=29.000 et=130.100</Score>"]));
  const car = history.cars.get("0");
  assert.deepEqual([car.splits1[0], car.splits2[0], car.splits1[1], car.splits2[1], car.count], [30, 60, 29, 59, 1]);
});

test("the penalty lines are kept to the last 500", async function (t) {
  assert.equal(PENALTIES_KEPT, 500);
  for (const [count, first, kept] of [[499, "0", 499], [500, "0", 500], [501, "1", 500]]) {
    await t.test(String(count), function () {
      const lines = [];
      for (let i = 0; i < count; i++) {
        lines.push("<Penalty et=\"" + i + ".0\">" + i + "</Penalty>");
      }
      const penalties = resultsDocument({info: RACE_INFO, slots: []}, historyOf(lines)).penalties;
      assert.deepEqual([penalties.length, penalties[0].text, penalties[penalties.length - 1].text],
        [kept, first, String(count - 1)]);
    });
  }
});

test("the file's text: a lap, a stop or a list of sectors on one line", function () {
  assert.equal(jsonOf({a: 1, b: {c: "x", d: [1.5, null]}, e: [{f: 1, g: [2, 3]}, {f: 2, g: []}], h: [], i: null}),
    "{\n" +
    "  \"a\": 1,\n" +
    "  \"b\": {\"c\": \"x\", \"d\": [1.5, null]},\n" +
    "  \"e\": [\n" +
    "    {\"f\": 1, \"g\": [2, 3]},\n" +
    "    {\"f\": 2, \"g\": []}\n" +
    "  ],\n" +
    "  \"h\": [],\n" +
    "  \"i\": null\n" +
    "}\n");
  assert.deepEqual(JSON.parse(jsonOf(RACE_RESULTS)), RACE_RESULTS);
});
