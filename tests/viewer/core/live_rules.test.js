// The session head's and the state line's rules (live_rules.js): the halt rule, the flag's words,
// the banner, a new fastest lap while the page watches, and the kept document's choice.
import assert from "node:assert/strict";
import {test} from "node:test";
import * as R from "../../../viewer/live_rules.js";

const RACE = {SessionID: "10", MaxLaps: "8"};
const PRACTICE = {SessionID: "1", MaxLaps: "2147483647"};

// SessionState, YellowFlagState, session -> halted, under a full-course yellow, flag, banner.
const FLAGS = [
  ["0", "0", RACE, false, false, "Before the session", ""],
  ["5", "0", RACE, false, false, "Green flag", ""],
  ["8", "0", RACE, false, false, "Chequered flag", ""],
  ["9", "0", RACE, false, false, "Phase 9", ""],
  ["-1", "0", RACE, false, false, "Phase -1", ""],
  ["6", "0", RACE, false, true, "Full-course yellow", "Full-course yellow"],
  ["5", "1", RACE, false, true, "Full-course yellow", "Full-course yellow: the safety car is on its way"],
  ["5", "2", RACE, false, true, "Full-course yellow", "Full-course yellow: pits closed"],
  ["5", "5", RACE, false, true, "Full-course yellow", "Full-course yellow: green at the end of this lap"],
  ["5", "6", RACE, false, true, "Full-course yellow", "Full-course yellow ends: racing resumes"],
  ["6", "6", RACE, false, true, "Full-course yellow", "Full-course yellow ends: racing resumes"],
  ["5", "7", RACE, true, false, "Session stopped", "Red flag: the race is stopped"],
  ["6", "7", RACE, true, false, "Session stopped", "Red flag: the race is stopped"],
  ["7", "0", RACE, true, false, "Session stopped", "Red flag: the race is stopped"],
  ["7", "3", RACE, true, false, "Session stopped", "Red flag: the race is stopped"],
  ["7", "0", PRACTICE, true, false, "Session stopped", "Red flag: the session is stopped"],
  ["5", "8", RACE, false, false, "Green flag", ""],
  ["5", "-1", RACE, false, false, "Green flag", ""],
];

test("the halt rule, the flag's words and the banner", async function (t) {
  for (const [state, yellow, session, halted, fcy, flag, banner] of FLAGS) {
    await t.test("SessionState " + state + ", YellowFlagState " + yellow + ", session " + session.SessionID,
      function () {
        const info = Object.assign({SessionState: state, YellowFlagState: yellow}, session);
        assert.deepEqual([R.halted(info), R.underFullCourseYellow(info), R.flagText(info), R.bannerText(info)],
          [halted, fcy, flag, banner]);
      });
  }
});

function documentOf(start, id, bests) {
  return {info: {SessionStart: start, SessionID: id}, slots: bests.map(function ([driver, best]) {
    return {DriverName: driver, BestLap: best};
  })};
}

// Each case: documents one a second from 0 ms, each [SessionStart, SessionID, bests]; the lap
// announced after each (null: none), asked at the document's time.
const FASTEST = [
  ["the best already there when the page opens is not announced", [["S", "10", [["A", "90.000"]]]], [null]],
  ["a new best while the page watches is announced", [["S", "10", [["A", "90.000"]]],
    ["S", "10", [["A", "90.000"], ["B", "89.500"]]]], [null, {driver: "B", time: 89.5}]],
  ["a lap within half a thousandth is no new best", [["S", "10", [["A", "90.0000"]]], ["S", "10", [["B", "89.9996"]]]],
    [null, null]],
  ["a lap a thousandth faster is", [["S", "10", [["A", "90.000"]]], ["S", "10", [["B", "89.999"]]]],
    [null, {driver: "B", time: 89.999}]],
  ["the session's first best lap, set while the page watches, is announced", [["S", "10", [["A", "-1.0000"]]],
    ["S", "10", [["A", "91.000"]]]], [null, {driver: "A", time: 91}]],
  ["a new session drops the announcement", [["S", "10", [["A", "90.000"]]], ["S", "10", [["B", "89.000"]]],
    ["T", "10", [["C", "80.000"]]]], [null, {driver: "B", time: 89}, null]],
  ["the announcement stays while the next document has no new best", [["S", "10", [["A", "90.000"]]],
    ["S", "10", [["B", "89.000"]]], ["S", "10", [["B", "89.000"]]]], [null, {driver: "B", time: 89},
    {driver: "B", time: 89}]],
];

test("a new fastest lap while the page watches", async function (t) {
  for (const [what, documents, shown] of FASTEST) {
    await t.test(what, function () {
      let fastest = null;
      documents.forEach(function ([start, id, bests], i) {
        fastest = R.noteFastest(fastest, documentOf(start, id, bests), i * 1000);
        assert.deepEqual(R.fastestShown(fastest, i * 1000), shown[i], "after document " + (i + 1));
      });
    });
  }
});

