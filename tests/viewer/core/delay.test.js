// ?delay (delay.js): the fetcher that answers the page's reads seconds late, a scoring document whole
// and a stream by Range as the server would have answered then, against a fake server and clock.
import assert from "node:assert/strict";
import {test} from "node:test";
import {delayedFetcher, MOST_KEPT} from "../../../viewer/delay.js";
import {streamReader} from "../../../viewer/stream_reader.js";
import {answering} from "./fake_fetcher.js";

async function atTimes(times, read) {
  const realNow = Date.now;
  const answers = [];
  try {
    for (const time of times) {
      Date.now = function () {
        return time;
      };
      answers.push(await read());
    }
  } finally {
    Date.now = realNow;
  }
  return answers;
}

test("a scoring document is answered with what it held the delay before, the first until then", async function () {
  const server = answering({"CurrentScoring.xml": ["A", "B", "C", "D", "E"]});
  const fetcher = delayedFetcher(server.fetcher, 1.5);
  const texts = await atTimes([0, 1000, 2000, 3000, 4000], async function () {
    return (await fetcher("CurrentScoring.xml", {cache: "no-cache"})).text();
  });
  assert.deepEqual(texts, ["A", "A", "A", "B", "C"]);
  assert.equal(server.requests.length, 5, "each read is made at once");
});

test("a failed read is answered as failed when its time comes", async function () {
  const fetcher = delayedFetcher(answering({"CurrentScoring.xml": ["A", null, "C"]}).fetcher, 1);
  const statuses = await atTimes([0, 1000, 2000, 3000], async function () {
    return (await fetcher("CurrentScoring.xml")).status;
  });
  assert.deepEqual(statuses, [200, 200, 404, 200]);
});

test("the stream's events come the delay late, read by Range from what it held then", async function () {
  const head = "<?xml version=\"1.0\"?>\n<!-- " + new Array(200).join("x") + " -->\n<Stream>\n";
  const line = function (n) {
    return "<Chat et=\"" + n + ".0\">line " + n + "</Chat>\n";
  };
  const server = answering({"CurrentStreamFiltered.xml": [head + line(1), head + line(1) + line(2),
    head + line(1) + line(2) + line(3)]});
  const stream = streamReader(delayedFetcher(server.fetcher, 1));
  const seen = await atTimes([0, 1000, 2000, 3000], async function () {
    await stream.read();
    return stream.state().events.map(function (event) {
      return event.text;
    });
  });
  assert.deepEqual(seen, [["line 1"], ["line 1"], ["line 1", "line 2"], ["line 1", "line 2", "line 3"]]);
  assert.deepEqual(server.requests.map(function (request) {
    return request[1] !== null;
  }), [false, true, true, true], "the delay follows the file by Range too");
});

test("other files are read at once", async function () {
  const fetcher = delayedFetcher(answering({"cases.json": ["now"]}).fetcher, 60);
  assert.equal(await (await fetcher("cases.json")).text(), "now");
});

// Documents of 32 MiB: two are the bound exactly, one more character is one past it.
test("the documents kept are bounded: at exactly 64 MiB the delay holds, one past it is cut", async function (t) {
  const MiB = 1024 * 1024;
  const big = function (letter, extra) {
    return letter.repeat(32 * MiB + extra);
  };
  assert.equal(MOST_KEPT, 64 * MiB);
  const cases = [
    ["exactly the bound", [big("A", 0), big("B", 0), big("B", 0)], ["A", "A", "A"], []],
    ["one past it: the oldest goes, the delay is what the rest span", [big("A", 0), big("B", 0), "C"], ["A", "A", "B"],
      [1]],
    ["a text shared by a later read stays counted", [big("A", 0), big("A", 0), big("B", 0), "C"], ["A", "A", "A", "B"],
      [1]],
  ];
  for (const [what, texts, shown, cuts] of cases) {
    await t.test(what, async function () {
      const said = [];
      const fetcher = delayedFetcher(answering({"CurrentScoring.xml": texts.slice()}).fetcher, 3600, function (s) {
        said.push(s);
      });
      const times = texts.map(function (_, i) {
        return i * 1000;
      });
      const letters = await atTimes(times, async function () {
        return (await (await fetcher("CurrentScoring.xml")).text())[0];
      });
      assert.deepEqual(letters, shown);
      assert.deepEqual(said, cuts, "the delay in force, in seconds");
    });
  }
});

test("a cut delay stays cut: later reads come that much late", async function () {
  const MiB = 1024 * 1024;
  const texts = ["A".repeat(30 * MiB), "B".repeat(30 * MiB), "C".repeat(30 * MiB), "D", "E", "F"];
  const fetcher = delayedFetcher(answering({"CurrentScoring.xml": texts}).fetcher, 3600);
  const letters = await atTimes([0, 1000, 2000, 3000, 4000, 5000], async function () {
    return (await (await fetcher("CurrentScoring.xml")).text())[0];
  });
  assert.deepEqual(letters, ["A", "A", "B", "C", "D", "E"], "a second late, the span the bound held");
});
