// Zolvarin season page: what the page makes of the files zolvarin-league publishes (standings.json,
// each session's results document, splits.json) and of each split's live scoring document: the
// standings' rows with a cell a round, each round's results, the penalties in words, and the
// servers the live view may read. Plain data in, plain data out; no page access, no fetch.
import {classColour} from "./class_colours.js";
import {say} from "./say.js";
import {DASH, behind, byPlace, firstMark, lapTime, number, outOfRaceWord, overallGaps, sessionName} from "./timing.js";

export const STANDINGS_FILE = "standings.json";
export const SPLITS_FILE = "splits.json";
const STANDINGS_FORMAT = "zolvarin-standings-1";
const SPLITS_FORMAT = "zolvarin-splits-1";
// A server the live view reads: an http or https address of a folder (ending in /), no query, no
// fragment, no user. It comes from the league's published data, never from the page's address.
const LIVE_BASE = /^https?:\/\/[A-Za-z0-9.-]+(?::([1-9][0-9]{0,4}))?\/([A-Za-z0-9._~%!$&'()*+,;=:@-]+\/)*$/;
const LAST_PORT = 65535;
// The live view is for a round's splits side by side: beyond this many a screen shows none well,
// and each is polled.
export const MAX_SPLITS = 6;
// A results document names its file relative to standings.json: a plain path, never another site.
const RESULTS_PATH = /^[A-Za-z0-9_-][A-Za-z0-9._-]*(\/[A-Za-z0-9_-][A-Za-z0-9._-]*)*\.json$/;

// standings.json read, or an Error saying why not.
export function readStandings(text) {
  const data = JSON.parse(text);
  if (!data || data.format !== STANDINGS_FORMAT || !Array.isArray(data.rounds) || !Array.isArray(data.after)) {
    throw new Error("not a standings document of " + STANDINGS_FORMAT);
  }
  return data;
}

// The standings after a round (the latest held round when round is not one of them), or null
// before any round is held.
export function standingsAfter(standings, round) {
  const after = standings.after;
  if (after.length === 0) {
    return null;
  }
  return after.find(function (entry) {
    return entry.round === round;
  }) || after[after.length - 1];
}

// The rounds the standings' columns show: every round of the league up to the one shown.
export function roundColumns(standings, shown) {
  return standings.rounds.filter(function (round) {
    return round.number <= shown.round;
  }).map(function (round) {
    return {number: round.number, name: round.name, held: round.held};
  });
}

// A round's cell of a row: {text, dropped, disqualified, penalties}: the points ("–" when the
// driver did not start, "DSQ" when disqualified), whether the round is dropped, and the
// penalties' words.
export function roundCell(row, number) {
  const round = (row.rounds || []).find(function (entry) {
    return entry.round === number;
  });
  if (!round) {
    return {text: "", dropped: false, disqualified: false, penalties: []};
  }
  const started = round.started !== false;
  let text = started ? String(round.points) : DASH;
  if (round.disqualified) {
    text = say("season.cell.dsq", {points: round.points});
  }
  return {text: text, dropped: Boolean(round.dropped), disqualified: Boolean(round.disqualified),
    penalties: (round.penalties || []).map(penaltyText)};
}

// A steward's decision in words, with the session it was given in and its reason.
export function penaltyText(penalty) {
  const values = {seconds: penalty.seconds, n: penalty.kind === "points" ? penalty.points : penalty.positions,
    session: penalty.session, server: penalty.server, reason: penalty.reason};
  const kinds = {time: "season.penalty.time", position: "season.penalty.position",
    disqualification: "season.penalty.dsq", points: "season.penalty.points"};
  return say(kinds[penalty.kind] || "season.penalty.other", values);
}

// The rows of a table of drivers (the whole field or one class): position, name, the team and
// class at that round, a cell a round, the points.
export function driverRows(rows, columns) {
  return rows.map(function (row) {
    return {key: row.driver, position: String(row.position), driver: row.driver, team: row.team || "",
      className: row["class"] || "", points: String(row.points), wins: String(row.wins),
      cells: columns.map(function (column) {
        return roundCell(row, column.number);
      })};
  });
}

export function teamRows(rows, columns) {
  return rows.map(function (row) {
    return {key: row.team, position: String(row.position), team: row.team, drivers: (row.drivers || []).join(", "),
      points: String(row.points), cells: columns.map(function (column) {
        return roundCell(row, column.number);
      })};
  });
}

// Every penalty of a round, for the round's results: [{driver, text}], in the standings' order.
export function roundPenalties(shown, number) {
  const found = [];
  for (const row of shown.drivers) {
    for (const round of row.rounds || []) {
      if (round.round === number) {
        for (const penalty of round.penalties || []) {
          found.push({driver: row.driver, server: penalty.server, session: penalty.session,
            text: penaltyText(penalty)});
        }
      }
    }
  }
  return found;
}

// The results documents a round names, as {server, session, path}; a path that is not a plain
// relative one (another site, a climb out of the folder) is left out.
export function roundResults(round) {
  return (round.sessions || []).filter(function (session) {
    return typeof session.results === "string" && RESULTS_PATH.test(session.results) &&
      session.results.split("/").indexOf("..") < 0;
  }).map(function (session) {
    return {server: session.server, session: session.session, path: session.results};
  });
}

// A published results document's cars as rows: position, class position, driver, class, laps,
// the total time for the winner and the gap for the rest (laps behind when a lap or more), best lap,
// status.
export function resultRows(results) {
  const cars = (results.cars || []).slice().sort(function (a, b) {
    return a.position - b.position;
  });
  return cars.map(function (car, i) {
    let time = "";
    if (car.status === "dnf" || car.status === "dq") {
      time = say("results.status." + car.status);
    } else if (i === 0) {
      time = car.totalTime === null || car.totalTime === undefined ? "" : lapTime(car.totalTime);
    } else {
      time = behind(car.lapsBehind, car.gapToWinner === null ? NaN : car.gapToWinner);
    }
    return {key: car.driver + "\u0000" + car.slotId, position: String(car.position),
      classPosition: String(car.classPosition), driver: car.driver, className: car["class"], laps: String(car.laps),
      time: time, best: car.bestLap === null ? DASH : lapTime(car.bestLap),
      status: say("results.status." + car.status)};
  });
}

// The servers of splits.json the live view reads: [{name, base}], each base an http(s) folder
// address. An entry that is not one is left out, and so is any beyond MAX_SPLITS.
export function liveServers(text) {
  const data = JSON.parse(text);
  if (!data || data.format !== SPLITS_FORMAT || !Array.isArray(data.servers)) {
    throw new Error("not a splits document of " + SPLITS_FORMAT);
  }
  return data.servers.filter(function (server) {
    const address = server && typeof server.live === "string" ? LIVE_BASE.exec(server.live) : null;
    return address !== null && typeof server.name === "string" && !(Number(address[1]) > LAST_PORT);
  }).slice(0, MAX_SPLITS).map(function (server) {
    return {name: server.name, base: server.live};
  });
}

// A split's tower from its live scoring document ({info, slots} of document_reader.js): the
// session's name and a row a car by place: place, driver, class and its colour number (the live
// page's rule), laps, and the gap as the live tower gives it (the leader's word, a time or laps
// behind, a retired car's status).
export function splitTower(doc) {
  const session = sessionName(number(doc.info.SessionID));
  if (!doc.slots) {
    return {session: session, track: doc.info.TrackName || "", rows: []};
  }
  const ordered = byPlace(doc.slots);
  const gaps = overallGaps(doc.info, ordered);
  return {session: session, track: doc.info.TrackName || "", rows: ordered.map(function (slot, i) {
    const gap = gaps.get(slot.SlotID).gap;
    const text = outOfRaceWord(slot) || (i === 0 ? firstMark(doc.info, slot) : gap ? behind(gap.laps, gap.time) : "");
    return {key: slot.SlotID, place: slot.Place, driver: slot.DriverName, className: slot.VehicleClass,
      colour: classColour(doc.slots, slot.VehicleClass), laps: slot.Laps, gap: text};
  })};
}

// The round the page shows the standings after, from the page's address (?after=N): a whole
// number, or null for the latest. The address chooses nothing else: the servers come from the
// league's data.
export function shownRoundOf(search) {
  const value = new URLSearchParams(search).get("after");
  return value !== null && /^[1-9][0-9]{0,3}$/.test(value) ? Number(value) : null;
}
