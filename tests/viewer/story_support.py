"""What the race story's tests share: a race host run paced in the background (so that a browser can
open the page while the race runs), a server of the page beside a live output folder that honours
Range as a static server does, and the race model's own record of a session (LapRecord.txt,
PitRecord.txt, Classification.txt beside the session's copies).
"""
import html.parser
import html
import http.server
import json
import os
import re
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
from pathlib import Path

from support import RUNS, VIEWER, Page, browser, race_host_test, with_server_state

PAGE_TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css; charset=utf-8",
              ".js": "text/javascript; charset=utf-8", ".xml": "application/xml"}


class LiveSite:
    """The page's files from viewer/ and the documents from folder (read anew at each request, as
    a static server does), on 127.0.0.1. replaced maps a file name to the bytes served instead.
    Every request is kept in requests as (file name, Range header or None, status, body bytes)."""

    def __init__(self, folder, replaced=None, extra_page=None):
        self.folder = Path(folder)
        self.replaced = dict(replaced or {})
        self.extra_page = dict(extra_page or {})
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                name = self.path.lstrip("/").split("?")[0] or "index.html"
                body = site.body_of(name)
                wanted = self.headers.get("Range")
                if body is None:
                    site.requests.append((name, wanted, 404, 0))
                    return self.send_error(404)
                status, start = 200, 0
                if wanted and wanted.startswith("bytes=") and wanted.endswith("-"):
                    start = int(wanted[6:-1])
                    status = 206 if start < len(body) else 416
                part = body[start:] if status != 416 else b""
                site.requests.append((name, wanted, status, len(part)))
                self.send_response(status)
                self.send_header("Content-Type", PAGE_TYPES.get(Path(name).suffix, "application/octet-stream"))
                if status == 206:
                    self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
                elif status == 416:
                    self.send_header("Content-Range", "bytes */%d" % len(body))
                self.send_header("Content-Length", str(len(part)))
                self.end_headers()
                self.wfile.write(part)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def body_of(self, name):
        if name in self.replaced:
            value = self.replaced[name]
            return value.encode("utf-8") if isinstance(value, str) else value
        if name in self.extra_page:
            return Path(self.extra_page[name]).read_bytes()
        for base in ((VIEWER,) if not name.endswith(".xml") else ()) + (self.folder,):
            path = base / name
            if "/" not in name and path.is_file():
                try:
                    return path.read_bytes()
                except OSError:
                    return None  # being replaced this instant: a static server would answer 404 too
        return None

    def stream_reads(self, name="CurrentStream.xml"):
        return [(wanted, status, size) for file, wanted, status, size in self.requests if file == name]

    def __enter__(self):
        self.thread.start()
        return "http://127.0.0.1:%d/" % self.server.server_address[1]

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class PacedRace:
    """race_host.exe driving the real DLL at a pace, in the background, while a test looks on; at
    the end it waits for the race to finish (the record is written at its end)."""

    def __init__(self, work, *arguments):
        self.work = Path(work)
        self.arguments = arguments
        self.output = tempfile.TemporaryFile("w+")

    def __enter__(self):
        build = Path(race_host_test.BUILD_DIR)
        command = [str(race_host_test.RUN_UNDER_WINE), str(build / "tools" / "race_host" / "race_host.exe"),
                   "--workdir", str(self.work), "--dll", str(build / "InternalsPlugin.dll"), *self.arguments]
        self.process = subprocess.Popen(command, stdout=self.output, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        return self

    def wait_for_stream(self, text, count=1, timeout=180):
        """Waits until the plugin's full stream holds text count times."""
        stream = self.work / "Zolvarin" / "CurrentStream.xml"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("race_host ended early:\n" + self.printed())
            try:
                if stream.read_text(errors="replace").count(text) >= count:
                    return
            except OSError:
                pass
            time.sleep(0.1)
        raise AssertionError("the stream never held %r %d times" % (text, count))

    def finish(self, timeout=300):
        if self.process.wait(timeout=timeout) != 0:
            raise AssertionError("race_host failed:\n" + self.printed())

    def printed(self):
        self.output.seek(0)
        return self.output.read()

    def __exit__(self, *exc):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=30)
        self.output.close()


def record(path):
    """A tab-separated record of the race model: a list of dicts by its header line."""
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def session_record(work, session, name):
    return record(Path(work) / "RaceHost" / session / name)


class ChartLines(html.parser.HTMLParser):
    """The car lines of a chart in a page's dump (the svg of an id): one dict per line with its
    data attributes, its classes and its points as (x, y)."""

    def __init__(self, text, svg_id):
        super().__init__()
        self.svg_id, self.inside, self.lines = svg_id, False, []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "svg":
            self.inside = attrs.get("id") == self.svg_id
        elif self.inside and tag == "g" and "car-line" in attrs.get("class", "").split():
            self.lines.append(dict(attrs, classes=attrs["class"].split(), points=[]))
        elif self.inside and tag == "polyline" and self.lines:
            self.lines[-1]["points"] = [tuple(float(v) for v in pair.split(",")) for pair in attrs["points"].split()]

    def handle_endtag(self, tag):
        if tag == "svg":
            self.inside = False


