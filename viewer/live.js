// Zolvarin live timing: polls CurrentScoring.xml and CurrentStreamFiltered.xml from the page's own
// folder about once a second and shows the session head, the timing tower, the track map and the
// latest events; after a session ends, the session's last full document (LastSessionScoring.xml).
// Host texts only ever reach the page through textContent, never as markup; a failed or cut read
// keeps the last good data on screen and says so. The address chooses the view: ?class=NAME,
// ?group=class, ?focus=NAME, ?overlay=tower (with rows=N, show=gap|int, group=class, focus=NAME,
// theme=light|transparent) and ?overlay=map.
"use strict";

(function () {
  const T = window.ZolvarinTiming;
  const M = window.ZolvarinMap;
  const S = window.ZolvarinStream;
  const W = window.ZolvarinTower;
  const D = window.ZolvarinDom;
  const say = window.ZolvarinWords.say;
  const POLL_MS = 1000;
  const STALE_MS = 5000;
  const SCORING_FILE = "CurrentScoring.xml";
  const KEPT_FILE = "LastSessionScoring.xml";
  const EVENTS_SHOWN = 30;
  const CLASS_COLOURS = 8;
  const GRID_STORE = "zolvarin-grid:";

  const SERVER_STATES = {0: "none", 1: "none", 3: "ended"}; // the state line's look per ServerState
  const PHASES = 9; // SessionState 0 to 8 have words of their own
  const HALT = 7; // YellowFlagState 1 to 6 are a full-course yellow's steps, 7 a halt

  const params = new URLSearchParams(window.location.search);
  const view = {
    overlay: params.get("overlay") || "",
    classFilter: params.get("class"),
    grouped: params.get("group") === "class",
    rows: Math.max(1, Math.min(128, parseInt(params.get("rows"), 10) || 10)),
    showInterval: params.get("show") === "int",
    focus: params.get("focus"),
    theme: ["light", "transparent"].includes(params.get("theme")) ? params.get("theme") : "",
    chat: params.get("chat") !== "0", // ?chat=0: a public screen shows no player's chat
  };
  const FASTEST_SHOWN_MS = 10000;

  const reads = {}; // per file: {ok, message, lastGood}
  const scoring = {text: null, changedAt: 0, doc: null, kept: null, grid: null, gridKey: ""};
  let classOrder = [];
  let outline = null;
  let outlineTrack = "";
  let polls = 0;

  function $(id) {
    return document.getElementById(id);
  }

  const element = W.element;

  function classIndex(name) {
    if (!classOrder.includes(name)) {
      classOrder.push(name);
    }
    return classOrder.indexOf(name) % CLASS_COLOURS;
  }

  // ---- reading the files

  // The scoring documents are asked for with the browser's conditional request: an unchanged file
  // costs a 304 answer, and the browser hands back the copy it has.
  async function fetchDocument(name) {
    const response = await fetch(name, {cache: "no-cache"});
    if (!response.ok) {
      throw S.httpError(response);
    }
    return response.text();
  }

  const notWhole = function () {
    return S.pageError(say("read.notWhole"));
  };

  // A document read again only when its text changed: an unchanged one is the one read before.
  function parseScoring(text, before) {
    return before && before.text === text ? before : Object.assign(window.ZolvarinDocument.readScoring(text, notWhole),
      {text: text});
  }

  // ---- the session head

  // A halt (a red flag: SessionState 7, or the host's yellow state 7) is never shown as a yellow.
  function halted(info) {
    return T.number(info.SessionState) === 7 || T.number(info.YellowFlagState) === HALT;
  }

  function underFullCourseYellow(info) {
    const state = T.number(info.YellowFlagState);
    return !halted(info) && (T.number(info.SessionState) === 6 || (state >= 1 && state < HALT));
  }

  // The banner says what the state means to a viewer, not the host's code words: the host's "last
  // lap" is the caution's last lap, not the race's.
  function bannerText(info) {
    if (halted(info)) {
      return say(T.isRace(info) ? "halt.race" : "halt.session");
    }
    const state = T.number(info.YellowFlagState);
    return state >= 1 && state < HALT ? say("yellow." + state) : say("yellow.banner");
  }

  function flagText(info) {
    const state = T.number(info.SessionState);
    const phase = state >= 0 && state < PHASES ? say("phase." + state) : say("phase.other", {code: info.SessionState});
    return halted(info) ? say("phase.7") : underFullCourseYellow(info) ? say("phase.6") : phase;
  }

  const drawn = {sectorFlags: null, startLights: null, events: new WeakMap()};

  // SectorFlags lists sectors 3, 1 and 2, in that order.
  function renderSectorFlags(info) {
    const parts = String(info.SectorFlags || "").split("::");
    const flags = [parts[1], parts[2], parts[0]];
    if (drawn.sectorFlags === String(info.SectorFlags)) {
      return;
    }
    drawn.sectorFlags = String(info.SectorFlags);
    const box = $("sector-flags");
    box.replaceChildren();
    flags.forEach(function (flag, i) {
      const yellow = flag !== undefined && flag !== "0";
      const chip = element("span", "sector" + (yellow ? " yellow" : ""), say("sector.chip", {n: i + 1}));
      chip.title = say(yellow ? "sector.yellow" : "sector.clear", {n: i + 1});
      box.appendChild(chip);
    });
  }

  // The start lights only matter until the race is under way (SessionState 5 is its green flag).
  function renderStartLights(info) {
    const red = T.number(info.NumRedLights);
    const lit = T.number(info.StartLight);
    const box = $("start-lights");
    const shown = T.isRace(info) && T.number(info.SessionState) < 5 && red > 0;
    box.parentNode.hidden = !shown;
    if (!shown || drawn.startLights === red + ":" + lit) {
      return;
    }
    drawn.startLights = red + ":" + lit;
    box.replaceChildren();
    for (let i = 0; i < red; i++) {
      const state = lit > red ? " green" : i < lit ? " red" : "";
      box.appendChild(element("span", "light" + state));
    }
  }

  function unit(text, key, scale) {
    const value = T.number(text);
    if (!Number.isFinite(value)) {
      return T.DASH;
    }
    return say(key, {value: scale ? Math.round(value * scale) : text});
  }

  function renderHead(info, slots) {
    const leader = slots.find(function (slot) {
      return T.number(slot.Place) === 1;
    });
    D.setText($("track"), info.TrackName || "");
    D.setText($("session-type"), T.sessionName(T.number(info.SessionID)));
    D.setText($("remaining"), T.remainingText(info, leader ? T.number(leader.Laps) : 0));
    D.setText($("flag"), flagText(info));
    renderSectorFlags(info);
    renderStartLights(info);
    D.setText($("weather"), say("weather.line", {air: unit(info.AmbientTemp, "unit.celsius"),
      track: unit(info.TrackTemp, "unit.celsius"), rain: unit(info.Raining, "unit.percent", 100),
      clouds: unit(info.DarkCloud, "unit.percent", 100), wet: unit(info.OnPathWetness, "unit.percent", 100)}));
    const banner = $("yellow-banner");
    const shown = underFullCourseYellow(info) || halted(info);
    banner.hidden = !shown;
    banner.dataset.kind = halted(info) ? "halt" : "yellow";
    D.setText(banner, shown ? bannerText(info) : "");
  }

  // ---- where each car started the race

  function gridKey(info) {
    return GRID_STORE + info.SessionStart + ":" + info.SessionID;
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

  function renderMap(info, slots) {
    const track = info.TrackName || "";
    if (!outline || outlineTrack !== track) {
      outline = M.loadOutline(track);
      outlineTrack = track;
    }
    if (M.learn(outline, slots, T.number(info.TrackLength))) {
      M.saveOutline(track, outline);
    }
    M.draw($("track-map"), outline, slots, classIndex, view.focus);
  }

  // ---- the state line

  // The kept document is this session's final classification only when it started when the session
  // that the filtered stream's header names did: a kept copy that failed to be written (a full disk)
  // leaves an earlier session's copy in its place, and the status form's SessionStart is always "0".
  function keptIsThisSessions() {
    const kept = scoring.kept;
    const started = S.state().header.SessionStart;
    return Boolean(kept && kept.slots && started && kept.info.SessionStart === started);
  }

  function sessionAt(info) {
    return say("session.at", {session: T.sessionName(T.number(info.SessionID)), track: info.TrackName || ""});
  }

  // The state line between sessions: the server's state, and what the kept document is.
  function keptLine(state, ended) {
    const kept = scoring.kept;
    if (!kept || !kept.slots) {
      return state;
    }
    if (keptIsThisSessions()) {
      return say(ended ? "kept.ended" : "kept.last", {state: state, session: sessionAt(kept.info)});
    }
    const holds = say("kept.holds", {file: KEPT_FILE, session: sessionAt(kept.info),
      start: T.startTime(kept.info.SessionStart)});
    const key = !S.state().header.SessionStart ? "kept.unknown" : ended ? "kept.otherEnded" : "kept.otherLast";
    return say(key, {state: state, stream: S.FILE, holds: holds});
  }

  function ageText(now) {
    return say("state.age", {n: Math.floor((now - scoring.changedAt) / 1000)});
  }

  function renderServerState(now) {
    const banner = $("server-state");
    const doc = scoring.doc;
    const read = reads[SCORING_FILE];
    if (!doc) {
      banner.dataset.state = "waiting";
      D.setText(banner, say("state.waiting", {file: SCORING_FILE}));
      return;
    }
    if (read && !read.ok) {
      banner.dataset.state = "lost";
      D.setText(banner, say("state.lost", {file: SCORING_FILE, age: ageText(now)}));
      return;
    }
    const info = doc.info;
    if (doc.slots) {
      const stale = now - scoring.changedAt >= STALE_MS;
      banner.dataset.state = stale ? "stale" : "live";
      D.setText(banner, say(stale ? "state.stale" : "state.live", {time: T.clock(T.number(info.SessionTime)),
        cars: doc.slots.length, age: ageText(now)}));
      return;
    }
    const code = T.number(info.ServerState);
    const look = SERVER_STATES[code] || "none";
    const state = SERVER_STATES[code] ? say("server." + code) : say("server.other", {code: info.ServerState});
    banner.dataset.state = look;
    D.setText(banner, keptLine(state, look === "ended"));
  }

  // A stream line that could not be read stays said for as long as the stream is read: the lines
  // around it are shown, and nothing may look as if the data were whole.
  function streamNote() {
    const state = S.state();
    if (state.unreadable === 0) {
      return "";
    }
    return say("stream.leftOut", {file: S.FILE, n: state.unreadable, first: state.firstUnreadable});
  }

  function renderConnection() {
    const problems = [];
    for (const name of [SCORING_FILE, S.FILE]) {
      const read = reads[name];
      if (read && !read.ok) {
        problems.push(read.lastGood ? say("read.problemSince", {file: name, message: read.message,
          time: T.timeOfDay(read.lastGood)}) : say("read.problem", {file: name, message: read.message}));
      }
    }
    if (streamNote()) {
      problems.push(streamNote());
    }
    const line = $("connection");
    line.dataset.ok = problems.length === 0 ? "true" : "false";
    D.setText(line, problems.join("; "));
  }

  // An event's item is made once and kept while the event is among the latest.
  function eventItem(event) {
    let item = drawn.events.get(event);
    if (!item) {
      item = element("li", "event event-" + event.kind.toLowerCase());
      item.appendChild(element("span", "et", event.et ? T.clock(T.number(event.et)) : ""));
      item.appendChild(element("span", "kind", window.ZolvarinWords.sayOr("event." + event.kind, event.kind)));
      item.appendChild(element("span", "text", event.text));
      drawn.events.set(event, item);
    }
    return item;
  }

  function renderEvents(events) {
    const shown = view.chat ? events : events.filter(function (event) {
      return event.kind !== "Chat";
    });
    D.place($("events"), shown.slice(-EVENTS_SHOWN).reverse().map(eventItem));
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
        scoring.kept = parseScoring(await fetchDocument(KEPT_FILE), scoring.kept);
      } catch (error) {
        scoring.kept = null;
      }
    }
    return doc;
  }

  // A new fastest lap of the session, set while the page watches, is announced for a while; the
  // session's best already there when the page opens, or when a new session starts, is not.
  const fastest = {session: null, best: NaN, shown: null, until: 0};

  function noteFastest(doc, now) {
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
    if (fastest.session === session && best > 0 && !(best >= fastest.best - 0.0005)) {
      fastest.shown = {driver: driver, time: best};
      fastest.until = now + FASTEST_SHOWN_MS;
    }
    if (fastest.session !== session) {
      fastest.shown = null;
    }
    fastest.session = session;
    fastest.best = best;
  }

  function drawing(doc) {
    return {view: view, classIndex: classIndex, grid: scoring.grid, final: !doc.slots,
      fastest: fastest.shown && Date.now() < fastest.until ? fastest.shown : null,
      decorate: window.ZolvarinStory ? window.ZolvarinStory.decorateRow : null};
  }

  function showDocument(doc) {
    const shown = doc.slots ? doc : keptIsThisSessions() ? scoring.kept : null;
    document.body.dataset.showing = doc.slots ? "live" : shown ? "kept" : "none";
    if (window.ZolvarinStory) {
      window.ZolvarinStory.take(doc, shown); // the race story below the tower (story.js)
    }
    if (!shown) {
      $("tower").classList.add("stale"); // the last standings seen stay, dimmed
      return;
    }
    $("tower").classList.remove("stale");
    document.body.classList.toggle("timed", !T.isRace(shown.info));
    T.classesInOrder(T.byPlace(shown.slots)).forEach(classIndex); // colours by class order on the track
    if (doc.slots) {
      settleGrid(doc.info, doc.slots);
      noteFastest(doc, Date.now());
    }
    if (view.overlay === "tower") {
      window.ZolvarinTowerOverlay.render(shown.info, shown.slots, drawing(doc));
      return;
    }
    renderMap(shown.info, shown.slots);
    if (view.overlay !== "map") {
      renderHead(shown.info, shown.slots);
      W.render(shown.info, shown.slots, drawing(doc));
    }
  }

  async function tick() {
    // Both reads first: the stream's header says whose final classification the kept document is.
    const [scoringRead, streamRead] = await Promise.all([poll(SCORING_FILE, readScoring), poll(S.FILE, S.read)]);
    if (scoringRead) {
      showDocument(scoring.doc);
    }
    if (!view.overlay) {
      if (streamRead) {
        renderEvents(S.state().events);
      }
      renderServerState(Date.now());
      renderConnection();
    }
    polls += 1;
    document.body.dataset.polls = String(polls);
    setTimeout(tick, POLL_MS);
  }

  window.ZolvarinWords.fill(document);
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
        window.ZolvarinTowerOverlay.refit();
      }
    });
  }
  tick();
})();
