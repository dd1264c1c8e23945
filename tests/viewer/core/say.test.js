// The page's words with their values (say.js): a value that could turn the words round it is
// isolated, any other stands as it is.
import assert from "node:assert/strict";
import {test} from "node:test";
import {isolated, say} from "../../../viewer/say.js";

test("a value that could turn its neighbours is isolated", async function (t) {
  const cases = [
    ["a right-to-left override", "\u202eAnn Berg", "\u2068\u202eAnn Berg\u2069"],
    ["a right-to-left embedding left open", "Ann\u202b", "\u2068Ann\u202b\u2069"],
    ["a Hebrew name", "\u05d3\u05df", "\u2068\u05d3\u05df\u2069"],
    ["an Arabic name", "\u0639\u0644\u064a", "\u2068\u0639\u0644\u064a\u2069"],
    ["a right-to-left mark", "Ann\u200f", "\u2068Ann\u200f\u2069"],
    ["an isolate of its own", "\u2067Ann", "\u2068\u2067Ann\u2069"],
    ["a left-to-right name", "Ann Berg", "Ann Berg"],
    ["accents and CJK", "Jos\u00e9 \u5c71\u7530", "Jos\u00e9 \u5c71\u7530"],
    ["a number", 12, "12"],
  ];
  for (const [what, value, expected] of cases) {
    await t.test(what, function () {
      assert.equal(isolated(value), expected);
    });
  }
});

test("say isolates each value from the word's own text", function () {
  assert.equal(say("map.car", {place: 7, driver: "\u202eAnn"}), "P7 \u2068\u202eAnn\u2069");
  assert.equal(say("control.fastest", {name: "\u05d3\u05df", time: "1:30.000", lap: 4}),
    "Fastest lap: \u2068\u05d3\u05df\u2069, 1:30.000 on lap 4");
  assert.equal(say("map.car", {place: 7, driver: "Ann"}), "P7 Ann");
});