def expected_chart(laps):
    """From the race model's lap record: per car id, its places and its gaps to each lap's leader
    (the difference of the two times as the stream gives them, to the thousandth)."""
    leaders = {lap["lap"]: float(lap["time"]) for lap in laps if lap["place"] == "1"}
    cars = {}
    for lap in sorted(laps, key=lambda lap: (int(lap["lap"]), int(lap["place"]))):
        car = cars.setdefault(lap["id"], {"driver": lap["driver"], "places": [], "gaps": []})
        car["places"].append(int(lap["place"]))
        car["gaps"].append("%.3f" % round(float(lap["time"]) - leaders[lap["lap"]], 3))
    return cars


class PitRows(html.parser.HTMLParser):
    """The pit history's rows in a page's dump: car id -> {stops: [(lap, lane, box)], stints}."""

    def __init__(self, text):
        super().__init__()
        self.rows, self.current = {}, None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tbody":
            self.inside = attrs.get("id") == "pit-rows"
        elif getattr(self, "inside", False) and tag == "tr":
            self.current = self.rows.setdefault(attrs["data-id"], {"stops": [], "stints": ""})
        elif self.current is not None and tag == "span" and "pit-stop" in attrs.get("class", ""):
            self.current["stops"].append((attrs["data-lap"], attrs["data-lane"], attrs["data-box"]))
        elif self.current is not None and tag == "td" and "data-stints" in attrs:
            self.current["stints"] = attrs["data-stints"]

    def handle_endtag(self, tag):
        if tag == "tbody":
            self.inside, self.current = False, None


def tenths(later, earlier):
    return "%.1f" % round(float(later) - float(earlier), 1)


def expected_pits(pits, laps, until=None):
    """From the race model's records: per car id its whole stops (lap, time in the lane, time in
    the box, to the tenth) and its stints ("4 4*": the last one under way), with laps up to until."""
    run = {}
    for lap in laps:
        if until is None or float(lap["time"]) <= until:
            run[lap["id"]] = max(run.get(lap["id"], 0), int(lap["lap"]))
    cars = {car_id: {"stops": [], "stints": ""} for car_id in run}
    for visit in pits:
        if visit["entered"] == "-" or visit["exited"] == "-" or (until is not None and float(visit["exited"]) > until):
            continue
        cars.setdefault(visit["id"], {"stops": [], "stints": ""})["stops"].append(
            (visit["lap"], tenths(visit["exited"], visit["entered"]), tenths(visit["left"], visit["stopped"])))
    for car_id, car in cars.items():
        ends = [int(stop[0]) for stop in car["stops"]]
        lengths = [b - a for a, b in zip([0] + ends, ends)]
        car["stints"] = " ".join([str(n) for n in lengths] + ["%d*" % (run.get(car_id, 0) - (ends[-1] if ends else 0))])
    return cars


class ControlEntries(html.parser.HTMLParser):
    """Race control's list in a page's dump, newest first: (kind, text) per entry."""

    def __init__(self, text):
        super().__init__()
        self.entries, self.inside, self.in_text = [], False, False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "ol":
            self.inside = attrs.get("id") == "control-list"
        elif self.inside and tag == "li":
            self.entries.append([attrs["data-kind"], ""])
        self.in_text = self.inside and tag == "span" and attrs.get("class") == "text"

    def handle_endtag(self, tag):
        self.in_text = False
        if tag == "ol":
            self.inside = False

    def handle_data(self, data):
        if self.in_text:
            self.entries[-1][1] += data


# ---- the runs, pages and checks the race story's test files share

MEASURE = Path(__file__).resolve().parent / "story_measure.html"


def race_copies():
    return RUNS["20"] / "RaceHost" / "Race"


def extra_run(name, *arguments):
    """A race of the race host made once for this module: its session copies."""
    if name not in RUNS:
        work = RUNS["scratch"] / name
        work.mkdir()
        result = race_host_test.race_host(work, "--sessions", "race", *arguments)
        if result.returncode != 0:
            raise AssertionError("race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
        RUNS[name] = work
    return RUNS[name] / "RaceHost" / "Race"


def yellow_race():
    """20 cars with a full-course yellow (seed 1)."""
    return extra_run("yellow", "--cars", "20", "--seed", "1")


def stream_texts(stream, kind, starting=""):
    """The texts of a kind of line of a stream, in stream order."""
    found = re.findall(r"^<%s et=\"[^\"]*\">(.*)</%s>$" % (kind, kind), stream, re.M)
    return [text for text in found if text.startswith(starting)]


def story_dump(url, query="", budget_ms=3000, *extra):
    return browser(url + "index.html" + query, "--dump-dom", *extra, budget_ms=budget_ms)


def story_page(url, query="", budget_ms=3000, *extra):
    return Page(story_dump(url, query, budget_ms, *extra))


def measured_story(folder, query="", width=1280, height=720):
    """What tests/viewer/story_measure.html measured of the race story at a size."""
    with LiveSite(folder, extra_page={"story_measure.html": MEASURE}) as url:
        address = url + "story_measure.html?" + urllib.parse.urlencode(
            {"width": width, "height": height, "page": "index.html" + query})
        dom = browser(address, "--dump-dom", "--window-size=%d,%d" % (width + 40, height + 40), budget_ms=4000)
    start = dom.index('<pre id="measured">') + len('<pre id="measured">')
    return json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))


