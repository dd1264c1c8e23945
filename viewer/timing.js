// Zolvarin live timing: what the page makes of a scoring document's values, without touching the
// page: number formats, places and gaps within a class, and the colours of lap and sector times.
// Plain functions on the slots as parsed (each a map of element name to text); words from words.js.
import {say} from "./say.js";

export const DASH = "\u2013"; // shown for a value that is not a finite number
const RACES = [10, 13]; // SessionID: races 1-4; every other session is timed (or a warm-up)
const LAP_LIMIT_NONE = 100000; // a session run to time carries a huge MaxLaps

// A number, NaN when the document wrote NaN, INF or -INF (or nothing). Called for most values of
// every slot at every poll: a text that starts with a digit, or a minus and a digit, skips the
// trimming and the pattern.
export function number(text) {
  if (typeof text === "string" && (isDigit(text.charCodeAt(0)) ||
      (text.charCodeAt(0) === 45 && isDigit(text.charCodeAt(1))))) {
    return parseFloat(text);
  }
  if (text === undefined || text === null || !/^-?[0-9]/.test(String(text).trim())) {
    return NaN;
  }
  return parseFloat(text);
}

function isDigit(code) {
  return code >= 48 && code <= 57;
}

export function isFiniteText(text) {
  return Number.isFinite(number(text));
}

export function lapTime(seconds) {
  if (Number.isNaN(seconds)) {
    return DASH;
  }
  if (!(seconds > 0)) {
    return "";
  }
  const thousandths = Math.round(seconds * 1000); // rounded first: 59.9996 is 1:00.000, not 60.000
  const minutes = Math.floor(thousandths / 60000);
  const rest = ((thousandths - minutes * 60000) / 1000).toFixed(3).padStart(6, "0");
  return minutes > 0 ? minutes + ":" + rest : rest.replace(/^0/, "");
}

