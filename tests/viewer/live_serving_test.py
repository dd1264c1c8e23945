"""How the live page reads its files: the stream from the last length seen with Range requests, a
new session's shorter file from its start, and a real static server (lighttpd, as the demo uses)
answering 304 for an unchanged document and 206 for the stream's new part, while refusing the log;
and every view of the page, with its values, served by lighttpd and by the nginx configuration
shipped for Windows, under the headers they send.
Run from viewer_test.py, which makes the race host's runs.
"""
import re
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

from support import (MEASURE_FILES, RUNS, VIEWER, PAGE_FILES, Lighttpd, Nginx, Page, Site, browser, cell, measured,
                     page_event_texts, places_and_drivers, race_document, race_files, set_up_runs, tower,
                     with_server_state)

setUpModule = set_up_runs

HEADER = ('<?xml version="1.0" encoding="UTF-8"?>\n<rFactorStream>\n\n<SessionInfo>\n <ServerState>2</ServerState>\n'
          ' <SessionStart>%s</SessionStart>\n</SessionInfo>\n<Stream>\n<Plugin et="0.0">New session started</Plugin>\n')


def chat(et, text):
    return '<Chat et="%.1f">%s</Chat>\n' % (et, text)


class StreamReadTest(unittest.TestCase):
    def test_the_stream_is_read_on_from_where_it_ended(self):
        first = HEADER % "2026-12-24-10-00-00" + "".join(chat(i, "line %d" % i) for i in range(10))
        grown = first + chat(10, "line 10") + chat(11, "line 11")
        versions = [first, grown, grown + chat(12, "line 12") + '<Chat et="13.0">half']
        site = Site({"CurrentScoring.xml": race_files()["CurrentScoring.xml"]},
                    {"CurrentStreamFiltered.xml": versions})
        with site as url:
            page = Page(browser(url, "--dump-dom", budget_ms=3500))
        self.assertEqual(page_event_texts(page)[:4], ["line 12", "line 11", "line 10", "line 9"])
        self.assertEqual(len(page_event_texts(page)), 13)
        ranges = [wanted for name, wanted, _ in site.requests if name == "CurrentStreamFiltered.xml"]
        self.assertEqual(ranges[0], None, "the first read takes the whole file")
        self.assertEqual(ranges[1], "bytes=%d-" % (len(first.encode()) - 128))
        self.assertEqual(ranges[2], "bytes=%d-" % (len(grown.encode()) - 128))

    def test_a_new_session_is_read_from_its_start(self):
        old = HEADER % "2026-12-24-10-00-00" + "".join(chat(i, "old %d" % i) for i in range(40))
        shorter = HEADER % "2026-12-24-10-20-00" + chat(1, "new 1")
        longer = HEADER % "2026-12-24-10-40-00" + "".join(chat(i, "other %d" % i) for i in range(60))
        cases = [("shorter: the server refuses the range", shorter, ["new 1"]),
                 ("as long or longer: the overlap differs", longer, ["other %d" % i for i in range(59, 29, -1)])]
        for what, new, expected in cases:
            site = Site({"CurrentScoring.xml": race_files()["CurrentScoring.xml"]},
                        {"CurrentStreamFiltered.xml": [old, new]})
            with self.subTest(what), site as url:
                page = Page(browser(url, "--dump-dom", budget_ms=3500))
                self.assertEqual(page_event_texts(page), expected)


class StaticServerTest(unittest.TestCase):
    def test_lighttpd_answers_unchanged_files_with_304_and_the_stream_with_206(self):
        folder = Path(tempfile.mkdtemp(prefix="viewer-served-"))
        try:
            for name in PAGE_FILES:
                shutil.copy(VIEWER / name, folder)
            for name, text in race_files().items():
                (folder / name).write_text(text, encoding="utf-8")
            (folder / "Zolvarin.log").write_text("2026-12-24-10-00-00: Using plugin ini file 'C:\\secret'\n")
            server = Lighttpd(folder)
            with server as url:
                page = Page(browser(url, "--dump-dom", budget_ms=4500))
                refused = browser(url + "Zolvarin.log", "--dump-dom", budget_ms=500)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        self.assertEqual(page.attributes["connection"]["data-ok"], "true")
        by_file = {}
        for status, _, request in server.entries:
            by_file.setdefault(request.split()[1], []).append(status)
        scoring = by_file["/CurrentScoring.xml"]
        self.assertEqual(scoring[0], 200)
        self.assertGreaterEqual(len(scoring), 4)
        self.assertEqual(set(scoring[1:]), {304}, "an unchanged document costs a 304")
        stream = by_file["/CurrentStreamFiltered.xml"]
        self.assertEqual(stream[0], 200)
        self.assertEqual(set(stream[1:]), {206}, "then only the stream's end is read")
        self.assertEqual(by_file["/Zolvarin.log"], [403])
        self.assertNotIn("secret", refused)


