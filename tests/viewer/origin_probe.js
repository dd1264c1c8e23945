// The script of origin_probe.html: a file of its own, since the server lets a page run only its
// server's script files.
"use strict";
const stored = {};
for (let i = 0; i < window.localStorage.length; i++) {
  const key = window.localStorage.key(i);
  stored[key] = window.localStorage.getItem(key);
}
document.getElementById("probe").textContent = JSON.stringify({
  storage: stored,
  cookie: document.cookie,
  xslt: typeof window.XSLTProcessor === "function",
});
