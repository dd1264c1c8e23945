#!/usr/bin/env python3
"""The stylesheet, the live timing page and the schemas on the race host's real documents.

Runs race_host.exe under Wine twice (tests/viewer/support.py), then: xsltproc with
viewer/CurrentScoring.xsl, and Chromium with it while Chromium still applies XSLT; the page in a
headless Chromium, served by a real HTTP server on 127.0.0.1; xmllint with schemas/. Hostile names
and failed reads are made from copies of the real documents. The page's views, states and serving
are tested in live_views_test.py, live_serving_test.py, served_headers_test.py,
hostile_stream_test.py and event_test.py (the event's kept sessions), run from here too.
Usage: python3 tests/viewer/viewer_test.py [WIN64_BUILD_DIR] [unittest options]
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "schemas"))
import document_schemas  # noqa: E402
import colours_test  # noqa: E402
import document_reader_test  # noqa: E402
import event_test  # noqa: E402
import hostile_names_test  # noqa: E402
import hostile_stream_test  # noqa: E402
import legend_test  # noqa: E402
import live_serving_test  # noqa: E402
import live_views_test  # noqa: E402
import map_test  # noqa: E402
import overlay_test  # noqa: E402
import phone_test  # noqa: E402
import race_story_test  # noqa: E402
import results_document_test  # noqa: E402
import served_headers_test  # noqa: E402
import story_control_test  # noqa: E402
import story_delay_test  # noqa: E402
import story_results_test  # noqa: E402
import story_timed_test  # noqa: E402
import stream_text_test  # noqa: E402
import timing_test  # noqa: E402
import words_test  # noqa: E402
from support import (HOSTILE_EVENT, HOSTILE_NAME, RUNS, VIEWER, Lighttpd, Page, Site, browser,  # noqa: E402
                     page_event_texts, places_and_drivers, race_document, race_files, race_host_test, set_up_runs,
                     tower, with_driver_name, with_server_state, cell, cell_classes)

setUpModule = set_up_runs


def load_tests(loader, tests, pattern):
    for module in (colours_test, document_reader_test, live_views_test, live_serving_test, stream_text_test, timing_test,
                   words_test, phone_test, overlay_test, map_test, hostile_stream_test, served_headers_test,
                   race_story_test, story_control_test, story_results_test, story_delay_test, story_timed_test,
                   legend_test, hostile_names_test, results_document_test,
                   event_test):
        tests.addTests(loader.loadTestsFromModule(module))
    return tests


# ---- xsltproc

def transform(document_text):
    with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as f:
        f.write(document_text)
    try:
        result = subprocess.run(["xsltproc", str(VIEWER / "CurrentScoring.xsl"), f.name],
                                capture_output=True, text=True, check=True)
    finally:
        os.unlink(f.name)
    return Page(result.stdout)


# The race's rows as the legacy view shows them: Pos, Driver, Class, Vehicle, Laps, Last lap, Best lap,
# Gap, Interval, Stops, Pits, Status.
RACE_ROWS = [
    ("1", "Hugo Ulrich", "GT3", "Marlow Racing #200 GT3", "8", "1:29.099", "1:28.568", "Leader", "", "1", "",
     "Finished"),
    ("2", "Alex Brandt", "GT3", "Alder Performance #89 GT3", "8", "1:29.888", "1:27.678", "+2.247", "+2.247", "1", "",
     "Finished"),
    ("6", "Player", "GT3", "Alder Performance #52 GT3", "8", "1:30.921", "1:29.842", "+6.198", "+0.540", "1", "",
     "Finished"),
    ("13", "Yannick Keller", "GT4", "Northgate Competition #81 GT4", "8", "1:37.433", "1:36.610", "+67.130",
     "+45.558", "1", "", "Finished"),
    ("20", "Carla Keller", "GT4", "Vellmar Autosport #155 GT4", "3", "1:37.961", "1:37.961", "+4 laps", "+4 laps",
     "0", "", "DNF"),
]


def race_rows(page):
    shown = {row["cells"][0]: tuple(row["cells"]) for row in page.rows["tbody"]}
    return [shown.get(row[0]) for row in RACE_ROWS]


class StylesheetTest(unittest.TestCase):
    def test_the_race_reads_as_its_values(self):
        page = transform(race_document().read_text(encoding="utf-8"))
        self.assertEqual(race_rows(page), RACE_ROWS)

    def test_the_view_is_sized_for_a_phone(self):
        page = transform(race_document().read_text(encoding="utf-8"))
        self.assertIn('<meta name="viewport" content="width=device-width, initial-scale=1">', page.source)
        # the table scrolls in a box of the screen's width, the head above it stays put
        self.assertRegex(page.source, r'<div class="table-box">\s*<table id="timing">')

    def test_full_documents_become_one_row_per_car_in_place_order(self):
        cases = [(race_document("20"), "Rivermoor Circuit - Race 1"),
                 (RUNS["20"] / "RaceHost" / "Practice" / "CurrentScoring.xml", "Rivermoor Circuit - Practice 1"),
                 (race_document("128"), "Rivermoor Circuit - Race 1")]
        for document, title in cases:
            with self.subTest(document=str(document)):
                page = transform(Path(document).read_text(encoding="utf-8"))
                rows = page.rows["tbody"]
                expected = places_and_drivers(document)
                self.assertEqual([(int(r["cells"][0]), r["cells"][1]) for r in rows], expected)
                self.assertEqual(page.text("title"), title)

    def test_status_documents_become_the_server_state(self):
        status = RUNS["20"] / "Zolvarin" / "CurrentScoring.xml"
        cases = [(0, "Server shut down: no session running"), (1, "Server started: no session running"),
                 (3, "Session ended")]
        for state, line in cases:
            with self.subTest(state=state):
                page = transform(with_server_state(status, state))
                self.assertEqual(page.text("server-state"), line)
                self.assertNotIn("table", page.tags)

    def test_the_head_decodes_the_codes(self):
        race = race_document().read_text(encoding="utf-8")
        practice = (RUNS["20"] / "RaceHost" / "Practice" / "CurrentScoring.xml").read_text(encoding="utf-8")
        no_cars = re.sub(r"<Slots>.*</Slots>", "<Slots>\n</Slots>", race, flags=re.S)
        yellow = race.replace("<SessionState>8<", "<SessionState>6<").replace(
            "<YellowFlagState>0<", "<YellowFlagState>2<").replace("<SectorFlags>0::0::0<", "<SectorFlags>1::0::2<")
        cases = [
            ("a race", race, "Lap 8/8, 0 laps left", "Chequered flag",
             "Sector 1 clear, sector 2 clear, sector 3 clear"),
            ("a race with no cars", no_cars, "8 laps left", "Chequered flag",
             "Sector 1 clear, sector 2 clear, sector 3 clear"),
            ("a full-course yellow, sectors 2 and 3 yellow", yellow, "Lap 8/8, 0 laps left",
             "Full-course yellow (yellow: pits closed)", "Sector 1 clear, sector 2 yellow, sector 3 yellow"),
            ("practice", practice, "6:33 of 5:00, 0:00 left", "Chequered flag",
             "Sector 1 clear, sector 2 clear, sector 3 clear"),
        ]
        for what, text, remaining, phase, sectors in cases:
            with self.subTest(what):
                page = transform(text)
                self.assertEqual((page.text("remaining"), page.text("phase"), page.text("sector-flags")),
                                 (remaining, phase, sectors))
                self.assertNotIn("NaN", page.source)

    def test_a_hostile_name_stays_text(self):
        page = transform(with_driver_name(race_document(), 3, HOSTILE_NAME))
        self.assertEqual(page.rows["tbody"][2]["cells"][1], HOSTILE_NAME)
        self.assertNotIn("img", page.tags)


class StylesheetInChromiumTest(unittest.TestCase):
    """The scoring document opened in Chromium from the page's server, under the scoring documents'
    policy: the browser applies CurrentScoring.xsl, as long as it still applies XSLT at all."""

    def test_an_opened_document_shows_the_table(self):
        with tempfile.TemporaryDirectory(prefix="viewer-xslt-") as folder:
            shutil.copy(VIEWER / "CurrentScoring.xsl", folder)
            shutil.copy(race_document(), Path(folder) / "CurrentScoring.xml")
            for name in ("origin_probe.html", "origin_probe.js"):
                shutil.copy(Path(__file__).resolve().parent / name, folder)
            with Lighttpd(folder) as url:
                probe = html.unescape(browser(url + "origin_probe.html", "--dump-dom", budget_ms=1000))
                if '"xslt":true' not in probe:
                    self.skipTest("this Chromium no longer applies XSLT")
                # Chromium's own banner on the removal of XSLT has an inline event handler, which the
                # policy blocks; the view itself is whole, as its values show.
                page = Page(browser(url + "CurrentScoring.xml", "--dump-dom", budget_ms=2000, refusals_expected=True))
        self.assertEqual(page.text("title"), "Rivermoor Circuit - Race 1")
        self.assertEqual(race_rows(page), RACE_ROWS)
        self.assertEqual(len(page.rows["tbody"]), 20)


# ---- the schemas

class SchemaTest(unittest.TestCase):
    def test_every_race_host_document_validates(self):
        paths = list(document_schemas.documents_below([RUNS["20"], RUNS["128"]]))
        # 20 cars: three per session, the final copy, four in Zolvarin (the last session's kept too),
        # two per session and the index in Zolvarin/Sessions; 128 cars, race only: 3 + 1 + 4 + 2 + 1
        self.assertEqual(len(paths), 14 + 7 + 8 + 3)
        self.assertEqual(document_schemas.validation_errors(paths), "")

    def test_a_hostile_name_validates(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "CurrentScoring.xml"
            path.write_text(with_driver_name(race_document(), 1, HOSTILE_NAME + " & \u00e9\ufffd"), encoding="utf-8")
            self.assertEqual(document_schemas.validation_errors([path]), "")

    def test_documents_a_reader_could_not_use_are_refused(self):
        scoring = race_document().read_text(encoding="utf-8")
        status = (RUNS["20"] / "Zolvarin" / "CurrentScoring.xml").read_text()
        stream = (RUNS["20"] / "RaceHost" / "Race" / "CurrentStreamFiltered.xml").read_text()
        cases = [
            ("a slot without its place", "CurrentScoring.xml", scoring.replace(" <Place>1</Place>\n", "", 1)),
            ("a place that is not a number", "CurrentScoring.xml", scoring.replace("<Place>1<", "<Place>one<", 1)),
            ("a time with two decimals", "CurrentScoring.xml",
             scoring.replace("<TrackLength>3714.0<", "<TrackLength>3714.00<", 1)),
            ("elements out of order", "CurrentScoring.xml", scoring.replace(
                " <SlotID>0</SlotID>\n <SlotSID>0</SlotSID>", " <SlotSID>0</SlotSID>\n <SlotID>0</SlotID>", 1)),
            ("a status form with a session start", "CurrentScoring.xml",
             status.replace("<SessionStart>0<", "<SessionStart>2026-12-22-22-47-07<")),
            ("a status form with a state no status form has", "CurrentScoring.xml",
             re.sub(r"<ServerState>\d</ServerState>", "<ServerState>2</ServerState>", status)),
            ("a server start in month 13", "CurrentScoring.xml",
             re.sub(r"<ServerStart>(\d{4})-\d\d-", r"<ServerStart>\1-13-", scoring)),
            ("a session start at hour 24", "CurrentScoring.xml",
             re.sub(r"<SessionStart>(\d{4}-\d\d-\d\d)-\d\d-", r"<SessionStart>\1-24-", scoring)),
            ("a session start at second 60", "CurrentScoring.xml",
             re.sub(r"<SessionStart>(\d{4}(-\d\d){4})-\d\d<", r"<SessionStart>\1-60<", scoring)),
            ("a stream without the plugin's lines", "CurrentStreamFiltered.xml",
             "".join(line for line in stream.splitlines(True) if not line.startswith("<Plugin "))),
        ]
        for what, name, text in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                path = Path(folder) / name
                path.write_text(text, encoding="utf-8")
                self.assertNotEqual(document_schemas.validation_errors([path]), "")


# ---- the live page in Chromium

class LivePageTest(unittest.TestCase):
    def test_a_race_fills_the_tower_the_head_and_the_feed(self):
        files = race_files()
        with Site(files) as url:
            page = Page(browser(url, "--dump-dom"))
        self.assertEqual(tower(page), places_and_drivers(race_document()))
        colours = {}
        for row in page.rows["tower-rows"]:
            colours.setdefault(cell(row, "class"), set()).update(
                name for name in row["class"].split() if name.startswith("class-"))
        self.assertEqual(colours, {"GT3": {"class-0"}, "GT4": {"class-1"}}, "one colour per class")
        self.assertEqual(page.text("track"), "Rivermoor Circuit")
        self.assertEqual(page.text("session-type"), "Race 1")
        self.assertEqual(page.text("remaining"), "Lap 8 / 8")
        self.assertEqual(page.text("flag"), "Chequered flag")
        self.assertEqual(page.text("weather"), "Air 16.5 °C, track 16.3 °C, rain 0 %, clouds 68 %, wet 48 %")
        self.assertEqual(page.attributes["server-state"]["data-state"], "live")
        self.assertEqual(page.attributes["connection"]["data-ok"], "true")
        # the fastest lap of the session, and only that one, is marked
        marked = [cell(row, "driver") for row in page.rows["tower-rows"]
                  if "session-best" in cell_classes(row, "best")]
        self.assertEqual(marked, ["Alex Brandt"])
        # the feed: the stream's last 30 lines but the plugin's own, newest first
        lines = [line for line in files["CurrentStreamFiltered.xml"].splitlines()
                 if line.startswith("<") and not line.startswith("<Plugin ")]
        texts = [ET.fromstring(line).text for line in reversed(lines[-30:])]
        self.assertEqual(page_event_texts(page), texts)

    def test_the_numbers_are_the_documents(self):
        """The seeded 20-car race's values as the README's run shows them, written out here."""
        with Site(race_files()) as url:
            page = Page(browser(url, "--dump-dom"))
        rows = {cell(row, "driver"): row for row in page.rows["tower-rows"]}
        columns = ("pos", "pic", "laps", "gap", "int", "gapint", "last", "best", "stops", "status")
        cases = {
            "Hugo Ulrich": ("1", "1", "8", "Leader", "", "Leader", "1:29.099", "1:28.568", "1", "Finished"),
            "Alex Brandt": ("2", "2", "8", "+2.247", "+2.247", "+2.247\n+2.247", "1:29.888", "1:27.678", "1",
                            "Finished"),
            "Player": ("6", "6", "8", "+6.198", "+0.540", "+6.198\n+0.540", "1:30.921", "1:29.842", "1",
                       "Finished"),
            "Yannick Keller": ("13", "1", "8", "+67.130", "+45.558", "+67.130\n+45.558", "1:37.433", "1:36.610",
                               "1", "Finished"),
            "Carla Keller": ("20", "8", "3", "DNF", "", "DNF", "1:37.961", "1:37.961", "0", "DNF"),
        }
        for driver, expected in cases.items():
            with self.subTest(driver):
                self.assertEqual(tuple(cell(rows[driver], column) for column in columns), expected)
        self.assertEqual([cell(rows["Player"], "sector", i) for i in range(3)], ["27.402", "33.747", "29.772"])
        self.assertIn("player", rows["Player"]["class"].split())

    def test_128_cars_fill_the_tower_in_place_order(self):
        with Site(race_files("128")) as url:
            page = Page(browser(url, "--dump-dom"))
        self.assertEqual(tower(page), places_and_drivers(race_document("128")))

    def test_hostile_texts_appear_as_text_and_run_nothing(self):
        files = race_files()
        files["CurrentScoring.xml"] = with_driver_name(race_document(), 2, HOSTILE_NAME)
        escaped = HOSTILE_EVENT.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        # a whole line, then one still being written: the page shows the first and waits for the second
        files["CurrentStreamFiltered.xml"] += '<Chat et="900.0">%s</Chat>\n<Chat et="900.2">half' % escaped
        with Site(files) as url:
            dom = browser(url, "--dump-dom")
        page = Page(dom)
        self.assertEqual(tower(page)[1], (2, HOSTILE_NAME))
        self.assertEqual(page_event_texts(page)[0], HOSTILE_EVENT)
        self.assertNotIn("img", page.tags, "no element was made from a host text")
        self.assertNotIn("data-ran", dom)

    def test_status_documents_say_the_server_state(self):
        status = RUNS["20"] / "Zolvarin" / "CurrentScoring.xml"
        cases = [(0, "none", "Server shut down: no session running"), (1, "none", "No session running"),
                 (3, "ended", "Session ended")]
        for state, kind, line in cases:
            with self.subTest(state=state), Site({"CurrentScoring.xml": with_server_state(status, state)}) as url:
                page = Page(browser(url, "--dump-dom", budget_ms=1500))
                self.assertEqual(page.text("server-state"), line)
                self.assertEqual(page.attributes["server-state"]["data-state"], kind)
                self.assertEqual(tower(page), [])

    def test_missing_files_are_named_while_the_page_waits(self):
        with Site() as url:
            page = Page(browser(url, "--dump-dom", budget_ms=1500))
        self.assertEqual(page.text("server-state"), "Waiting for CurrentScoring.xml")
        self.assertEqual(page.attributes["connection"]["data-ok"], "false")
        self.assertEqual(page.text("connection"),
                         "CurrentScoring.xml: not found; CurrentStreamFiltered.xml: not found")

    def test_a_failed_read_keeps_the_last_good_data_and_says_it_is_old(self):
        good = race_files()
        cut = good["CurrentScoring.xml"][:len(good["CurrentScoring.xml"]) // 2]
        cases = [("missing", None, "CurrentScoring.xml: not found, showing what it held at "),
                 ("cut", cut, "CurrentScoring.xml: not a whole scoring document, showing what it held at ")]
        for what, failure, message in cases:
            sequences = {"CurrentScoring.xml": [good["CurrentScoring.xml"], failure]}
            files = {"CurrentStreamFiltered.xml": good["CurrentStreamFiltered.xml"]}
            with self.subTest(what), Site(files, sequences) as url:
                # Chromium's parser marks a cut document with a styled error element, which the page's
                # policy refuses to style: harmless, since that document is never shown.
                page = Page(browser(url, "--dump-dom", refusals_expected=failure is not None))
                self.assertGreaterEqual(int(page.body["data-polls"]), 3, "the page polled on after the failure")
                self.assertEqual(tower(page), places_and_drivers(race_document()))
                self.assertTrue(page.text("connection").startswith(message), page.text("connection"))
                self.assertEqual(page.attributes["server-state"]["data-state"], "lost")
                self.assertRegex(page.text("server-state"),
                                 r"^No new data: showing what CurrentScoring.xml held [0-9] s ago$")


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
