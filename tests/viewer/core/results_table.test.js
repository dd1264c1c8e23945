// The classification to take away (results_table.js): its CSV file, one kind of value a column, and
// the print sheet's rows and line.
import assert from "node:assert/strict";
import {test} from "node:test";
import {csvOf, csvRows, duration, fileName, printFacts, printRows} from "../../../viewer/results_table.js";

const HEAD = "\"position\",\"classPosition\",\"class\",\"grid\",\"carNumber\",\"driver\",\"team\",\"vehicle\"," +
  "\"pitGroup\",\"laps\",\"totalTime\",\"gapToWinner\",\"lapsBehind\",\"bestLap\",\"bestLapNumber\",\"stops\"," +
  "\"penalties\",\"status\"";

test("the CSV: a byte order mark, every field quoted, CRLF, formulas led by an apostrophe", async function (t) {
  const cases = [
    ["plain", [["1", "Ann"]], "\"1\",\"Ann\""],
    ["a quote doubled", [["Ann \"The Rocket\" Berg"]], "\"Ann \"\"The Rocket\"\" Berg\""],
    ["=, +, -, @, tab and CR lead a formula", [["=1+1", "+1", "-1", "@SUM(A1)", "\tx", "\rx"]],
      "\"'=1+1\",\"'+1\",\"'-1\",\"'@SUM(A1)\",\"'\tx\",\"'\rx\""],
    ["a formula after spaces, a tab or quotes", [["  =1+1", " \t@A1", "\"=1+1", "'-1", " \"'+1"]],
      "\"'  =1+1\",\"' \t@A1\",\"'\"\"=1+1\",\"''-1\",\"' \"\"'+1\""],
    ["full-width signs lead a formula", [["\uff1d1+1", "\uff0b1", "\uff0d1", "\uff20A1", " \uff1dA1"]],
      "\"'\uff1d1+1\",\"'\uff0b1\",\"'\uff0d1\",\"'\uff20A1\",\"' \uff1dA1\""],
    ["a formula sign inside is text", [["a=1", "Ann -1", "1 + 1"]], "\"a=1\",\"Ann -1\",\"1 + 1\""],
    ["a right-to-left override or letter is isolated", [["\u202eAnn", "\u05d3\u05df", "Ann"]],
      "\"\u2068\u202eAnn\u2069\",\"\u2068\u05d3\u05df\u2069\",\"Ann\""],
    ["a formula is guarded before it is isolated", [["=\u202e1"]], "\"\u2068'=\u202e1\u2069\""],
    ["a line end inside stays inside its field", [["a\nb"]], "\"a\nb\""],
    ["nothing is an empty field", [[undefined, null, ""]], "\"\",\"\",\"\""],
    ["a number is never guarded, a negative one neither", [[-1, -0.5, 12, "-0.5"]], "\"-1\",\"-0.5\",\"12\",\"'-0.5\""],
  ];
  for (const [what, rows, line] of cases) {
    await t.test(what, function () {
      assert.equal(csvOf(rows), "\ufeff" + HEAD + "\r\n" + line + "\r\n");
    });
  }
});

test("duration", async function (t) {
  for (const [thousandths, text] of [[0, "0:00.000"], [59999, "0:59.999"], [60000, "1:00.000"],
    [3599999, "59:59.999"], [3600000, "1:00:00.000"], [5025678, "1:23:45.678"]]) {
    await t.test(String(thousandths), function () {
      assert.equal(duration(thousandths), text);
    });
  }
});

// A results document as results_document.js makes it, written out: a race of four.
function car(position, fields) {
  return Object.assign({position: position, classPosition: position, class: "GT3", slotId: position + 10,
    driver: "D" + position, vehicle: "V", pitGroup: "Group 1", laps: 3, totalTime: null, gapToWinner: 1.25,
    lapsBehind: 0, bestLap: 90.5, bestLapNumber: 2, bestSectors: [30, 30, 30.5], stops: 1, penalties: 0,
    status: "finished", lapList: [], stopList: [], stints: []}, fields);
}

const SESSION = {id: 10, kind: "Race1", type: "race", start: "2027-01-02T20:00:05", utcOffset: null, serverStart: null,
  sessionTime: 900.4, scheduledEnd: 3600, maxLaps: 3, sessionState: 8, unfinished: false};
