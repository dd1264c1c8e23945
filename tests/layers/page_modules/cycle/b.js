// Between a.js and c.js.
import {c} from "./c.js";

export const b = c;
