// The one reader of the page's address (address.js), and the address with a choice kept in it.
import assert from "node:assert/strict";
import {test} from "node:test";
import {addressWith, readAddress, sessionChosen} from "../../../viewer/address.js";

const DEFAULTS = {overlay: "", classFilter: null, grouped: false, rows: 10, showInterval: false, focus: null,
  theme: "", chat: true, gapToChosen: false, filters: [], delaySeconds: 0, session: ""};

// A query -> what differs from DEFAULTS.
const CASES = [
  ["no query", "", {}],
  ["a class", "?class=GT4", {classFilter: "GT4"}],
  ["an empty class is a class filter", "?class=", {classFilter: ""}],
  ["grouped by class", "?group=class", {grouped: true}],
  ["grouped by anything else is not", "?group=team", {}],
  ["the tower overlay", "?overlay=tower&rows=5&show=int&theme=light", {overlay: "tower", rows: 5,
    showInterval: true, theme: "light"}],
  ["the map overlay", "?overlay=map", {overlay: "map"}],
  ["an overlay with a space after it", "?overlay=tower%20", {overlay: "tower"}],
  ["an overlay with spaces and capitals", "?overlay=%20Map%09", {overlay: "map"}],
  ["an overlay the page lacks is the whole page", "?overlay=towers", {}],
  ["an overlay of two words is the whole page", "?overlay=tower%20map", {}],
  ["an empty overlay", "?overlay=", {}],
  ["a transparent theme", "?theme=transparent", {theme: "transparent"}],
  ["a theme the page lacks", "?theme=dark", {}],
  ["one row", "?rows=1", {rows: 1}],
  ["no rows is the default", "?rows=0", {}],
  ["fewer than none is one", "?rows=-3", {rows: 1}],
  ["128 rows, the most", "?rows=128", {rows: 128}],
  ["one past the most", "?rows=129", {rows: 128}],
  ["rows that are no number", "?rows=many", {}],
  ["a focus driver, decoded", "?focus=Ann%20Berg", {focus: "Ann Berg"}],
  ["no chat", "?chat=0", {chat: false}],
  ["chat=1 is chat", "?chat=1", {}],
  ["the gap to the chosen car", "?gap=chosen", {gapToChosen: true}],
  ["race control's filters", "?rc=flag,penalty", {filters: ["flag", "penalty"]}],
  ["a delay", "?delay=12.5", {delaySeconds: 12.5}],
  ["an hour, the longest delay", "?delay=3600", {delaySeconds: 3600}],
  ["one past the longest", "?delay=3601", {delaySeconds: 3600}],
  ["no delay", "?delay=0", {}],
  ["a delay below none", "?delay=-5", {}],
  ["a delay that is no number", "?delay=soon", {}],
  ["a kept session, as the address spells it", "?session=2027-01-03-20-00-05-Practice1",
    {session: "2027-01-03-20-00-05-Practice1"}],
  ["an empty session is none", "?session=", {}],
  ["a session that climbs is only text here", "?session=..%2FZolvarin.log", {session: "../Zolvarin.log"}],
];

test("readAddress", async function (t) {
  for (const [what, query, differs] of CASES) {
    await t.test(what, function () {
      assert.deepEqual(readAddress(query), Object.assign({}, DEFAULTS, differs));
    });
  }
});

test("addressWith keeps a choice in the address, and an empty one out of it", function () {
  assert.equal(addressWith("http://host/z/index.html?class=GT3", "focus", "Ann Berg"),
    "http://host/z/index.html?class=GT3&focus=Ann+Berg");
  assert.equal(addressWith("http://host/z/index.html?focus=Ann&class=GT3", "focus", ""),
    "http://host/z/index.html?class=GT3");
  assert.equal(addressWith("http://host/z/?rc=flag", "rc", "flag,fcy"), "http://host/z/?rc=flag%2Cfcy");
});

test("sessionChosen takes only a name of the index, exactly", async function (t) {
  const practice = {name: "2027-01-03-20-00-05-Practice1", scoringFile: "Sessions/2027-01-03-20-00-05-Practice1-Scoring.xml"};
  const race = {name: "2027-01-03-21-05-54-Race1-2", scoringFile: "Sessions/2027-01-03-21-05-54-Race1-2-Scoring.xml"};
  const sessions = [practice, race];
  const cases = [
    ["a name of the index", "2027-01-03-20-00-05-Practice1", practice],
    ["a name with its suffix", "2027-01-03-21-05-54-Race1-2", race],
    ["none", "", null],
    ["a name the index lacks", "2027-01-03-21-05-54-Race1", null],
    ["a file name, not a session's", "2027-01-03-20-00-05-Practice1-Scoring.xml", null],
    ["the folder and the name", "Sessions/2027-01-03-20-00-05-Practice1", null],
    ["a climb", "../Zolvarin.log", null],
    ["a name with a space after it", "2027-01-03-20-00-05-Practice1 ", null],
    ["in other letters", "2027-01-03-20-00-05-practice1", null],
  ];
  for (const [what, value, expected] of cases) {
    await t.test(what, function () {
      assert.equal(sessionChosen(value, sessions), expected);
    });
  }
  assert.equal(sessionChosen("2027-01-03-20-00-05-Practice1", null), null, "before the index is read");
});
