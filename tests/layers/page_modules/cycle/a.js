// Imports b.js, which imports c.js, which imports this file back.
import {b} from "./b.js";

export const a = b + 1;
