// Zolvarin live timing: every word the page shows, in English. To translate the page, a league
// replaces this file with one that gives the same keys in its language: {name} marks a value the
// page fills in; an entry of {one, other} gives the forms for 1 and for any other count {n}.
"use strict";

window.ZolvarinWords = (function () {
  const LANGUAGE = "en"; // the page's lang attribute

  // One entry a line, grouped by the file that shows them. A module adds its words here, under a
  // head naming its file, with keys that begin with the module's name.
  const WORDS = {
    // ---- the page's frame (index.html)
    "page.title": "Zolvarin live timing",
    "head.remaining": "Remaining",
    "head.flag": "Flag",
    "head.sectors": "Sectors",
    "head.start": "Start",
    "head.weather": "Weather",
    "column.pos": "Pos",
    "column.pic": "PIC",
    "column.pic.title": "Position in class",
    "column.driver": "Driver",
    "column.class": "Class",
    "column.vehicle": "Vehicle",
    "column.laps": "Laps",
    "column.gap": "Gap",
    "column.int": "Int",
    "column.gapint": "Gap / Int",
    "column.last": "Last lap",
    "column.best": "Best lap",
    "column.s1": "S1",
    "column.s2": "S2",
    "column.s3": "S3",
    "column.speed": "Speed",
    "column.pen": "Pen",
    "column.pen.title": "Penalties",
    "column.pit": "Pit",
    "column.stops": "Stops",
    "column.status": "Status",
    "column.gained": "+/-",
    "column.gained.title": "Places gained since the start",
    "map.label": "Track map",
    "events.head": "Events",

    // ---- the session head and the state line (live.js)
    "phase.0": "Before the session",
    "phase.1": "Reconnaissance laps",
    "phase.2": "Grid walk",
    "phase.3": "Formation lap",
    "phase.4": "Start countdown",
    "phase.5": "Green flag",
    "phase.6": "Full-course yellow",
    "phase.7": "Session stopped",
    "phase.8": "Chequered flag",
    "phase.other": "Phase {code}",
    "yellow.banner": "Full-course yellow",
    "yellow.1": "Full-course yellow: the safety car is on its way",
    "yellow.2": "Full-course yellow: pits closed",
    "yellow.3": "Full-course yellow: pits open to cars on the lead lap",
    "yellow.4": "Full-course yellow: pits open",
    "yellow.5": "Full-course yellow: green at the end of this lap",
    "yellow.6": "Full-course yellow ends: racing resumes",
    "halt.race": "Red flag: the race is stopped",
    "halt.session": "Red flag: the session is stopped",
    "sector.chip": "S{n}",
    "sector.yellow": "yellow flag in sector {n}",
    "sector.clear": "sector {n} clear",
    "weather.line": "Air {air}, track {track}, rain {rain}, clouds {clouds}, wet {wet}",
    "unit.celsius": "{value} °C",
    "unit.percent": "{value} %",
    "state.waiting": "Waiting for {file}",
    "state.lost": "No new data: showing what {file} held {age}",
    "state.live": "Live: session time {time}, {cars} cars, updated {age}",
    "state.stale": "Stale: session time {time}, {cars} cars, updated {age}",
    "state.age": "{n} s ago",
    "server.0": "Server shut down: no session running",
    "server.1": "No session running",
    "server.3": "Session ended",
    "server.other": "Server state {code}",
    "kept.ended": "{state}: {session}, final classification",
    "kept.last": "{state}; last session: {session}, final classification",
    "kept.otherEnded": "{state}: no final classification was kept for this session; {holds}",
    "kept.otherLast": "{state}; no final classification was kept for the last session; {holds}",
    "kept.unknown": "{state}; {stream} does not say which session this was, and {holds}",
    "kept.holds": "{file} holds {session}, started {start}",
    "session.at": "{session} at {track}",
    "read.problem": "{file}: {message}",
    "read.problemSince": "{file}: {message}, showing what it held at {time}",
    "read.notFound": "not found",
    "read.http": "HTTP {status}",
    "read.notWhole": "not a whole scoring document",
    "read.failed": "the read failed",
    "stream.leftOut": {one: "{file}: 1 line could not be read and is left out (line {first})",
      other: "{file}: {n} lines could not be read and are left out (the first at line {first})"},
    "event.Chat": "Chat",
    "event.RaceControl": "Race control",
    "event.Pit": "Pit",
    "event.Incident": "Incident",
    "event.Sector": "Sector",
    "event.Flag": "Flag",
    "event.Score": "Score",

    // ---- times, sessions and gaps (timing.js)
    "session.0": "Test day",
    "session.practice": "Practice {n}",
    "session.qualifying": "Qualifying {n}",
    "session.9": "Warm-up",
    "session.race": "Race {n}",
    "session.other": "Session {n}",
    "remaining.laps": "Lap {lap} / {laps}",
    "remaining.time": "{time} left",
    "gap.laps": {one: "+1 lap", other: "+{n} laps"},

    // ---- the tower and its overlay (tower.js)
    "pit.1": "Pit request",
    "pit.request.mark": "P",
    "pit.2": "Entering pits",
    "pit.3": "In pit box",
    "pit.4": "Leaving pits",
    "pit.lane": "In pit lane",
    "finish.1": "Finished",
    "finish.2": "DNF",
    "finish.3": "DQ",
    "tower.leader": "Leader",
    "tower.speed": "{value} km/h",
    "tower.all": "All",
    "tower.byClass": "By class",
    "tower.cars": {one: "1 car", other: "{n} cars"},
    "tower.classBest": ", class best {time} ",
    "overlay.pit": "Pit",

    // ---- the tower overlay (tower_overlay.js)
    "overlay.slot": "S{slot}",
    "overlay.leaderInPits": "Leader in pits",
    "overlay.yellow": "Full-course yellow",
    "overlay.halt": "Red flag",
    "overlay.final": "FINAL",
    "overlay.fastest": "Fastest lap: {driver} {time}",

    // ---- the track map (track_map.js)
    "map.leader": "P1",
    "map.car": "P{place} {driver}",
    "map.carInPits": "P{place} {driver} (pit lane)",

    // ---- the race story's marks in the tower (story.js)
    "tower.stint": "{stops} \u21bb{laps}",
    "tower.stint.title": "{laps} laps in the stint under way",

    // ---- the delay for broadcasts (delay.js)
    "delay.note": "{seconds} s delay",

    // ---- the race story's frame and state (story.js)
    "story.head": "Race story",
    "story.waiting": "Waiting for the result stream",
    "story.readFailed": "The result stream could not be read ({message})",
    "story.readFailedKept": "{state}; the result stream could not be read ({message}), showing what was read before",
    "story.noLaps": "No lap data in this stream",
    "story.notKept": "No lap history was kept for this session",
    "story.state": "Lap history from lap 1: {laps} laps by {cars} cars, {stops} stops",
    "story.stateEnded": "Lap history of the ended session: {laps} laps by {cars} cars, {stops} stops",

    // ---- the lap chart and the gap chart (lap_chart.js)
    "chart.laps": "Lap chart",
    "chart.gaps": "Gap chart",
    "chart.lap": "lap",
    "chart.gaps.toLeader": "gap to the leader",
    "chart.gaps.toCar": "gap to {name}",
    "chart.gaps.switchCar": "show the gap to {name}",
    "chart.gaps.switchLeader": "show the gap to the leader",

    // ---- the pit stops and stints (pit_history.js)
    "pits.head": "Pit stops and stints",
    "pits.col.pos": "Pos",
    "pits.col.driver": "Driver",
    "pits.col.stops": "Stops: lap, time in the pit lane and in the box",
    "pits.col.stints": "Stints (laps)",
    "pits.seconds": "{value} s",
    "pits.stop": "Lap {lap}: lane {lane}, box {box}",
    "pits.stop.open": "Lap {lap}: in the pits",
    "pits.stint.current": "{laps} now",

    // ---- race control, the fastest lap and battles (race_control.js)
    "control.head": "Race control",
    "control.kind.all": "All",
    "control.kind.flag": "Flags",
    "control.kind.fcy": "Full-course yellows",
    "control.kind.penalty": "Penalties",
    "control.kind.incident": "Incidents",
    "control.kind.message": "Messages",
    "control.kind.fastest": "Fastest laps",
    "control.entry.flag": "Flag",
    "control.entry.fcy": "Full-course yellow",
    "control.entry.penalty": "Penalty",
    "control.entry.incident": "Incident",
    "control.entry.message": "Race control",
    "control.entry.fastest": "Fastest lap",
    "control.fastest": "Fastest lap: {name}, {time} on lap {lap}",
    "control.fastest.entry": "{name}: {time} on lap {lap}",
    "control.battles": "Battles",
    "control.battle": "P{first}\u2013P{last} {names}",

    // ---- the results to take away (results_export.js)
    "results.head": "Results",
    "results.csv": "Download the classification (CSV)",
    "results.print": "Print the classification",
    "results.print.title": "{track}, {session}: classification",
    "results.col.pos": "Position",
    "results.col.slot": "Slot",
    "results.col.driver": "Driver",
    "results.col.vehicle": "Vehicle",
    "results.col.class": "Class",
    "results.col.laps": "Laps",
    "results.col.time": "Time or gap",
    "results.col.best": "Best lap",
    "results.col.bestlap": "Best lap on lap",
    "results.col.stops": "Pit stops",
    "results.col.status": "Status",
    "results.lapsDown": {one: "{n} lap", other: "{n} laps"},
    "results.status.running": "Running",
    "results.status.finished": "Finished",
    "results.status.dnf": "DNF",
    "results.status.dq": "DQ",
  };

  // The word of a key with its values filled in. A key the file lacks shows as itself, so that a
  // gap in a translation is seen on the page rather than hidden.
  function say(key, values) {
    let word = Object.prototype.hasOwnProperty.call(WORDS, key) ? WORDS[key] : key;
    if (typeof word === "object") {
      word = values && values.n === 1 ? word.one : word.other;
    }
    const parts = partsOf(String(word));
    let text = parts[0];
    for (let i = 1; i < parts.length; i += 2) {
      const value = values ? values[parts[i]] : undefined;
      text += (value !== undefined ? String(value) : "{" + parts[i] + "}") + parts[i + 1];
    }
    return text;
  }

  // A word split once into its texts and the names of its {value} places between them (text,
  // name, text, ...): the tower and the map say a word per car at every poll.
  const split = new Map();

  function partsOf(word) {
    let parts = split.get(word);
    if (!parts) {
      parts = word.split(/\{(\w+)\}/);
      split.set(word, parts);
    }
    return parts;
  }

  // A word for a host's code that the file may not know (an element name of the stream, say): the
  // file's word if it has one, else the code itself.
  function sayOr(key, fallback) {
    return Object.prototype.hasOwnProperty.call(WORDS, key) ? say(key) : fallback;
  }

  // The page's own markup names its words: data-word (the text), data-word-title, data-word-label.
  function fill(root) {
    document.documentElement.lang = LANGUAGE;
    document.title = say("page.title");
    for (const node of root.querySelectorAll("[data-word]")) {
      node.textContent = say(node.dataset.word);
    }
    for (const node of root.querySelectorAll("[data-word-title]")) {
      node.title = say(node.dataset.wordTitle);
    }
    for (const node of root.querySelectorAll("[data-word-label]")) {
      node.setAttribute("aria-label", say(node.dataset.wordLabel));
    }
  }

  return {LANGUAGE: LANGUAGE, say: say, sayOr: sayOr, fill: fill};
})();
