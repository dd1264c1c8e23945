"""The track map in headless Chromium, on copies of CurrentScoring.xml taken while the race host
ran a 128-car race (support.captured_race) and on its 20-car documents: dots sized to the field,
labels outlined and never over one another, the pit lane apart, a larger panel at 1920 px, and a
late viewer's outline drawn from the first document read, without lines across what it has not
seen. Run from viewer_test.py, which makes the race host's runs.
"""
import math
import re
import unittest
import xml.etree.ElementTree as ET

from live_views_test import lapping_documents, with_slot
from support import RUNS, Page, Site, browser, captured_race, measured, probed, set_up_runs

setUpModule = set_up_runs

STRETCHES = 120


def mid_race(cars):
    """A copy from the middle of the captured race's green-flag running."""
    green = [text for text in captured_race(cars) if "<SessionState>5</SessionState>" in text]
    return green[len(green) // 2]


def svg_of(page):
    return page.source[page.source.index('<svg id="track-map"'):page.source.index("</svg>")]


def dots(svg):
    return [dict(re.findall(r'([\w-]+)="([^"]*)"', circle)) for circle in re.findall(r"<circle ([^>]*)>", svg)]


def view_box(svg):
    return [float(v) for v in re.search(r'viewBox="([^"]*)"', svg).group(1).split()]


def map_page(files, sequences=None, query="", budget_ms=1500):
    with Site(files, sequences) as url:
        return Page(browser(url + query, "--dump-dom", "--window-size=1920,1080", budget_ms=budget_ms))


class DotTest(unittest.TestCase):
    def test_dots_are_sized_to_the_field(self):
        # the map's size is the larger side of its box, the viewBox less its margin of a tenth on each side
        cases = [("20 cars", lapping_documents(1)[0], 1 / 55), ("128 cars", mid_race("128"), 0.4 / 55)]
        for what, text, share in cases:
            with self.subTest(what):
                svg = svg_of(map_page({"CurrentScoring.xml": text}))
                _, _, width, height = view_box(svg)
                size = max(width, height) / 1.2
                radii = [float(d["r"]) for d in dots(svg) if "in-pits" not in d["class"]]
                self.assertGreaterEqual(len(radii), 19)
                for radius in radii:  # written to a tenth
                    self.assertLessEqual(abs(radius - share * size), 0.05 + 1e-6)

    def test_the_pit_lane_is_drawn_apart(self):
        text = with_slot(lapping_documents(1)[0], "Kai Marsh", InPits="1")
        root = ET.fromstring(text.encode("utf-8"))
        slot = next(s for s in root.iter("Slot") if s.findtext("DriverName") == "Kai Marsh")
        at = (float(slot.findtext("PosX")), -float(slot.findtext("PosY")))
        svg = svg_of(map_page({"CurrentScoring.xml": text}))
        x, y, width, height = view_box(svg)
        size = max(width, height) / 1.2
        middle = (x + width / 2, y + height / 2)
        kai = next(d for d in dots(svg) if "in-pits" in d["class"])
        drawn = (float(kai["cx"]), float(kai["cy"]))
        self.assertAlmostEqual(math.dist(drawn, at) / size, 0.05, places=3)
        self.assertLess(math.dist(drawn, middle), math.dist(at, middle), "towards the middle")


class LabelTest(unittest.TestCase):
    def test_labels_are_outlined_and_never_over_one_another(self):
        # the player and the focus driver beside the leader, where their labels would meet
        text = lapping_documents(1)[0]
        root = ET.fromstring(text.encode("utf-8"))
        leader = next(s for s in root.iter("Slot") if s.findtext("Place") == "1")
        near = {"PosX": leader.findtext("PosX"), "PosY": "%.3f" % (float(leader.findtext("PosY")) + 5)}
        text = with_slot(with_slot(text, "Player", **near), "Kai Marsh", **near)
        with Site({"CurrentScoring.xml": text}) as url:
            for width in (1920, 1280, 400):
                with self.subTest(width=width):
                    labels = probed(url, "?focus=Kai%20Marsh", width=width, height=800)["labels"]
                    self.assertEqual(sorted(label[0] for label in labels), ["Kai Marsh", "P1", "Player"])
                    for i, (name, x, y, w, h) in enumerate(labels):
                        for other, ox, oy, ow, oh in labels[i + 1:]:
                            apart = x + w <= ox or ox + ow <= x or y + h <= oy or oy + oh <= y
                            self.assertTrue(apart, "%s over %s" % (name, other))
        svg = svg_of(map_page({"CurrentScoring.xml": text}, query="?focus=Kai%20Marsh"))
        strokes = re.findall(r'<text [^>]*class="car-label"[^>]*stroke-width="([\d.]+)"', svg)
        self.assertEqual(len(strokes), 3)
        self.assertTrue(all(float(width) > 0 for width in strokes), "an outline's width")


    def test_labels_stay_inside_the_map(self):
        # the player at the map's right edge and the focus driver at its left: each label moved inside
        text = lapping_documents(1)[0]
        root = ET.fromstring(text.encode("utf-8"))
        xs = [float(s.findtext("PosX")) for s in root.iter("Slot")]
        text = with_slot(text, "Player", PosX="%.3f" % (max(xs) + 1), PosY="0.000")
        text = with_slot(text, "Kai Marsh", PosX="%.3f" % (min(xs) - 1), PosY="0.000", InPits="0")
        with Site({"CurrentScoring.xml": text}) as url:
            for width in (1920, 390):
                with self.subTest(width=width):
                    found = probed(url, "?focus=Kai%20Marsh", width=width, height=800)
                    x, y, w, h = found["mapView"]
                    names = {}
                    for name, lx, ly, lw, lh in found["labels"]:
                        names[name] = (round(lx - x, 1) >= 0, round(x + w - (lx + lw), 1) >= 0,
                                       round(ly - y, 1) >= 0, round(y + h - (ly + lh), 1) >= 0)
                    inside = (True, True, True, True)
                    self.assertEqual(names, {"P1": inside, "Player": inside, "Kai Marsh": inside})


class AfterTheFlagTest(unittest.TestCase):
    def test_a_viewer_after_the_flag_is_told_why_there_is_no_map(self):
        # the race host's last race document: the finished cars stand at the line, one retired car elsewhere
        text = (RUNS["20"] / "RaceHost" / "Race" / "CurrentScoring.xml").read_text(encoding="utf-8")
        root = ET.fromstring(text.encode("utf-8"))
        places = {}
        for slot in root.iter("Slot"):
            places.setdefault(slot.findtext("FinishStatus"), set()).add((slot.findtext("PosX"), slot.findtext("PosY")))
        self.assertEqual(places["1"], {("868.919", "0.000")})
        self.assertEqual(sum(len(at) for at in places.values()), 2)
        ended = RUNS["20"] / "Zolvarin"  # what the plugin left after the race: its final classification kept
        for files in ({"CurrentScoring.xml": text},
                      {name: (ended / name).read_text(encoding="utf-8") for name in
                       ("CurrentScoring.xml", "LastSessionScoring.xml", "CurrentStreamFiltered.xml")}):
            with self.subTest(files=sorted(files)):
                page = map_page(files)
                self.assertEqual(len(dots(svg_of(page))), 20, "the cars where they are")
                self.assertNotRegex(svg_of(page), r'<path d="[^"]*L', "no line of an outline")
                self.assertNotIn("hidden", page.attributes["map-note"])
                self.assertEqual(page.text("map-note"), "No track outline yet: it is learnt from the cars' places as "
                                 "they lap, and none has lapped since this page opened")

    def test_the_note_goes_once_cars_lap(self):
        page = map_page({}, {"CurrentScoring.xml": lapping_documents(2)}, budget_ms=2500)
        self.assertEqual(len(dots(svg_of(page))), 20)
        self.assertIn("hidden", page.attributes["map-note"])


class PanelTest(unittest.TestCase):
    def test_the_map_is_larger_where_the_screen_allows(self):
        with Site({"CurrentScoring.xml": lapping_documents(1)[0]}) as url:
            widths = [measured(url, width=w, height=h)["map"]["width"] for w, h in ((1920, 1080), (1600, 900))]
        self.assertEqual(widths, [379, 312])  # 276 each in a panel of 300 px


class LateViewerTest(unittest.TestCase):
    def test_the_first_document_outlines_what_its_cars_cover(self):
        text = mid_race("128")
        root = ET.fromstring(text.encode("utf-8"))
        length = float(root.find("SessionInfo").findtext("TrackLength"))
        covered = sorted({int(float(s.findtext("LapDist")) / length * STRETCHES) % STRETCHES
                          for s in root.iter("Slot") if s.findtext("InPits") == "0"})
        pieces = 1 + sum(1 for a, b in zip(covered, covered[1:]) if b - a > 7)
        svg = svg_of(map_page({"CurrentScoring.xml": text}))
        path = re.search(r'<path d="([^"]*)" class="outline learning"', svg)
        self.assertIsNotNone(path, "an outline from the first document, still learning")
        steps = re.findall(r"([ML])(-?[\d.]+) (-?[\d.]+)", path.group(1))
        self.assertEqual(len(steps), len(covered), "a point for each stretch the cars cover")
        self.assertEqual(sum(1 for step in steps if step[0] == "M"), pieces, "a new piece after each gap")

    def test_a_closed_outline_once_no_gap_is_long(self):
        # documents of 20 cars spread round the lap, each a 240th on: two stretches of every three
        # seen after eight (two of every three), one of every six after one
        cases = [(8, "outline", True), (1, "outline learning", False)]
        for polls, kind, closed in cases:
            with self.subTest(polls=polls):
                page = map_page({}, {"CurrentScoring.xml": lapping_documents(12)[:polls]},
                                budget_ms=1000 * polls + 500)
                path = re.search(r'<path d="([^"]*)" class="([^"]*)"', svg_of(page))
                self.assertEqual((path.group(2), path.group(1).endswith(" Z")), (kind, closed))


if __name__ == "__main__":
    unittest.main()
