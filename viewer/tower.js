// Zolvarin live timing: the timing tower, drawn from one scoring document: a row per car in place
// order, in one class (?class=NAME) or grouped by class (?group=class), with places, gaps and
// intervals within the class where the view is a class's. Its context serves the overlay too.
"use strict";

window.ZolvarinTower = (function () {
  const T = window.ZolvarinTiming;
  const D = window.ZolvarinDom;
  const say = window.ZolvarinWords.say;

  // The pit column: the lane and the box in words; a pit request, which a pit cycle gives half the
  // field at once, as one compact mark with its words in the title.
  function pitCell(slot) {
    const state = T.number(slot.PitState);
    if (state === 1) {
      return ["pit pit-request", say("pit.request.mark"), say("pit.1")];
    }
    return ["pit", state >= 2 && state <= 4 ? say("pit." + state) : slot.InPits === "1" ? say("pit.lane") : ""];
  }

  function finishText(slot) {
    const status = T.number(slot.FinishStatus);
    return status >= 1 && status <= 3 ? say("finish." + status) : "";
  }

  // The speed of a car on the move: a car that has finished or stands in its box shows none.
  function speedText(slot) {
    const speed = T.number(slot.VehicleSpeed);
    if (slot.VehicleSpeed === undefined || T.number(slot.FinishStatus) >= 1 || T.number(slot.PitState) === 3) {
      return "";
    }
    return Number.isFinite(speed) ? say("tower.speed", {value: Math.round(speed * 3.6)}) : T.DASH;
  }

  function $(id) {
    return document.getElementById(id);
  }

  const element = window.ZolvarinDom.element;

  function placesGained(slot, grid) {
    const start = grid ? grid[slot.SlotSID] : undefined;
    if (start === undefined) {
      return "";
    }
    const gained = start - T.number(slot.Place);
    return gained > 0 ? "+" + gained : String(gained);
  }

  // The colour of a time against the best of the view: the session's, or in a class view the
  // class's, which has a colour of its own.
  function colourIn(colour, relative) {
    return colour === "session-best" && relative ? "class-best" : colour;
  }

  // A last lap is marked only when it is a best, and never when the host did not count it (shown
  // dimmed instead).
  function lastLapColour(slot, viewBest, relative) {
    if (!(T.number(slot.LastLap) > 0)) {
      return "";
    }
    if (!T.lastLapCounted(slot)) {
      return "uncounted";
    }
    const colour = colourIn(T.timingColour(T.number(slot.LastLap), viewBest, T.number(slot.BestLap)), relative);
    return colour === "slower" ? "" : colour; // timing screens leave a slower last lap plain
  }

  // The best lap: the session's best, or (in the whole field) its class's, or in a class view the
  // class's best in the class colour.
  function bestLapColour(best, context, relative, classBest) {
    if (!(best > 0)) {
      return "";
    }
    if (relative) {
      return best === classBest ? "class-best" : "";
    }
    return best === context.sessionBest ? "session-best" : best === classBest ? "class-best" : "";
  }

  // Cells as [column, className, text, title]; the column names the CSS that hides it on small
  // screens. relative: a class view, whose places, gaps and bests are the class's.
  function cellsOf(slot, context, relative) {
    const own = context.standings.perSlot.get(slot.SlotID);
    const overall = context.gaps.get(slot.SlotID);
    const first = relative ? own.place === 1 : T.number(slot.Place) === 1;
    const gap = relative ? own.gap : overall.gap;
    const interval = relative ? own.interval : overall.interval;
    const gapText = first ? say("tower.leader") : gap ? T.behind(gap.laps, gap.time) : "";
    const intervalText = first || !interval ? "" : T.behind(interval.laps, interval.time);
    const best = T.number(slot.BestLap);
    const classEntry = context.standings.classes.get(slot.VehicleClass);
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
      ["last", "num " + lastLapColour(slot, relative ? classEntry.bestLap : context.sessionBest, relative),
        T.lapTime(T.number(slot.LastLap))],
      ["best", "num " + bestLapColour(best, context, relative, classEntry.bestLap), T.lapTime(best)],
    ];
    const sectorBests = relative ? context.classSectors.get(slot.VehicleClass) : context.bestSectors;
    T.sectorCells(slot, sectorBests).forEach(function (sector) {
      cells.push(["sector", "num sector-time " + colourIn(sector.colour, relative) + (sector.live ? " live" : ""),
        sector.text]);
    });
    const pit = pitCell(slot);
    return cells.concat([
      ["speed", "num", speedText(slot)],
      ["pen", "num pen", penalties > 0 ? String(penalties) : ""],
      ["pit", pit[0], pit[1], pit[2]],
      ["stops", "num", slot.Pitstops],
      ["status", "finish", finishText(slot)],
      ["gained", "num gained", placesGained(slot, context.grid)],
    ]);
  }

  // A car's row as the row keeper wants it, kept by its slot.
  function row(slot, context, relative) {
    const wanted = {
      key: "car:" + slot.SlotID,
      className: "class-" + context.classIndex(slot.VehicleClass) + (slot.InPits === "1" ? " in-pits" : "") +
        (slot.Control === "0" ? " player" : "") + (slot.DriverName === context.view.focus ? " focus" : ""),
      cells: cellsOf(slot, context, relative).map(function ([column, className, text, title]) {
        return ["col-" + column + " " + className, text, title];
      }),
    };
    // the race story's marks: battles, the stint under way (story.js)
    return context.decorate ? context.decorate(wanted, slot) : wanted;
  }

  function groupHead(entry, columns, context) {
    const facts = say("tower.cars", {n: entry.cars.length}) +
      (entry.bestLap > 0 ? say("tower.classBest", {time: T.lapTime(entry.bestLap)}) : "");
    const driver = entry.bestLap > 0 ? entry.bestDriver : null;
    return {
      key: "group:" + entry.name,
      className: "group-head class-" + context.classIndex(entry.name),
      signature: JSON.stringify([entry.name, facts, driver, columns]),
      fill: function (tr) {
        const th = element("th", "", "");
        th.colSpan = columns;
        th.appendChild(element("span", "group-name", entry.name));
        th.appendChild(element("span", "group-facts", facts));
        if (driver !== null) {
          th.appendChild(element("span", "group-best-driver", driver));
        }
        tr.appendChild(th);
      },
    };
  }

  function classSectors(standings) {
    const bests = new Map();
    for (const entry of standings.classes.values()) {
      bests.set(entry.name, T.sessionBestSectors(entry.cars));
    }
    return bests;
  }

  // What a drawing needs: the document's slots in place order, the standings within each class, the
  // bests, and what the page passes (options): the view the address chose, the class colour index
  // of a class name, and the grid the page saw (SlotSID to starting place) or null.
  function towerContext(info, slots, options) {
    const ordered = T.byPlace(slots);
    const bests = ordered.map(function (slot) {
      return T.number(slot.BestLap);
    }).filter(function (best) {
      return best > 0;
    });
    const standings = T.classStandings(info, ordered);
    return {
      info: info,
      ordered: ordered,
      standings: standings,
      sessionBest: bests.length > 0 ? Math.min.apply(null, bests) : NaN,
      bestSectors: T.sessionBestSectors(ordered),
      classSectors: classSectors(standings),
      gaps: T.overallGaps(info, ordered),
      view: options.view,
      classIndex: options.classIndex,
      grid: options.grid,
      decorate: options.decorate,
    };
  }

  let classBarSignature = "";

  function renderClassBar(context) {
    const view = context.view;
    const bar = $("class-bar");
    const names = T.classesInOrder(context.ordered);
    const links = [[say("tower.all"), "", !view.classFilter && !view.grouped],
      [say("tower.byClass"), "?group=class", view.grouped]];
    for (const name of names) {
      links.push([name, "?class=" + encodeURIComponent(name), view.classFilter === name]);
    }
    bar.hidden = names.length < 2 && !view.classFilter;
    const signature = JSON.stringify(links);
    if (signature === classBarSignature) {
      return;
    }
    classBarSignature = signature;
    bar.replaceChildren.apply(bar, links.map(function ([text, href, current]) {
      const link = element("a", current ? "current" : "", text);
      link.href = href || window.location.pathname;
      return link;
    }));
  }

  let towerRows = null;

  function renderTower(info, slots, options) {
    const context = towerContext(info, slots, options);
    const view = context.view;
    renderClassBar(context);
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
        rows.push(groupHead(entry, columns, context));
        for (const slot of entry.cars) {
          rows.push(row(slot, context, true));
        }
      }
    } else {
      for (const slot of context.ordered) {
        rows.push(row(slot, context, false));
      }
    }
    towerRows = towerRows || D.rowKeeper($("tower-rows"));
    towerRows(rows);
    return context;
  }

  return {
    element: element,
    render: renderTower,
    context: towerContext,
  };
})();
