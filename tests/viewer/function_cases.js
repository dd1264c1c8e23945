// The viewer tests' runner of function cases (function_cases.html): a case names a function of
// timing.js, or module.function of another module of the page (its file's name without .js). JSON
// has no NaN, Infinity, Date or Map: arguments name them as {"$": "NaN"}, {"$": "Infinity"}, {"$": "-Infinity"} and
// {"$date": [year, month from 1, day, hour, minute, second]}, and answers write them back so.
import * as document_reader from "./document_reader.js";
import * as timing from "./timing.js";

const MODULES = {document_reader: document_reader, timing: timing};

function revive(value) {
  if (Array.isArray(value)) {
    return value.map(revive);
  }
  if (value && typeof value === "object") {
    if ("$" in value) {
      return Number(value.$);
    }
    if ("$date" in value) {
      const [year, month, day, hour, minute, second] = value.$date;
      return new Date(year, month - 1, day, hour, minute, second);
    }
    const plain = {};
    for (const key of Object.keys(value)) {
      plain[key] = revive(value[key]);
    }
    return plain;
  }
  return value;
}

function written(value) {
  if (typeof value === "number" && !Number.isFinite(value)) {
    return {$: String(value)};
  }
  if (value instanceof Map) {
    return written(Object.fromEntries(value));
  }
  if (Array.isArray(value)) {
    return value.map(written);
  }
  if (value && typeof value === "object") {
    const plain = {};
    for (const key of Object.keys(value)) {
      plain[key] = written(value[key]);
    }
    return plain;
  }
  return value === undefined ? {$: "undefined"} : value;
}

function run(cases) {
  return cases.map(function ([name, args]) {
    try {
      const [module, function_] = name.includes(".") ? name.split(".") : ["timing", name];
      return written(MODULES[module][function_].apply(null, revive(args)));
    } catch (error) {
      return {$error: String(error)};
    }
  });
}

fetch("cases.json").then(function (response) {
  return response.json();
}).then(function (cases) {
  document.getElementById("answers").textContent = JSON.stringify(run(cases));
});
