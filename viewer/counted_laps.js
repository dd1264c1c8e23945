// Zolvarin live timing: the one rule for which of a car's laps the host counted, from the race
// history's car and the car's BestLap in the document at hand. The lap table, the best-lap chart,
// race control's fastest laps, the session's fastest lap and the results' `counted` all ask here,
// so that they agree. Times are compared in whole thousandths, as the stream writes them. No page access.

// Why a lap did not count.
export const OUT_LAP = "out"; // a timed session's lap begun by leaving the box: the host times none
export const NO_SPLITS = "splits"; // a sector line is missing: the host times a lap by its sectors
export const BELOW_BEST = "below"; // faster than the host's own best lap for the car: not counted

export function thousandths(seconds) {
  return seconds > 0 ? Math.round(seconds * 1000) : NaN;
}

// A lap's three sectors in thousandths from its two splits and its time; NaN for one the stream
// does not give (a split line missing, or a sector of no time).
export function sectorsOf(split1, split2, time) {
  const s1 = thousandths(split1);
  const s2 = thousandths(split2);
  const all = thousandths(time);
  return [s1, s2 - s1, all - s2].map(function (sector) {
    return sector > 0 ? sector : NaN;
  });
}

// Whether the car left its box while the lap ran: from its start (the end of the lap before, or
// the session's start for lap 1), included, to its end, left out, so that a departure at the
// very moment a lap ends begins the next one.
function leftBoxDuring(car, index) {
  const from = index > 0 ? car.times[index - 1] : -Infinity;
  const to = car.times[index];
  return car.pits.some(function (visit) {
    return visit.left >= from && visit.left < to;
  });
}

// Why the host did not count the car's lap at index (0 for lap 1), or "" when it did. timed: a
// practice, qualifying or warm-up, where a lap begun by leaving the box is an out-lap; bestLap:
// the car's BestLap in seconds (NaN or 0 when unknown or unset, which passes over no lap).
export function whyNotCounted(car, index, timed, bestLap) {
  const time = thousandths(car.lapTimes[index]);
  if (timed && leftBoxDuring(car, index)) {
    return OUT_LAP;
  }
  if (!(time > 0) || !sectorsOf(car.splits1[index], car.splits2[index], car.lapTimes[index]).every(Number.isFinite)) {
    return NO_SPLITS;
  }
  const best = thousandths(bestLap);
  return best > 0 && time < best ? BELOW_BEST : "";
}

export function counted(car, index, timed, bestLap) {
  return whyNotCounted(car, index, timed, bestLap) === "";
}
