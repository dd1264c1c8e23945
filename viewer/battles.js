// Zolvarin live timing: the battle rule the tower, its overlay and race control's panel mark close
// cars by: a pure function of the document's slots.
import * as T from "./timing.js";

export const BATTLE_GAP = 1.0; // seconds

// Cars within BATTLE_GAP (or gap) seconds of the car ahead on the same lap, both running and out
// of the pit lane; a chain of such pairs is one battle. Returns the battles, each its slots in
// place order (the same array again for the same slots).
export function Battles(slots, gap) {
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
export function battleMarks(slots) {
  const marks = new Map();
  Battles(slots).forEach(function (battle, i) {
    for (const slot of battle) {
      marks.set(slot.SlotID, i + 1);
    }
  });
  return marks;
}
