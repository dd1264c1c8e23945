// The live page's results document of a kept pair, as the page makes it (viewer/results_document.js
// on the reads of document_reader.js and race_history.js), for the league tool's tests to compare
// with its own writer. Usage: node page_results.mjs SCORING STREAM|- UNFINISHED(0|1)
import {readFileSync} from "node:fs";
import {readScoring} from "../../viewer/document_reader.js";
import {create, takeLine} from "../../viewer/race_history.js";
import {jsonOf, resultsDocument} from "../../viewer/results_document.js";

const [scoringPath, streamPath, unfinished] = process.argv.slice(2);
const decoder = new TextDecoder();
const shown = readScoring(decoder.decode(readFileSync(scoringPath)));
let history = null;
if (streamPath !== "-") {
  history = create();
  const bytes = readFileSync(streamPath);
  const end = bytes.lastIndexOf(10);
  if (end >= 0) {
    for (const line of decoder.decode(bytes.subarray(0, end)).split("\n")) {
      takeLine(history, line);
    }
  }
}
process.stdout.write(jsonOf(resultsDocument(shown, history, {unfinished: unfinished === "1"})));
