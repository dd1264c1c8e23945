"""viewer/document_reader.js on its own: the scoring document read by its line shape, on small
documents written out here and on the race host's real documents against Python's XML parser, and
the character references decoded defensively. Run by tests/viewer/function_cases.html.
Run from viewer_test.py, which makes the race host's runs.
"""
import unittest
import xml.etree.ElementTree as ET

from support import RUNS, race_document, set_up_runs
from timing_test import answers

setUpModule = set_up_runs

FULL = ('<?xml version="1.0" encoding="UTF-8"?>\n<?xml-stylesheet type="text/xsl" href="CurrentScoring.xsl"?>\n'
        '<rFactorScoring>\n\n<SessionInfo>\n <TrackName>A &amp; B</TrackName>\n <SessionID>10</SessionID>\n'
        '</SessionInfo>\n<Slots>\n<Slot>\n <SlotID>0</SlotID>\n <DriverName>&lt;img&gt; &#233; &#1114112;</DriverName>\n'
        '</Slot>\n<Slot>\n <SlotID>1</SlotID>\n</Slot>\n</Slots>\n</rFactorScoring>\n')
FULL_READ = {"info": {"TrackName": "A & B", "SessionID": "10"},
             "slots": [{"SlotID": "0", "DriverName": "<img> \u00e9 \ufffd"}, {"SlotID": "1"}]}
STATUS = ('<?xml version="1.0" encoding="UTF-8"?>\n<rFactorScoring>\n\n<SessionInfo>\n <ServerState>3</ServerState>\n'
          ' <SessionStart>0</SessionStart>\n</SessionInfo>\n</rFactorScoring>\n')
NOT_WHOLE = {"$error": "Error: not a whole scoring document"}

CASES = [  # (what, text, answer)
    ("a full document", FULL, FULL_READ),
    ("a full document with CRLF line ends", FULL.replace("\n", "\r\n"), FULL_READ),
    ("the status form", STATUS, {"info": {"ServerState": "3", "SessionStart": "0"}, "slots": None}),
    ("a document without cars", FULL[:FULL.index("<Slot>\n")] + "</Slots>\n</rFactorScoring>\n",
     {"info": {"TrackName": "A & B", "SessionID": "10"}, "slots": []}),
    ("a document cut short", FULL[:FULL.index("</Slots>")], NOT_WHOLE),
    ("a document cut inside a line", FULL[:FULL.index("<Slot>\n") + 3], NOT_WHOLE),
    ("an empty file", "", NOT_WHOLE),
    ("no XML declaration", FULL[FULL.index("<rFactorScoring>"):], NOT_WHOLE),
    ("a stream document", '<?xml version="1.0" encoding="UTF-8"?>\n<rFactorStream>\n<Stream>\n</rFactorScoring>\n',
     NOT_WHOLE),
    ("a line that is not an element", FULL.replace(" <SlotID>1</SlotID>", " <SlotID>1"), NOT_WHOLE),
    ("a slot left open", FULL.replace("</Slot>\n</Slots>", "</Slots>"), NOT_WHOLE),
    ("a value outside any element", FULL.replace("<Slots>\n", " <Stray>1</Stray>\n<Slots>\n"), NOT_WHOLE),
]


def parsed(path):
    """A real document as Python's XML parser reads it, in the reader's form."""
    root = ET.parse(path).getroot()
    fields = lambda node: {child.tag: child.text or "" for child in node}  # noqa: E731
    slots = root.find("Slots")
    return {"info": fields(root.find("SessionInfo")),
            "slots": None if slots is None else [fields(slot) for slot in slots.iter("Slot")]}


class DocumentReaderTest(unittest.TestCase):
    def test_scoring_documents_by_their_line_shape(self):
        for (what, text, expected), answer in zip(CASES, answers([["document_reader.readScoring", [text]]
                                                                    for _, text, _ in CASES])):
            with self.subTest(what):
                self.assertEqual(answer, expected)

    def test_the_race_hosts_documents_read_as_an_xml_parser_reads_them(self):
        paths = [race_document("20"), race_document("128"), RUNS["20"] / "RaceHost" / "Practice" / "CurrentScoring.xml",
                 RUNS["20"] / "Zolvarin" / "CurrentScoring.xml", RUNS["20"] / "Zolvarin" / "LastSessionScoring.xml"]
        calls = [["document_reader.readScoring", [path.read_text(encoding="utf-8")]] for path in paths]
        for path, answer in zip(paths, answers(calls)):
            with self.subTest(str(path)):
                self.assertEqual(answer, parsed(path))


if __name__ == "__main__":
    unittest.main()
