// Zolvarin live timing: the race's history from the full result stream (docs/format.md, "The race
// history"): every lap's completion with its sector splits, every pit visit, race control's lines
// and the penalty lines, read incrementally and kept compact (four numbers per lap and car, the last
// 500 race control lines and the last 500 penalty lines; no other line text).
// No page access: the views draw what this holds; it reads through the fetcher it is given.
import {counted} from "./counted_laps.js";
import {decodeXml} from "./document_reader.js";
import {follow} from "./ranged_file.js";
import {say} from "./say.js";

export const CONTROL_KEPT = 500;
// The penalty lines apart from race control's, for the results: a chat line of a driver named
// "Race Control" can speak of a penalty, so they are bounded as race control's are.
export const PENALTIES_KEPT = 500;
const FIRST_LAPS = 16;

const LINE = /^<([A-Za-z]+)((?:\s[^>]*)?)>(.*)<\/\1>\s*$/;
const LAP = /^(.*)\((\d+)\) lap=(\d+) point=(\d+) t=(-?[0-9.]+) et=(-?[0-9.]+)$/;
const PIT = /^(.*)\((\d+)\) (entered the pit lane|stopped in the pit box|returned to the garage|left the pit box|exited the pit lane)$/;
const PIT_STEPS = {"entered the pit lane": "entered", "stopped in the pit box": "stopped",
  "returned to the garage": "stopped", "left the pit box": "left", "exited the pit lane": "exited"};
const RACE_CONTROL = /^Race Control:\s*(.*)$/;
const PENALTY_WORDS = /penalt|drive[ -]?through|stop[ -]?(and|&|\/)[ -]?go|disqualif/i;
const FULL_COURSE = /full[ -]course|safety car|resumes/i;

export function create() {
  return {sessionStart: "", inStream: false, cars: new Map(), laps: [], control: [], penalties: [], lapLines: 0,
    pitLines: 0, boxLines: 0, version: 0};
}

function carOf(history, id, name) {
  let car = history.cars.get(id);
  if (!car) {
    car = {id: id, name: name, times: new Float64Array(FIRST_LAPS).fill(NaN),
      lapTimes: new Float64Array(FIRST_LAPS).fill(NaN), splits1: new Float64Array(FIRST_LAPS).fill(NaN),
      splits2: new Float64Array(FIRST_LAPS).fill(NaN), count: 0, pits: []};
    history.cars.set(id, car);
  }
  car.name = name;
  return car;
}

function grown(array, size) {
  let capacity = array.length;
  while (capacity < size) {
    capacity *= 2;
  }
  if (capacity === array.length) {
    return array;
  }
  const bigger = new Float64Array(capacity).fill(NaN);
  bigger.set(array, 0);
  return bigger;
}

// Each lap's cars in the order they completed it: by time, equal times in stream order.
function placeAtLine(history, lap, id, time) {
  while (history.laps.length < lap) {
    history.laps.push({ids: [], times: []});
  }
  const entry = history.laps[lap - 1];
  let at = entry.times.length;
  while (at > 0 && entry.times[at - 1] > time) {
    at -= 1;
  }
  entry.ids.splice(at, 0, id);
  entry.times.splice(at, 0, time);
}

// chat: a line that came as the chat of the speaker "Race Control" (which a driver's name can be).
function addControl(history, kind, et, text, id, chat) {
  history.control.push({kind: kind, et: et, text: text, id: id, chat: Boolean(chat)});
  if (history.control.length > CONTROL_KEPT) {
    history.control.splice(0, history.control.length - CONTROL_KEPT);
  }
  if (kind === "penalty") {
    history.penalties.push({et: et, text: text});
    if (history.penalties.length > PENALTIES_KEPT) {
      history.penalties.splice(0, history.penalties.length - PENALTIES_KEPT);
    }
  }
}

