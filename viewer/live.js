// Zolvarin live timing: the page's owner, its one entry module. Polls CurrentScoring.xml and
// CurrentStreamFiltered.xml from the page's own folder about once a second, holds everything the
// page knows (the documents and their reads, the grid, the track outline, the fastest lap, the race
// story's reads and the viewer's choices) and hands it to the views: the session head, the timing
// tower, the track map, the latest events, the state line, the overlays and the race story. After a
// session ends it shows the session's last full document (LastSessionScoring.xml). The bar of the
// event's sessions (Sessions/SessionIndex.xml) chooses a kept session instead (?session=NAME): its
// kept files are handed to the views in place of the live ones. Host texts only ever reach the
// page through textContent, never as markup; a failed or cut read keeps the last good data on
// screen and says so. The address chooses the view (address.js).
import {addressWith, readAddress, sessionChosen} from "./address.js";
import {classColours} from "./class_colours.js";
import {delayedFetcher} from "./delay.js";
import {readScoring as readDocument} from "./document_reader.js";
import {fillWords, setData} from "./dom_update.js";
import {mountEventBar, renderEventBar} from "./event_bar.js";
import * as Rules from "./live_rules.js";
import {reader as historyReader} from "./race_history.js";
import {httpError, pageError} from "./ranged_file.js";
import {storyReads, towerMarks} from "./race_story.js";
import {say} from "./say.js";
import {barItems, eventSessions, INDEX_FILE, readIndex, sessionOf} from "./session_event.js";
import {renderHead, showDelayNote} from "./session_head.js";
import {renderConnection, renderEvents, renderServerState} from "./state_line.js";
import {mountStory, renderStory} from "./story.js";
import {FILE as STREAM_FILE, streamReader} from "./stream_reader.js";
import * as T from "./timing.js";
import {mountTower, renderTower} from "./tower.js";
import {refit, renderOverlay, showStopped} from "./tower_overlay.js";
import * as M from "./track_map.js";
import {mountLegend, renderLegend} from "./legend.js";

const POLL_MS = 1000;
// The index is read again when the session shown changes; between sessions every few polls until
// it lists the session that ended (the plugin remakes it after the status documents); after a
// failed read (no folder served, an older plugin) only now and then.
const INDEX_AGAIN_POLLS = 5;
const INDEX_FAILED_POLLS = 30;
const SCORING_FILE = "CurrentScoring.xml";
const GRID_STORE = "zolvarin-grid:";

const view = readAddress(window.location.search);
// Every read of a document goes through fetcher: ?delay=S answers them S seconds late.
const baseFetch = function (input, options) {
  return fetch(input, options);
};
const fetcher = view.delaySeconds > 0 ? delayedFetcher(baseFetch, view.delaySeconds, function (seconds) {
  if (!view.overlay) {
    showDelayNote(view.delaySeconds, seconds);
  }
}) : baseFetch;

const reads = {}; // per file: {ok, message, lastGood}
const scoring = {text: null, changedAt: 0, doc: null, kept: null, grid: null, gridKey: ""};
const map = {outline: null, track: ""};
const stream = streamReader(fetcher);
let fastest = null; // live_rules.noteFastest's
let polls = 0;

// The race story: its reads, the viewer's choices (kept in the address), and what it shows.
const choices = {chosen: view.focus || "", gapToChosen: view.gapToChosen, filters: view.filters};
const story = {doc: null, shown: null, mounted: false};
const histories = storyReads(fetcher, drawStory);
const storyActions = {
  rerender: drawStory,
  // A driver chosen on a chart (or by ?focus=NAME); the same name again clears it.
  choose: function (name) {
    choices.chosen = choices.chosen === name ? "" : name;
    keepInAddress("focus", choices.chosen);
  },
  setFilters: function (kinds) {
    choices.filters = kinds;
    keepInAddress("rc", kinds.join(","));
  },
  setGapToChosen: function (on) {
    choices.gapToChosen = on;
    keepInAddress("gap", on ? "chosen" : "");
  },
};

function keepInAddress(name, value) {
  window.history.replaceState(null, "", addressWith(window.location.href, name, value));
  drawStory();
}

// The event's kept sessions as the index lists them, and the one the viewer chose with its reads:
// its kept scoring document and the history of its kept stream, each read once (kept files are
// never rewritten).
const eventIndex = {key: null, sessions: null, readAt: -Infinity, ok: false, reading: false};
const picked = {session: null, doc: null, history: null, error: ""};
storyActions.chooseSession = function (name) {
  view.session = name;
  window.history.replaceState(null, "", addressWith(window.location.href, "session", name));
  pick(sessionChosen(name, eventIndex.sessions));
};

// The history that tells the shown session's story.
function storyHistory() {
  return picked.doc ? picked.history : histories.shown();
}

function drawStory() {
  if (picked.doc) {
    renderStory({history: picked.history, doc: picked.doc, shown: picked.doc, ended: true, error: picked.error,
      choices: choices}, storyActions);
    return;
  }
  const ended = Boolean(story.doc && !story.doc.slots && story.shown);
  renderStory({history: histories.shown(), doc: story.doc, shown: story.shown, ended: ended,
    error: histories.error(), choices: choices}, storyActions);
}

