#!/usr/bin/env python3
"""The results to take away in headless Chromium: the CSV of the demo race against the race model's
own classification, line by line, one kind of value a column, names that would run as formulas; the
JSON results of each session of the event against the schema and the race model's own records
(classification, laps, stops); the print view's title line and page count from Chromium's PDF
printing.
Run from viewer_test.py, or alone: python3 tests/viewer/story_results_test.py [WIN64_BUILD_DIR]
"""
import csv
import json
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from support import browser, Page, race_document, race_host_test, RUNS, set_up_runs  # noqa: E402
from story_support import (csv_of, ended, extra_run, LiveSite, race_copies, record, renamed, results_json,  # noqa: E402
                           story_dump)
from results_document_test import schema_errors  # noqa: E402

setUpModule = set_up_runs

STATUS_CODES = {"Running": "running", "Finished": "finished", "DNF": "dnf", "DQ": "dq"}
INTEGER, SECONDS, CODE = r"-?[0-9]+", r"[0-9]+\.[0-9]{3}", r"running|finished|dnf|dq|unknown"
# The kind of value each column of the CSV holds; "" a field the files do not give.
COLUMN_KINDS = {"position": INTEGER, "classPosition": INTEGER, "class": r".+", "grid": "(%s)?" % INTEGER,
                "carNumber": "", "driver": r".+", "team": "", "vehicle": r".+", "pitGroup": r".+",
                "laps": INTEGER, "totalTime": "(%s)?" % SECONDS, "gapToWinner": "(%s)?" % SECONDS,
                "lapsBehind": INTEGER, "bestLap": "(%s)?" % SECONDS, "bestLapNumber": "(%s)?" % INTEGER,
                "stops": INTEGER, "penalties": INTEGER, "status": CODE}


