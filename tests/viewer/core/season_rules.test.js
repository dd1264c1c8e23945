// The season page's rules (season_rules.js): the standings' cells and rows, the decisions in
// words, a round's results, the servers the live view may read, a split's tower, the address.
import assert from "node:assert/strict";
import {test} from "node:test";
import * as S from "../../../viewer/season_rules.js";

const TIME = {kind: "time", server: "Split A", session: "Race1", seconds: 5, reason: "Unsafe rejoin"};
const PLACE = {kind: "position", server: "Split A", session: "Race1", positions: 1, reason: "Track limits"};
const PLACES = {kind: "position", server: "Split B", session: "Race2", positions: 3, reason: "Causing a collision"};
const DSQ = {kind: "disqualification", server: "Split B", session: "Race1", reason: "Ride height"};
const POINT = {kind: "points", server: "Split A", session: "Race1", points: 1, reason: "Blue flags"};
const POINTS = {kind: "points", server: "Split A", session: "Race1", points: 10, reason: "Blue flags"};

test("each kind of decision in words, with its session, split and reason", async function (t) {
  const cases = [
    [TIME, "Race1 on Split A: 5 s added (Unsafe rejoin)"],
    [{...TIME, seconds: 2.5}, "Race1 on Split A: 2.5 s added (Unsafe rejoin)"],
    [PLACE, "Race1 on Split A: dropped 1 place (Track limits)"],
    [PLACES, "Race2 on Split B: dropped 3 places (Causing a collision)"],
    [DSQ, "Race1 on Split B: disqualified (Ride height)"],
    [POINT, "Race1 on Split A: 1 point taken (Blue flags)"],
    [POINTS, "Race1 on Split A: 10 points taken (Blue flags)"],
    [{kind: "licence", server: "S", session: "Race1", reason: "Warned"}, "Race1 on S: Warned"],
  ];
  for (const [penalty, words] of cases) {
    await t.test(words, function () {
      assert.equal(S.penaltyText(penalty), words);
    });
  }
});

test("a round's cell: points, not started, dropped, disqualified, decisions", async function (t) {
  const round = {round: 2, started: true, points: 18, dropped: false, disqualified: false, penalties: []};
  const cases = [
    ["counted", round, {text: "18", dropped: false, disqualified: false, penalties: []}],
    ["dropped", {...round, dropped: true}, {text: "18", dropped: true, disqualified: false, penalties: []}],
    ["did not start", {...round, started: false, points: 0, dropped: true},
      {text: "\u2013", dropped: true, disqualified: false, penalties: []}],
    ["disqualified", {...round, points: 0, disqualified: true, penalties: [DSQ]},
      {text: "DSQ", dropped: false, disqualified: true, penalties: ["Race1 on Split B: disqualified (Ride height)"]}],
    ["below zero after a deduction", {...round, points: -4, penalties: [POINTS]},
      {text: "-4", dropped: false, disqualified: false, penalties: ["Race1 on Split A: 10 points taken (Blue flags)"]}],
    ["a team's round (no started)", {round: 2, points: 40, dropped: false},
      {text: "40", dropped: false, disqualified: false, penalties: []}],
  ];
  for (const [what, entry, cell] of cases) {
    await t.test(what, function () {
      assert.deepEqual(S.roundCell({rounds: [{round: 1, points: 99}, entry]}, 2), cell);
    });
  }
  await t.test("a round the row does not hold is empty", function () {
    assert.deepEqual(S.roundCell({rounds: [round]}, 3), {text: "", dropped: false, disqualified: false, penalties: []});
  });
});

const STANDINGS = {
  format: "zolvarin-standings-1", league: "Cup", season: "2027",
  rounds: [{number: 1, name: "Rivermoor", held: true, sessions: []}, {number: 2, name: "Hollow Bay", held: true,
    sessions: [{server: "A", session: "Race1", start: "", results: "results/r2-A.json"},
      {server: "B", session: "Race1", start: "", results: "https://elsewhere.example/r2-B.json"},
      {server: "C", session: "Race1", start: "", results: "results/../../secret.json"},
      {server: "D", session: "Race1", start: ""}]},
  {number: 3, name: "Kestrel", held: false, sessions: []}],
  after: [{round: 1, drivers: [], teams: [], classes: []},
    {round: 2, drivers: [{position: 1, driver: "Ben", team: "Marlow", "class": "Pro", points: 25, wins: 1,
      rounds: [{round: 1, started: true, points: 18, dropped: true, disqualified: false, penalties: []},
        {round: 2, started: true, points: 25, dropped: false, disqualified: false, penalties: [TIME, PLACE]}]},
    {position: 2, driver: "Cleo", team: "Alder", "class": "Am", points: 0, wins: 0,
      rounds: [{round: 2, started: true, points: 0, dropped: false, disqualified: true, penalties: [DSQ]}]}],
    teams: [{position: 1, team: "Alder", points: 40, drivers: ["Ann", "Cleo"],
      rounds: [{round: 1, points: 40, dropped: false}, {round: 2, points: 18, dropped: true}]}], classes: []}],
  unmatched: [],
};