// A sector line: the lap under way's split at the end of sector 1 or 2 (from the lap's start). A
// new split 1 begins the lap's splits anew (a run out of the garage starts the lap again); the same
// split 1 read again is the same line and changes nothing.
function takeSplit(car, lap, point, split) {
  if (!(lap >= 1) || lap <= car.count || !Number.isFinite(split)) {
    return;
  }
  car.splits1 = grown(car.splits1, lap);
  car.splits2 = grown(car.splits2, lap);
  if (point === "1" && car.splits1[lap - 1] !== split) {
    car.splits1[lap - 1] = split;
    car.splits2[lap - 1] = NaN;
  } else if (point === "2") {
    car.splits2[lap - 1] = split;
  }
}

function takeLap(history, match, et) {
  const car = carOf(history, match[2], match[1]);
  const lap = parseInt(match[3], 10);
  if (match[4] !== "0") {
    takeSplit(car, lap, match[4], parseFloat(match[5]));
    return;
  }
  const lapTime = parseFloat(match[5]);
  const time = parseFloat(match[6]);
  if (!(lap >= 1) || car.count >= lap || !Number.isFinite(time)) {
    return; // a lap already known (the same line read twice is the same lap)
  }
  car.times = grown(car.times, lap);
  car.lapTimes = grown(car.lapTimes, lap);
  car.splits1 = grown(car.splits1, lap);
  car.splits2 = grown(car.splits2, lap);
  car.times[lap - 1] = time;
  car.lapTimes[lap - 1] = lapTime;
  car.count = lap;
  history.lapLines += 1;
  placeAtLine(history, lap, car.id, time);
}

function openVisit(car) {
  const last = car.pits[car.pits.length - 1];
  return last && Number.isNaN(last.exited) ? last : null;
}

function takePit(history, match, et) {
  const car = carOf(history, match[2], match[1]);
  const step = PIT_STEPS[match[3]];
  let visit = step === "entered" ? null : openVisit(car);
  if (!visit) {
    visit = {lap: car.count + 1, entered: NaN, stopped: NaN, left: NaN, exited: NaN, seenStop: NaN, seenLeave: NaN};
    car.pits.push(visit);
  }
  visit[step] = et;
  history.pitLines += 1;
  if (step === "stopped" || step === "left") {
    history.boxLines += 1;
  }
}

function takeEvent(history, kind, et, text) {
  if (kind === "Flag") {
    addControl(history, FULL_COURSE.test(text) ? "fcy" : "flag", et, text, "");
  } else if (kind === "Sector") {
    addControl(history, "flag", et, text, "");
  } else if (kind === "Incident") {
    addControl(history, "incident", et, text, "");
  } else if (kind === "Penalty") {
    addControl(history, "penalty", et, text, "");
  } else if (kind === "Chat") {
    const said = RACE_CONTROL.exec(text);
    if (said) {
      addControl(history, PENALTY_WORDS.test(said[1]) ? "penalty" : "message", et, said[1], "", true);
    }
  }
}

// One whole line of the stream.
export function takeLine(history, raw) {
  if (!history.inStream) {
    const start = /<SessionStart>([^<]*)<\/SessionStart>/.exec(raw);
    if (start) {
      history.sessionStart = start[1];
    }
    history.inStream = raw.trim() === "<Stream>";
    return;
  }
  const line = LINE.exec(raw);
  if (!line) {
    return;
  }
  const etText = /\bet="([^"]*)"/.exec(line[2]);
  const et = etText ? parseFloat(etText[1]) : NaN;
  const text = decodeXml(line[3]);
  if (line[1] === "Score") {
    const lap = LAP.exec(text);
    if (lap) {
      takeLap(history, lap, et);
    }
    return;
  }
  if (line[1] === "Pit") {
    const pit = PIT.exec(text);
    if (pit) {
      takePit(history, pit, et);
    }
    return;
  }
  takeEvent(history, line[1], et, text);
}