def duration(seconds):
    """m:ss.sss of a time in seconds, as the race model's report writes it."""
    thousandths = round(seconds * 1000)
    return "%d:%02d.%03d" % (thousandths // 60000, thousandths // 1000 % 60, thousandths % 1000)


def csv_records(text):
    rows = list(csv.reader(text[1:].split("\r\n")[:-1]))
    return [dict(zip(rows[0], row)) for row in rows[1:]]


def assert_classification(test, report, car, what):
    """A car of the results (the JSON's or the CSV's, as texts) against its line of Classification.txt."""
    test.assertEqual([str(car["position"]), car["driver"], car["vehicle"], car["class"], str(car["laps"])],
                     [report["pos"], report["driver"], report["vehicle"], report["class"], report["laps"]], what)
    if report["pos"] == "1":
        test.assertEqual(duration(float(car["totalTime"])), report["time"], what)
    elif report["time"] == "DNF":
        test.assertEqual(car["status"], "dnf", what)
    elif report["time"].endswith(" laps") or report["time"].endswith(" lap"):
        test.assertEqual(str(car["lapsBehind"]), report["time"].split()[0], what)
    else:
        test.assertEqual("%.3f" % float(car["gapToWinner"]), report["time"], what)
    test.assertEqual(duration(float(car["bestLap"])) if car["bestLap"] not in (None, "") else "", report["best"], what)
    test.assertEqual([str(car["bestLapNumber"]), str(car["stops"]), car["status"]],
                     [report["bestlap"], report["stops"], STATUS_CODES[report["status"]]], what)


class ResultsTest(unittest.TestCase):
    HEADER = ('"position","classPosition","class","grid","carNumber","driver","team","vehicle","pitGroup","laps",'
              '"totalTime","gapToWinner","lapsBehind","bestLap","bestLapNumber","stops","penalties","status"')

    def test_the_csv_of_the_demo_race_matches_the_race_models_report_line_by_line(self):
        report = record(race_copies() / "Classification.txt")
        for what, files in (("after the flag", ended(race_copies())), ("at the flag", {})):
            with self.subTest(what), LiveSite(race_copies(), files) as url:
                text = csv_of(story_dump(url))
            self.assertTrue(text.startswith("\ufeff"), "a byte order mark for spreadsheets")
            lines = text[1:].split("\r\n")
            self.assertEqual(lines[-1], "", "every line ends in CRLF")
            self.assertEqual(lines[0], self.HEADER)
            self.assertEqual(len(lines) - 2, len(report))
            for line in lines[1:-1]:
                self.assertRegex(line, r'^"[^"]*"(,"[^"]*")*$', "every field quoted")
            rows = csv_records(text)
            for row, expected in zip(rows, report):
                assert_classification(self, expected, row, "%s, place %s" % (what, expected["pos"]))
            self.assertEqual(lines[1], '"1","1","GT3","","","Hugo Ulrich","","Marlow Racing #200 GT3","Group 3","8",'
                                       '"758.269","0.000","0","88.568","7","1","0","finished"')
            self.assertEqual([rows[19][key] for key in ("position", "classPosition", "laps", "totalTime", "status")],
                             ["20", "8", "3", "300.166", "dnf"])
        self.assertEqual(report[0], dict(zip(report[0], ["1", "4", "Hugo Ulrich", "Marlow Racing #200 GT3", "GT3", "8",
                                                         "12:38.269", "1:28.568", "7", "1", "Finished"])))
        self.assertEqual(list(report[19].values()), ["20", "19", "Carla Keller", "Vellmar Autosport #155 GT4", "GT4",
                                                     "3", "DNF", "1:37.961", "3", "0", "DNF"])

    def test_each_column_of_the_csv_holds_one_kind_of_value_in_every_session(self):
        for session in ("Practice", "Qualifying", "Race"):
            copies = RUNS["20"] / "RaceHost" / session
            with self.subTest(session), LiveSite(copies, ended(copies)) as url:
                rows = csv_records(csv_of(story_dump(url)))
            self.assertEqual(len(rows), 20, session)
            for column, kind in COLUMN_KINDS.items():
                for row in rows:
                    self.assertRegex(row[column], "^(%s)$" % kind, "%s: %s of %s" % (session, column, row["driver"]))

    def test_the_json_of_each_session_validates_and_equals_the_race_models_records(self):
        for session in ("Practice", "Qualifying", "Race"):
            copies = RUNS["20"] / "RaceHost" / session
            with self.subTest(session):
                results = results_json(copies, ended(copies))
            self.assertEqual(schema_errors(results), [], session)
            self.assertEqual(results["session"]["kind"], session + "1")
            cars = {str(car["slotId"]): car for car in results["cars"]}
            self.assertEqual(len(cars), 20)
            visits = {}
            for visit in record(copies / "PitRecord.txt"):
                visits.setdefault(visit["id"], []).append(visit)
            for car_id, car in cars.items():
                expected = [{"lap": int(visit["lap"]), "fromGarage": visit["entered"] == "-",
                             **{step: None if visit[step] == "-" else float(visit[step])
                                for step in ("entered", "stopped", "left", "exited")}}
                            for visit in visits.get(car_id, [])]
                self.assertEqual(car["stopList"], expected, "%s: the stops of %s" % (session, car["driver"]))
            self.assertTrue(any(visits.values()), session + ": the record holds stops to compare")
            if session != "Race":
                self.assertIsNone(cars["0"]["totalTime"], "no total time in a timed session")
                continue
            for expected in record(copies / "Classification.txt"):
                assert_classification(self, expected, cars[expected["slot"]], "place " + expected["pos"])
            laps = record(copies / "LapRecord.txt")
            self.assertEqual(sum(len(car["lapList"]) for car in cars.values()), len(laps))
            for lap in laps:
                made = cars[lap["id"]]["lapList"][int(lap["lap"]) - 1]
                self.assertEqual([made["lap"], made["position"], made["sessionTime"], made["time"]],
                                 [int(lap["lap"]), int(lap["place"]), float(lap["time"]), float(lap["laptime"])],
                                 "lap %s of %s" % (lap["lap"], lap["driver"]))
                self.assertEqual(round(sum(made["sectors"]), 3), made["time"], "the sectors add up to the lap")
            fastest = min((lap for lap in laps), key=lambda lap: (float(lap["laptime"]), float(lap["time"])))
            self.assertEqual([str(results["fastestLap"]["slotId"]), results["fastestLap"]["lap"],
                              results["fastestLap"]["time"]], [fastest["id"], int(fastest["lap"]),
                                                               float(fastest["laptime"])])

    def test_no_name_runs_as_a_formula_and_quotes_stay_text(self):
        names = [(2, '=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'), (3, "+1+2", '"\'+1+2"'),
                 (4, "-3", '"\'-3"'), (5, "@SUM(A1)", '"\'@SUM(A1)"'),
                 (6, 'Jürgen "Jay" Müller', '"Jürgen ""Jay"" Müller"'), (7, "a, b; c", '"a, b; c"')]
        document = race_document().read_text(encoding="utf-8")
        for place, name, _ in names:
            document = renamed(document, place, name)
        with LiveSite(race_copies(), {"CurrentScoring.xml": document}) as url:
            lines = csv_of(story_dump(url))[1:].split("\r\n")
        for place, name, field in names:
            with self.subTest(name):
                self.assertIn("," + field + ",", lines[place])
                self.assertEqual(next(csv.reader([lines[place]]))[5], "'" * (name[0] in "=+-@") + name)

    def test_the_print_sheet_names_track_session_date_and_the_fastest_lap(self):
        copies = race_copies()
        start = re.search(r"<SessionStart>(\d{4}-\d\d-\d\d)-(\d\d)-(\d\d)-\d\d</SessionStart>",
                          (copies / "CurrentScoring.xml").read_text(encoding="utf-8"))
        laps = record(copies / "LapRecord.txt")
        fastest = min(laps, key=lambda lap: (float(lap["laptime"]), float(lap["time"])))
        with LiveSite(copies, ended(copies)) as url:
            page = Page(story_dump(url))
        self.assertEqual(page.text("print-results").split(": classification")[0], "Rivermoor Circuit, Race 1")
        self.assertEqual(page.text("print-line"), "%s %s:%s \u00b7 Fastest lap: %s, %s on lap %s" % (
            start.group(1), start.group(2), start.group(3), fastest["driver"], duration(float(fastest["laptime"])),
            fastest["lap"]))
        self.assertEqual([fastest["driver"], fastest["laptime"], fastest["lap"]], ["Alex Brandt", "87.678", "6"])

    def test_the_print_view_puts_40_cars_on_one_a4_page(self):
        cases = [("40 cars", extra_run("forty", "--cars", "40", "--laps", "2", "--seed", "40"), 1),
                 ("128 cars", RUNS["128"] / "RaceHost" / "Race", 2)]
        for what, copies, pages in cases:
            with self.subTest(what), LiveSite(copies, ended(copies)) as url:
                pdf = Path(tempfile.mkdtemp(prefix="story-print-")) / "print.pdf"
                self.addCleanup(shutil.rmtree, pdf.parent, True)
                browser(url + "index.html", "--print-to-pdf=" + str(pdf), "--no-pdf-header-footer", budget_ms=3000)
                data = pdf.read_bytes()
            counts = [int(n) for n in re.findall(rb"/Type\s*/Pages\b[^>]*?/Count\s+(\d+)", data) +
                      re.findall(rb"/Count\s+(\d+)[^>]*?/Type\s*/Pages\b", data)]
            self.assertEqual(counts, [pages], what)

if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
