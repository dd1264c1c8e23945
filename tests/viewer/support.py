"""What the viewer tests share: the race host's runs, the page served by a test server or by
lighttpd, headless Chromium, and readers of what it dumps. The test server sends each file with the
headers of serving/served_files.ini, as lighttpd and nginx do, so that every view is tested under
them; Chromium fails a test when the page breaks one of their policies.

The runs are made once per test process (20 cars through practice, qualifying and race; 128 cars
through a one-lap race) and removed at its exit.
"""
import atexit
import html.parser
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "race"))
sys.path.insert(0, str(REPO / "serving"))
import page_files  # noqa: E402
import race_host_test  # noqa: E402
import server_config  # noqa: E402

VIEWER = REPO / "viewer"
PAGE_FILES = tuple(page_files.page_files(VIEWER))  # CurrentScoring.xsl too
MEASURE_FILES = [Path(__file__).resolve().parent / name for name in ("measure.html", "measure.js")]
PROBE_FILES = [Path(__file__).resolve().parent / name for name in ("probe.html", "probe.js")]
# The tests' own pages, served beside the page's files with the headers of their kinds.
TEST_PAGES = ("measure.html", "measure.js", "probe.html", "probe.js", "origin_probe.html", "origin_probe.js",
              "function_cases.html", "function_cases.js", "story_frame.html", "story_frame.js", "story_measure.html",
              "event_click.html", "event_click.js")
SERVED, REFUSED = server_config.load(page_names=PAGE_FILES + TEST_PAGES)
HOSTILE_NAME = "<img src=x onerror=alert(1)>"
HOSTILE_EVENT = "<img src=x onerror=\"document.body.dataset.ran='yes'\">"
RUNS = {}  # name -> work folder, filled by set_up_runs


