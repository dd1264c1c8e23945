// The page's results document of a kept session, made under Node from its two files as the page
// reads them (document_reader.js, race_history.js, results_document.js), written to standard output.
// Usage: node tests/viewer/results_of_files.mjs SCORING.xml STREAM.xml
import {readFileSync} from "node:fs";
import {readScoring} from "../../viewer/document_reader.js";
import {create, takeLine} from "../../viewer/race_history.js";
import {jsonOf, resultsDocument} from "../../viewer/results_document.js";

const [scoring, stream] = process.argv.slice(2);
const history = create();
for (const line of readFileSync(stream, "utf8").split("\n")) {
  takeLine(history, line);
}
process.stdout.write(jsonOf(resultsDocument(readScoring(readFileSync(scoring, "utf8")), history, {})));
