#!/usr/bin/env python3
"""The results to take away in headless Chromium: the CSV of the demo race against the race model's
own classification, line by line, names that would run as formulas, and the print view's page
count from Chromium's PDF printing.
Run from viewer_test.py, or alone: python3 tests/viewer/story_results_test.py [WIN64_BUILD_DIR]
"""
import csv
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from support import browser, race_document, race_host_test, RUNS, set_up_runs  # noqa: E402
from story_support import csv_of, ended, extra_run, LiveSite, race_copies, renamed, story_dump  # noqa: E402

setUpModule = set_up_runs


class ResultsTest(unittest.TestCase):
    HEADER = ('"Position","Slot","Driver","Vehicle","Class","Laps","Time or gap","Best lap","Best lap on lap",'
              '"Pit stops","Status"')

    def test_the_csv_of_the_demo_race_matches_the_race_models_report_line_by_line(self):
        report = (race_copies() / "Classification.txt").read_text(encoding="utf-8").splitlines()
        for what, files in (("after the flag", ended(race_copies())), ("at the flag", {})):
            with self.subTest(what), LiveSite(race_copies(), files) as url:
                text = csv_of(story_dump(url))
            self.assertTrue(text.startswith("\ufeff"), "a byte order mark for spreadsheets")
            lines = text[1:].split("\r\n")
            self.assertEqual(lines[-1], "", "every line ends in CRLF")
            self.assertEqual(lines[0], self.HEADER)
            self.assertEqual(len(lines) - 2, len(report) - 1)
            for line, expected in zip(lines[1:-1], report[1:]):
                self.assertRegex(line, r'^"[^"]*"(,"[^"]*")*$', "every field quoted")
                self.assertEqual(next(csv.reader([line])), expected.split("\t"))
        self.assertEqual(report[1], "1\t4\tHugo Ulrich\tMarlow Racing #200 GT3\tGT3\t8\t12:38.269\t1:28.568\t7\t1\tFinished")
        self.assertEqual(report[20], "20\t19\tCarla Keller\tVellmar Autosport #155 GT4\tGT4\t3\tDNF\t1:37.961\t3\t0\tDNF")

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
                self.assertEqual(next(csv.reader([lines[place]]))[2], "'" * (name[0] in "=+-@") + name)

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