test("the announcement lasts ten seconds", function () {
  let fastest = R.noteFastest(null, documentOf("S", "10", [["A", "90.000"]]), 0);
  fastest = R.noteFastest(fastest, documentOf("S", "10", [["B", "89.000"]]), 1000);
  assert.deepEqual([R.fastestShown(fastest, 10999), R.fastestShown(fastest, 11000)],
    [{driver: "B", time: 89}, null]);
});

const LIVE = {info: {SessionStart: "2027-01-02-05-07-31"}, slots: [{}]};
const STATUS = {info: {SessionStart: "0", ServerState: "3"}, slots: null};
const KEPT = {info: {SessionStart: "2027-01-02-05-07-31", SessionID: "10", TrackName: "Rivermoor Circuit"},
  slots: [{}]};
const OLDER = {info: {SessionStart: "2027-01-02-04-00-00", SessionID: "1", TrackName: "Rivermoor Circuit"},
  slots: [{}]};

// The document read, the kept one, the stream's header -> the kept one is this session's, the
// document the tower shows.
const KEPT_CASES = [
  ["a live document is shown as it is", LIVE, KEPT, {SessionStart: "2027-01-02-05-07-31"}, true, LIVE],
  ["between sessions, the kept document of the stream's session", STATUS, KEPT,
    {SessionStart: "2027-01-02-05-07-31"}, true, KEPT],
  ["between sessions, an earlier session's kept document is not shown", STATUS, OLDER,
    {SessionStart: "2027-01-02-05-07-31"}, false, null],
  ["a stream that names no session shows no kept document", STATUS, KEPT, {}, false, null],
  ["no kept document", STATUS, null, {SessionStart: "2027-01-02-05-07-31"}, false, null],
  ["a kept status form is no classification", STATUS, STATUS, {SessionStart: "0"}, false, null],
];

test("the kept document's choice", async function (t) {
  for (const [what, doc, kept, header, thisSessions, shown] of KEPT_CASES) {
    await t.test(what, function () {
      assert.equal(R.keptIsThisSessions(kept, header), thisSessions);
      assert.equal(R.documentShown(doc, kept, header), shown);
    });
  }
});

test("the state line between sessions says what the kept document is", async function (t) {
  const header = {SessionStart: "2027-01-02-05-07-31"};
  const stream = "CurrentStreamFiltered.xml";
  const cases = [
    ["this session's, ended", "Session ended", true, KEPT, header,
      "Session ended: Race 1 at Rivermoor Circuit, final classification"],
    ["this session's, last", "No session running", false, KEPT, header,
      "No session running; last session: Race 1 at Rivermoor Circuit, final classification"],
    ["an earlier session's, ended", "Session ended", true, OLDER, header, "Session ended: no final classification " +
      "was kept for this session; LastSessionScoring.xml holds Practice 1 at Rivermoor Circuit, started " +
      "2027-01-02 04:00:00"],
    ["an unnamed stream", "Session ended", true, OLDER, {}, "Session ended; CurrentStreamFiltered.xml does not " +
      "say which session this was, and LastSessionScoring.xml holds Practice 1 at Rivermoor Circuit, started " +
      "2027-01-02 04:00:00"],
    ["none kept", "Session ended", true, null, header, "Session ended"],
  ];
  for (const [what, state, ended, kept, streamHeader, line] of cases) {
    await t.test(what, function () {
      assert.equal(R.keptLine(state, ended, kept, streamHeader, stream), line);
    });
  }
});

test("raceControlUnverified: a car carrying race control's name", async function (t) {
  const cases = [
    ["no car of that name", ["Ann Berg", "Race Controller", "race control"], false],
    ["a driver named Race Control", ["Ann Berg", "Race Control"], true],
    ["a name that begins with it and a colon", ["Race Control: Ann"], true],
    ["a space before the colon reads otherwise", ["Race Control :"], false],
    ["no slots", null, false],
  ];
  for (const [what, names, unverified] of cases) {
    await t.test(what, function () {
      const slots = names && names.map(function (name) {
        return {DriverName: name};
      });
      assert.equal(R.raceControlUnverified(slots), unverified);
    });
  }
});

test("the data stopped: a failed read, or a live document unchanged for five seconds", async function (t) {
  const live = {info: {}, slots: []};
  const between = {info: {ServerState: "3"}, slots: null};
  const cases = [ // what, scoring, its read, ms since it changed, stopped
    ["nothing read yet", {doc: null}, {ok: false}, 60000, false],
    ["live, changed just now", {doc: live}, {ok: true}, 0, false],
    ["live, unchanged 4.999 s", {doc: live}, {ok: true}, 4999, false],
    ["live, unchanged 5 s", {doc: live}, {ok: true}, 5000, true],
    ["between sessions, unchanged a minute", {doc: between}, {ok: true}, 60000, false],
    ["the read failed after a document", {doc: live}, {ok: false}, 0, true],
    ["the read failed between sessions", {doc: between}, {ok: false}, 0, true],
  ];
  for (const [what, scoring, read, age, stopped] of cases) {
    await t.test(what, function () {
      assert.equal(R.dataStopped(100000, Object.assign({changedAt: 100000 - age}, scoring), read), stopped);
    });
  }
});
