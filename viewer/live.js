// Zolvarin live timing: polls CurrentScoring.xml and CurrentStreamFiltered.xml from the page's own
// folder about once a second and shows the session head, the timing tower, the track map and the
// latest events; after a session ends, the session's last full document (LastSessionScoring.xml).
// Host texts only ever reach the page through textContent, never as markup; a failed or cut read
// keeps the last good data on screen and says so. The address chooses the view: ?class=NAME,
// ?group=class, ?overlay=tower (with rows=N, show=gap|int, group=class) and ?overlay=map.
"use strict";

(function () {
  const T = window.ZolvarinTiming;
  const M = window.ZolvarinMap;
  const S = window.ZolvarinStream;
  const W = window.ZolvarinTower;
  const POLL_MS = 1000;
  const STALE_MS = 5000;
  const SCORING_FILE = "CurrentScoring.xml";
  const KEPT_FILE = "LastSessionScoring.xml";
  const EVENTS_SHOWN = 30;
  const CLASS_COLOURS = 8;
  const GRID_STORE = "zolvarin-grid:";

  const SERVER_STATES = {
    0: ["none", "Server shut down: no session running"],
    1: ["none", "No session running"],
    3: ["ended", "Session ended"],
  };
  const PHASES = ["Before the session", "Reconnaissance laps", "Grid walk", "Formation lap",
    "Start countdown", "Green flag", "Full-course yellow", "Session stopped", "Chequered flag"];
  const YELLOW_STATES = {1: "pending", 2: "pits closed", 3: "pit lead lap", 4: "pits open",
    5: "last lap", 6: "resume", 7: "race halt"};

  const params = new URLSearchParams(window.location.search);
  const view = {
    overlay: params.get("overlay") || "",
    classFilter: params.get("class"),
    grouped: params.get("group") === "class",
    rows: Math.max(1, Math.min(128, parseInt(params.get("rows"), 10) || 10)),
    showInterval: params.get("show") === "int",
  };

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

  function childFields(node) {
    const fields = {};
    for (const child of node.children) {
      fields[child.nodeName] = child.textContent;
    }
    return fields;
  }

  function parseScoring(text) {
    const doc = new DOMParser().parseFromString(text, "application/xml");
    const root = doc.documentElement;
    if (doc.getElementsByTagName("parsererror").length > 0 || root.nodeName !== "rFactorScoring") {
      throw new Error("not a whole scoring document");
    }
    const info = root.getElementsByTagName("SessionInfo")[0];
    const slots = root.getElementsByTagName("Slots")[0];
    return {
      info: info ? childFields(info) : {},
      slots: slots ? Array.from(slots.getElementsByTagName("Slot"), childFields) : null,
    };
  }

  // ---- the session head

  function yellowState(info) {
    return YELLOW_STATES[T.number(info.YellowFlagState)];
  }

  function underFullCourseYellow(info) {
    return T.number(info.SessionState) === 6 || yellowState(info) !== undefined;
  }

  function flagText(info) {
    const phase = PHASES[T.number(info.SessionState)] || "Phase " + info.SessionState;
    return underFullCourseYellow(info) ? "Full-course yellow" : phase;
  }

  // SectorFlags lists sectors 3, 1 and 2, in that order.
  function renderSectorFlags(info) {
    const parts = String(info.SectorFlags || "").split("::");
    const flags = [parts[1], parts[2], parts[0]];
    const box = $("sector-flags");
    box.replaceChildren();
    flags.forEach(function (flag, i) {
      const yellow = flag !== undefined && flag !== "0";
      const chip = element("span", "sector" + (yellow ? " yellow" : ""), "S" + (i + 1));
      chip.title = yellow ? "yellow flag in sector " + (i + 1) : "sector " + (i + 1) + " clear";
      box.appendChild(chip);
    });
  }

  function renderStartLights(info) {
    const red = T.number(info.NumRedLights);
    const lit = T.number(info.StartLight);
    const box = $("start-lights");
    box.replaceChildren();
    if (!(red > 0)) {
      box.textContent = "-";
      return;
    }
    for (let i = 0; i < red; i++) {
      const state = lit > red ? " green" : i < lit ? " red" : "";
      box.appendChild(element("span", "light" + state));
    }
  }

  function unit(text, suffix, scale) {
    const value = T.number(text);
    if (!Number.isFinite(value)) {
      return T.DASH;
    }
    return (scale ? Math.round(value * scale) : text) + suffix;
  }

  function renderHead(info, slots) {
    const leader = slots.find(function (slot) {
      return T.number(slot.Place) === 1;
    });
    $("track").textContent = info.TrackName || "";
    $("session-type").textContent = T.sessionName(T.number(info.SessionID));
    $("remaining").textContent = T.remainingText(info, leader ? T.number(leader.Laps) : 0);
    $("flag").textContent = flagText(info);
    renderSectorFlags(info);
    renderStartLights(info);
    $("weather").textContent = "Air " + unit(info.AmbientTemp, " °C") + ", track " + unit(info.TrackTemp, " °C") +
      ", rain " + unit(info.Raining, " %", 100) + ", clouds " + unit(info.DarkCloud, " %", 100) +
      ", wet " + unit(info.OnPathWetness, " %", 100);
    const banner = $("yellow-banner");
    const yellow = underFullCourseYellow(info);
    banner.hidden = !yellow;
    banner.textContent = yellow ? "Full-course yellow" + (yellowState(info) ? ": " + yellowState(info) : "") : "";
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
    M.draw($("track-map"), outline, slots, classIndex);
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
    return T.sessionName(T.number(info.SessionID)) + " at " + (info.TrackName || "");
  }

  // What the state line says of the kept document between sessions; "" when there is none.
  function keptNote(ended) {
    const kept = scoring.kept;
    if (!kept || !kept.slots) {
      return "";
    }
    if (keptIsThisSessions()) {
      return (ended ? ": " : "; last session: ") + sessionAt(kept.info) + ", final classification";
    }
    const holds = KEPT_FILE + " holds " + sessionAt(kept.info) + ", started " + T.startTime(kept.info.SessionStart);
    if (!S.state().header.SessionStart) {
      return "; " + S.FILE + " does not say which session this was, and " + holds;
    }
    return (ended ? ": no final classification was kept for this session; " :
      "; no final classification was kept for the last session; ") + holds;
  }

  function ageText(now) {
    const seconds = Math.floor((now - scoring.changedAt) / 1000);
    return seconds + " s ago";
  }

  function renderServerState(now) {
    const banner = $("server-state");
    const doc = scoring.doc;
    const read = reads[SCORING_FILE];
    if (!doc) {
      banner.dataset.state = "waiting";
      banner.textContent = "Waiting for " + SCORING_FILE;
      return;
    }
    if (read && !read.ok) {
      banner.dataset.state = "lost";
      banner.textContent = "No new data: showing what " + SCORING_FILE + " held " + ageText(now);
      return;
    }
    const info = doc.info;
    if (doc.slots) {
      const stale = now - scoring.changedAt >= STALE_MS;
      banner.dataset.state = stale ? "stale" : "live";
      banner.textContent = (stale ? "Stale: " : "Live: ") + "session time " + T.clock(T.number(info.SessionTime)) +
        ", " + doc.slots.length + " cars, updated " + ageText(now);
      return;
    }
    const known = SERVER_STATES[T.number(info.ServerState)] || ["none", "Server state " + info.ServerState];
    banner.dataset.state = known[0];
    banner.textContent = known[1] + keptNote(known[0] === "ended");
  }

  // A stream line that could not be read stays said for as long as the stream is read: the lines
  // around it are shown, and nothing may look as if the data were whole.
  function streamNote() {
    const state = S.state();
    if (state.unreadable === 0) {
      return "";
    }
    return S.FILE + ": " + (state.unreadable === 1 ? "1 line could not be read and is left out (line " :
      state.unreadable + " lines could not be read and are left out (the first at line ") +
      state.firstUnreadable + ")";
  }

  function renderConnection() {
    const problems = [];
    for (const name of [SCORING_FILE, S.FILE]) {
      const read = reads[name];
      if (read && !read.ok) {
        const kept = read.lastGood ? ", showing what it held at " + read.lastGood.toLocaleTimeString() : "";
        problems.push(name + ": " + read.message + kept);
      }
    }
    if (streamNote()) {
      problems.push(streamNote());
    }
    const line = $("connection");
    line.dataset.ok = problems.length === 0 ? "true" : "false";
    line.textContent = problems.join("; ");
  }

  function renderEvents(events) {
    const list = $("events");
    const latest = events.slice(-EVENTS_SHOWN).reverse();
    list.replaceChildren.apply(list, latest.map(function (event) {
      const item = element("li", "event event-" + event.kind.toLowerCase());
      item.appendChild(element("span", "et", event.et ? T.clock(T.number(event.et)) : ""));
      item.appendChild(element("span", "kind", event.kind));
      item.appendChild(element("span", "text", event.text));
      return item;
    }));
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
      state.message = error.message || String(error);
    }
    return state.ok;
  }

  async function readScoring() {
    const text = await fetchDocument(SCORING_FILE);
    const doc = parseScoring(text);
    if (text !== scoring.text) {
      scoring.text = text;
      scoring.changedAt = Date.now();
    }
    scoring.doc = doc;
    if (!doc.slots) {
      // Between sessions: the last full document of the session that ended, if the plugin kept one.
      try {
        scoring.kept = parseScoring(await fetchDocument(KEPT_FILE));
      } catch (error) {
        scoring.kept = null;
      }
    }
    return doc;
  }

  function drawing() {
    return {view: view, classIndex: classIndex, grid: scoring.grid};
  }

  function showDocument(doc) {
    const shown = doc.slots ? doc : keptIsThisSessions() ? scoring.kept : null;
    document.body.dataset.showing = doc.slots ? "live" : shown ? "kept" : "none";
    if (!shown) {
      $("tower").classList.add("stale"); // the last standings seen stay, dimmed
      return;
    }
    $("tower").classList.remove("stale");
    T.classesInOrder(T.byPlace(shown.slots)).forEach(classIndex); // colours by class order on the track
    if (doc.slots) {
      settleGrid(doc.info, doc.slots);
    }
    if (view.overlay === "tower") {
      W.renderOverlay(shown.info, shown.slots, drawing());
      return;
    }
    renderMap(shown.info, shown.slots);
    if (view.overlay !== "map") {
      renderHead(shown.info, shown.slots);
      W.render(shown.info, shown.slots, drawing());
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

  if (view.overlay) {
    document.body.classList.add("overlay", "overlay-" + view.overlay);
    window.addEventListener("resize", function () {
      if (view.overlay === "tower") {
        W.scaleOverlay($("overlay-rows").rows.length + 1);
      }
    });
  }
  tick();
})();