test("the standings after a round, its columns and rows", async function (t) {
  await t.test("the chosen round, or the latest for any other", function () {
    assert.equal(S.standingsAfter(STANDINGS, 1).round, 1);
    assert.equal(S.standingsAfter(STANDINGS, 2).round, 2);
    assert.equal(S.standingsAfter(STANDINGS, 3).round, 2);
    assert.equal(S.standingsAfter(STANDINGS, null).round, 2);
    assert.equal(S.standingsAfter({...STANDINGS, after: []}, null), null);
  });
  await t.test("the columns are the league's rounds up to the shown one", function () {
    assert.deepEqual(S.roundColumns(STANDINGS, {round: 1}), [{number: 1, name: "Rivermoor", held: true}]);
    assert.deepEqual(S.roundColumns(STANDINGS, {round: 2}).map((c) => c.number), [1, 2]);
  });
  const columns = S.roundColumns(STANDINGS, {round: 2});
  await t.test("a driver's row", function () {
    assert.deepEqual(S.driverRows(STANDINGS.after[1].drivers, columns)[0], {key: "Ben", position: "1", driver: "Ben",
      team: "Marlow", className: "Pro", points: "25", wins: "1", cells: [
        {text: "18", dropped: true, disqualified: false, penalties: []},
        {text: "25", dropped: false, disqualified: false, penalties: ["Race1 on Split A: 5 s added (Unsafe rejoin)",
          "Race1 on Split A: dropped 1 place (Track limits)"]}]});
  });
  await t.test("a team's row", function () {
    assert.deepEqual(S.teamRows(STANDINGS.after[1].teams, columns), [{key: "Alder", position: "1", team: "Alder",
      drivers: "Ann, Cleo", points: "40", cells: [{text: "40", dropped: false, disqualified: false, penalties: []},
        {text: "18", dropped: true, disqualified: false, penalties: []}]}]);
  });
  await t.test("a round's decisions, driver by driver", function () {
    assert.deepEqual(S.roundPenalties(STANDINGS.after[1], 2).map((p) => [p.driver, p.text]), [
      ["Ben", "Race1 on Split A: 5 s added (Unsafe rejoin)"], ["Ben", "Race1 on Split A: dropped 1 place (Track limits)"],
      ["Cleo", "Race1 on Split B: disqualified (Ride height)"]]);
    assert.deepEqual(S.roundPenalties(STANDINGS.after[1], 1), []);
  });
  await t.test("a round's results: plain relative paths only", function () {
    assert.deepEqual(S.roundResults(STANDINGS.rounds[1]), [{server: "A", session: "Race1", path: "results/r2-A.json"}]);
  });
  await t.test("anything but a standings document is refused", function () {
    assert.equal(S.readStandings(JSON.stringify(STANDINGS)).league, "Cup");
    assert.throws(() => S.readStandings(JSON.stringify({...STANDINGS, format: "zolvarin-standings-2"})),
      /not a standings document of zolvarin-standings-1/);
    assert.throws(() => S.readStandings("{\"format\": \"zolvarin-standings-1\"}"), /not a standings document/);
    assert.throws(() => S.readStandings("{"), SyntaxError);
  });
});

function car(position, fields) {
  return {position: position, classPosition: position, "class": "GT3", slotId: position, driver: "D" + position,
    laps: 8, totalTime: null, gapToWinner: 0, lapsBehind: 0, bestLap: 88.5, status: "finished", ...fields};
}

test("a round's results as rows: the winner's time, the others' gaps, laps down, out of the race",
  async function () {
    const rows = S.resultRows({cars: [car(3, {gapToWinner: 96, lapsBehind: 1, laps: 7}),
      car(1, {totalTime: 712.345, bestLap: 88.123}), car(2, {gapToWinner: 2.155}),
      car(5, {status: "dq", gapToWinner: 0}), car(4, {status: "dnf", gapToWinner: null, lapsBehind: 5, bestLap: null}),
      car(6, {gapToWinner: null})]});
    assert.deepEqual(rows.map((r) => [r.position, r.driver, r.laps, r.time, r.best, r.status]), [
      ["1", "D1", "8", "11:52.345", "1:28.123", "Finished"],
      ["2", "D2", "8", "+2.155", "1:28.500", "Finished"],
      ["3", "D3", "7", "+1 lap", "1:28.500", "Finished"],
      ["4", "D4", "8", "DNF", "\u2013", "DNF"],
      ["5", "D5", "8", "DQ", "1:28.500", "DQ"],
      ["6", "D6", "8", "\u2013", "1:28.500", "Finished"],
    ]);
  });

