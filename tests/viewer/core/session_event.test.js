// The event's kept sessions (session_event.js): the index read as the plugin writes it, which
// sessions form the shown document's event, and the bar's items.
import assert from "node:assert/strict";
import {test} from "node:test";
import {barItems, eventSessions, kindId, readIndex, sessionOf, stemOf} from "../../../viewer/session_event.js";

function session(kind, start, track, stem, stream = true) {
  return [
    "<Session>",
    " <Kind>" + kind + "</Kind>",
    " <Unfinished>" + (stem.includes("-Unfinished") ? 1 : 0) + "</Unfinished>",
    " <TrackName>" + track + "</TrackName>",
    " <SessionStart>" + start + "</SessionStart>",
    " <SessionTime>1834.2</SessionTime>",
    " <NumVehicles>20</NumVehicles>",
    " <First>Ana &amp; Costa</First>",
    " <ScoringFile>" + stem + "-Scoring.xml</ScoringFile>",
    " <ScoringBytes>48211</ScoringBytes>",
  ].concat(stream ? [" <StreamFile>" + stem + "-Stream.xml</StreamFile>", " <StreamBytes>1934870</StreamBytes>"] : [],
    ["</Session>"]);
}

function index(...sessions) {
  return ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<SessionIndex>"].concat(...sessions, ["</SessionIndex>", ""])
    .join("\r\n");
}

const EARLIER = session("Race1", "2027-01-02-21-00-00", "Rivermoor", "2027-01-02-21-00-00-Race1");
const PRACTICE = session("Practice1", "2027-01-03-20-00-05", "Rivermoor", "2027-01-03-20-00-05-Practice1");
const QUALIFYING = session("Qualifying1", "2027-01-03-20-31-40", "Rivermoor", "2027-01-03-20-31-40-Qualifying1", false);
const OTHER_TRACK = session("Practice2", "2027-01-03-20-40-00", "Lakeside &lt;GP&gt;", "2027-01-03-20-40-00-Practice2");
const RACE = session("Race1", "2027-01-03-21-05-54", "Rivermoor", "2027-01-03-21-05-54-Race1-Unfinished-2");

test("readIndex takes each session as the plugin lists it", function () {
  const sessions = readIndex(index(PRACTICE, QUALIFYING, OTHER_TRACK, RACE));
  assert.deepEqual(sessions[0], {name: "2027-01-03-20-00-05-Practice1", kind: "Practice1", unfinished: false,
    track: "Rivermoor", start: "2027-01-03-20-00-05", time: "1834.2", cars: "20", first: "Ana & Costa",
    scoringFile: "Sessions/2027-01-03-20-00-05-Practice1-Scoring.xml",
    streamFile: "Sessions/2027-01-03-20-00-05-Practice1-Stream.xml"});
  assert.equal(sessions[1].streamFile, "", "a session whose stream was not kept");
  assert.equal(sessions[2].track, "Lakeside <GP>", "the index's XML text decoded");
  assert.deepEqual([sessions[3].name, sessions[3].unfinished], ["2027-01-03-21-05-54-Race1-Unfinished-2", true]);
  assert.deepEqual(readIndex(index()), [], "an empty folder");
});

test("readIndex refuses what is not a whole index, and files not of the plugin's form", async function (t) {
  const whole = index(PRACTICE);
  const cases = [
    ["cut short", whole.slice(0, whole.indexOf("</Session>"))],
    ["without its end", whole.replace("</SessionIndex>", "")],
    ["a session left open", index(PRACTICE.slice(0, -1))],
    ["another document", whole.replace(/SessionIndex>/g, "rFactorScoring>")],
    ["a line of markup", whole.replace(" <First>", " <First><b>x</b>")],
    ["no declaration", whole.slice(whole.indexOf("\n") + 1)],
  ];
  for (const [what, text] of cases) {
    await t.test(what, function () {
      assert.throws(function () {
        readIndex(text);
      }, /not a whole session index/);
    });
  }
  const names = [
    ["a climb", "../Zolvarin.log"],
    ["another folder", "sub/2027-01-03-20-00-05-Practice1-Scoring.xml"],
    ["a suffix of 1", "2027-01-03-20-00-05-Practice1-1-Scoring.xml"],
    ["a suffix of 100", "2027-01-03-20-00-05-Practice1-100-Scoring.xml"],
    ["a kind past the last", "2027-01-03-20-00-05-Practice5-Scoring.xml"],
    ["a stream as the scoring file", "2027-01-03-20-00-05-Practice1-Stream.xml"],
  ];
  for (const [what, name] of names) {
    await t.test(what + " is no session", function () {
      const text = index(PRACTICE).replace("2027-01-03-20-00-05-Practice1-Scoring.xml", name);
      assert.deepEqual(readIndex(text), []);
    });
  }
  const stream = index(PRACTICE).replace("2027-01-03-20-00-05-Practice1-Stream.xml", "2027-01-03-20-00-05-Race1-Stream.xml");
  assert.equal(readIndex(stream)[0].streamFile, "", "another session's stream is not this one's story");
});

