// Zolvarin live timing: the event's kept sessions, from the Sessions folder's index
// (SessionIndex.xml): its reader, which sessions form the event of the document the page shows (the
// same server start and track), and the bar's items. The files of a session are only ever the names
// the index gives, and only names of the plugin's own form. No page access.
import {decodeXml} from "./document_reader.js";

export const FOLDER = "Sessions/";
export const INDEX_FILE = FOLDER + "SessionIndex.xml";

// The plugin's names of its kept files: "<start>-<kind>[-Unfinished][-<n>]-Scoring.xml" or "-Stream.xml".
const KEPT_NAME = new RegExp("^([0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-" +
  "(TestDay|Practice[1-4]|Qualifying[1-4]|Warmup|Race[1-4]|Session)(-Unfinished)?(-([2-9]|[1-9][0-9]))?)" +
  "-(Scoring|Stream)\\.xml$");
const TIMESTAMP = /^[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}$/;
const FIELD = /^\s*<([A-Za-z]+)>([^<]*)<\/\1>\s*$/;
// The kinds of the file names, as SessionID numbers (the host's: 0 test day, 1-4 practice, 5-8
// qualifying, 9 warm-up, 10-13 race); "Session" stands for any other number.
const KIND_IDS = {TestDay: 0, Warmup: 9};
for (let n = 1; n <= 4; n++) {
  KIND_IDS["Practice" + n] = n;
  KIND_IDS["Qualifying" + n] = n + 4;
  KIND_IDS["Race" + n] = n + 9;
}

// The SessionID of an index's kind, or NaN for "Session" (a number outside the host's list).
export function kindId(kind) {
  return Object.prototype.hasOwnProperty.call(KIND_IDS, kind) ? KIND_IDS[kind] : NaN;
}

// The kept file's name without its ending, the session's name in the page's address; "" for a
// name not of the plugin's form (which the page never asks for).
export function stemOf(file, ending) {
  const found = KEPT_NAME.exec(String(file || ""));
  return found && found[6] === ending ? found[1] : "";
}

function entryOf(fields) {
  const name = stemOf(fields.ScoringFile, "Scoring");
  if (!name) {
    return null; // nothing the page could show: no scoring document of the plugin's form
  }
  const streamName = stemOf(fields.StreamFile, "Stream");
  return {
    name: name,
    kind: fields.Kind || "",
    unfinished: fields.Unfinished === "1",
    track: fields.TrackName || "",
    start: fields.SessionStart || "",
    time: fields.SessionTime || "",
    cars: fields.NumVehicles || "",
    first: fields.First || "",
    scoringFile: FOLDER + fields.ScoringFile,
    streamFile: streamName === name ? FOLDER + fields.StreamFile : "",
  };
}

// The index's sessions, oldest first, as the plugin lists them. A text that is not a whole index
// (cut short, another document) throws; a session without a scoring document of the plugin's
// form is left out.
export function readIndex(text) {
  const lines = String(text).split("\n").map(function (line) {
    return line.trim();
  });
  while (lines.length > 0 && lines[lines.length - 1] === "") {
    lines.pop();
  }
  if (!/^<\?xml /.test(lines[0] || "") || lines[1] !== "<SessionIndex>" || lines[lines.length - 1] !== "</SessionIndex>") {
    throw new Error("not a whole session index");
  }
  const sessions = [];
  let fields = null;
  for (const line of lines.slice(2, -1)) {
    const field = FIELD.exec(line);
    if (line === "<Session>" && !fields) {
      fields = {};
    } else if (line === "</Session>" && fields) {
      const entry = entryOf(fields);
      if (entry) {
        sessions.push(entry);
      }
      fields = null;
    } else if (field && fields) {
      fields[field[1]] = decodeXml(field[2]);
    } else if (line !== "") {
      throw new Error("not a whole session index");
    }
  }
  if (fields) {
    throw new Error("not a whole session index");
  }
  return sessions;
}

// The sessions of the event of the document shown (info, its SessionInfo): those on its track that
// started at or after its server's start. The index holds no server start of its own; a session of
// an earlier server run started before this server did, so the start tells them apart. None when
// the server's start is not known.
export function eventSessions(sessions, info) {
  const serverStart = info ? String(info.ServerStart || "") : "";
  if (!TIMESTAMP.test(serverStart)) {
    return [];
  }
  return sessions.filter(function (session) {
    return session.track === String(info.TrackName || "") && TIMESTAMP.test(session.start) &&
      session.start >= serverStart;
  });
}

// The kept session that is the document shown (a session that ended: its start and its kind), or
// null: the one the page shows by itself between sessions. The latest of the same start and kind.
export function sessionOf(sessions, info) {
  let found = null;
  for (const session of sessions) {
    if (session.start === String(info.SessionStart) && kindId(session.kind) === Number(info.SessionID)) {
      found = session;
    }
  }
  return found;
}

// The bar's items: the event's ended sessions in order, then the running one ({name: ""}) while a
// session runs; a chosen session of another event stays in the bar, first, so that the viewer sees
// what is shown. Each item says whether it is the one shown (current): the chosen one, or with none
// chosen the running session, or the kept one the page shows by itself.
export function barItems(event, running, shownInfo, chosen) {
  const items = event.map(function (session) {
    return {name: session.name, session: session, current: false};
  });
  if (chosen && !event.includes(chosen)) {
    items.unshift({name: chosen.name, session: chosen, current: false});
  }
  if (running) {
    items.push({name: "", session: null, current: false});
  }
  const own = !chosen && !running && shownInfo ? sessionOf(event, shownInfo) : null;
  for (const item of items) {
    item.current = chosen ? item.session === chosen : running ? item.name === "" : item.session === own;
  }
  return items;
}
