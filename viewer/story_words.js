// Zolvarin live timing: the words of the race story (history, charts, pit history, race control,
// results), in English, kept apart until they join the page's words file. {name} marks a value
// filled in; an entry of {one, other} gives the forms for 1 and for any other count {n}.
"use strict";

window.ZolvarinStoryWords = (function () {
  const WORDS = {
    // ---- the race story's frame and state (story.js)
    "story.head": "Race story",
    "story.waiting": "Waiting for the result stream",
    "story.read-failed": "The result stream could not be read ({message}); showing what was read before",
    "story.no-laps": "No lap data in this stream",
    "story.not-kept": "No lap history was kept for this session",
    "story.state": "Lap history from lap 1: {laps} laps by {cars} cars, {stops} stops",
    "story.state.ended": "Lap history of the ended session: {laps} laps by {cars} cars, {stops} stops",

    // ---- the lap chart and the gap chart (lap_chart.js)
    "chart.laps": "Lap chart",
    "chart.gaps": "Gap chart",
    "chart.lap": "lap",
    "chart.gaps.to-leader": "gap to the leader",
    "chart.gaps.to-car": "gap to {name}",
    "chart.gaps.switch-car": "show the gap to {name}",
    "chart.gaps.switch-leader": "show the gap to the leader",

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
    "results.laps-down": {one: "{n} lap", other: "{n} laps"},
    "results.status.running": "Running",
    "results.status.finished": "Finished",
    "results.status.dnf": "DNF",
    "results.status.dq": "DQ",
  };

  function say(key, values) {
    let word = Object.prototype.hasOwnProperty.call(WORDS, key) ? WORDS[key] : key;
    if (typeof word === "object") {
      word = values && values.n === 1 ? word.one : word.other;
    }
    return String(word).replace(/\{(\w+)\}/g, function (whole, name) {
      return values && values[name] !== undefined ? String(values[name]) : whole;
    });
  }

  return {say: say};
})();
