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
  const POLL_MS = 1000;
  const STALE_MS = 5000;
  const SCORING_FILE = "CurrentScoring.xml";
  const KEPT_FILE = "LastSessionScoring.xml";
  const EVENTS_FILE = "CurrentStreamFiltered.xml";
  const EVENTS_SHOWN = 30;
  const EVENTS_KEPT = 200;
  const OVERLAP = 128; // bytes read again before the new part of the stream, to see it is the same file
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
  const PIT_STATES = {1: "Pit request", 2: "Entering pits", 3: "In pit box", 4: "Leaving pits"};
  const FINISH_STATES = {1: "Finished", 2: "DNF", 3: "DQ"};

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
  const stream = {length: 0, tail: new Uint8Array(0), pending: new Uint8Array(0), inStream: false, events: []};
  let classOrder = [];
  let outline = null;
  let outlineTrack = "";
  let polls = 0;

  function $(id) {
    return document.getElementById(id);
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) {
      node.className = className;
    }
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  function classIndex(name) {
    if (!classOrder.includes(name)) {
      classOrder.push(name);
    }
    return classOrder.indexOf(name) % CLASS_COLOURS;
  }

  // ---- reading the files

  function failure(response) {
    return new Error(response.status === 404 ? "not found" : "HTTP " + response.status);
  }

  // The scoring documents are asked for with the browser's conditional request: an unchanged file
  // costs a 304 answer, and the browser hands back the copy it has.
  async function fetchDocument(name) {
    const response = await fetch(name, {cache: "no-cache"});
    if (!response.ok) {
      throw failure(response);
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

  function decodeXml(text) {
    return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, function (_, name) {
      const named = {lt: "<", gt: ">", amp: "&", quot: "\"", apos: "'"};
      if (name in named) {
        return named[name];
      }
      const code = name[1] === "x" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return String.fromCodePoint(code);
    });
  }

  const EVENT_LINE = /^<([A-Za-z][\w.-]*)((?:\s[^>]*)?)>(.*)<\/\1>\s*$/;

  // One whole line of the stream; the plugin's own lines (its header) are not events.
  function takeLine(raw) {
    if (!stream.inStream) {
      stream.inStream = raw.trim() === "<Stream>";
      return;
    }
    const match = EVENT_LINE.exec(raw);
    if (!match || match[1] === "Plugin") {
      return;
    }
    const et = /\bet="([^"]*)"/.exec(match[2]);
    stream.events.push({kind: match[1], et: et ? decodeXml(et[1]) : "", text: decodeXml(match[3])});
    if (stream.events.length > EVENTS_KEPT) {
      stream.events.splice(0, stream.events.length - EVENTS_KEPT);
    }
  }

  function joined(a, b) {
    const both = new Uint8Array(a.length + b.length);
    both.set(a, 0);
    both.set(b, a.length);
    return both;
  }

  // Takes bytes that follow what was read before: whole lines are parsed, a line still being
  // written (no line end yet) waits for the next read.
  function takeBytes(bytes) {
    const all = joined(stream.pending, bytes);
    const end = all.lastIndexOf(10);
    stream.length += bytes.length;
    const seen = joined(stream.tail, bytes);
    stream.tail = seen.slice(Math.max(0, seen.length - OVERLAP));
    stream.pending = all.slice(end + 1);
    if (end >= 0) {
      new TextDecoder().decode(all.subarray(0, end)).split("\n").forEach(takeLine);
    }
  }

  function restartStream() {
    stream.length = 0;
    stream.tail = new Uint8Array(0);
    stream.pending = new Uint8Array(0);
    stream.inStream = false;
    stream.events = [];
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every(function (value, i) {
      return value === b[i];
    });
  }

  // The stream only grows while a session runs, so only its new part is asked for (an HTTP Range
  // from a little before the length seen); a server that ignores Range sends the whole file, and a
  // file that shrank or changed under the overlap (a new session) is read again from its start.
  async function readStream() {
    const from = stream.length > OVERLAP ? stream.length - OVERLAP : 0;
    const headers = from > 0 ? {Range: "bytes=" + from + "-"} : {};
    const response = await fetch(EVENTS_FILE, {cache: "no-store", headers: headers});
    if (response.status === 416) {
      restartStream(); // shorter than the part already read
      return readStream();
    }
    if (!response.ok) {
      throw failure(response);
    }
    const body = new Uint8Array(await response.arrayBuffer());
    if (response.status !== 206) {
      restartStream();
      takeBytes(body);
      return stream.events;
    }
    if (!sameBytes(body.subarray(0, OVERLAP), stream.tail)) {
      restartStream();
      return readStream();
    }
    takeBytes(body.subarray(OVERLAP));
    return stream.events;
  }

  // ---- the session head

  function remainingText(info, leaderLaps) {
    const maxLaps = T.number(info.MaxLaps);
    if (T.isRace(info) && maxLaps > 0) {
      return "Lap " + Math.min(leaderLaps + 1, maxLaps) + " / " + maxLaps;
    }
    return T.clock(T.number(info.SessionEnd) - T.number(info.SessionTime)) + " left";
  }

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
    $("remaining").textContent = remainingText(info, leader ? T.number(leader.Laps) : 0);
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

  function placesGained(slot) {
    const start = scoring.grid ? scoring.grid[slot.SlotSID] : undefined;
    if (start === undefined) {
      return "";
    }
    const gained = start - T.number(slot.Place);
    return gained > 0 ? "+" + gained : String(gained);
  }

  // ---- the tower

  // A last lap is marked only when it is a best: timing screens leave the slower ones plain.
  function lastLapColour(last, sessionBest, best) {
    const colour = T.timingColour(last, sessionBest, best);
    return colour === "slower" ? "" : colour;
  }

  // Cells as [column, className, text]; the column names the CSS that hides it on small screens.
  function cellsOf(slot, context, relative) {
    const own = context.standings.perSlot.get(slot.SlotID);
    const place = T.number(slot.Place);
    const first = relative ? own.place === 1 : place === 1;
    const gap = relative ? own.gap : {laps: T.number(slot.GapLaps), time: T.number(slot.GapTime)};
    const interval = relative ? own.interval : {laps: T.number(slot.IntLaps), time: T.number(slot.IntTime)};
    const gapText = first ? "Leader" : T.behind(gap.laps, gap.time);
    const intervalText = first ? "" : T.behind(interval.laps, interval.time);
    const best = T.number(slot.BestLap);
    const last = T.number(slot.LastLap);
    const classBest = context.standings.classes.get(slot.VehicleClass).bestLap;
    const speed = T.number(slot.VehicleSpeed);
    const penalties = T.number(slot.Penalties);
    const cells = [
      ["pos", "num pos", slot.Place],
      ["pic", "num", String(own.place)],
      ["driver", "driver", slot.DriverName],
      ["class", "class", slot.VehicleClass],
      ["vehicle", "vehicle", slot.VehicleName],
      ["laps", "num", slot.Laps],
      ["gap", "num", gapText],
      ["int", "num", intervalText],
      ["gapint", "num gapint", intervalText ? gapText + " / " + intervalText : gapText],
      ["last", "num " + lastLapColour(last, context.sessionBest, best), T.lapTime(last)],
      ["best", "num" + (best > 0 && best === context.sessionBest ? " session-best" :
        best > 0 && best === classBest ? " class-best" : ""), T.lapTime(best)],
    ];
    T.sectorCells(slot, context.bestSectors).forEach(function (sector, i) {
      cells.push(["sector", "num sector-time " + sector.colour + (sector.live ? " live" : ""), sector.text,
        "s" + (i + 1)]);
    });
    return cells.concat([
      ["speed", "num", slot.VehicleSpeed === undefined ? "" :
        Number.isFinite(speed) ? Math.round(speed * 3.6) + " km/h" : T.DASH],
      ["pen", "num pen", penalties > 0 ? String(penalties) : ""],
      ["pit", "pit", PIT_STATES[T.number(slot.PitState)] || (slot.InPits === "1" ? "In pit lane" : "")],
      ["stops", "num", slot.Pitstops],
      ["status", "finish", FINISH_STATES[T.number(slot.FinishStatus)] || ""],
      ["gained", "num gained", placesGained(slot)],
    ]);
  }

  function row(slot, context, relative) {
    const tr = element("tr", "class-" + classIndex(slot.VehicleClass));
    for (const [column, className, text] of cellsOf(slot, context, relative)) {
      const td = element("td", "col-" + column + " " + className, text);
      tr.appendChild(td);
    }
    if (slot.InPits === "1") {
      tr.classList.add("in-pits");
    }
    if (slot.Control === "0") {
      tr.classList.add("player");
    }
    return tr;
  }

  function groupHead(entry, columns) {
    const tr = element("tr", "group-head class-" + classIndex(entry.name));
    const th = element("th", "", "");
    th.colSpan = columns;
    th.appendChild(element("span", "group-name", entry.name));
    th.appendChild(element("span", "group-facts", entry.cars.length + (entry.cars.length === 1 ? " car" : " cars") +
      (entry.bestLap > 0 ? ", class best " + T.lapTime(entry.bestLap) + " " : "")));
    if (entry.bestLap > 0) {
      th.appendChild(element("span", "group-best-driver", entry.bestDriver));
    }
    tr.appendChild(th);
    return tr;
  }

  function towerContext(info, slots) {
    const ordered = T.byPlace(slots);
    const bests = ordered.map(function (slot) {
      return T.number(slot.BestLap);
    }).filter(function (best) {
      return best > 0;
    });
    return {
      info: info,
      ordered: ordered,
      standings: T.classStandings(info, ordered),
      sessionBest: bests.length > 0 ? Math.min.apply(null, bests) : NaN,
      bestSectors: T.sessionBestSectors(ordered),
    };
  }

  function renderClassBar(context) {
    const bar = $("class-bar");
    const names = T.classesInOrder(context.ordered);
    bar.hidden = names.length < 2 && !view.classFilter;
    const links = [["All", "", !view.classFilter && !view.grouped], ["By class", "?group=class", view.grouped]];
    for (const name of names) {
      links.push([name, "?class=" + encodeURIComponent(name), view.classFilter === name]);
    }
    bar.replaceChildren.apply(bar, links.map(function ([text, href, current]) {
      const link = element("a", current ? "current" : "", text);
      link.href = href || window.location.pathname;
      return link;
    }));
  }

  function renderTower(info, slots) {
    const context = towerContext(info, slots);
    renderClassBar(context);
    const body = $("tower-rows");
    const columns = $("tower").tHead.rows[0].cells.length;
    const rows = [];
    if (view.classFilter !== null) {
      for (const slot of context.ordered) {
        if (slot.VehicleClass === view.classFilter) {
          rows.push(row(slot, context, true));
        }
      }
    } else if (view.grouped) {
      for (const entry of context.standings.classes.values()) {
        rows.push(groupHead(entry, columns));
        for (const slot of entry.cars) {
          rows.push(row(slot, context, true));
        }
      }
    } else {
      for (const slot of context.ordered) {
        rows.push(row(slot, context, false));
      }
    }
    body.replaceChildren.apply(body, rows);
    return context;
  }

  // ---- the broadcast overlays

  function overlayRow(slot, context, relative) {
    const own = context.standings.perSlot.get(slot.SlotID);
    const first = relative ? own.place === 1 : T.number(slot.Place) === 1;
    let value;
    if (view.showInterval) {
      value = relative ? own.interval : {laps: T.number(slot.IntLaps), time: T.number(slot.IntTime)};
    } else {
      value = relative ? own.gap : {laps: T.number(slot.GapLaps), time: T.number(slot.GapTime)};
    }
    const tr = element("tr", "class-" + classIndex(slot.VehicleClass) + (slot.InPits === "1" ? " in-pits" : ""));
    tr.appendChild(element("td", "num pos", relative ? String(own.place) : slot.Place));
    tr.appendChild(element("td", "bar", ""));
    tr.appendChild(element("td", "driver", slot.DriverName));
    tr.appendChild(element("td", "num value", first ? "Leader" :
      slot.InPits === "1" ? "Pit" : T.behind(value.laps, value.time)));
    return tr;
  }

  function renderOverlayTower(info, slots) {
    const context = towerContext(info, slots);
    const rows = [];
    if (view.grouped) {
      for (const entry of context.standings.classes.values()) {
        const head = element("tr", "group-head class-" + classIndex(entry.name));
        const th = element("th", "", entry.name);
        th.colSpan = 4;
        head.appendChild(th);
        rows.push(head);
        for (const slot of entry.cars.slice(0, view.rows)) {
          rows.push(overlayRow(slot, context, true));
        }
      }
    } else {
      for (const slot of context.ordered.slice(0, view.rows)) {
        rows.push(overlayRow(slot, context, false));
      }
    }
    const body = $("overlay-rows");
    body.replaceChildren.apply(body, rows);
    $("overlay-head").textContent = T.sessionName(T.number(info.SessionID)) + "  " +
      remainingText(info, context.ordered.length > 0 ? T.number(context.ordered[0].Laps) : 0);
    scaleOverlay(rows.length + 1);
  }

  // The tower fills the browser source's height: one row per line, the text scaled to the row.
  function scaleOverlay(lines) {
    const height = Math.max(1, window.innerHeight) / Math.max(1, lines);
    const font = Math.min(height * 0.52, Math.max(1, window.innerWidth) / 20);
    document.documentElement.style.setProperty("--overlay-row", height.toFixed(2) + "px");
    document.documentElement.style.setProperty("--overlay-font", font.toFixed(2) + "px");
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

  function keptNote(kept) {
    if (!kept || !kept.slots) {
      return "";
    }
    return ": " + T.sessionName(T.number(kept.info.SessionID)) + " at " + (kept.info.TrackName || "") +
      ", final classification";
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
    banner.textContent = known[1] + (known[0] === "ended" ? keptNote(scoring.kept) :
      scoring.kept && scoring.kept.slots ? "; last session" + keptNote(scoring.kept) : "");
  }

  function renderConnection() {
    const problems = [];
    for (const name of [SCORING_FILE, EVENTS_FILE]) {
      const read = reads[name];
      if (read && !read.ok) {
        const kept = read.lastGood ? ", showing what it held at " + read.lastGood.toLocaleTimeString() : "";
        problems.push(name + ": " + read.message + kept);
      }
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

  async function poll(name, read, show) {
    const state = reads[name] || (reads[name] = {ok: true, message: "", lastGood: null});
    try {
      const value = await read();
      state.ok = true;
      state.lastGood = new Date();
      show(value);
    } catch (error) {
      state.ok = false;
      state.message = error.message || String(error);
    }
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

  function showDocument(doc) {
    const shown = doc.slots ? doc : scoring.kept && scoring.kept.slots ? scoring.kept : null;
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
      renderOverlayTower(shown.info, shown.slots);
      return;
    }
    renderMap(shown.info, shown.slots);
    if (view.overlay !== "map") {
      renderHead(shown.info, shown.slots);
      renderTower(shown.info, shown.slots);
    }
  }

  async function tick() {
    const scoringRead = poll(SCORING_FILE, readScoring, showDocument);
    const eventsRead = view.overlay ? Promise.resolve() : poll(EVENTS_FILE, readStream, renderEvents);
    await Promise.all([scoringRead, eventsRead]);
    if (!view.overlay) {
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
        scaleOverlay($("overlay-rows").rows.length + 1);
      }
    });
  }
  tick();
})();
