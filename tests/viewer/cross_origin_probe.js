// The script of cross_origin_probe.html: the scoring document read with an If-None-Match and the
// stream's last 20 bytes with a suffix Range, neither of which a browser sends another origin
// unasked; each read gives its status and what the answer lets this page see, or the error's name.
"use strict";
const base = new URLSearchParams(window.location.search).get("base");

async function read(name, headers, seen) {
  try {
    const response = await fetch(base + name, {cache: "no-store", headers: headers});
    const text = await response.text();
    return seen(response, text);
  } catch (error) {
    return {error: error.name};
  }
}

Promise.all([
  read("CurrentScoring.xml", {"If-None-Match": "\"none\""}, function (response, text) {
    return {status: response.status, length: new TextEncoder().encode(text).length,
      ends: text.trim().split("\n").pop()};
  }),
  read("CurrentStream.xml", {Range: "bytes=-20"}, function (response, text) {
    return {status: response.status, length: new TextEncoder().encode(text).length,
      range: response.headers.get("Content-Range")};
  }),
]).then(function (reads) {
  document.getElementById("probe").textContent = JSON.stringify({scoring: reads[0], stream: reads[1]});
});