def lines_by_id(dump, svg_id):
    return {line["data-id"]: line for line in ChartLines(dump, svg_id).lines}


def assert_linear(test, pairs, what):
    """The drawing's coordinates follow the values through one linear scale for all cars."""
    pairs = sorted(set(pairs))
    (v0, c0), (v1, c1) = pairs[0], pairs[-1]
    scale = (c1 - c0) / (v1 - v0)
    test.assertGreater(scale, 0, what)
    for value, coordinate in pairs:
        test.assertAlmostEqual(coordinate, c0 + (value - v0) * scale, delta=0.11, msg=what)


def renamed(text, place, name):
    """The document's text with the driver at a place renamed, escaped as the plugin escapes it."""
    old = next(slot.findtext("DriverName") for slot in ET.fromstring(text.encode("utf-8")).iter("Slot")
               if slot.findtext("Place") == str(place))
    escaped = name.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return text.replace("<DriverName>%s</DriverName>" % old, "<DriverName>%s</DriverName>" % escaped, 1)


def csv_of(dump):
    """The text behind the results link: its data address decoded."""
    href = re.search(r'<a [^>]*id="results-csv"[^>]*>', dump).group(0)
    data = html.unescape(re.search(r'href="([^"]*)"', href).group(1))
    prefix = "data:text/csv;charset=utf-8,"
    assert data.startswith(prefix), data[:60]
    return urllib.parse.unquote(data[len(prefix):])


RESULTS_PROBE = {name: Path(__file__).resolve().parent / name for name in ("results_probe.html", "results_probe.js")}


def results_json(folder, files, query="", budget_ms=3000):
    """The results document behind the page's JSON link (a blob, read by results_probe.js), parsed."""
    with LiveSite(folder, files, extra_page=RESULTS_PROBE) as url:
        dom = browser(url + "results_probe.html?" + urllib.parse.urlencode({"page": "index.html" + query}),
                      "--dump-dom", budget_ms=budget_ms)
    start = dom.index('<pre id="results">') + len('<pre id="results">')
    text = html.unescape(dom[start:dom.index("</pre>", start)])
    assert text, "the page offered no JSON"
    return json.loads(text)


def ended(copies):
    """The files the page reads after the flag of a session whose copies are given."""
    status = RUNS["20"] / "Zolvarin" / "CurrentScoring.xml"
    return {"CurrentScoring.xml": with_server_state(status, 3),
            "CurrentStream.xml": with_server_state(RUNS["20"] / "Zolvarin" / "CurrentStream.xml", 3),
            "LastSessionScoring.xml": (copies / "CurrentScoring.xml").read_bytes(),
            "LastSessionStream.xml": (copies / "CurrentStream.xml").read_bytes()}


def assert_charts_hold(test, dump, laps):
    """Both charts hold every car's places and gaps of the laps given, drawn to one scale."""
    expected = expected_chart(laps)
    lap_lines, gap_lines = lines_by_id(dump, "lap-chart"), lines_by_id(dump, "gap-chart")
    test.assertEqual(set(lap_lines), set(expected))
    test.assertEqual(set(gap_lines), set(expected))
    x_pairs, place_pairs, gap_pairs = [], [], []
    for car_id, car in expected.items():
        drawn = lap_lines[car_id]
        test.assertEqual(drawn["data-driver"], car["driver"])
        test.assertEqual([int(p) for p in drawn["data-places"].split()], car["places"], car["driver"])
        test.assertEqual(gap_lines[car_id]["data-gaps"].split(), car["gaps"], car["driver"])
        test.assertEqual(len(drawn["points"]), len(car["places"]))
        x_pairs += [(lap + 1, x) for lap, (x, _) in enumerate(drawn["points"])]
        place_pairs += [(place, y) for place, (_, y) in zip(car["places"], drawn["points"])]
        gap_pairs += [(float(gap), y) for gap, (_, y) in zip(car["gaps"], gap_lines[car_id]["points"])]
    assert_linear(test, x_pairs, "laps along x")
    assert_linear(test, place_pairs, "places down y")
    foot = max(y for _, y in gap_pairs)
    assert_linear(test, [pair for pair in gap_pairs if pair[1] < foot], "gaps down y")
    test.assertEqual(sorted(gap_pairs), sorted(gap_pairs, key=lambda pair: (pair[1], pair[0])),
                     "a larger gap is never drawn above a smaller one")
