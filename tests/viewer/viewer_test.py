#!/usr/bin/env python3
"""The stylesheet, the live timing page and the schemas on the race host's real documents.

Runs race_host.exe under Wine twice (20 cars through practice, qualifying and race; 128 cars through
a one-lap race), then: xsltproc with viewer/CurrentScoring.xsl; the page in a headless Chromium,
served by a real HTTP server on 127.0.0.1; xmllint with schemas/. Hostile names and failed reads are
made from copies of the real documents.
Usage: python3 tests/viewer/viewer_test.py [WIN64_BUILD_DIR] [unittest options]
Set ZOLVARIN_SCREENSHOT=PATH to also keep a screenshot of the page on the 20-car race.
"""
import html.parser
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "race"))
sys.path.insert(0, str(REPO / "tests" / "schemas"))
import document_schemas  # noqa: E402
import race_host_test  # noqa: E402

VIEWER = REPO / "viewer"
PAGE_FILES = ("index.html", "live.css", "live.js")
HOSTILE_NAME = "<img src=x onerror=alert(1)>"
HOSTILE_EVENT = "<img src=x onerror=\"document.body.dataset.ran='yes'\">"
RUNS = {}  # filled by setUpModule: name -> work folder


def setUpModule():
    RUNS["scratch"] = Path(tempfile.mkdtemp(prefix="viewer-test-"))
    for name, arguments in (("20", ("--cars", "20", "--seed", "20")),
                            ("128", ("--cars", "128", "--sessions", "race", "--laps", "1", "--seed", "3"))):
        work = RUNS["scratch"] / name
        work.mkdir()
        result = race_host_test.race_host(work, *arguments)
        if result.returncode != 0:
            raise AssertionError("race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
        RUNS[name] = work


def tearDownModule():
    shutil.rmtree(RUNS["scratch"], ignore_errors=True)


def race_document(cars="20"):
    return RUNS[cars] / "RaceHost" / ("Race/CurrentScoring.xml" if cars == "20" else "FinalScoring.xml")


def places_and_drivers(document):
    slots = ET.parse(document).getroot().iter("Slot")
    return sorted((int(s.findtext("Place")), s.findtext("DriverName")) for s in slots)


def with_driver_name(document, slot_place, name):
    """The document's text with the driver at a place renamed, escaped as the plugin escapes it."""
    text = Path(document).read_text(encoding="utf-8")
    root = ET.fromstring(text.encode("utf-8"))
    old = next(s.findtext("DriverName") for s in root.iter("Slot") if s.findtext("Place") == str(slot_place))
    escaped = name.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return text.replace("<DriverName>%s</DriverName>" % old, "<DriverName>%s</DriverName>" % escaped, 1)


def with_server_state(document, state):
    return Path(document).read_text().replace("<ServerState>0</ServerState>", "<ServerState>%d</ServerState>" % state)


class Page(html.parser.HTMLParser):
    """What a test looks at in HTML: text and attributes by id, table rows by tbody id, every tag."""

    VOID = {"meta", "link", "img", "br", "hr", "input", "col", "source"}

    def __init__(self, text):
        super().__init__()
        self.texts, self.attributes, self.rows, self.tags, self.body = {}, {}, {}, [], {}
        self.open = []  # (tag, id) of the elements enclosing the current point
        self.source = text
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        attrs = dict(attrs)
        if tag == "body":
            self.body = attrs
        if tag in self.VOID:
            return
        element_id = attrs.get("id")
        if element_id:
            self.texts[element_id] = ""
            self.attributes[element_id] = attrs
        self.open.append((tag, element_id))
        body = self.enclosing_body()
        if body is not None and tag == "tr":
            self.rows[body].append({"class": attrs.get("class", ""), "cells": [], "cell_classes": []})
        elif body is not None and tag == "td":
            self.rows[body][-1]["cells"].append("")
            self.rows[body][-1]["cell_classes"].append(attrs.get("class", "").split())
        if tag == "tbody":
            self.rows.setdefault(element_id or "tbody", [])

    def handle_endtag(self, tag):
        while self.open:
            if self.open.pop()[0] == tag:
                break

    def handle_data(self, data):
        for _, element_id in self.open:
            if element_id:
                self.texts[element_id] += data
        body = self.enclosing_body()
        if body is not None and self.rows[body] and self.rows[body][-1]["cells"] and any(
                t == "td" for t, _ in self.open):
            self.rows[body][-1]["cells"][-1] += data

    def enclosing_body(self):
        for tag, element_id in reversed(self.open):
            if tag == "tbody":
                return element_id or "tbody"
        return None

    def text(self, element_id):
        return " ".join(self.texts.get(element_id, "").split())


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


class StylesheetTest(unittest.TestCase):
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

    def test_a_hostile_name_stays_text(self):
        page = transform(with_driver_name(race_document(), 3, HOSTILE_NAME))
        self.assertEqual(page.rows["tbody"][2]["cells"][1], HOSTILE_NAME)
        self.assertNotIn("img", page.tags)


# ---- the schemas

class SchemaTest(unittest.TestCase):
    def test_every_race_host_document_validates(self):
        paths = list(document_schemas.documents_below([RUNS["20"], RUNS["128"]]))
        # 20 cars: three per session, the final copy, three in Zolvarin; 128 cars, race only: 3 + 1 + 3
        self.assertEqual(len(paths), 13 + 7)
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
            ("a stream without the plugin's lines", "CurrentStreamFiltered.xml",
             "".join(line for line in stream.splitlines(True) if not line.startswith("<Plugin "))),
        ]
        for what, name, text in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                path = Path(folder) / name
                path.write_text(text, encoding="utf-8")
                self.assertNotEqual(document_schemas.validation_errors([path]), "")


# ---- the live page in Chromium

