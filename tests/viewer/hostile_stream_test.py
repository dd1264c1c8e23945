"""Markup in the stream files, opened directly in Chromium from the page's own server: the stream
files copy the host's text unchanged, so a chat line can hold an XHTML script, an image with an
onerror, an SVG with an onload. Served by scripts/serve_live_page.sh, such a line runs nothing, asks
no server for anything and leaves nothing in the origin's storage or cookies; served without the
headers, the same file does all of that (which shows that the test sees it when it happens).
Run from viewer_test.py, which makes the race host's runs.
"""
import html
import http.server
import json
import shutil
import tempfile
import threading
import unittest
from pathlib import Path

from support import (PAGE_FILES, RUNS, VIEWER, Lighttpd, Site, browser, race_document, set_up_runs)

setUpModule = set_up_runs

PROBE_FILES = [Path(__file__).resolve().parent / name for name in ("origin_probe.html", "origin_probe.js")]
XHTML = "http://www.w3.org/1999/xhtml"
SVG = "http://www.w3.org/2000/svg"


def hostile_lines(beacon):
    """Chat lines as a host could hand them over; each does what it can once it runs."""
    script = ('document.documentElement.setAttribute("data-ran", "script"); '
              'fetch("/asked-by-script"); new Image().src = "%s/asked-by-script-image"; '
              'localStorage.setItem("hostile", "script"); document.cookie = "hostile=script; max-age=3600";'
              % beacon)
    onerror = ("document.documentElement.setAttribute('data-erred', 'image'); fetch('/asked-by-onerror'); "
               "localStorage.setItem('hostile-image', 'onerror')")
    return ('<Chat et="900.0">Kai Marsh: <h:script xmlns:h="%s">%s</h:script></Chat>\n'
            '<Chat et="901.0">Kai Marsh: <h:img xmlns:h="%s" src="%s/asked-by-image" onerror="%s"/></Chat>\n'
            '<Chat et="902.0">Kai Marsh: <s:svg xmlns:s="%s" onload="document.documentElement.setAttribute('
            "'data-loaded', 'svg')\"><s:image href=\"%s/asked-by-svg-image\"/></s:svg></Chat>\n"
            % (XHTML, script, XHTML, beacon, onerror, SVG, beacon))


class Beacon:
    """A second listener on 127.0.0.1 that keeps the path of every request it gets."""

    def __init__(self):
        self.paths = []
        beacon = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                beacon.paths.append(self.path)
                self.send_error(404)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def stream_texts():
    """The stream files as the plugin wrote them in the race host's race, and the one it kept."""
    race = RUNS["20"] / "RaceHost" / "Race"
    kept = RUNS["20"] / "Zolvarin" / "LastSessionStream.xml"
    return {"CurrentStreamFiltered.xml": (race / "CurrentStreamFiltered.xml").read_text(encoding="utf-8"),
            "CurrentStream.xml": (race / "CurrentStream.xml").read_text(encoding="utf-8"),
            "LastSessionStream.xml": kept.read_text(encoding="utf-8")}


class HostileStreamTest(unittest.TestCase):
    def setUp(self):
        self.beacon = Beacon()
        self.addCleanup(self.beacon.close)
        self.streams = {name: text + hostile_lines(self.beacon.url) for name, text in stream_texts().items()}

    def open_directly(self, url, name):
        """The stream opened as a document, then a page of the same origin in the same profile:
        (the stream's DOM, what the page found in the origin's storage and cookies)."""
        profile = tempfile.mkdtemp(prefix="viewer-profile-")
        try:
            dom = browser(url + name, "--dump-dom", budget_ms=2000, profile=profile, refusals_expected=True)
            probe = browser(url + "origin_probe.html", "--dump-dom", budget_ms=1000, profile=profile)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        start = probe.index('<pre id="probe">') + len('<pre id="probe">')
        return dom, json.loads(html.unescape(probe[start:probe.index("</pre>", start)]))

    def test_served_stream_files_run_and_ask_for_nothing(self):
        for name, text in self.streams.items():
            with self.subTest(name), served_folder({name: text}) as folder:
                self.beacon.paths.clear()
                server = Lighttpd(folder)
                with server as url:
                    dom, origin = self.open_directly(url, name)
                root = dom[dom.index("<rFactorStream"):dom.index(">", dom.index("<rFactorStream")) + 1]
                self.assertEqual(root, "<rFactorStream>", "no markup of the line touched the document")
                self.assertIn("Kai Marsh: gl hf", dom, "the stream is still shown")
                asked = sorted({request.split()[1] for _, _, request in server.entries} - PROBE_REQUESTS)
                self.assertEqual(asked, ["/" + name], "nothing asked of the page's server")
                self.assertEqual(self.beacon.paths, [], "nothing asked of another server")
                self.assertEqual(origin, {"storage": {}, "cookie": "", "xslt": origin["xslt"]},
                                 "nothing stored on the page's origin")

    def test_without_the_headers_the_same_line_runs(self):
        name = "CurrentStreamFiltered.xml"
        site = Site({name: self.streams[name]}, headers=False)
        for path in PROBE_FILES:
            shutil.copy(path, site.folder)
        with site as url:
            dom, origin = self.open_directly(url, name)
        self.assertIn('data-ran="script"', dom)
        self.assertIn('data-erred="image"', dom)
        self.assertIn("asked-by-script", [requested for requested, _, _ in site.requests])
        self.assertIn("asked-by-onerror", [requested for requested, _, _ in site.requests])
        self.assertIn("/asked-by-image", self.beacon.paths)
        self.assertEqual(origin["storage"], {"hostile": "script", "hostile-image": "onerror"})
        self.assertEqual(origin["cookie"], "hostile=script")


PROBE_REQUESTS = {"/origin_probe.html", "/origin_probe.js", "/favicon.ico"}


class served_folder:
    """A folder with the page, the probe page, the race's scoring document and the given files."""

    def __init__(self, files):
        self.files = files

    def __enter__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="viewer-hostile-"))
        for name in PAGE_FILES:
            shutil.copy(VIEWER / name, self.folder)
        for path in PROBE_FILES:
            shutil.copy(path, self.folder)
        shutil.copy(race_document(), self.folder / "CurrentScoring.xml")
        for name, text in self.files.items():
            (self.folder / name).write_text(text, encoding="utf-8")
        return self.folder

    def __exit__(self, *exc):
        shutil.rmtree(self.folder, ignore_errors=True)
