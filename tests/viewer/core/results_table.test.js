// The classification to take away (results_table.js): its CSV file and the rows' times.
import assert from "node:assert/strict";
import {test} from "node:test";
import {csvOf, duration, fileName, rowsOf} from "../../../viewer/results_table.js";

const HEAD = "\"Position\",\"Slot\",\"Driver\",\"Vehicle\",\"Class\",\"Laps\",\"Time or gap\",\"Best lap\"," +
  "\"Best lap on lap\",\"Pit stops\",\"Status\"";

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
    ["nothing is an empty field", [[undefined, ""]], "\"\",\"\""],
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

function slot(place, fields) {
  return Object.assign({Place: String(place), SlotID: String(place), DriverName: "D" + place, VehicleName: "V",
    VehicleClass: "GT3", Laps: "3", BestLap: "90.5", GapTime: "0", GapLaps: "0", Pitstops: "1",
    FinishStatus: "1"}, fields);
}

test("the rows: the winner's race time from the history's laps, the others' gaps or status", function () {
  const history = {cars: new Map([["1", {count: 3, lapTimes: [91.1, 90.5, 90.7]}]])};
  const shown = {info: {SessionID: "10", MaxLaps: "3"}, slots: [slot(2, {GapTime: "1.25"}),
    slot(3, {GapLaps: "1", Laps: "2", FinishStatus: "0"}), slot(4, {GapLaps: "1", Laps: "2", FinishStatus: "2"}),
    slot(5, {GapTime: "87.215", FinishStatus: "3"}), slot(1)]};
  assert.deepEqual(rowsOf(shown, history), [
    ["1", "1", "D1", "V", "GT3", "3", "4:32.300", "1:30.500", "2", "1", "Finished"],
    ["2", "2", "D2", "V", "GT3", "3", "1.250", "1:30.500", "", "1", "Finished"],
    ["3", "3", "D3", "V", "GT3", "2", "1 lap", "1:30.500", "", "1", "Running"],
    ["4", "4", "D4", "V", "GT3", "2", "DNF", "1:30.500", "", "1", "DNF"],
    ["5", "5", "D5", "V", "GT3", "3", "DQ", "1:30.500", "", "1", "DQ"],
  ]);
});

test("a retired or disqualified car's status stands in its gap in practice too", function () {
  const shown = {info: {SessionID: "1", MaxLaps: "2147483647"}, slots: [slot(1), slot(2, {GapTime: "0.5"}),
    slot(3, {GapTime: "2.5", FinishStatus: "2"}), slot(4, {GapTime: "3.5", FinishStatus: "3"})]};
  assert.deepEqual(rowsOf(shown, null).map(function (row) {
    return row[6];
  }), ["1:30.500", "0.500", "DNF", "DQ"]);
});

test("the file's name: letters and digits of track, session and start", function () {
  assert.equal(fileName({info: {TrackName: "Rivermoor Circuit", SessionID: "10", SessionStart: "2027-01-02-05-07-31"}}),
    "Rivermoor-Circuit-Race-1-2027-01-02-05-07-31.csv");
});