def served_folder(folder, files):
    for name in PAGE_FILES:
        shutil.copy(VIEWER / name, folder)
    for path in MEASURE_FILES:
        shutil.copy(path, folder)
    for name, text in files.items():
        (folder / name).write_text(text, encoding="utf-8")


class ServedViewsTest(unittest.TestCase):
    """Each view read back from Chromium, the page served as it is on a server: the policies hold
    (support.browser fails on any refusal) and the values are the documents'."""

    def check_views(self, url):
        race = places_and_drivers(race_document())
        gt4 = [driver for _, driver in race if driver in drivers_of_class("GT4")]
        page = Page(browser(url, "--dump-dom"))
        self.assertEqual(tower(page), race)
        self.assertEqual((page.text("track"), page.text("session-type"), page.text("flag")),
                         ("Rivermoor Circuit", "Race 1", "Chequered flag"))
        self.assertEqual(page.attributes["connection"]["data-ok"], "true")
        stream = race_files()["CurrentStreamFiltered.xml"].splitlines()
        self.assertEqual(page_event_texts(page)[0], ET.fromstring(stream[-1]).text)

        page = Page(browser(url + "?class=GT4", "--dump-dom"))
        self.assertEqual([(cell(row, "pic"), cell(row, "driver")) for row in page.rows["tower-rows"]],
                         [(str(place), driver) for place, driver in enumerate(gt4, 1)])

        page = Page(browser(url + "?overlay=tower&rows=10&show=int", "--dump-dom"))
        self.assertEqual([(r["cells"][0], r["cells"][3], r["cells"][5]) for r in page.rows["overlay-rows"][:4]],
                         [("1", "Hugo Ulrich", "Leader"), ("2", "Alex Brandt", "+2.247"),
                          ("3", "Dana Ulrich", "+1.237"), ("4", "Oscar Nilsen", "+0.741")])
        self.assertEqual(len(page.rows["overlay-rows"]), 10)

        dom = browser(url + "?overlay=map", "--dump-dom")
        self.assertEqual(len(re.findall(r"<circle ", dom)), 20, "a dot per car")

        phone = measured(url, width=400, height=800)
        self.assertEqual(phone["columns"], ["Pos", "Driver", "Gap / Int", "Last lap", "Pit"])

    def check_ended_view(self, url):
        page = Page(browser(url, "--dump-dom"))
        self.assertEqual(page.attributes["server-state"]["data-state"], "ended")
        self.assertEqual(page.body["data-showing"], "kept")
        self.assertEqual(tower(page), places_and_drivers(race_document()))

    def test_every_view_reads_its_values_under_each_servers_headers(self):
        files = race_files()
        ended = {"CurrentScoring.xml": with_server_state(RUNS["20"] / "Zolvarin" / "CurrentScoring.xml", 3),
                 "LastSessionScoring.xml": files["CurrentScoring.xml"],
                 "CurrentStreamFiltered.xml": files["CurrentStreamFiltered.xml"]}
        for name, serve in (("lighttpd", Lighttpd), ("nginx", Nginx)):
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="viewer-served-") as scratch:
                running, after = Path(scratch) / "running", Path(scratch) / "after"
                running.mkdir()
                after.mkdir()
                served_folder(running, files)
                served_folder(after, ended)
                with serve(running) as url:
                    self.check_views(url)
                with serve(after) as url:
                    self.check_ended_view(url)


def drivers_of_class(name):
    return {slot.findtext("DriverName") for slot in ET.parse(race_document()).getroot().iter("Slot")
            if slot.findtext("VehicleClass") == name}
