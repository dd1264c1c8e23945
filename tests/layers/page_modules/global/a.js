// Imports b.js properly, then reads what b.js hung on the page.
import "./b.js";

export const shown = window.ZolvarinTiming.lapTime(90);