// A reader of one stream file through fetcher: read() takes what is new and gives the history so
// far. A line without its line end yet waits for the next read. A failed answer throws in the
// page's words, with the file's name.
export function reader(name, fetcher) {
  const file = follow(name, fetcher);
  let history = create();
  let pending = new Uint8Array(0);
  const decoder = new TextDecoder();

  async function read() {
    let got;
    try {
      got = await file.next();
    } catch (error) {
      throw error.fromPage ? new Error(say("read.problem", {file: name, message: error.message})) : error;
    }
    if (got.restart) {
      history = create();
      pending = new Uint8Array(0);
    }
    const all = new Uint8Array(pending.length + got.bytes.length);
    all.set(pending, 0);
    all.set(got.bytes, pending.length);
    const end = all.lastIndexOf(10);
    pending = all.slice(end + 1);
    if (end >= 0) {
      for (const line of decoder.decode(all.subarray(0, end)).split("\n")) {
        takeLine(history, line);
      }
      history.version += 1;
    } else if (got.restart) {
      history.version += 1;
    }
    return history;
  }

  return {name: name, read: read, history: function () {
    return history;
  }};
}

// What the scoring documents show of stops, for a stream without box lines: when a car was
// first seen stopped (PitState 3) and first seen after it.
export function notePitStates(history, slots, sessionTime) {
  if (history.boxLines > 0 || !slots) {
    return;
  }
  for (const slot of slots) {
    const car = history.cars.get(slot.SlotID);
    const visit = car && openVisit(car);
    if (!visit) {
      continue;
    }
    if (slot.PitState === "3" && Number.isNaN(visit.seenStop)) {
      visit.seenStop = sessionTime;
    } else if (slot.PitState !== "3" && !Number.isNaN(visit.seenStop) && Number.isNaN(visit.seenLeave)) {
      visit.seenLeave = sessionTime;
    }
  }
}

// Each car's place and gap to the leader at the end of each lap: Map id -> {places, gaps}.
export function lapTable(history) {
  const table = new Map();
  history.cars.forEach(function (car, id) {
    table.set(id, {places: new Array(car.count).fill(NaN), gaps: new Array(car.count).fill(NaN)});
  });
  history.laps.forEach(function (entry, index) {
    const leaderTime = entry.times[0];
    entry.ids.forEach(function (id, place) {
      const row = table.get(id);
      row.places[index] = place + 1;
      row.gaps[index] = Math.round((entry.times[place] - leaderTime) * 1000) / 1000;
    });
  });
  return table;
}

// The fastest lap the host counted (counted_laps.js; bestLaps: Map id -> BestLap, or null when
// there is no document; timed: a practice, qualifying or warm-up).
export function fastestLap(history, bestLaps, timed) {
  let fastest = null;
  history.cars.forEach(function (car, id) {
    const bestLap = bestLaps && bestLaps.has(id) ? bestLaps.get(id) : NaN;
    for (let i = 0; i < car.count; i++) {
      const time = car.lapTimes[i];
      if (!counted(car, i, timed, bestLap)) {
        continue;
      }
      if (!fastest || time < fastest.time || (time === fastest.time && car.times[i] < fastest.et)) {
        fastest = {id: id, name: car.name, time: time, lap: i + 1, et: car.times[i]};
      }
    }
  });
  return fastest;
}

// Each lap that was the fastest so far when it was run, in the order they were run, of the laps
// the host counted (see fastestLap).
export function fastestLaps(history, bestLaps, timed) {
  const laps = [];
  history.cars.forEach(function (car, id) {
    const bestLap = bestLaps && bestLaps.has(id) ? bestLaps.get(id) : NaN;
    for (let i = 0; i < car.count; i++) {
      const time = car.lapTimes[i];
      if (counted(car, i, timed, bestLap)) {
        laps.push({id: id, name: car.name, time: time, lap: i + 1, et: car.times[i]});
      }
    }
  });
  laps.sort(function (a, b) {
    return a.et - b.et;
  });
  let best = Infinity;
  return laps.filter(function (lap) {
    const faster = lap.time < best;
    best = Math.min(best, lap.time);
    return faster;
  });
}

