// Zolvarin live timing: the rules of a driver's lap table, from one car of the race history: each
// lap's time and sectors, whether the host counted it, the best of each sector and the best lap of
// the counted laps, and the ideal lap (the best sectors added up). Times in whole thousandths, as
// the stream writes them, so that sums and comparisons are exact. No page access.

// Why a lap did not count (its row's mark).
export const OUT_LAP = "out"; // a timed session's lap begun by leaving the box: the host times none
export const NO_SPLITS = "splits"; // a sector line is missing: the host times a lap by its sectors
export const BELOW_BEST = "below"; // faster than the host's own best lap for the car: not counted

function thousandths(seconds) {
  return seconds > 0 ? Math.round(seconds * 1000) : NaN;
}

// Whether the car left its box between the end of lap-1 (the session's start for lap 1) and the
// end of lap: the lap was its run out of the garage or pit box.
function leftBoxDuring(car, lap) {
  const from = lap > 1 ? car.times[lap - 2] : -Infinity;
  const to = car.times[lap - 1];
  return car.pits.some(function (visit) {
    return visit.left > from && visit.left < to;
  });
}

// The car's laps, first to last: {lap, time, sectors: [s1, s2, s3], counted, why}, times in
// thousandths (NaN where the stream has none). timed: a practice, qualifying or warm-up, where a
// lap begun by leaving the box is an out-lap; bestLap: the car's BestLap in the document at hand
// (seconds, NaN without one).
export function driverLaps(car, timed, bestLap) {
  const best = thousandths(bestLap);
  const rows = [];
  for (let lap = 1; lap <= car.count; lap++) {
    const time = thousandths(car.lapTimes[lap - 1]);
    const split1 = thousandths(car.splits1[lap - 1]);
    const split2 = thousandths(car.splits2[lap - 1]);
    const sectors = [split1, split2 - split1, time - split2].map(function (sector) {
      return sector > 0 ? sector : NaN;
    });
    let why = "";
    if (timed && leftBoxDuring(car, lap)) {
      why = OUT_LAP;
    } else if (!(time > 0) || !sectors.every(Number.isFinite)) {
      why = NO_SPLITS;
    } else if (best > 0 && time < best) {
      why = BELOW_BEST;
    }
    rows.push({lap: lap, time: time, sectors: sectors, counted: why === "", why: why});
  }
  return rows;
}

// The best of the counted laps: {lap, sectors: [lap of the best s1, s2, s3], ideal}, lap numbers
// 0 where no counted lap has one; the first lap to set a best holds it. ideal is the best sectors'
// sum in thousandths, NaN until every sector has a best.
export function bestOf(rows) {
  let bestLap = null;
  const bestSectors = [null, null, null];
  for (const row of rows) {
    if (!row.counted) {
      continue;
    }
    if (!bestLap || row.time < bestLap.time) {
      bestLap = row;
    }
    row.sectors.forEach(function (sector, i) {
      if (!bestSectors[i] || sector < bestSectors[i].sectors[i]) {
        bestSectors[i] = row;
      }
    });
  }
  const ideal = bestSectors.every(Boolean) ? bestSectors.reduce(function (sum, row, i) {
    return sum + row.sectors[i];
  }, 0) : NaN;
  return {lap: bestLap ? bestLap.lap : 0, sectors: bestSectors.map(function (row) {
    return row ? row.lap : 0;
  }), ideal: ideal};
}
