// Zolvarin live timing: the session head's and the state line's rules, on the documents alone: the
// halt (a red flag) against a full-course yellow, the flag's words, a new fastest lap while the page
// watches, whether the data stopped, and whether the kept document is this session's final
// classification. No page access.
import {say} from "./say.js";
import * as T from "./timing.js";

export const KEPT_FILE = "LastSessionScoring.xml";
export const FASTEST_SHOWN_MS = 10000;
export const STALE_MS = 5000; // a live document unchanged this long is stale
const PHASES = 9; // SessionState 0 to 8 have words of their own
const HALT = 7; // YellowFlagState 1 to 6 are a full-course yellow's steps, 7 a halt

// A halt (a red flag: SessionState 7, or the host's yellow state 7) is never shown as a yellow.
export function halted(info) {
  return T.number(info.SessionState) === 7 || T.number(info.YellowFlagState) === HALT;
}

// The host writes race control's messages as chat lines of the speaker "Race Control": a car whose
// driver carries that name (or begins with it and a colon) can write lines that read the same, so
// while one is in the field those lines are shown as race control but unverified.
const RACE_CONTROL = "Race Control";

export function raceControlUnverified(slots) {
  return Boolean(slots) && slots.some(function (slot) {
    const name = String(slot.DriverName || "");
    return name === RACE_CONTROL || name.startsWith(RACE_CONTROL + ":");
  });
}

export function underFullCourseYellow(info) {
  const state = T.number(info.YellowFlagState);
  return !halted(info) && (T.number(info.SessionState) === 6 || (state >= 1 && state < HALT));
}

// The banner says what the state means to a viewer, not the host's code words: the host's "last
// lap" is the caution's last lap, not the race's. Empty when there is no banner to show.
export function bannerText(info) {
  if (halted(info)) {
    return say(T.isRace(info) ? "halt.race" : "halt.session");
  }
  if (!underFullCourseYellow(info)) {
    return "";
  }
  const state = T.number(info.YellowFlagState);
  return state >= 1 && state < HALT ? say("yellow." + state) : say("yellow.banner");
}

export function flagText(info) {
  if (halted(info)) {
    return say("phase.7");
  }
  if (underFullCourseYellow(info)) {
    return say("phase.6");
  }
  const state = T.number(info.SessionState);
  return state >= 0 && state < PHASES ? say("phase." + state) : say("phase.other", {code: info.SessionState});
}

// Whether the data stopped: the last read of the scoring file failed after a document was shown,
// or a live document has not changed for STALE_MS (the host stalled). A document between sessions
// does not change, and has not stopped. scoring is the owner's {doc, changedAt}, read its read ({ok}).
export function dataStopped(now, scoring, read) {
  if (!scoring.doc) {
    return false;
  }
  return Boolean(read && !read.ok) || Boolean(scoring.doc.slots && now - scoring.changedAt >= STALE_MS);
}

// A new fastest lap of the session, set while the page watches, is announced for a while; the
// session's best already there when the page opens, or when a new session starts, is not.
// before is what the last document left ({session, best, shown, until}, or null for none yet);
// the answer is what this document leaves.
export function noteFastest(before, doc, now) {
  let best = NaN;
  let driver = "";
  for (const slot of doc.slots) {
    const lap = T.number(slot.BestLap);
    if (lap > 0 && !(lap >= best)) {
      best = lap;
      driver = slot.DriverName;
    }
  }
  const session = doc.info.SessionStart + ":" + doc.info.SessionID;
  const same = Boolean(before) && before.session === session;
  if (same && best > 0 && !(best >= before.best - 0.0005)) {
    return {session: session, best: best, shown: {driver: driver, time: best}, until: now + FASTEST_SHOWN_MS};
  }
  return {session: session, best: best, shown: same ? before.shown : null, until: same ? before.until : 0};
}

// The fastest lap to announce now ({driver, time}), or null.
export function fastestShown(fastest, now) {
  return fastest && fastest.shown && now < fastest.until ? fastest.shown : null;
}

// The kept document is this session's final classification only when it started when the session
// that the filtered stream's header names did: a kept copy that failed to be written (a full disk)
// leaves an earlier session's copy in its place, and the status form's SessionStart is always "0".
export function keptIsThisSessions(kept, streamHeader) {
  const started = streamHeader.SessionStart;
  return Boolean(kept && kept.slots && started && kept.info.SessionStart === started);
}

// The document the tower shows: the live one, or between sessions the kept one when it is this
// session's, or null.
export function documentShown(doc, kept, streamHeader) {
  return doc.slots ? doc : keptIsThisSessions(kept, streamHeader) ? kept : null;
}

function sessionAt(info) {
  return say("session.at", {session: T.sessionName(T.number(info.SessionID)), track: info.TrackName || ""});
}

// The state line between sessions: the server's state (its words), and what the kept document is.
export function keptLine(state, ended, kept, streamHeader, streamFile) {
  if (!kept || !kept.slots) {
    return state;
  }
  if (keptIsThisSessions(kept, streamHeader)) {
    return say(ended ? "kept.ended" : "kept.last", {state: state, session: sessionAt(kept.info)});
  }
  const holds = say("kept.holds", {file: KEPT_FILE, session: sessionAt(kept.info),
    start: T.startTime(kept.info.SessionStart)});
  const key = !streamHeader.SessionStart ? "kept.unknown" : ended ? "kept.otherEnded" : "kept.otherLast";
  return say(key, {state: state, stream: streamFile, holds: holds});
}
