// The page's one XML decoder: the five entities, character references, and the stricter rule for
// references to characters XML forbids (U+FFFD), alike in the scoring documents, the events and the
// race history.
import assert from "node:assert/strict";
import {test} from "node:test";
import {decodeXml, readScoring} from "../../../viewer/document_reader.js";
import {create, takeLine} from "../../../viewer/race_history.js";
import {streamReader} from "../../../viewer/stream_reader.js";
import {answering} from "./fake_fetcher.js";

const CASES = [
  ["no reference", "Hugo Ulrich", "Hugo Ulrich"],
  ["the five entities", "&lt;&gt;&amp;&quot;&apos;", "<>&\"'"],
  ["an entity's text stays decoded once", "&amp;lt;", "&lt;"],
  ["a name XML does not define stays as it is", "&nbsp;", "&nbsp;"],
  ["&#0; is no character", "a&#0;b", "a\uFFFDb"],
  ["&#1; is a control character XML forbids", "a&#1;b", "a\uFFFDb"],
  ["&#x1F;, the last forbidden control", "&#x1F;", "\uFFFD"],
  ["tab", "&#9;", "\t"],
  ["line feed", "&#10;", "\n"],
  ["carriage return", "&#13;", "\r"],
  ["&#11; between them is forbidden", "&#11;", "\uFFFD"],
  ["the first character after the controls", "&#32;", " "],
  ["the last below the surrogates", "&#xD7FF;", "\uD7FF"],
  ["a surrogate", "&#xD800;", "\uFFFD"],
  ["the last surrogate", "&#xDFFF;", "\uFFFD"],
  ["the first after the surrogates", "&#xE000;", "\uE000"],
  ["U+FFFD itself", "&#xFFFD;", "\uFFFD"],
  ["U+FFFE is not a character", "&#xFFFE;", "\uFFFD"],
  ["U+FFFF is not a character", "&#xFFFF;", "\uFFFD"],
  ["the last code point", "&#x10FFFF;", "\u{10FFFF}"],
  ["one past the last code point", "&#x110000;", "\uFFFD"],
  ["decimal and hexadecimal alike", "&#233;&#xE9;", "\u00E9\u00E9"],
];

test("decodeXml", async function (t) {
  for (const [what, text, expected] of CASES) {
    await t.test(what, function () {
      assert.equal(decodeXml(text), expected);
    });
  }
});

test("the race history decodes race control's lines by the same rule", function () {
  const history = create();
  for (const line of ["<Stream>", '<Chat et="12.5">Race Control: Car&#1; &#0;warned &amp; noted</Chat>']) {
    takeLine(history, line);
  }
  assert.deepEqual(history.control, [{kind: "message", et: 12.5, text: "Car\uFFFD \uFFFDwarned & noted", id: "",
    chat: true}]);
});

test("the events decode by the same rule", async function () {
  const text = "<?xml version=\"1.0\"?>\n<Stream>\n<Chat et=\"3.0\">A&#1;B&#0;</Chat>\n";
  const reader = streamReader(answering({"CurrentStreamFiltered.xml": [text]}).fetcher);
  await reader.read();
  assert.deepEqual(reader.state().events, [{kind: "Chat", et: "3.0", text: "A\uFFFDB\uFFFD"}]);
});

test("readScoring decodes each field by the same rule", function () {
  const text = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<rFactorScoring>", "<SessionInfo>",
    "<TrackName>River&#1;moor &amp; Co</TrackName>", "</SessionInfo>", "<Slots>", "<Slot>",
    "<DriverName>A&#9;B</DriverName>", "</Slot>", "</Slots>", "</rFactorScoring>", ""].join("\n");
  assert.deepEqual(readScoring(text), {info: {TrackName: "River\uFFFDmoor & Co"}, slots: [{DriverName: "A\tB"}]});
});

test("readScoring with the document before: its values where they repeat, a reference decoded anew", function () {
  const lines = function (driver, gap) {
    return ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<rFactorScoring>", "<SessionInfo>",
      "<TrackName>Rivermoor</TrackName>", "</SessionInfo>", "<Slots>", "<Slot>", " <DriverName>" + driver +
      "</DriverName>", " <GapTime>" + gap + "</GapTime>", "</Slot>", "</Slots>", "</rFactorScoring>", ""].join("\n");
  };
  const cases = [
    // (what, the text before, the text now, what is read now)
    ["a value that changed", lines("Hugo", "1.250"), lines("Hugo", "1.300"), ["Hugo", "1.300"]],
    ["the same values", lines("Hugo", "1.250"), lines("Hugo", "1.250"), ["Hugo", "1.250"]],
    ["a text that reads as the value before but holds a reference", lines("&amp;lt;b&amp;gt;", "1.250"),
      lines("&lt;b&gt;", "1.250"), ["<b>", "1.250"]],
    ["a longer text that begins with the value before", lines("Hugo", "1.250"), lines("Hugo Ulrich", "1.2500"),
      ["Hugo Ulrich", "1.2500"]],
    ["an empty value before", lines("", "1.250"), lines("Hugo", ""), ["Hugo", ""]],
  ];
  for (const [what, before, now, expected] of cases) {
    const read = readScoring(now, undefined, readScoring(before));
    assert.deepEqual([read.slots[0].DriverName, read.slots[0].GapTime], expected, what);
    assert.deepEqual(read.info, {TrackName: "Rivermoor"}, what);
  }
});
