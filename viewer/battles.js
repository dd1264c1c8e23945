// Zolvarin live timing: the battle rule the tower, its overlay and race control's panel mark close
// cars by: a pure function of the document's session and slots.
import {halted, underFullCourseYellow} from "./live_rules.js";
import * as T from "./timing.js";

export const BATTLE_GAP = 1.0; // seconds
const GREEN = 5; // SessionState: the race is on

// Only a race under green has battles: in practice and qualifying the gaps are between best laps,
// and under a full-course yellow or a halt the field is queued, not racing. A local yellow in a
// sector leaves them: the field races on, and the cars are still as close.
export function racing(info) {
  return Boolean(info) && T.isRace(info) && T.number(info.SessionState) === GREEN &&
    !underFullCourseYellow(info) && !halted(info);
}

// Cars within BATTLE_GAP (or gap) seconds, that limit included, of the car ahead on the same lap,
// both running and out of the pit lane, in a race that is racing; a chain of such pairs is one
// battle. Returns the battles, each its slots in place order (the same array again for the same
// slots).
export function Battles(info, slots, gap) {
  if (gap === undefined && slots && slots === last.slots && info === last.info) {
    return last.battles;
  }
  const battles = racing(info) ? findBattles(slots, gap === undefined ? BATTLE_GAP : gap) : [];
  if (gap === undefined) {
    last.info = info;
    last.slots = slots;
    last.battles = battles;
  }
  return battles;
}

// The document's session and slots the battles were last found in, and those battles.
const last = {info: null, slots: null, battles: []};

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
      T.number(slot.IntTime) >= 0 && T.number(slot.IntTime) <= limit;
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
export function battleMarks(info, slots) {
  const marks = new Map();
  Battles(info, slots).forEach(function (battle, i) {
    for (const slot of battle) {
      marks.set(slot.SlotID, i + 1);
    }
  });
  return marks;
}
