// The tower's one column table (tower.js): its columns in order with their header words, and the
// style rules of the widths that hide them, as the page's style sheet had them written out.
import assert from "node:assert/strict";
import {test} from "node:test";
import {COLUMNS, widthRules} from "../../../viewer/tower.js";

test("the columns, left to right, with their header's words", function () {
  assert.deepEqual(COLUMNS.map(function (column) {
    return [column.key, column.word, column.title || ""];
  }), [
    ["pos", "column.pos", ""], ["pic", "column.pic", "column.pic.title"], ["driver", "column.driver", ""],
    ["class", "column.class", ""], ["vehicle", "column.vehicle", ""], ["laps", "column.laps", ""],
    ["gap", "column.gap", ""], ["int", "column.int", ""], ["gapint", "column.gapint", ""],
    ["last", "column.last", ""], ["best", "column.best", ""], ["sector", "column.s1", ""],
    ["sector", "column.s2", ""], ["sector", "column.s3", ""], ["speed", "column.speed", ""],
    ["pen", "column.pen", "column.pen.title"], ["pit", "column.pit", ""], ["pitmark", "column.pit", ""], ["stops", "column.stops", ""],
    ["status", "column.status", ""], ["gained", "column.gained", "column.gained.title"],
  ]);
});

test("the widths that hide them", function () {
  assert.deepEqual(widthRules(COLUMNS), [
    ".col-gapint, .col-pitmark { display: none; }",
    "@media (max-width: 1700px) { .col-vehicle, .col-speed { display: none; } }",
    "@media (max-width: 1100px) { .col-pic, .col-stops, .col-gained { display: none; } }",
    "@media (max-width: 1000px) { .col-sector, .col-pen { display: none; } }",
    "@media (max-width: 700px) { .col-class, .col-laps, .col-gap, .col-int, .col-best, .col-pit, .col-status " +
      "{ display: none; } .col-gapint, .col-pitmark { display: table-cell; } body.timed .col-gapint, body.timed .col-last " +
      "{ display: none; } body.timed .col-gap, body.timed .col-best { display: table-cell; } }",
  ]);
});

test("a column added with a width of its own gets a rule of its own", function () {
  assert.deepEqual(widthRules([{key: "a", hide: 800}, {key: "b", only: 500}, {key: "c"}]), [
    ".col-b { display: none; }",
    "@media (max-width: 800px) { .col-a { display: none; } }",
    "@media (max-width: 500px) { .col-b { display: table-cell; } }",
  ]);
});