def chromium():
    for name in (os.environ.get("ZOLVARIN_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise unittest.SkipTest("no chromium on PATH (scripts/setup.sh installs Debian's chromium)")


def browser(url, *extra, budget_ms=4000):
    """Runs headless Chromium on the page for budget_ms of page time; returns its standard output."""
    profile = tempfile.mkdtemp(prefix="viewer-chromium-")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--virtual-time-budget=%d" % budget_ms]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root without it
    try:
        return subprocess.run([chromium()] + flags + list(extra) + [url], capture_output=True, text=True,
                              timeout=120, check=True).stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Site:
    """The page's files and documents served by a real HTTP server on 127.0.0.1. A file may be given
    a sequence of answers instead, one per request, the last repeating; None answers 404."""

    def __init__(self, files=None, sequences=None):
        self.folder = tempfile.mkdtemp(prefix="viewer-site-")
        for name in PAGE_FILES:
            shutil.copy(VIEWER / name, self.folder)
        for name, text in (files or {}).items():
            Path(self.folder, name).write_bytes(text.encode("utf-8") if isinstance(text, str) else text)
        self.sequences = {name: list(answers) for name, answers in (sequences or {}).items()}
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site.folder, **kwargs)

            def do_GET(self):
                name = self.path.lstrip("/").split("?")[0]
                if name not in site.sequences:
                    return super().do_GET()
                answers = site.sequences[name]
                answer = answers.pop(0) if len(answers) > 1 else answers[0]
                if answer is None:
                    return self.send_error(404)
                body = answer.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "application/xml")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return "http://127.0.0.1:%d/" % self.server.server_address[1]

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.folder, ignore_errors=True)


def race_files(cars="20"):
    stream = RUNS[cars] / "RaceHost" / "Race" / "CurrentStreamFiltered.xml"
    return {"CurrentScoring.xml": race_document(cars).read_text(encoding="utf-8"),
            "CurrentStreamFiltered.xml": stream.read_text(encoding="utf-8")}


def tower(page):
    return [(int(row["cells"][0]), row["cells"][1]) for row in page.rows.get("tower-rows", [])]


class LivePageTest(unittest.TestCase):
    def test_a_race_fills_the_tower_the_head_and_the_feed(self):
        files = race_files()
        with Site(files) as url:
            page = Page(browser(url, "--dump-dom"))
            if os.environ.get("ZOLVARIN_SCREENSHOT"):
                browser(url, "--hide-scrollbars", "--window-size=1500,820",
                        "--screenshot=" + os.environ["ZOLVARIN_SCREENSHOT"])
        document = ET.fromstring(files["CurrentScoring.xml"].encode("utf-8"))
        info = document.find("SessionInfo")
        self.assertEqual(tower(page), places_and_drivers(race_document()))
        colours = {}
        for row in page.rows["tower-rows"]:
            colours.setdefault(row["cells"][2], set()).update(
                name for name in row["class"].split() if name.startswith("class-"))
        self.assertEqual(colours, {"GT3": {"class-0"}, "GT4": {"class-1"}}, "one colour per class")
        self.assertEqual(page.text("track"), "Rivermoor Circuit")
        self.assertEqual(page.text("session-type"), "Race 1")
        self.assertEqual(page.text("remaining"), "Lap 8 / 8")
        self.assertEqual(page.text("flag"), "Chequered flag")
        self.assertTrue(page.text("weather").startswith("Air %s °C, track %s °C" % (
            info.findtext("AmbientTemp"), info.findtext("TrackTemp"))), page.text("weather"))
        self.assertEqual(page.attributes["server-state"]["data-state"], "live")
        self.assertEqual(page.attributes["connection"]["data-ok"], "true")
        # the fastest lap of the session, and only that one, is marked
        bests = {s.findtext("DriverName"): float(s.findtext("BestLap")) for s in document.iter("Slot")}
        marked = [row["cells"][1] for row in page.rows["tower-rows"]
                  if any("session-best" in classes for classes in row["cell_classes"])]
        self.assertEqual(marked, [min(bests, key=bests.get)])
        # the feed: the stream's last 30 lines, newest first
        lines = [line for line in files["CurrentStreamFiltered.xml"].splitlines() if line.startswith("<")]
        texts = [ET.fromstring(line).text for line in reversed(lines[-30:])]
        self.assertEqual(page_event_texts(page), texts)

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

    def test_a_failed_read_keeps_the_last_good_data(self):
        good = race_files()
        cut = good["CurrentScoring.xml"][:len(good["CurrentScoring.xml"]) // 2]
        cases = [("missing", None, "CurrentScoring.xml: not found, showing what it held at "),
                 ("cut", cut, "CurrentScoring.xml: not a whole scoring document, showing what it held at ")]
        for what, failure, message in cases:
            sequences = {"CurrentScoring.xml": [good["CurrentScoring.xml"], failure]}
            files = {"CurrentStreamFiltered.xml": good["CurrentStreamFiltered.xml"]}
            with self.subTest(what), Site(files, sequences) as url:
                page = Page(browser(url, "--dump-dom"))
                self.assertGreaterEqual(int(page.body["data-polls"]), 3, "the page polled on after the failure")
                self.assertEqual(tower(page), places_and_drivers(race_document()))
                self.assertTrue(page.text("connection").startswith(message), page.text("connection"))
                self.assertEqual(page.attributes["server-state"]["data-state"], "live")


def page_event_texts(page):
    """The feed's texts, top first, from the dump's list items (one span.text each)."""
    return EventTexts(page.source).texts


class EventTexts(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__()
        self.texts, self.inside = [], False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.inside = tag == "span" and dict(attrs).get("class") == "text"
        if self.inside:
            self.texts.append("")

    def handle_endtag(self, tag):
        self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.texts[-1] += data


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
