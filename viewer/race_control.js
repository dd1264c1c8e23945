// Zolvarin live timing: race control's panel (flags, full-course yellows, penalties, incidents, its
// messages and each new fastest lap, newest first, with filters by kind kept in ?rc=), the fastest
// lap of the session announced, and the battles now. Battles() is the rule the tower marks close
// cars by: a pure function of the document's slots.
"use strict";

window.ZolvarinRaceControl = (function () {
  const S = window.ZolvarinStory;
  const T = window.ZolvarinTiming;
  const say = S.say;
  const KINDS = ["flag", "fcy", "penalty", "incident", "message", "fastest"];
  const SHOWN = 100;
  const BATTLE_GAP = 1.0; // seconds

  const parts = {};
  const mark = S.newMark();

  // Cars within BATTLE_GAP (or gap) seconds of the car ahead on the same lap, both running and out
  // of the pit lane; a chain of such pairs is one battle. Returns the battles, each its slots in
  // place order (the same array again for the same slots).
  function Battles(slots, gap) {
    if (gap === undefined && slots && slots === last.slots) {
      return last.battles;
    }
    const battles = findBattles(slots, gap === undefined ? BATTLE_GAP : gap);
    if (gap === undefined) {
      last.slots = slots;
      last.battles = battles;
    }
    return battles;
  }

  // The document's slots the battles were last found in, and those battles.
  const last = {slots: null, battles: []};

  function findBattles(slots, limit) {
    const running = function (slot) {
      return slot.FinishStatus === "0" && slot.InPits === "0";
    };
    const battles = [];
    let current = null;
    const ordered = T.byPlace(slots || []);
    ordered.forEach(function (slot, i) {
      const ahead = ordered[i - 1];
      const close = ahead && running(ahead) && running(slot) && T.number(slot.IntLaps) === 0 &&
        T.number(slot.IntTime) >= 0 && T.number(slot.IntTime) < limit;
      if (!close) {
        current = null;
        return;
      }
      if (!current) {
        current = [ahead];
        battles.push(current);
      }
      current.push(slot);
    });
    return battles;
  }

  // The slot ids in a battle, for marking rows: Map SlotID -> battle number from 1.
  function battleMarks(slots) {
    const marks = new Map();
    Battles(slots).forEach(function (battle, i) {
      for (const slot of battle) {
        marks.set(slot.SlotID, i + 1);
      }
    });
    return marks;
  }

  function shownKinds(state) {
    return state.filters.filter(function (kind) {
      return KINDS.includes(kind);
    });
  }

  function setFilters(state, kinds) {
    state.filters = kinds;
    const address = new URL(window.location.href);
    if (kinds.length) {
      address.searchParams.set("rc", kinds.join(","));
    } else {
      address.searchParams.delete("rc");
    }
    window.history.replaceState(null, "", address.toString());
    S.render();
  }

  function mount(grid, state) {
    const box = S.element("div", "story-panel race-control");
    box.id = "race-control";
    box.appendChild(S.element("h3", "", say("control.head")));
    parts.fastest = S.element("div", "fastest-lap");
    parts.fastest.id = "fastest-lap";
    box.appendChild(parts.fastest);
    parts.battles = S.element("div", "battles");
    parts.battles.id = "battles";
    box.appendChild(parts.battles);
    parts.filters = S.element("nav", "control-filters");
    parts.filters.id = "control-filters";
    box.appendChild(parts.filters);
    parts.list = S.element("ol", "control-list");
    parts.list.id = "control-list";
    box.appendChild(parts.list);
    grid.appendChild(box);
    parts.state = state;
  }

  function renderFilters(state) {
    const chosen = shownKinds(state);
    const links = [["all", chosen.length === 0, []]].concat(KINDS.map(function (kind) {
      const on = chosen.includes(kind);
      return [kind, on, on ? chosen.filter(function (k) {
        return k !== kind;
      }) : chosen.concat([kind])];
    }));
    parts.filters.replaceChildren.apply(parts.filters, links.map(function ([kind, on, next]) {
      const link = S.element("a", on ? "current" : "", say("control.kind." + kind));
      link.href = "#";
      link.dataset.kind = kind;
      link.addEventListener("click", function (event) {
        event.preventDefault();
        setFilters(state, next);
      });
      return link;
    }));
  }

  // Map SlotID -> BestLap of the shown document, for passing over laps the host did not count.
  function bestLaps(shown) {
    if (!shown || !shown.slots) {
      return null;
    }
    return new Map(shown.slots.map(function (slot) {
      return [slot.SlotID, T.number(slot.BestLap)];
    }));
  }

  // The entries to list, of the kinds chosen: race control's lines and each new fastest lap, by
  // session time.
  function entriesOf(history, kinds, bests) {
    const fastest = window.ZolvarinHistory.fastestLaps(history, bests).map(function (lap) {
      return {kind: "fastest", et: lap.et, text: lap.name, id: lap.id, lap: lap};
    });
    const all = history.control.concat(fastest).map(function (entry, i) {
      return {entry: entry, i: i};
    }).sort(function (a, b) {
      return a.entry.et - b.entry.et || a.i - b.i;
    });
    return all.map(function (item) {
      return item.entry;
    }).filter(function (entry) {
      return kinds.length === 0 || kinds.includes(entry.kind);
    }).slice(-SHOWN).reverse();
  }

  function entryText(entry) {
    if (entry.kind === "fastest") {
      return say("control.fastest.entry", {name: entry.text, time: T.lapTime(entry.lap.time), lap: entry.lap.lap});
    }
    return entry.text;
  }

  function renderList(history, kinds, bests) {
    parts.list.replaceChildren.apply(parts.list, entriesOf(history, kinds, bests).map(function (entry) {
      const item = S.element("li", "control-entry control-" + entry.kind);
      item.dataset.kind = entry.kind;
      item.appendChild(S.element("span", "et", Number.isFinite(entry.et) ? T.clock(entry.et) : ""));
      item.appendChild(S.element("span", "kind", say("control.entry." + entry.kind)));
      item.appendChild(S.element("span", "text", entryText(entry)));
      return item;
    }));
  }

  function renderFastest(history, bests) {
    const fastest = window.ZolvarinHistory.fastestLap(history, bests);
    parts.fastest.hidden = !fastest;
    if (fastest) {
      S.sayInto(parts.fastest, "control.fastest", {name: fastest.name, time: T.lapTime(fastest.time), lap: fastest.lap},
        {name: "driver"});
    } else {
      parts.fastest.replaceChildren();
    }
    parts.fastest.dataset.driver = fastest ? fastest.name : "";
    parts.fastest.dataset.time = fastest ? fastest.time.toFixed(3) : "";
    parts.fastest.dataset.lap = fastest ? String(fastest.lap) : "";
  }

  function renderBattles(shown) {
    const battles = shown && shown.slots ? Battles(shown.slots) : [];
    const drawn = battles.map(function (battle) {
      return battle.map(function (slot) {
        return slot.Place + ":" + slot.DriverName;
      }).join(",");
    }).join("|");
    if (drawn === parts.drawnBattles) {
      return; // the same cars in the same battles
    }
    parts.drawnBattles = drawn;
    parts.battles.hidden = battles.length === 0;
    const items = battles.map(function (battle) {
      const item = S.element("span", "battle");
      S.sayInto(item, "control.battle", {first: battle[0].Place, last: battle[battle.length - 1].Place,
        names: battle.map(function (slot) {
          return slot.DriverName;
        }).join(", ")}, {names: "driver"});
      item.dataset.places = battle.map(function (slot) {
        return slot.Place;
      }).join(" ");
      return item;
    });
    parts.battles.replaceChildren.apply(parts.battles, [S.element("span", "label", say("control.battles"))]
      .concat(items));
  }

  function render(context) {
    const box = document.getElementById("race-control");
    box.hidden = !context.history;
    renderBattles(context.shown);
    if (!context.history) {
      return;
    }
    const kinds = shownKinds(context.state);
    const bests = bestLaps(context.shown);
    // A new race control line shows at once; a new fastest lap may wait for the next drawing.
    const data = [context.history.lapLines, bests ? Array.from(bests.values()).join(",") : ""].join("|");
    const view = [context.history.sessionStart, kinds.join(","), context.history.control.length,
      context.history.control.length ? context.history.control[context.history.control.length - 1].et : ""].join("|");
    if (!S.due(mark, data, view)) {
      return;
    }
    renderFilters(context.state);
    renderFastest(context.history, bests);
    renderList(context.history, kinds, bests);
  }

  S.panel({name: "race-control", mount: mount, render: render});
  return {Battles: Battles, battleMarks: battleMarks, BATTLE_GAP: BATTLE_GAP};
})();