function $(id) {
  return document.getElementById(id);
}

// ---- reading the files

// The scoring documents are asked for with the browser's conditional request: an unchanged file
// costs a 304 answer, and the browser hands back the copy it has.
async function fetchDocument(name) {
  const response = await fetcher(name, {cache: "no-cache"});
  if (!response.ok) {
    throw httpError(response);
  }
  return response.text();
}

const notWhole = function () {
  return pageError(say("read.notWhole"));
};

// A document read again only when its text changed: an unchanged one is the one read before, and
// a changed one keeps the values before that it repeats.
function parseScoring(text, before) {
  return before && before.text === text ? before : Object.assign(readDocument(text, notWhole, before), {text: text});
}

// ---- the event's kept sessions

function redraw() {
  if (scoring.doc) {
    showDocument(scoring.doc);
  }
  drawStory();
}

async function readSessionIndex(key) {
  eventIndex.reading = true;
  eventIndex.key = key;
  eventIndex.readAt = polls;
  try {
    eventIndex.sessions = readIndex(await fetchDocument(INDEX_FILE));
    eventIndex.ok = true;
  } catch (error) {
    eventIndex.ok = false; // the sessions read before, if any, stay
  }
  eventIndex.reading = false;
  pick(sessionChosen(view.session, eventIndex.sessions)); // a name the index lacks is ignored
  redraw();
}

// Reads the index when the document the page shows by itself (own) is another, and again while it
// lacks the session that ended or could not be read.
function settleEvent(own, running) {
  const info = own ? own.info : null;
  const key = info ? [info.ServerStart, info.TrackName, info.SessionStart, info.SessionID, running].join("|") : "";
  const waiting = !eventIndex.ok ? INDEX_FAILED_POLLS :
    !running && info && !sessionOf(eventIndex.sessions, info) ? INDEX_AGAIN_POLLS : Infinity;
  if (!eventIndex.reading && (key !== eventIndex.key || polls - eventIndex.readAt >= waiting)) {
    readSessionIndex(key);
  }
  if (!view.overlay) {
    const sessions = eventSessions(eventIndex.sessions || [], info);
    renderEventBar(barItems(sessions, running, info, picked.session), sessionAddress);
  }
}

// The page's address with a session chosen, made again only when the address changed: the bar
// asks for each of its links at every poll, and a URL made and spelt out each time adds up.
const sessionAddresses = {href: "", byName: new Map()};

function sessionAddress(name) {
  const href = window.location.href;
  if (sessionAddresses.href !== href) {
    sessionAddresses.href = href;
    sessionAddresses.byName.clear();
  }
  let address = sessionAddresses.byName.get(name);
  if (address === undefined) {
    address = addressWith(href, "session", name);
    sessionAddresses.byName.set(name, address);
  }
  return address;
}

// The session chosen (an entry of the index, or null for the live one): its files are read once.
async function pick(session) {
  if (session === picked.session || (session && picked.session && session.name === picked.session.name)) {
    return;
  }
  Object.assign(picked, {session: session, doc: null, history: null, error: ""});
  redraw();
  if (!session) {
    return;
  }
  try {
    const doc = readDocument(await fetchDocument(session.scoringFile), notWhole);
    if (picked.session === session && doc.slots) {
      picked.doc = doc;
      redraw();
    }
    if (picked.session === session && doc.slots && session.streamFile) {
      const history = await historyReader(session.streamFile, fetcher).read();
      if (picked.session === session) {
        picked.history = history;
      }
    }
  } catch (error) {
    if (picked.session === session) {
      picked.error = error.fromPage ? error.message : say("read.failed");
    }
  }
  if (picked.session === session) {
    redraw();
  }
}

// ---- where each car started the race

function gridKey(info) {
  return GRID_STORE + info.SessionStart + ":" + info.SessionID;
}

// The grid this browser saw of a kept race, if it watched its start.
function storedGrid(info) {
  try {
    return JSON.parse(window.localStorage.getItem(gridKey(info)) || "null");
  } catch (error) {
    return null;
  }
}

// The grid is taken from a race document before the green flag; a page opened later has none.
function settleGrid(info, slots) {
  const key = gridKey(info);
  if (scoring.gridKey !== key) {
    scoring.gridKey = key;
    scoring.grid = null;
    try {
      scoring.grid = JSON.parse(window.localStorage.getItem(key) || "null");
    } catch (error) {
      scoring.grid = null;
    }
  }
  if (!scoring.grid && T.isRace(info) && T.number(info.SessionState) < 5) {
    scoring.grid = {};
    for (const slot of slots) {
      scoring.grid[slot.SlotSID] = T.number(slot.Place);
    }
    try {
      window.localStorage.setItem(key, JSON.stringify(scoring.grid));
    } catch (error) {
      // kept for this visit only
    }
  }
}

