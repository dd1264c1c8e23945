// Imports b.js, which index.html does not preload.
import "./b.js";
