// Zolvarin live timing: polls CurrentScoring.xml and CurrentStreamFiltered.xml from the page's own
// folder about once a second and shows the session head, the timing tower and the latest events.
// Host texts only ever reach the page through textContent, never as markup; a failed or cut read
// keeps the last good data on screen and says so.
"use strict";

(function () {
  const POLL_MS = 1000;
  const SCORING_FILE = "CurrentScoring.xml";
  const EVENTS_FILE = "CurrentStreamFiltered.xml";
  const EVENTS_SHOWN = 30;
  const LAP_RACE_LIMIT = 100000; // a timed session carries a huge MaxLaps
  const CLASS_COLOURS = 8;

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

  const reads = {}; // per file: {ok, message, lastGood}
  let classOrder = [];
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

  async function fetchText(name) {
    const response = await fetch(name, {cache: "no-store"});
    if (!response.ok) {
      throw new Error(response.status === 404 ? "not found" : "HTTP " + response.status);
    }
    return response.text();
  }

  // ---- reading the documents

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

  // The stream is an open document: its lines are read one by one after <Stream>, and a line still
  // being written (no closing tag yet) is left for the next read.
  function parseEvents(text) {
    const start = text.indexOf("<Stream>");
    if (start < 0) {
      return [];
    }
    const events = [];
    const line = /^<([A-Za-z][\w.-]*)((?:\s[^>]*)?)>(.*)<\/\1>\s*$/;
    for (const raw of text.slice(start + 8).split("\n")) {
      const match = line.exec(raw);
      if (match) {
        const et = /\bet="([^"]*)"/.exec(match[2]);
        events.push({kind: match[1], et: et ? decodeXml(et[1]) : "", text: decodeXml(match[3])});
      }
    }
    return events;
  }

  // ---- formatting

  function number(text) {
    const value = parseFloat(text);
    return Number.isFinite(value) ? value : NaN;
  }

  function lapTime(seconds) {
    if (!(seconds > 0)) {
      return "";
    }
    const minutes = Math.floor(seconds / 60);
    const rest = (seconds - minutes * 60).toFixed(3).padStart(6, "0");
    return minutes > 0 ? minutes + ":" + rest : rest.replace(/^0/, "");
  }

  function clock(seconds) {
    const whole = Math.max(0, Math.floor(seconds));
    const hours = Math.floor(whole / 3600);
    const minutes = String(Math.floor((whole % 3600) / 60));
    const rest = String(whole % 60).padStart(2, "0");
    return hours > 0 ? hours + ":" + minutes.padStart(2, "0") + ":" + rest : minutes + ":" + rest;
  }

  function sessionType(id) {
    if (id === 0) {
      return "Test day";
    }
    if (id >= 1 && id <= 4) {
      return "Practice " + id;
    }
    if (id >= 5 && id <= 8) {
      return "Qualifying " + (id - 4);
    }
    if (id === 9) {
      return "Warm-up";
    }
    if (id >= 10 && id <= 13) {
      return "Race " + (id - 9);
    }
    return "Session " + id;
  }

  function behind(laps, time) {
    if (laps > 0) {
      return "+" + laps + (laps === 1 ? " lap" : " laps");
    }
    return time > 0 ? "+" + time.toFixed(3) : "";
  }

  function classIndex(name) {
    if (!classOrder.includes(name)) {
      classOrder.push(name);
    }
    return classOrder.indexOf(name) % CLASS_COLOURS;
  }

  // ---- the session head

  function remainingText(info, leaderLaps) {
    const maxLaps = number(info.MaxLaps);
    if (maxLaps > 0 && maxLaps < LAP_RACE_LIMIT) {
      return "Lap " + Math.min(leaderLaps + 1, maxLaps) + " / " + maxLaps;
    }
    return clock(number(info.SessionEnd) - number(info.SessionTime)) + " left";
  }

  function flagText(info) {
    const phase = PHASES[number(info.SessionState)] || "Phase " + info.SessionState;
    const yellow = YELLOW_STATES[number(info.YellowFlagState)];
    return yellow ? phase + ", yellow: " + yellow : phase;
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
    const red = number(info.NumRedLights);
    const lit = number(info.StartLight);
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

  function renderHead(info, slots) {
    const leader = slots.find(function (slot) {
      return number(slot.Place) === 1;
    });
    $("track").textContent = info.TrackName || "";
    $("session-type").textContent = sessionType(number(info.SessionID));
    $("remaining").textContent = remainingText(info, leader ? number(leader.Laps) : 0);
    $("flag").textContent = flagText(info);
    renderSectorFlags(info);
    renderStartLights(info);
    $("weather").textContent = "Air " + info.AmbientTemp + " °C, track " + info.TrackTemp + " °C, rain " +
      Math.round(number(info.Raining) * 100) + " %, clouds " + Math.round(number(info.DarkCloud) * 100) +
      " %, wet " + Math.round(number(info.OnPathWetness) * 100) + " %";
  }

  // ---- the tower

  function sectorTimes(slot) {
    const s1 = number(slot.LastS1);
    const s2 = number(slot.LastS2);
    const lap = number(slot.LastLap);
    if (!(s1 > 0 && s2 > s1 && lap > s2)) {
      return ["", "", ""];
    }
    return [s1.toFixed(3), (s2 - s1).toFixed(3), (lap - s2).toFixed(3)];
  }

  function pitText(slot) {
    const state = PIT_STATES[number(slot.PitState)];
    return state || (slot.InPits === "1" ? "In pit lane" : "");
  }

  function row(slot, sessionBest) {
    const tr = element("tr", "class-" + classIndex(slot.VehicleClass));
    const place = number(slot.Place);
    const best = number(slot.BestLap);
    const last = number(slot.LastLap);
    const cells = [
      ["num pos", slot.Place],
      ["driver", slot.DriverName],
      ["class", slot.VehicleClass],
      ["vehicle", slot.VehicleName],
      ["num", slot.Laps],
      ["num", place === 1 ? "Leader" : behind(number(slot.GapLaps), number(slot.GapTime))],
      ["num", place === 1 ? "" : behind(number(slot.IntLaps), number(slot.IntTime))],
      ["num" + (last > 0 && last === best ? " personal-best" : ""), lapTime(last)],
      ["num" + (best > 0 && best === sessionBest ? " session-best" : ""), lapTime(best)],
    ].concat(sectorTimes(slot).map(function (text) {
      return ["num sector-time", text];
    })).concat([
      ["pit", pitText(slot)],
      ["num", slot.Pitstops],
      ["finish", FINISH_STATES[number(slot.FinishStatus)] || ""],
    ]);
    for (const [className, text] of cells) {
      tr.appendChild(element("td", className, text));
    }
    if (slot.InPits === "1") {
      tr.classList.add("in-pits");
    }
    if (slot.Control === "0") {
      tr.classList.add("player");
    }
    return tr;
  }

  function renderTower(slots) {
    const ordered = slots.slice().sort(function (a, b) {
      return number(a.Place) - number(b.Place);
    });
    const bests = ordered.map(function (slot) {
      return number(slot.BestLap);
    }).filter(function (best) {
      return best > 0;
    });
    const sessionBest = bests.length > 0 ? Math.min.apply(null, bests) : NaN;
    const body = $("tower-rows");
    body.replaceChildren.apply(body, ordered.map(function (slot) {
      return row(slot, sessionBest);
    }));
  }

  // ---- the state lines

  function renderServerState(scoring) {
    const banner = $("server-state");
    const info = scoring.info;
    if (scoring.slots) {
      banner.dataset.state = "live";
      banner.textContent = "Live: session time " + clock(number(info.SessionTime)) + ", " +
        scoring.slots.length + " cars";
      return;
    }
    const known = SERVER_STATES[number(info.ServerState)] || ["none", "Server state " + info.ServerState];
    banner.dataset.state = known[0];
    banner.textContent = known[1];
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
      item.appendChild(element("span", "et", event.et ? clock(number(event.et)) : ""));
      item.appendChild(element("span", "kind", event.kind));
      item.appendChild(element("span", "text", event.text));
      return item;
    }));
  }

  // ---- polling

  async function poll(name, parse, show) {
    const read = reads[name] || (reads[name] = {ok: true, message: "", lastGood: null});
    try {
      const value = parse(await fetchText(name));
      read.ok = true;
      read.lastGood = new Date();
      show(value);
    } catch (error) {
      read.ok = false;
      read.message = error.message || String(error);
    }
  }

  function showScoring(scoring) {
    renderServerState(scoring);
    const tower = $("tower");
    if (scoring.slots) {
      renderHead(scoring.info, scoring.slots);
      renderTower(scoring.slots);
      tower.classList.remove("stale");
    } else {
      tower.classList.add("stale"); // the last session's standings stay, dimmed
    }
  }

  async function tick() {
    await Promise.all([poll(SCORING_FILE, parseScoring, showScoring), poll(EVENTS_FILE, parseEvents, renderEvents)]);
    renderConnection();
    polls += 1;
    document.body.dataset.polls = String(polls);
    setTimeout(tick, POLL_MS);
  }

  tick();
})();
