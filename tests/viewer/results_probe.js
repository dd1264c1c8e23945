// The results tests' probe (results_probe.html): the text behind the page's JSON link, which is a
// blob address a DOM dump cannot follow.
"use strict";

(function () {
  const asked = new URLSearchParams(location.search);
  const frame = document.createElement("iframe");
  frame.style.cssText = "width:1280px;height:720px;border:0";
  frame.src = asked.get("page") || "index.html";
  document.body.appendChild(frame);

  function look() {
    const link = frame.contentDocument && frame.contentDocument.getElementById("results-json");
    if (!link || !link.href.startsWith("blob:")) {
      setTimeout(look, 200);
      return;
    }
    fetch(link.href).then(function (response) {
      return response.text();
    }).then(function (text) {
      document.getElementById("results").textContent = text;
    });
  }
  look();
})();