function renderMap(info, slots, classIndex) {
  const track = info.TrackName || "";
  if (!map.outline || map.track !== track) {
    map.outline = M.loadOutline(track);
    map.track = track;
  }
  if (M.learn(map.outline, slots, T.number(info.TrackLength))) {
    M.saveOutline(track, map.outline);
  }
  const drawn = M.draw($("track-map"), map.outline, slots, classIndex, view.focus);
  if ($("map-note").hidden !== drawn) { // a note where the map has no track to show
    $("map-note").hidden = drawn;
  }
}

// ---- polling

// Reads one file; true when it was read.
async function poll(name, read) {
  const state = reads[name] || (reads[name] = {ok: true, message: "", lastGood: null});
  try {
    await read();
    state.ok = true;
    state.lastGood = new Date();
  } catch (error) {
    state.ok = false;
    state.message = error.fromPage ? error.message : say("read.failed"); // not the browser's own words
  }
  return state.ok;
}

async function readScoring() {
  const text = await fetchDocument(SCORING_FILE);
  const doc = parseScoring(text, scoring.doc);
  if (text !== scoring.text) {
    scoring.text = text;
    scoring.changedAt = Date.now();
  }
  scoring.doc = doc;
  if (!doc.slots) {
    // Between sessions: the last full document of the session that ended, if the plugin kept one.
    try {
      scoring.kept = parseScoring(await fetchDocument(Rules.KEPT_FILE), scoring.kept);
    } catch (error) {
      scoring.kept = null;
    }
  }
  return doc;
}

function showDocument(doc) {
  const own = Rules.documentShown(doc, scoring.kept, stream.state().header);
  settleEvent(own, Boolean(doc.slots));
  const shown = picked.doc || own;
  setData(document.body, "showing", picked.doc ? "chosen" : doc.slots ? "live" : own ? "kept" : "none");
  setData(document.body, "session", picked.doc ? picked.session.name : "");
  story.doc = doc;
  story.shown = shown;
  if (!view.overlay && !story.mounted) {
    mountStory(storyActions); // below the tower, from the first document on
    story.mounted = true;
  }
  histories.take(doc, own); // the race story below the tower, drawn when its read is done
  const marks = towerMarks(shown, storyHistory());
  if (!shown) {
    $("tower").classList.add("stale"); // the last standings seen stay, dimmed
    return;
  }
  if ($("tower").classList.contains("stale")) {
    $("tower").classList.remove("stale");
  }
  if (document.body.classList.contains("timed") === T.isRace(shown.info)) {
    document.body.classList.toggle("timed", !T.isRace(shown.info));
  }
  const colours = classColours(shown.slots);
  const classIndex = function (name) {
    const colour = colours.get(name);
    return colour === undefined ? 0 : colour;
  };
  if (doc.slots) {
    settleGrid(doc.info, doc.slots);
    fastest = Rules.noteFastest(fastest, doc, Date.now());
  }
  const drawing = {view: view, classIndex: classIndex, grid: picked.doc ? storedGrid(shown.info) : scoring.grid,
    final: Boolean(picked.doc) || !doc.slots, fastest: picked.doc ? null : Rules.fastestShown(fastest, Date.now()),
    marks: marks, path: window.location.pathname};
  if (view.overlay === "tower") {
    renderOverlay(shown.info, shown.slots, drawing);
    return;
  }
  renderMap(shown.info, shown.slots, classIndex);
  if (!view.overlay) {
    renderLegend(Array.from(colours.keys()), classIndex);
  }
  if (view.overlay !== "map") {
    renderHead(shown.info, shown.slots);
    renderTower(shown.info, shown.slots, drawing);
  }
}

async function tick() {
  // Both reads first: the stream's header says whose final classification the kept document is.
  const [scoringRead, streamRead] = await Promise.all([poll(SCORING_FILE, readScoring),
    poll(STREAM_FILE, stream.read)]);
  if (scoringRead) {
    showDocument(scoring.doc);
  }
  if (view.overlay === "tower") {
    showStopped(Rules.dataStopped(Date.now(), scoring, reads[SCORING_FILE]));
  }
  if (!view.overlay) {
    const state = stream.state();
    if (streamRead) {
      renderEvents(state.events, view.chat, Rules.raceControlUnverified(story.shown && story.shown.slots));
    }
    renderServerState(Date.now(), SCORING_FILE, scoring, reads[SCORING_FILE], state.header, STREAM_FILE);
    renderConnection([SCORING_FILE, STREAM_FILE], reads, state, STREAM_FILE);
  }
  polls += 1;
  document.body.dataset.polls = String(polls);
  setTimeout(tick, POLL_MS);
}

if (view.delaySeconds > 0 && !view.overlay) {
  showDelayNote(view.delaySeconds);
}
mountTower();
mountLegend();
mountEventBar(storyActions);
fillWords(document);
// The column header sits below the head, whose height grows on a phone to show its words whole.
if (window.ResizeObserver) {
  new ResizeObserver(function () {
    document.documentElement.style.setProperty("--head-now", $("head").offsetHeight + "px");
  }).observe($("head"));
}
if (view.overlay) {
  document.body.classList.add("overlay", "overlay-" + view.overlay);
  if (view.theme) {
    document.body.classList.add("theme-" + view.theme);
  }
  window.addEventListener("resize", function () {
    if (view.overlay === "tower") {
      refit();
    }
  });
}
tick();