test("the servers the live view reads: http(s) folders of the league's data, at most six", async function (t) {
  function servers(list) {
    return S.liveServers(JSON.stringify({format: "zolvarin-splits-1", servers: list}));
  }
  const cases = [
    ["http://127.0.0.1:8081/", true], ["https://split-a.league.example/", true],
    ["https://league.example/zolvarin/split-a/", true], ["http://host:65535/", true], ["http://host:65536/", false], ["http://host:0/", false],
    ["http://127.0.0.1:8081", false], ["https://league.example/CurrentScoring.xml", false],
    ["https://league.example/?x=1/", false], ["https://league.example/#a/", false],
    ["javascript:alert(1)//", false], ["file:///C:/Zolvarin/", false], ["//league.example/", false],
    ["https://user@league.example/", false], ["https://league.example/a b/", false], ["", false],
  ];
  for (const [address, read] of cases) {
    await t.test(address || "(empty)", function () {
      assert.deepEqual(servers([{name: "S", live: address}]), read ? [{name: "S", base: address}] : []);
    });
  }
  await t.test("six are read, a seventh is not", function () {
    const seven = [1, 2, 3, 4, 5, 6, 7].map((n) => ({name: "S" + n, live: "http://127.0.0.1:" + (8080 + n) + "/"}));
    assert.deepEqual(servers(seven.slice(0, 6)).map((s) => s.name), ["S1", "S2", "S3", "S4", "S5", "S6"]);
    assert.deepEqual(servers(seven).map((s) => s.name), ["S1", "S2", "S3", "S4", "S5", "S6"]);
    assert.equal(S.MAX_SPLITS, 6);
  });
  await t.test("a name that is no text is left out, and so is anything but a splits document", function () {
    assert.deepEqual(servers([{name: 3, live: "http://a/"}, null, {live: "http://b/"}]), []);
    assert.throws(() => S.liveServers("{\"format\": \"other\", \"servers\": []}"), /not a splits document/);
  });
});

function slot(place, fields) {
  return {SlotID: String(10 + place), Place: String(place), DriverName: "Driver " + place, VehicleClass: "GT3",
    Laps: "8", GapLaps: "0", GapTime: "0.000", FinishStatus: "0", BestLap: "90.000", ...fields};
}

test("a split's tower: by place, the leader's word, gaps, laps down, out of the race, classes' colours",
  async function (t) {
    const info = {SessionID: "10", SessionState: "5", TrackName: "Rivermoor Circuit"};
    const tower = S.splitTower({info: info, slots: [slot(3, {GapLaps: "1", GapTime: "95.000", Laps: "7"}),
      slot(1, {VehicleClass: "LMP2"}), slot(2, {GapTime: "1.250"}), slot(4, {FinishStatus: "2", Laps: "3"})]});
    await t.test("a race", function () {
      assert.equal(tower.session, "Race 1");
      assert.equal(tower.track, "Rivermoor Circuit");
      assert.deepEqual(tower.rows.map((r) => [r.place, r.driver, r.className, r.colour, r.laps, r.gap]), [
        ["1", "Driver 1", "LMP2", 1, "8", "Leader"], ["2", "Driver 2", "GT3", 0, "8", "+1.250"],
        ["3", "Driver 3", "GT3", 0, "7", "+1 lap"], ["4", "Driver 4", "GT3", 0, "3", "DNF"]]);
    });
    await t.test("a timed session: gaps between best laps", function () {
      const timed = S.splitTower({info: {SessionID: "5", TrackName: "R"}, slots: [slot(1, {}),
        slot(2, {BestLap: "91.500"})]});
      assert.equal(timed.session, "Qualifying 1");
      assert.deepEqual(timed.rows.map((r) => r.gap), ["Fastest", "+1.500"]);
    });
    await t.test("the status form has no cars", function () {
      assert.deepEqual(S.splitTower({info: {SessionID: "0"}, slots: null}).rows, []);
    });
  });

test("the address chooses the round shown, and only that", async function (t) {
  const cases = [["?after=2", 2], ["?after=1", 1], ["?after=9999", 9999], ["?after=10000", null], ["?after=0", null],
    ["?after=-1", null], ["?after=2.5", null], ["?after=", null], ["", null], ["?server=http://evil/", null]];
  for (const [search, round] of cases) {
    await t.test(search || "(none)", function () {
      assert.equal(S.shownRoundOf(search), round);
    });
  }
});
