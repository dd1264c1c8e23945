// Zolvarin live timing: the state line (what the page shows and how fresh it is, or the server's
// state between sessions and what the kept document is), the connection line (reads that failed,
// stream lines left out) and the latest events. A view: it keeps its own nodes and the text it
// last set, and takes the page's reads as arguments.
import * as D from "./dom_update.js";
import {element} from "./dom_update.js";
import {STALE_MS, keptLine} from "./live_rules.js";
import {say, sayOr} from "./say.js";
import * as T from "./timing.js";

const EVENTS_SHOWN = 30;
const SERVER_STATES = {0: "none", 1: "none", 3: "ended"}; // the state line's look per ServerState

const eventItems = new WeakMap(); // event -> its item, made once

function $(id) {
  return document.getElementById(id);
}

function ageText(now, changedAt) {
  return say("state.age", {n: Math.floor((now - changedAt) / 1000)});
}

// scoring is the owner's {doc, kept, changedAt}; read the scoring file's read ({ok}) or undefined;
// stream the filtered stream's state and its file's name.
export function renderServerState(now, scoringFile, scoring, read, streamHeader, streamFile) {
  const banner = $("server-state");
  const doc = scoring.doc;
  if (!doc) {
    D.setData(banner, "state", "waiting");
    D.setText(banner, say("state.waiting", {file: scoringFile}));
    return;
  }
  if (read && !read.ok) {
    D.setData(banner, "state", "lost");
    D.setText(banner, say("state.lost", {file: scoringFile, age: ageText(now, scoring.changedAt)}));
    return;
  }
  const info = doc.info;
  if (doc.slots) {
    const stale = now - scoring.changedAt >= STALE_MS;
    D.setData(banner, "state", stale ? "stale" : "live");
    D.setText(banner, say(stale ? "state.stale" : "state.live", {time: T.clock(T.number(info.SessionTime)),
      cars: doc.slots.length, age: ageText(now, scoring.changedAt)}));
    return;
  }
  const code = T.number(info.ServerState);
  const look = SERVER_STATES[code] || "none";
  const state = SERVER_STATES[code] ? say("server." + code) : say("server.other", {code: info.ServerState});
  D.setData(banner, "state", look);
  D.setText(banner, keptLine(state, look === "ended", scoring.kept, streamHeader, streamFile));
}

// A stream line that could not be read stays said for as long as the stream is read: the lines
// around it are shown, and nothing may look as if the data were whole.
function streamNote(stream, streamFile) {
  if (stream.unreadable === 0) {
    return "";
  }
  return say("stream.leftOut", {file: streamFile, n: stream.unreadable, first: stream.firstUnreadable});
}

// reads: per file name its read ({ok, message, lastGood}), files the names in the order said.
export function renderConnection(files, reads, stream, streamFile) {
  const problems = [];
  for (const name of files) {
    const read = reads[name];
    if (read && !read.ok) {
      problems.push(read.lastGood ? say("read.problemSince", {file: name, message: read.message,
        time: T.timeOfDay(read.lastGood)}) : say("read.problem", {file: name, message: read.message}));
    }
  }
  const note = streamNote(stream, streamFile);
  if (note) {
    problems.push(note);
  }
  const line = $("connection");
  D.setData(line, "ok", problems.length === 0 ? "true" : "false");
  D.setText(line, problems.join("; "));
}

// An event's item is made once and kept while the event is among the latest.
// unverified: a car carries race control's name, so race control's lines may be a driver's chat.
function eventItem(event, unverified) {
  let item = eventItems.get(event);
  if (!item) {
    item = element("li", "event event-" + event.kind.toLowerCase());
    item.appendChild(element("span", "et", event.et ? T.clock(T.number(event.et)) : ""));
    item.appendChild(element("span", "kind", sayOr("event." + event.kind, event.kind)));
    item.appendChild(element("span", "text", event.text));
    eventItems.set(event, item);
  }
  // the mark stands in the text, which a phone shows whole, not in the kind it hides
  const doubted = unverified && event.kind === "RaceControl";
  if (doubted !== item.classList.contains("unverified")) {
    item.classList.toggle("unverified", doubted);
    const text = item.lastChild;
    if (doubted) {
      text.insertBefore(element("span", "unverified-mark", say("event.unverified")), text.firstChild);
    } else {
      text.firstChild.remove();
    }
  }
  return item;
}

// The latest events, newest first; chat: whether players' chat is shown (race control's lines
// stay, unverified ones too).
export function renderEvents(events, chat, unverified) {
  const shown = chat ? events : events.filter(function (event) {
    return event.kind !== "Chat";
  });
  D.place($("events"), shown.slice(-EVENTS_SHOWN).reverse().map(function (event) {
    return eventItem(event, unverified);
  }));
}