const RACE = {schemaVersion: 1, track: {name: "Rivermoor Circuit", length: 3714}, session: SESSION,
  fastestLap: {position: 2, slotId: 12, driver: "D2", lap: 2, time: 90.123, sessionTime: 190.5, sectors: [30, 30, 30.123]},
  cars: [car(1, {totalTime: 272.3, gapToWinner: 0}), car(2, {grid: 4, carNumber: "07", team: "Halden"}),
    car(3, {class: "GT4", classPosition: 1, laps: 2, lapsBehind: 1, gapToWinner: 95, status: "running",
      bestLapNumber: null}),
    car(4, {laps: 1, lapsBehind: 2, gapToWinner: null, bestLap: null, bestLapNumber: null, status: "dnf"}),
    car(5, {gapToWinner: 3.5, status: "dq", penalties: 2})],
  penalties: []};

test("the CSV's rows: the document's fields, times to the thousandth, empty where it gives none", function () {
  assert.deepEqual(csvRows(RACE), [
    [1, 1, "GT3", "", "", "D1", "", "V", "Group 1", 3, "272.300", "0.000", 0, "90.500", 2, 1, 0, "finished"],
    [2, 2, "GT3", 4, "07", "D2", "Halden", "V", "Group 1", 3, "", "1.250", 0, "90.500", 2, 1, 0, "finished"],
    [3, 1, "GT4", "", "", "D3", "", "V", "Group 1", 2, "", "95.000", 1, "90.500", "", 1, 0, "running"],
    [4, 4, "GT3", "", "", "D4", "", "V", "Group 1", 1, "", "", 2, "", "", 1, 0, "dnf"],
    [5, 5, "GT3", "", "", "D5", "", "V", "Group 1", 3, "", "3.500", 0, "90.500", 2, 1, 2, "dq"],
  ]);
  assert.equal(csvOf(csvRows(RACE)).split("\r\n")[1],
    "\"1\",\"1\",\"GT3\",\"\",\"\",\"D1\",\"\",\"V\",\"Group 1\",\"3\",\"272.300\",\"0.000\",\"0\",\"90.500\",\"2\",\"1\",\"0\",\"finished\"");
});

test("the print sheet: the winner's race time, the others' gaps, laps down or status", function () {
  assert.deepEqual(printRows(RACE), [
    [1, 1, "D1", "V", "GT3", 3, "4:32.300", "1:30.500", 2, 1, "Finished"],
    [2, 2, "D2", "V", "GT3", 3, "1.250", "1:30.500", 2, 1, "Finished"],
    [3, 1, "D3", "V", "GT4", 2, "1 lap", "1:30.500", "", 1, "Running"],
    [4, 4, "D4", "V", "GT3", 1, "DNF", "", "", 1, "DNF"],
    [5, 5, "D5", "V", "GT3", 3, "DQ", "1:30.500", 2, 1, "DQ"],
  ]);
  assert.deepEqual(printFacts(RACE), {date: "2027-01-02 20:00", fastest: {driver: "D2", time: "1:30.123", lap: 2}});
  assert.deepEqual(printFacts(Object.assign({}, RACE, {fastestLap: null, session: Object.assign({}, SESSION,
    {start: null})})), {date: "", fastest: null});
});

test("a timed session: the fastest's best lap, the others' gaps; a retired or disqualified car's status", function () {
  const practice = Object.assign({}, RACE, {session: Object.assign({}, SESSION, {type: "practice"})});
  assert.deepEqual(printRows(practice).map(function (row) {
    return row[6];
  }), ["1:30.500", "1.250", "95.000", "DNF", "DQ"]);
  const noTime = Object.assign({}, RACE, {session: practice.session, cars: [car(1, {bestLap: null})]});
  assert.equal(printRows(noTime)[0][6], "");
});

test("the file's name: letters and digits of track, session and start", function () {
  const shown = {info: {TrackName: "Rivermoor Circuit", SessionID: "10", SessionStart: "2027-01-02-05-07-31"}};
  assert.equal(fileName(shown, "csv"), "Rivermoor-Circuit-Race-1-2027-01-02-05-07-31.csv");
  assert.equal(fileName(shown, "json"), "Rivermoor-Circuit-Race-1-2027-01-02-05-07-31.json");
});