test("stemOf and kindId: the plugin's names at each limit and one past it", async function (t) {
  const cases = [
    ["2027-01-03-20-00-05-Practice4-Scoring.xml", "Scoring", "2027-01-03-20-00-05-Practice4"],
    ["2027-01-03-20-00-05-Practice0-Scoring.xml", "Scoring", ""],
    ["2027-01-03-20-00-05-Race4-2-Stream.xml", "Stream", "2027-01-03-20-00-05-Race4-2"],
    ["2027-01-03-20-00-05-Race1-99-Stream.xml", "Stream", "2027-01-03-20-00-05-Race1-99"],
    ["2027-01-03-20-00-05-Race1-100-Stream.xml", "Stream", ""],
    ["2027-01-03-20-00-05-Race1-1-Stream.xml", "Stream", ""],
    ["2027-01-03-20-00-05-Race1-Stream.xml", "Scoring", ""],
    ["2027-01-03-20-00-05-Session-Unfinished-Scoring.xml", "Scoring", "2027-01-03-20-00-05-Session-Unfinished"],
    ["2027-01-03-20-00-05-Race1-Scoring.xml.bak", "Scoring", ""],
  ];
  for (const [file, ending, stem] of cases) {
    await t.test(file, function () {
      assert.equal(stemOf(file, ending), stem);
    });
  }
  assert.deepEqual(["TestDay", "Practice1", "Practice4", "Qualifying1", "Qualifying4", "Warmup", "Race1", "Race4"]
    .map(kindId), [0, 1, 4, 5, 8, 9, 10, 13]);
  assert.ok(Number.isNaN(kindId("Session")) && Number.isNaN(kindId("Race5")) && Number.isNaN(kindId("toString")));
});

const ALL = readIndex(index(EARLIER, PRACTICE, QUALIFYING, OTHER_TRACK, RACE));
const names = function (sessions) {
  return sessions.map(function (s) {
    return s.name;
  });
};

test("eventSessions: the same track since this server's start", async function (t) {
  const info = {ServerStart: "2027-01-03-19-58-00", TrackName: "Rivermoor"};
  const cases = [
    ["this server's sessions on its track", info,
      ["2027-01-03-20-00-05-Practice1", "2027-01-03-20-31-40-Qualifying1", "2027-01-03-21-05-54-Race1-Unfinished-2"]],
    ["a session that started in the server's second belongs to it",
      {ServerStart: "2027-01-03-20-31-40", TrackName: "Rivermoor"},
      ["2027-01-03-20-31-40-Qualifying1", "2027-01-03-21-05-54-Race1-Unfinished-2"]],
    ["one second later it does not", {ServerStart: "2027-01-03-20-31-41", TrackName: "Rivermoor"},
      ["2027-01-03-21-05-54-Race1-Unfinished-2"]],
    ["the other track", {ServerStart: "2027-01-03-19-58-00", TrackName: "Lakeside <GP>"},
      ["2027-01-03-20-40-00-Practice2"]],
    ["the earlier server's", {ServerStart: "2027-01-02-20-00-00", TrackName: "Rivermoor"},
      ["2027-01-02-21-00-00-Race1", "2027-01-03-20-00-05-Practice1", "2027-01-03-20-31-40-Qualifying1",
        "2027-01-03-21-05-54-Race1-Unfinished-2"]],
    ["no server start known", {ServerStart: "0", TrackName: "Rivermoor"}, []],
    ["no document", null, []],
  ];
  for (const [what, shown, expected] of cases) {
    await t.test(what, function () {
      assert.deepEqual(names(eventSessions(ALL, shown)), expected);
    });
  }
  const unknownStart = readIndex(index(session("Practice1", "0", "Rivermoor", "2027-01-03-20-00-05-Practice1")));
  assert.deepEqual(eventSessions(unknownStart, info), [], "a session whose start is not known is of no event");
});

test("barItems: the event's ended sessions, the running one last, the one shown marked", async function (t) {
  const event = eventSessions(ALL, {ServerStart: "2027-01-03-19-58-00", TrackName: "Rivermoor"});
  const [practice, qualifying, race] = event;
  const earlier = ALL[0];
  const raceInfo = {SessionStart: "2027-01-03-21-05-54", SessionID: "10"};
  const cases = [
    ["the race running, none chosen", true, null, null, [[practice.name, false], [qualifying.name, false],
      [race.name, false], ["", true]]],
    ["the race running, practice chosen", true, null, practice, [[practice.name, true], [qualifying.name, false],
      [race.name, false], ["", false]]],
    ["after the race, the kept race shown by itself", false, raceInfo, null, [[practice.name, false],
      [qualifying.name, false], [race.name, true]]],
    ["a session of another event chosen stays first", true, null, earlier, [[earlier.name, true],
      [practice.name, false], [qualifying.name, false], [race.name, false], ["", false]]],
    ["between sessions with nothing kept shown", false, null, null, [[practice.name, false],
      [qualifying.name, false], [race.name, false]]],
  ];
  for (const [what, running, shownInfo, chosen, expected] of cases) {
    await t.test(what, function () {
      assert.deepEqual(barItems(event, running, shownInfo, chosen).map(function (item) {
        return [item.name, item.current];
      }), expected);
    });
  }
});

test("sessionOf: the kept session of a start and kind, the latest of them", function () {
  const twice = readIndex(index(session("Race1", "2027-01-03-21-05-54", "Rivermoor", "2027-01-03-21-05-54-Race1"),
    session("Race1", "2027-01-03-21-05-54", "Rivermoor", "2027-01-03-21-05-54-Race1-2")));
  assert.equal(sessionOf(twice, {SessionStart: "2027-01-03-21-05-54", SessionID: "10"}).name,
    "2027-01-03-21-05-54-Race1-2");
  assert.equal(sessionOf(twice, {SessionStart: "2027-01-03-21-05-54", SessionID: "11"}), null, "another kind");
  assert.equal(sessionOf(twice, {SessionStart: "2027-01-03-21-05-55", SessionID: "10"}), null, "another start");
});
