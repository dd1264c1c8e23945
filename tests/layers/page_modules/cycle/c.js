// Closes the cycle.
import "./a.js";

export const c = 1;