export function clock(seconds) {
  if (!Number.isFinite(seconds)) {
    return DASH;
  }
  const whole = Math.max(0, Math.floor(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = String(Math.floor((whole % 3600) / 60));
  const rest = String(whole % 60).padStart(2, "0");
  return hours > 0 ? hours + ":" + minutes.padStart(2, "0") + ":" + rest : minutes + ":" + rest;
}

// A document's time stamp, "2027-01-02-05-07-31", as "2027-01-02 05:07:31"; other text as it is.
export function startTime(text) {
  const parts = /^(\d{4}-\d\d-\d\d)-(\d\d)-(\d\d)-(\d\d)$/.exec(String(text));
  return parts ? parts[1] + " " + parts[2] + ":" + parts[3] + ":" + parts[4] : String(text);
}

// A time of day on the 24-hour clock, "05:07:31", whatever the browser's locale.
export function timeOfDay(date) {
  return [date.getHours(), date.getMinutes(), date.getSeconds()].map(function (part) {
    return String(part).padStart(2, "0");
  }).join(":");
}

// A car out of the race, retired (FinishStatus 2) or disqualified (3), keeps no gap: its status
// word stands in the gap's place, and it has no interval. "" for any other car.
export function outOfRaceWord(slot) {
  const status = number(slot.FinishStatus);
  return status === 2 || status === 3 ? say("finish." + status) : "";
}

// "+1 lap", "+12.345", "+0.000" for a tie, "" when nothing is timed yet (time null) or the time
// is behind by less than nothing, "–" for a time that is not finite.
export function behind(laps, time) {
  if (laps > 0) {
    return say("gap.laps", {n: laps});
  }
  if (time === null || time === undefined) {
    return "";
  }
  if (Number.isNaN(time)) {
    return DASH;
  }
  return time > -0.0005 ? "+" + Math.max(0, time).toFixed(3) : "";
}

export function sessionName(id) {
  if (id === 0 || id === 9) {
    return say("session." + id);
  }
  if (id >= 1 && id <= 4) {
    return say("session.practice", {n: id});
  }
  if (id >= 5 && id <= 8) {
    return say("session.qualifying", {n: id - 4});
  }
  if (id >= 10 && id <= 13) {
    return say("session.race", {n: id - 9});
  }
  return say("session.other", {n: id});
}

// A race by its SessionID alone: a qualifying may carry a lap limit as well as a time.
export function isRace(info) {
  const id = number(info.SessionID);
  return id >= RACES[0] && id <= RACES[1];
}

// The word in the first car's gap cell: "Leader" in a race once it is under way (the green flag
// shown or a lap done), "Fastest" in a timed session once the car has a best lap; before that the
// car leads nothing and the cell stays empty.
export function firstMark(info, slot) {
  if (isRace(info)) {
    return number(info.SessionState) >= 5 || number(slot.Laps) > 0 ? say("tower.leader") : "";
  }
  return number(slot.BestLap) > 0 ? say("tower.fastest") : "";
}

// "Lap 3 / 8" in a race (the leader's lap), "2:40 left" in a timed session and in a race run to
// time (whose MaxLaps is the host's huge number).
export function remainingText(info, leaderLaps) {
  const maxLaps = number(info.MaxLaps);
  if (isRace(info) && maxLaps > 0 && maxLaps < LAP_LIMIT_NONE) {
    return say("remaining.laps", {lap: Math.min(leaderLaps + 1, maxLaps), laps: maxLaps});
  }
  return say("remaining.time", {time: clock(number(info.SessionEnd) - number(info.SessionTime))});
}

// The slots in place order: for the same slots the same array again (the tower, the battles, the
// story and the results all ask at every poll), which its callers only read.
const placeOrders = new WeakMap();

export function byPlace(slots) {
  let ordered = placeOrders.get(slots);
  if (!ordered) {
    const places = new Map(slots.map(function (slot) {
      return [slot, number(slot.Place)];
    }));
    ordered = slots.slice().sort(function (a, b) {
      return places.get(a) - places.get(b);
    });
    placeOrders.set(slots, ordered);
  }
  return ordered;
}

// Classes in the order of their best-placed car.
export function classesInOrder(ordered) {
  const names = [];
  for (const slot of ordered) {
    if (!names.includes(slot.VehicleClass)) {
      names.push(slot.VehicleClass);
    }
  }
  return names;
}

function raceDistance(slot, trackLength) {
  return number(slot.Laps) * trackLength + number(slot.LapDist);
}

// A race gap as the document gives it: a car on its first lap with no gap has none timed yet
// (null), while one with laps behind it and no gap ties.
function documentGap(car, lapsField, timeField) {
  const laps = number(car[lapsField]);
  const time = number(car[timeField]);
  return {laps: laps, time: !(laps > 0) && time === 0 && !(number(car.Laps) > 0) ? null : time};
}

// The gap of car to ahead within a race. Against the overall leader or the car one place ahead
// it is the document's own gap or interval; otherwise the step between the two cars' gaps to the
// leader (both on the leader's clock), and laps down once ahead has covered a lap more.
function raceGap(ahead, car, trackLength) {
  const places = number(car.Place) - number(ahead.Place);
  if (number(ahead.Place) === 1) {
    return documentGap(car, "GapLaps", "GapTime");
  }
  if (places === 1) {
    return documentGap(car, "IntLaps", "IntTime");
  }
  const apart = raceDistance(ahead, trackLength) - raceDistance(car, trackLength);
  const laps = trackLength > 0 && apart > 0 ? Math.floor(apart / trackLength) : 0;
  const timed = documentGap(car, "GapLaps", "GapTime").time !== null;
  return {laps: laps, time: timed ? number(car.GapTime) - number(ahead.GapTime) : null};
}

// In a timed session the gap is between best laps; null when either car has none.
function timedGap(ahead, car) {
  const a = number(ahead.BestLap);
  const b = number(car.BestLap);
  return {laps: 0, time: a > 0 && b > 0 ? b - a : null};
}

// Per slot (by SlotID) its gap to the first car and to the car ahead over the whole field: the
// document's own in a race, between best laps in a timed session (the gap to the fastest).
export function overallGaps(info, ordered) {
  const race = isRace(info);
  const gaps = new Map();
  ordered.forEach(function (slot, i) {
    const first = i === 0;
    gaps.set(slot.SlotID, {
      gap: first ? null : race ? documentGap(slot, "GapLaps", "GapTime") : timedGap(ordered[0], slot),
      interval: first ? null : race ? documentGap(slot, "IntLaps", "IntTime") : timedGap(ordered[i - 1], slot),
    });
  });
  return gaps;
}

// Per slot (by SlotID): its place in class, the gap to the class leader and to the car ahead in
// class, and for each class its cars in order and its best lap.
export function classStandings(info, ordered) {
  const race = isRace(info);
  const trackLength = number(info.TrackLength);
  const perSlot = new Map();
  const classes = new Map();
  for (const slot of ordered) {
    const name = slot.VehicleClass;
    if (!classes.has(name)) {
      classes.set(name, {name: name, cars: [], bestLap: NaN, bestDriver: ""});
    }
    const entry = classes.get(name);
    const leader = entry.cars[0];
    const ahead = entry.cars[entry.cars.length - 1];
    const gap = leader ? (race ? raceGap(leader, slot, trackLength) : timedGap(leader, slot)) : null;
    const interval = ahead ? (race ? raceGap(ahead, slot, trackLength) : timedGap(ahead, slot)) : null;
    entry.cars.push(slot);
    const best = number(slot.BestLap);
    if (best > 0 && !(entry.bestLap <= best)) {
      entry.bestLap = best;
      entry.bestDriver = slot.DriverName;
    }
    perSlot.set(slot.SlotID, {place: entry.cars.length, gap: gap, interval: interval});
  }
  return {perSlot: perSlot, classes: classes};
}

// The three sector times of a lap from its cumulative splits; NaN where not known.
function sectors(s1Text, s2Text, lapText) {
  const s1 = number(s1Text);
  const s2 = number(s2Text);
  const lap = number(lapText);
  return [s1 > 0 ? s1 : NaN, s1 > 0 && s2 > s1 ? s2 - s1 : NaN, s2 > 0 && lap > s2 ? lap - s2 : NaN];
}

// Whether the host counted a car's last lap: it has a best lap, and the last one did not beat it
// (a counted lap faster than the best would have become the best).
export function lastLapCounted(slot) {
  const last = number(slot.LastLap);
  const best = number(slot.BestLap);
  return last > 0 && best > 0 && last > best - 0.0005;
}

// Whether the lap a car is on is its run out of the garage in a timed session (it has done no lap
// yet): a lap begun in the pit lane, whose splits are no measure of the sectors.
export function onOutLap(info, slot) {
  return Boolean(info) && !isRace(info) && !(number(slot.Laps) > 0);
}

// The fastest of each sector seen in the document: on each car's best, last (if counted) and
// current laps, the current one not on an out-lap (info, the document's, tells).
export function sessionBestSectors(slots, info) {
  const best = [Infinity, Infinity, Infinity];
  for (const slot of slots) {
    const last = lastLapCounted(slot) ? sectors(slot.LastS1, slot.LastS2, slot.LastLap) : [NaN, NaN, NaN];
    const current = onOutLap(info, slot) ? [NaN, NaN, NaN] : sectors(slot.CurS1, slot.CurS2, NaN);
    for (const lap of [sectors(slot.BestS1, slot.BestS2, slot.BestLap), last, current]) {
      lap.forEach(function (time, i) {
        if (time > 0 && time < best[i]) {
          best[i] = time;
        }
      });
    }
  }
  return best;
}

// "session-best" (purple), "personal-best" (green) or "slower" (yellow) for a time against the
// session's best and the driver's own best of the same kind; "" when there is no time.
export function timingColour(time, sessionBest, personalBest) {
  if (!(time > 0)) {
    return "";
  }
  const same = function (a, b) {
    return Math.abs(a - b) < 0.0005;
  };
  if (time < sessionBest || same(time, sessionBest)) {
    return "session-best";
  }
  if (!(personalBest > 0) || time < personalBest || same(time, personalBest)) {
    return "personal-best";
  }
  return "slower";
}

// The sector cells of a car: the current lap's splits as far as it has run them, the rest from
// its last lap (marked previous), each coloured against the session's and the driver's bests;
// the sectors of a last lap the host did not count, and of an out-lap, are "uncounted", never a best.
export function sectorCells(slot, sessionBest, info) {
  const outLap = onOutLap(info, slot);
  const current = sectors(slot.CurS1, slot.CurS2, NaN);
  const last = sectors(slot.LastS1, slot.LastS2, slot.LastLap);
  const counted = lastLapCounted(slot);
  const own = sectors(slot.BestS1, slot.BestS2, slot.BestLap);
  const onLap = current[0] > 0;
  return [0, 1, 2].map(function (i) {
    const live = onLap && current[i] > 0;
    const time = live ? current[i] : onLap ? NaN : last[i];
    const personal = Math.min(own[i] > 0 ? own[i] : Infinity, counted && !live && last[i] > 0 ? last[i] : Infinity);
    return {
      text: time > 0 ? time.toFixed(3) : "",
      colour: (live && outLap) || (!live && !onLap && !counted && time > 0) ? "uncounted" :
        timingColour(time, sessionBest[i], Number.isFinite(personal) ? personal : NaN),
      live: live,
    };
  });
}

