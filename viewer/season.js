// Zolvarin season page: the page's owner, its one entry module. Reads what zolvarin-league
// publishes beside it (standings.json, each round's results, splits.json), holds it and hands it to
// the views: the standings after the chosen round (?after=N), each round's results with the
// stewards' decisions, and the live view of each split's tower, polled about once a second from
// each server's own files (the servers let this page's origin read them). League and host texts
// reach the page through textContent only; a failed read keeps what was read and says so.
import {readScoring} from "./document_reader.js";
import {fillWords} from "./dom_update.js";
import {say} from "./say.js";
import * as Season from "./season_rules.js";
import {renderChooser, renderNote, renderRound, renderStandings} from "./season_tables.js";
import {mountSplits} from "./split_towers.js";

const POLL_MS = 1000;
const LIVE_FILE = "CurrentScoring.xml";
const KEPT_FILE = "LastSessionScoring.xml";

fillWords(document.body);
const note = document.getElementById("season-note");

async function readText(name) {
  const response = await fetch(name, {cache: "no-cache"});
  if (!response.ok) {
    throw new Error("HTTP " + response.status);
  }
  return response.text();
}

function hrefOf(round) {
  return "?after=" + round;
}

async function showSeason() {
  renderNote(note, say("season.loading", {file: Season.STANDINGS_FILE}));
  let standings;
  try {
    standings = Season.readStandings(await readText(Season.STANDINGS_FILE));
  } catch (error) {
    renderNote(note, say("season.failed", {file: Season.STANDINGS_FILE, reason: error.message}));
    return;
  }
  document.title = standings.league + " " + standings.season;
  document.getElementById("league").textContent = standings.league;
  document.getElementById("season").textContent = standings.season;
  const shown = Season.standingsAfter(standings, Season.shownRoundOf(window.location.search));
  if (!shown) {
    renderNote(note, say("season.none"));
    return;
  }
  renderNote(note, "");
  const heldRounds = standings.rounds.filter(function (round) {
    return standings.after.some(function (entry) {
      return entry.round === round.number;
    });
  });
  renderChooser(document.getElementById("round-chooser"), heldRounds, shown.round, hrefOf);
  const columns = Season.roundColumns(standings, shown);
  const round = standings.rounds.find(function (entry) {
    return entry.number === shown.round;
  });
  renderStandings(document.getElementById("standings"), {
    title: say("season.after", {round: shown.round, name: round ? round.name : ""}),
    drivers: Season.driverRows(shown.drivers, columns),
    teams: Season.teamRows(shown.teams, columns),
    classes: shown.classes.map(function (group) {
      return {name: group["class"], rows: Season.driverRows(group.drivers, columns)};
    }),
  }, columns);
  await showRounds(standings, shown);
}

// Each round up to the shown one, latest first, with its sessions' results read in order.
async function showRounds(standings, shown) {
  const container = document.getElementById("rounds");
  container.replaceChildren();
  const rounds = standings.rounds.filter(function (round) {
    return round.number <= shown.round;
  }).reverse();
  for (const round of rounds) {
    const section = container.appendChild(document.createElement("section"));
    section.className = "round";
    const sessions = [];
    for (const session of Season.roundResults(round)) {
      try {
        const results = JSON.parse(await readText(session.path));
        sessions.push({server: session.server, session: session.session, rows: Season.resultRows(results)});
      } catch (error) {
        sessions.push({server: session.server, session: session.session, path: session.path, failed: true});
      }
    }
    renderRound(section, round, sessions, Season.roundPenalties(shown, round.number));
  }
}

// The live view: each server of splits.json polled on its own, its last good tower kept.
async function showSplits() {
  const container = document.getElementById("splits");
  const line = document.getElementById("splits-note");
  let servers;
  try {
    servers = Season.liveServers(await readText(Season.SPLITS_FILE));
  } catch (error) {
    servers = [];
  }
  if (servers.length === 0) {
    renderNote(line, say("season.live.none"));
    return;
  }
  renderNote(line, "");
  const draws = mountSplits(container, servers);
  servers.forEach(function (server, i) {
    pollSplit(server, draws[i], {tower: null, readAt: 0});
  });
}

async function pollSplit(server, draw, held) {
  try {
    let doc = readScoring(await readText(server.base + LIVE_FILE));
    if (!doc.slots) {
      doc = readScoring(await readText(server.base + KEPT_FILE));
    }
    held.tower = Season.splitTower(doc);
    held.readAt = Date.now();
    draw(held.tower, "");
  } catch (error) {
    draw(held.tower, held.tower ? say("season.live.lost", {server: server.name,
      age: say("season.live.age", {n: Math.round((Date.now() - held.readAt) / 1000)})}) :
      say("season.live.waiting", {server: server.name}));
  }
  setTimeout(function () {
    pollSplit(server, draw, held);
  }, POLL_MS);
}

showSeason();
showSplits();
