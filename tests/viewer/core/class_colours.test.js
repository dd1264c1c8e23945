// The one class colour rule (class_colours.js): a function of the document alone, so that every
// viewer, whenever it joined, gives a class the same colour.
import assert from "node:assert/strict";
import {test} from "node:test";
import {classColour, classColours} from "../../../viewer/class_colours.js";

function slots(classes) {
  return classes.map(function (name, i) {
    return {SlotID: String(i), Place: String(i + 1), VehicleClass: name};
  });
}

// The classes of the slots in place order -> each class's colour.
const CASES = [
  ["one class", ["GT3", "GT3"], {GT3: 0}],
  ["by name, whatever the places", ["GT4", "GT3", "GT4"], {GT3: 0, GT4: 1}],
  ["the same classes in another order agree", ["GT3", "GT4", "GT4"], {GT3: 0, GT4: 1}],
  ["by code point, capitals first, not by the browser's language", ["b", "B", "a"], {B: 0, a: 1, b: 2}],
  ["eight classes: eight colours", ["A", "B", "C", "D", "E", "F", "G", "H"],
    {A: 0, B: 1, C: 2, D: 3, E: 4, F: 5, G: 6, H: 7}],
  ["a ninth class wears the first colour again", ["A", "B", "C", "D", "E", "F", "G", "H", "I"],
    {A: 0, B: 1, C: 2, D: 3, E: 4, F: 5, G: 6, H: 7, I: 0}],
  ["an empty class name is a class", ["", "GT3"], {"": 0, GT3: 1}],
];

test("classColours", async function (t) {
  for (const [what, classes, colours] of CASES) {
    await t.test(what, function () {
      assert.deepEqual(Object.fromEntries(classColours(slots(classes))), colours);
    });
  }
});

test("a page at lap 1 and a viewer who joins at lap 5 agree", function () {
  const lap1 = slots(["LMP2", "GT3", "GT3", "LMP2"]);
  const lap5 = slots(["GT3", "LMP2", "LMP2", "GT3"]); // a GT3 leads now
  assert.deepEqual([classColour(lap1, "GT3"), classColour(lap1, "LMP2")], [0, 1]);
  assert.deepEqual([classColour(lap5, "GT3"), classColour(lap5, "LMP2")], [0, 1]);
});

test("a class the document does not name wears the first colour", function () {
  assert.equal(classColour(slots(["GT3", "GT4"]), "LMP2"), 0);
});