def set_up_runs():
    if RUNS:
        return
    RUNS["scratch"] = Path(tempfile.mkdtemp(prefix="viewer-test-"))
    atexit.register(shutil.rmtree, RUNS["scratch"], True)
    for name, arguments in (("20", ("--cars", "20", "--seed", "20")),
                            ("128", ("--cars", "128", "--sessions", "race", "--laps", "1", "--seed", "3"))):
        work = RUNS["scratch"] / name
        work.mkdir()
        result = race_host_test.race_host(work, *arguments)
        if result.returncode != 0:
            raise AssertionError("race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
        RUNS[name] = work


def captured_race(cars):
    """Copies of CurrentScoring.xml (texts) through a one-lap race of cars run at ten times real
    time, about one a second of session time, kept for the test process: what a browser reads
    while a race runs."""
    key = "captured-%s" % cars
    if key not in RUNS:
        work = RUNS["scratch"] / key
        work.mkdir()
        exe = Path(race_host_test.BUILD_DIR) / "tools" / "race_host" / "race_host.exe"
        race = subprocess.Popen([str(REPO / "tests" / "wine" / "run_under_wine.sh"), str(exe), "--workdir", str(work),
                                 "--dll", str(Path(race_host_test.BUILD_DIR) / "InternalsPlugin.dll"), "--cars",
                                 cars, "--sessions", "race", "--laps", "1", "--speed", "10", "--seed", "3"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        scoring, copies = work / "Zolvarin" / "CurrentScoring.xml", []
        while race.poll() is None:
            try:
                text = scoring.read_text(encoding="utf-8")
                if "<Slots>" in text and text.rstrip().endswith("</rFactorScoring>") and (
                        not copies or copies[-1] != text):
                    copies.append(text)
            except (OSError, UnicodeDecodeError):
                pass
            time.sleep(0.05)
        if race.returncode != 0:
            raise AssertionError("race_host failed while captured")
        RUNS[key] = copies
    return RUNS[key]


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


def chromium():
    for name in (os.environ.get("ZOLVARIN_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise unittest.SkipTest("no chromium on PATH (scripts/setup.sh installs Debian's chromium)")


def browser(url, *extra, budget_ms=4000, profile=None, refusals_expected=False):
    """Runs headless Chromium on the page for budget_ms of page time; returns its standard output.
    A page that breaks a Content Security Policy fails the test, unless refusals_expected. A profile
    folder given is kept (a second run sees what the first one stored)."""
    folder = profile or tempfile.mkdtemp(prefix="viewer-chromium-")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--enable-logging=stderr", "--v=0", "--user-data-dir=" + str(folder),
             "--virtual-time-budget=%d" % budget_ms]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root without it
    try:
        result = subprocess.run([chromium()] + flags + list(extra) + [url], capture_output=True, text=True,
                                timeout=120, check=True)
    finally:
        if profile is None:
            shutil.rmtree(folder, ignore_errors=True)
    refusals = policy_refusals(result.stderr)
    if refusals and not refusals_expected:
        raise AssertionError("%s broke the served policies:\n%s" % (url, "\n".join(refusals)))
    return result.stdout


def policy_refusals(log):
    """The console's lines in Chromium's log that say a Content Security Policy refused something."""
    return [line for line in log.splitlines() if ":CONSOLE" in line and "Content Security Policy" in line]


def served_headers(name):
    """The headers serving/served_files.ini gives an answer for name (a URL path without its /)."""
    kind = server_config.kind_of(name, SERVED)
    return (kind or REFUSED).headers


class Site:
    """The page's files and documents served by a test HTTP server on 127.0.0.1, each with the headers
    the page's servers send for it (headers=False leaves them out). A file may be given a sequence of
    answers instead, one per request, the last repeating; None answers 404. Answers of a sequence
    honour "Range: bytes=N-" as a static server does; every request is kept in requests as (file
    name, Range header or None, status)."""

    def __init__(self, files=None, sequences=None, headers=True):
        self.folder = tempfile.mkdtemp(prefix="viewer-site-")
        for name in PAGE_FILES:
            shutil.copy(VIEWER / name, self.folder)
        for path in MEASURE_FILES + PROBE_FILES:
            shutil.copy(path, self.folder)
        for name, text in (files or {}).items():
            Path(self.folder, name).parent.mkdir(exist_ok=True)  # Sessions/ of the kept sessions
            Path(self.folder, name).write_bytes(text.encode("utf-8") if isinstance(text, str) else text)
        self.sequences = {name: list(answers) for name, answers in (sequences or {}).items()}
        self.requests = []
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(server_config.types_by_ending(SERVED))

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site.folder, **kwargs)

            def end_headers(self):
                for header, value in served_headers(self.path.lstrip("/").split("?")[0]) if headers else ():
                    self.send_header(header, value)
                super().end_headers()

            def do_GET(self):
                name = self.path.lstrip("/").split("?")[0]
                if name not in site.sequences:
                    site.requests.append((name, None, 0))
                    return super().do_GET()
                answers = site.sequences[name]
                answer = answers.pop(0) if len(answers) > 1 else answers[0]
                wanted = self.headers.get("Range")
                if answer is None:
                    site.requests.append((name, wanted, 404))
                    return self.send_error(404)
                body = answer.encode("utf-8")
                status, start = 200, 0
                if wanted and wanted.startswith("bytes=") and wanted.endswith("-"):
                    start = int(wanted[6:-1])
                    status = 206 if start < len(body) else 416
                site.requests.append((name, wanted, status))
                self.send_response(status)
                self.send_header("Content-Type", "application/xml")
                if status == 416:
                    self.send_header("Content-Range", "bytes */%d" % len(body))
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if status == 206:
                    self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
                self.send_header("Content-Length", str(len(body) - start))
                self.end_headers()
                self.wfile.write(body[start:])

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


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Lighttpd:
    """A folder served by scripts/serve_live_page.sh (Debian's lighttpd), the kept sessions too unless
    sessions is False; once stopped, entries holds each request as (status, bytes sent with headers,
    request line)."""

    def __init__(self, folder, sessions=True):
        self.folder = Path(folder)
        self.sessions = sessions
        self.log = Path(tempfile.mkdtemp(prefix="viewer-lighttpd-")) / "access.log"
        self.port = free_port()
        self.process = None

    def __enter__(self):
        if not shutil.which("lighttpd") and not Path("/usr/sbin/lighttpd").exists():
            raise unittest.SkipTest("no lighttpd (scripts/setup.sh installs it)")
        self.process = subprocess.Popen(["bash", str(REPO / "scripts" / "serve_live_page.sh"), str(self.folder),
                                         str(self.port), str(self.log)], start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=dict(os.environ, ZOLVARIN_PAGE_FILES=" ".join(PAGE_FILES + TEST_PAGES),
                                                 ZOLVARIN_SERVE_SESSIONS="1" if self.sessions else "0"))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return "http://127.0.0.1:%d/" % self.port
            except OSError:
                time.sleep(0.05)
        raise AssertionError("lighttpd did not start: %s" % self.process.stderr.read(2000))

    def __exit__(self, *exc):
        os.killpg(self.process.pid, 15)  # the script and its lighttpd, which writes out its log
        self.process.wait(timeout=10)
        self.process.stderr.close()
        self.entries = []
        if self.log.exists():
            for line in self.log.read_text().splitlines():
                status, _, sent, request = line.split(" ", 3)
                self.entries.append((int(status), int(sent), request.strip('"')))
        shutil.rmtree(self.log.parent, ignore_errors=True)


class Nginx:
    """A folder served by Debian's nginx with the configuration the release package ships for Windows
    (serving/server_config.py), given this folder and a free port of 127.0.0.1 instead of its own; with
    sessions False, as made with --no-sessions."""

    def __init__(self, folder, sessions=True):
        self.folder = Path(folder)
        self.sessions = sessions
        self.port = free_port()
        self.prefix = Path(tempfile.mkdtemp(prefix="viewer-nginx-"))
        self.process = None

    def __enter__(self):
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        if not Path(nginx).exists():
            raise unittest.SkipTest("no nginx (scripts/setup.sh installs it)")
        (self.prefix / "logs").mkdir()
        config = self.prefix / "zolvarin.conf"
        config.write_text(server_config.nginx_config(str(self.folder), "127.0.0.1:%d" % self.port,
                                                     page_names=PAGE_FILES + TEST_PAGES, sessions=self.sessions))
        # As Windows runs it: in the foreground, its logs in the prefix; as root, workers may read the
        # test's folders.
        directives = "daemon off; pid %s;" % (self.prefix / "nginx.pid")
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            directives += " user root;"
        self.process = subprocess.Popen([nginx, "-p", str(self.prefix) + "/", "-c", str(config), "-g", directives],
                                        start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return "http://127.0.0.1:%d/" % self.port
            except OSError:
                time.sleep(0.05)
        raise AssertionError("nginx did not start: %s" % self.process.stderr.read(2000))

    def __exit__(self, *exc):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
        self.process.wait(timeout=10)
        self.process.stderr.close()
        shutil.rmtree(self.prefix, ignore_errors=True)


def race_files(cars="20"):
    stream = RUNS[cars] / "RaceHost" / "Race" / "CurrentStreamFiltered.xml"
    return {"CurrentScoring.xml": race_document(cars).read_text(encoding="utf-8"),
            "CurrentStreamFiltered.xml": stream.read_text(encoding="utf-8")}


def tower(page):
    return [(int(row["cells"][0]), row["cells"][1]) for row in page.rows.get("tower-rows", [])]


def tower(page):
    return [(int(row["cells"][0]), cell(row, "driver")) for row in page.rows.get("tower-rows", [])
            if "group-head" not in row["class"]]


def cell(row, column, index=0):
    """The text of a row's cell of a column (col-NAME); index picks one of several (the sectors)."""
    found = [text for text, classes in zip(row["cells"], row["cell_classes"]) if "col-" + column in classes]
    return found[index]


def cell_classes(row, column, index=0):
    found = [classes for classes in row["cell_classes"] if "col-" + column in classes]
    return found[index]


def measured(url, query="", width=1280, height=720, budget_ms=3000):
    """What tests/viewer/measure.html measured of the page at url (with query) at a size."""
    page = "index.html" + query
    address = url + "measure.html?" + urllib.parse.urlencode({"width": width, "height": height, "page": page})
    dom = browser(address, "--dump-dom", "--window-size=%d,%d" % (width + 40, height + 40), budget_ms=budget_ms)
    start = dom.index('<pre id="measured">') + len('<pre id="measured">')
    text = html.unescape(dom[start:dom.index("</pre>", start)])
    if not text:
        raise AssertionError("the measuring frame wrote nothing")
    return json.loads(text)


def probed(url, query="", width=1280, height=720, polls=2, budget_ms=3000):
    """What tests/viewer/probe.js found in the page at url (with query) at a size, after polls."""
    address = url + "probe.html?" + urllib.parse.urlencode({"width": width, "height": height, "polls": polls,
                                                            "page": "index.html" + query})
    dom = browser(address, "--dump-dom", "--window-size=%d,%d" % (width + 40, height + 40), budget_ms=budget_ms)
    start = dom.index('<pre id="probed">') + len('<pre id="probed">')
    text = html.unescape(dom[start:dom.index("</pre>", start)])
    if not text:
        raise AssertionError("the probe wrote nothing")
    return json.loads(text)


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


