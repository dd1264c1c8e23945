"""The live page's views and states in headless Chromium, on copies of the race host's documents:
every screen width, classes, timing colours, the track map, the broadcast overlays, after the flag,
full-course yellow, stale data and values that are not finite. Expected values are written out.
Run from viewer_test.py, which makes the race host's runs.
"""
import math
import re
import unittest

from support import (HOSTILE_NAME, RUNS, Page, Site, browser, cell, cell_classes, measured, page_event_texts, probed,
                     race_document, race_files, set_up_runs, tower, with_driver_name, with_server_state)

setUpModule = set_up_runs

MAIN_COLUMNS = ["Pos", "Driver", "Class", "Laps", "Gap", "Int", "Last lap", "Best lap", "Pit"]


def with_info(text, element, value):
    """The document with one SessionInfo element's value replaced."""
    changed, count = re.subn(r"<%s>[^<]*</%s>" % (element, element), "<%s>%s</%s>" % (element, value, element),
                             text, count=1)
    assert count == 1, element
    return changed


def with_slot(text, driver, **values):
    """The document with elements of the slot of a driver replaced."""
    start = text.index("<DriverName>%s</DriverName>" % driver)
    begin = text.rindex("<Slot>", 0, start)
    end = text.index("</Slot>", start)
    slot = text[begin:end]
    for element, value in values.items():
        slot, count = re.subn(r"<%s>[^<]*</%s>" % (element, element), "<%s>%s</%s>" % (element, value, element),
                              slot, count=1)
        assert count == 1, element
    return text[:begin] + slot + text[end:]


def scoring_text(cars="20"):
    return race_document(cars).read_text(encoding="utf-8")


def status_text(state):
    return with_server_state(RUNS["20"] / "Zolvarin" / "CurrentScoring.xml", state)


def rows_by_driver(page):
    return {cell(row, "driver"): row for row in page.rows["tower-rows"] if "group-head" not in row["class"]}


class ScreenTest(unittest.TestCase):
    """The page measured in a frame of each size, with 128 cars: no sideways scrolling, the columns
    each width keeps, and the head and the column header on top after scrolling to the last car.
    The browser's zoom narrows the page's width, so the zoomed widths are among them."""

    def test_each_width_keeps_its_columns_without_scrolling_sideways(self):
        cases = [
            (1920, 1080, ["Pos", "PIC", "Driver", "Class", "Vehicle", "Laps", "Gap", "Int", "Last lap", "Best lap",
                          "S1", "S2", "S3", "Speed", "Pen", "Pit", "Stops", "Status", "+/-"]),
            (1280, 720, ["Pos", "PIC", "Driver", "Class", "Laps", "Gap", "Int", "Last lap", "Best lap", "S1", "S2",
                         "S3", "Pen", "Pit", "Stops", "Status", "+/-"]),
            (400, 800, ["Pos", "Driver", "Gap / Int", "Last lap", "Pit"]),
            # the widths that the browser's zoom makes of 1920 and 1280 at 200 % and of 400 at 125 %
            (960, 540, ["Pos", "Driver", "Class", "Laps", "Gap", "Int", "Last lap", "Best lap", "Pit", "Status"]),
            (640, 480, ["Pos", "Driver", "Gap / Int", "Last lap", "Pit"]),
            (320, 640, ["Pos", "Driver", "Gap / Int", "Last lap", "Pit"]),
        ]
        with Site(race_files("128")) as url:
            for width, height, columns in cases:
                with self.subTest(width=width):
                    m = measured(url, width=width, height=height)
                    self.assertEqual(m["viewport"], [width, height])
                    self.assertEqual(m["columns"], columns)
                    table_width, box_width = m["tableScroll"]
                    self.assertLessEqual(table_width, box_width, "the table fits its box")
                    page_width, client_width = m["pageScroll"][:2]
                    self.assertLessEqual(page_width, client_width, "no sideways scrolling")
                    self.assertGreater(m["scrolled"], 2000, "128 cars scroll")
                    self.assertEqual(m["headScrolled"]["top"], 0, "the session head stays on top")
                    self.assertEqual(m["columnHeadScrolled"]["top"], m["head"]["height"],
                                     "the column header stays below the head")
                    last = m["lastRowScrolled"]
                    self.assertEqual(last["top"] + last["height"], height, "the last car in view")
                    for column in MAIN_COLUMNS if width >= 1280 else []:
                        self.assertIn(column, m["columns"])

    def test_the_head_keeps_its_height_under_a_yellow_and_a_long_track_name(self):
        # on a laptop and wider; a phone's head grows to show its words whole (phone_test.py)
        normal = scoring_text()
        yellow = with_info(with_info(normal, "SessionState", "6"), "YellowFlagState", "2")
        long_name = with_info(yellow, "TrackName", "Circuit " * 30)
        heights = []
        for text in (normal, yellow, long_name):
            with Site({"CurrentScoring.xml": text}) as url:
                heights.append((measured(url, width=1280)["head"]["height"],
                                measured(url, width=1920, height=1080)["head"]["height"]))
        self.assertEqual(heights, [(92, 92)] * 3)


class HeadFactsTest(unittest.TestCase):
    def test_weather_and_sector_flags_shown_whole_at_a_laptops_and_a_phones_width(self):
        """Hidden only between 701 and 1200 px, where the head's one line has no room for them."""
        weather = "Air 16.5 °C, track 16.3 °C, rain 0 %, clouds 68 %, wet 48 %"
        yellow = with_info(with_info(scoring_text(), "SessionState", "6"), "YellowFlagState", "3")
        cases = [  # width, weather shown
            (1920, True), (1366, True), (1280, True), (1201, True), (1200, False), (701, False), (700, True),
            (400, True), (320, True)]
        for what, text in (("the flag", scoring_text()), ("a full-course yellow", yellow)):
            with Site(dict(race_files(), **{"CurrentScoring.xml": text})) as url:
                for width, shown in cases:
                    with self.subTest(what, width=width):
                        facts = measured(url, width=width, height=800)["facts"]
                        self.assertEqual((facts["weather"], facts["sector-flags"]), ([weather, shown], ["S1S2S3", True]))
                        cut = probed(url, width=width, height=800)["cut"]
                        self.assertEqual([c for c in cut if c[0] in ("label", "remaining", "flag", "weather", "sector")],
                                         [], "no fact cut")


class StateTest(unittest.TestCase):
    def test_full_course_yellow_is_a_banner(self):
        text = with_info(with_info(scoring_text(), "SessionState", "6"), "YellowFlagState", "2")
        with Site({"CurrentScoring.xml": text}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual(page.text("yellow-banner"), "Full-course yellow: pits closed")
        self.assertNotIn("hidden", page.attributes["yellow-banner"])
        self.assertEqual(page.text("flag"), "Full-course yellow")

    def test_no_banner_under_green(self):
        with Site({"CurrentScoring.xml": scoring_text()}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertIn("hidden", page.attributes["yellow-banner"])
        self.assertEqual(page.text("yellow-banner"), "")

    def test_an_unchanging_document_turns_stale_after_five_seconds(self):
        cases = [(3000, "live", r"^Live: session time 14:21, 20 cars, updated [0-3] s ago$"),
                 (8000, "stale", r"^Stale: session time 14:21, 20 cars, updated [5-8] s ago$")]
        for budget, state, line in cases:
            with self.subTest(budget=budget), Site({"CurrentScoring.xml": scoring_text()}) as url:
                page = Page(browser(url, "--dump-dom", budget_ms=budget))
                self.assertEqual(page.attributes["server-state"]["data-state"], state)
                self.assertRegex(page.text("server-state"), line)

    def test_a_changing_document_stays_live(self):
        base = scoring_text()
        versions = [with_info(base, "SessionTime", "%.1f" % (800 + i)) for i in range(12)]
        with Site(sequences={"CurrentScoring.xml": versions}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=8000))
        self.assertEqual(page.attributes["server-state"]["data-state"], "live")

    def test_values_that_are_not_finite_show_a_dash(self):
        text = with_info(with_info(scoring_text(), "AmbientTemp", "NaN"), "Raining", "INF")
        text = with_slot(text, "Alex Brandt", GapTime="NaN", IntTime="-INF", LastLap="INF", BestLap="NaN",
                         VehicleSpeed="NaN", FinishStatus="0")  # on the move: a finished car shows no speed
        with Site({"CurrentScoring.xml": text}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual(page.text("weather"), "Air \u2013, track 16.3 °C, rain \u2013, clouds 68 %, wet 48 %")
        row = rows_by_driver(page)["Alex Brandt"]
        self.assertEqual([cell(row, c) for c in ("gap", "int", "last", "best", "speed")], ["\u2013"] * 5)
        self.assertNotIn("NaN", page.source)
        self.assertNotIn("INF", page.source.replace("INFO", ""))

    def test_the_plugins_own_lines_stay_out_of_the_feed(self):
        header = ('<?xml version="1.0" encoding="UTF-8"?>\n<rFactorStream>\n\n<SessionInfo>\n</SessionInfo>\n'
                  '<Stream>\n<Plugin et="0.0">New session started</Plugin>\n'
                  '<Plugin et="0.1">Result stream output is enabled for all but for score nodes</Plugin>\n')
        files = {"CurrentScoring.xml": scoring_text(),
                 "CurrentStreamFiltered.xml": header + '<Chat et="12.0">hello</Chat>\n'}
        with Site(files) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual(page_event_texts(page), ["hello"])


class AfterTheFlagTest(unittest.TestCase):
    """The kept document is shown as the session's final classification only when its SessionStart is
    the one in the filtered stream's header (the status form's is always "0")."""

    def test_the_kept_document_is_the_final_classification(self):
        files = {"CurrentScoring.xml": status_text(3), "LastSessionScoring.xml": scoring_text(),
                 "CurrentStreamFiltered.xml": race_files()["CurrentStreamFiltered.xml"]}
        with Site(files) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual(page.attributes["server-state"]["data-state"], "ended")
        self.assertEqual(page.text("server-state"), "Session ended: Race 1 at Rivermoor Circuit, final classification")
        self.assertEqual(page.body["data-showing"], "kept")
        self.assertEqual(len(tower(page)), 20)
        self.assertEqual(tower(page)[0], (1, "Hugo Ulrich"))
        self.assertEqual(page.text("session-type"), "Race 1")

    def test_after_shut_down_the_last_session_is_named(self):
        files = {"CurrentScoring.xml": status_text(0), "LastSessionScoring.xml": scoring_text(),
                 "CurrentStreamFiltered.xml": race_files()["CurrentStreamFiltered.xml"]}
        with Site(files) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual(page.text("server-state"), "Server shut down: no session running; last session: Race 1 at "
                         "Rivermoor Circuit, final classification")
        self.assertEqual(len(tower(page)), 20)

    def test_an_earlier_sessions_copy_is_named_and_not_shown_as_this_ones(self):
        # the race's stream, and the qualifying's document kept: the race's copy failed to be written
        earlier = with_info((RUNS["20"] / "RaceHost" / "Qualifying" / "CurrentScoring.xml").read_text(),
                            "SessionStart", "2026-12-24-18-05-09")
        stream = race_files()["CurrentStreamFiltered.xml"]
        holds = "LastSessionScoring.xml holds Qualifying 1 at Rivermoor Circuit, started 2026-12-24 18:05:09"
        cases = [
            ("session end", "", status_text(3), stream,
             "Session ended: no final classification was kept for this session; " + holds),
            ("shut-down", "", status_text(0), stream,
             "Server shut down: no session running; no final classification was kept for the last session; " + holds),
            ("no stream to say which session ended", "", status_text(3), None,
             "Session ended; CurrentStreamFiltered.xml does not say which session this was, and " + holds),
            ("the tower overlay", "?overlay=tower", status_text(3), stream, None),
        ]
        for what, query, status, stream_text, line in cases:
            files = {"CurrentScoring.xml": status, "LastSessionScoring.xml": earlier}
            if stream_text:
                files["CurrentStreamFiltered.xml"] = stream_text
            with self.subTest(what), Site(files) as url:
                page = Page(browser(url + query, "--dump-dom", budget_ms=2500))
                self.assertEqual(page.body["data-showing"], "none")
                self.assertEqual(tower(page), [])
                self.assertEqual(page.rows["overlay-rows"], [])
                if line:
                    self.assertEqual(page.text("server-state"), line)

    def test_without_a_kept_document_the_table_stays_empty(self):
        with Site({"CurrentScoring.xml": status_text(3)}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual(page.text("server-state"), "Session ended")
        self.assertEqual(page.body["data-showing"], "none")
        self.assertEqual(tower(page), [])


class ClassTest(unittest.TestCase):
    def test_a_class_filter_shows_that_class_with_its_own_places_and_gaps(self):
        with Site(race_files()) as url:
            page = Page(browser(url + "?class=GT4", "--dump-dom", budget_ms=2500))
        rows = page.rows["tower-rows"]
        self.assertEqual([(cell(r, "pos"), cell(r, "pic"), cell(r, "driver"), cell(r, "gap"), cell(r, "int"))
                          for r in rows[:4]],
                         [("13", "1", "Yannick Keller", "Leader", ""), ("14", "2", "Greta Lambert", "+2.417", "+2.417"),
                          ("15", "3", "Jana Quinn", "+5.690", "+3.273"), ("16", "4", "Nora Rossi", "+6.650", "+0.960")])
        self.assertEqual(len(rows), 8)
        self.assertEqual({cell(r, "class") for r in rows}, {"GT4"})
        links = re.findall(r'<a class="current" href="([^"]*)">([^<]*)</a>', page.source)
        self.assertEqual(links, [("?class=GT4", "GT4")])

    def test_the_grouped_view_gives_each_class_a_head_with_its_best_lap(self):
        with Site(race_files()) as url:
            page = Page(browser(url + "?group=class", "--dump-dom", budget_ms=2500))
        heads = re.findall(r'<tr class="group-head[^"]*"><th colspan="\d+">(.*?)</th></tr>', page.source)
        texts = [re.sub(r"<[^>]+>", "", head) for head in heads]
        self.assertEqual(texts, ["GT312 cars, class best 1:27.678 Alex Brandt",
                                 "GT48 cars, class best 1:35.974 Greta Lambert"])
        rows = rows_by_driver(page)
        self.assertEqual(cell(rows["Greta Lambert"], "best"), "1:35.974")
        # in a class view each class's best is the class's colour, the overall best's too
        self.assertIn("class-best", cell_classes(rows["Greta Lambert"], "best"))
        self.assertIn("class-best", cell_classes(rows["Alex Brandt"], "best"))
        self.assertNotIn("session-best", page.source)
        self.assertEqual((cell(rows["Yannick Keller"], "pic"), cell(rows["Yannick Keller"], "gap")), ("1", "Leader"))

    def test_a_hostile_class_name_stays_text_in_the_bar_and_the_address(self):
        text = scoring_text().replace("<VehicleClass>GT4</VehicleClass>",
                                      "<VehicleClass>%s</VehicleClass>" % HOSTILE_NAME.replace("<", "&lt;")
                                      .replace(">", "&gt;"))
        with Site({"CurrentScoring.xml": text}) as url:
            page = Page(browser(url + "?group=class", "--dump-dom", budget_ms=2500))
        self.assertNotIn("img", page.tags)
        self.assertIn('href="?class=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E"', page.source)


class TimingColourTest(unittest.TestCase):
    def test_sectors_are_coloured_and_the_current_lap_shows_its_splits(self):
        # the player's last sector 1 the fastest of all (which makes its sector 2 the rest up to LastS2);
        # Vera Santos on a lap: sector 1 slower than her best lap's 26.500, sector 2 faster than its 34.500
        text = with_slot(scoring_text(), "Player", LastS1="20.000")
        text = with_slot(text, "Vera Santos", CurS1="27.000", CurS2="60.500", BestS1="26.500", BestS2="61.000",
                         Penalties="2", VehicleSpeed="55.500", FinishStatus="0")
        with Site({"CurrentScoring.xml": text}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        rows = rows_by_driver(page)
        sectors = lambda row: [(cell(row, "sector", i), {"session-best", "personal-best", "slower", "live"} &
                                set(cell_classes(row, "sector", i))) for i in range(3)]
        self.assertEqual(sectors(rows["Player"]), [("20.000", {"session-best"}), ("41.149", {"slower"}),
                                                    ("29.772", {"slower"})])
        self.assertEqual(sectors(rows["Rosa Rossi"])[1], ("36.544", {"personal-best"}))
        self.assertEqual(sectors(rows["Vera Santos"]), [("27.000", {"slower", "live"}),
                                                         ("33.500", {"personal-best", "live"}), ("", set())])
        self.assertEqual(cell(rows["Vera Santos"], "pen"), "2")
        self.assertEqual(cell(rows["Vera Santos"], "speed"), "200 km/h")

    def test_each_best_has_a_mark_beside_its_colour(self):
        with Site(race_files()) as url:
            marks = probed(url, width=1920, height=1080)["marks"]
        self.assertEqual(marks, {"session-best": ['"\u25c6"'], "class-best": ['"\u25c7"'],
                                 "personal-best": ['"\u25cf"'], "slower": ["none"], "uncounted": []})

    def test_places_gained_count_from_the_grid(self):
        final = scoring_text()
        grid = with_info(final, "SessionState", "4")
        # on the grid: Hugo Ulrich fourth, Dana Ulrich first, Oscar Nilsen third, Alex Brandt second
        for driver, place in (("Hugo Ulrich", 4), ("Alex Brandt", 2), ("Dana Ulrich", 1), ("Oscar Nilsen", 3)):
            grid = with_slot(grid, driver, Place=str(place))
        with Site(sequences={"CurrentScoring.xml": [grid, final]}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=3000))
        rows = rows_by_driver(page)
        self.assertEqual([cell(rows[d], "gained") for d in ("Hugo Ulrich", "Alex Brandt", "Dana Ulrich",
                                                            "Oscar Nilsen", "Gino Marsh")],
                         ["+3", "0", "-2", "-1", "0"])

    def test_without_the_grid_no_places_gained_are_shown(self):
        with Site({"CurrentScoring.xml": scoring_text()}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=2500))
        self.assertEqual({cell(row, "gained") for row in page.rows["tower-rows"]}, {""})


def lapping_documents(count=12):
    """Race documents whose 20 cars are spread round an ellipse of 1000 m by 500 m, each moved on by
    a 240th of the lap per document, so that twelve documents show every 120th of the lap; in the
    last one Kai Marsh is in the pit lane."""
    base = scoring_text()
    length = 3714.0
    documents = []
    for step in range(count):
        text = base
        for index, driver in enumerate(("Hugo Ulrich", "Alex Brandt", "Dana Ulrich", "Oscar Nilsen", "Gino Marsh",
                                        "Player", "Vera Santos", "Dario Tanaka", "Karel Nilsen", "Kai Marsh",
                                        "Zoe Tanaka", "Sven Albers", "Yannick Keller", "Greta Lambert",
                                        "Jana Quinn", "Nora Rossi", "Nina Quinn", "Rosa Rossi", "Cyril Lambert",
                                        "Carla Keller")):
            distance = (index / 20.0 + step / 240.0) * length
            angle = 2 * math.pi * distance / length
            in_pits = "1" if driver == "Kai Marsh" and step == count - 1 else "0"
            text = with_slot(text, driver, LapDist="%.1f" % distance, PosX="%.3f" % (1000 * math.cos(angle)),
                             PosY="%.3f" % (500 * math.sin(angle)), InPits=in_pits)
        documents.append(text)
    return documents


class TrackMapTest(unittest.TestCase):
    def test_the_outline_is_learnt_and_the_cars_are_marked(self):
        with Site(sequences={"CurrentScoring.xml": lapping_documents()}) as url:
            page = Page(browser(url, "--dump-dom", budget_ms=14000))
        svg = page.source[page.source.index('<svg id="track-map"'):page.source.index("</svg>")]
        outline = re.search(r'<path d="([^"]*)" class="outline"', svg)
        self.assertIsNotNone(outline, "a closed outline once the lap is known")
        self.assertTrue(outline.group(1).endswith(" Z"))
        self.assertEqual(outline.group(1).count("L"), 119, "120 stretches")
        places = re.findall(r'<circle [^>]*class="car ([^"]*)"[^>]*data-place="(\d+)"', svg)
        self.assertEqual(len(places), 20)
        marks = {int(place): set(classes.split()) for classes, place in places}
        self.assertIn("leader", marks[1])
        self.assertIn("player", marks[6])
        self.assertIn("in-pits", marks[10], "Kai Marsh in the pit lane")
        self.assertEqual(re.findall(r'<text [^>]*class="car-label"[^>]*>([^<]*)</text>', svg), ["P1", "Player"])
        x, y, width, height = map(float, re.search(r'viewBox="([^"]*)"', svg).group(1).split())
        # the ellipse and a margin of 10 % of its 2000 m on each side, north up
        self.assertEqual((round(x, -1), round(y, -1), round(width, -1), round(height, -1)),
                         (-1200.0, -700.0, 2400.0, 1400.0))


def without_slot(text, driver):
    start = text.index("<DriverName>%s</DriverName>" % driver)
    begin = text.rindex("<Slot>", 0, start)
    end = text.index("</Slot>", start) + len("</Slot>\n")
    return text[:begin] + text[end:]


class UpdateInPlaceTest(unittest.TestCase):
    """A poll changes the rows, dots and events drawn before instead of drawing them anew: after an
    overtake (Dana Ulrich past Alex Brandt, new gaps), two new stream lines and a car gone, every
    node still shown is the one the first poll drew, with the new values."""

    def test_a_poll_changes_what_changed_in_place(self):
        first, moved = lapping_documents(2)
        moved = with_slot(moved, "Alex Brandt", Place="3", GapTime="1.500", IntTime="0.250")
        moved = with_slot(moved, "Dana Ulrich", Place="2", GapTime="1.250", IntTime="1.250")
        stream = race_files()["CurrentStreamFiltered.xml"]
        grown = stream + '<Chat et="900.0">first new line</Chat>\n<Chat et="900.5">second new line</Chat>\n'
        cases = [
            ("an overtake", [first, moved], 20, "Dana Ulrich"),
            ("a car gone", [first, without_slot(moved, "Carla Keller")], 19, "Dana Ulrich"),
        ]
        for what, documents, cars, second in cases:
            sequences = {"CurrentScoring.xml": documents, "CurrentStreamFiltered.xml": [stream, grown]}
            with self.subTest(what):
                with Site(sequences=sequences) as url:
                    kept = probed(url, width=1920, height=1080, polls=3)["kept"]
                    page = Page(browser(url, "--dump-dom", budget_ms=2500))
                self.assertEqual(kept["rows"], [cars, cars])
                self.assertEqual(kept["dots"], [cars, cars])
                self.assertEqual(kept["events"], [30, 28])
                rows = page.rows["tower-rows"]
                self.assertEqual([(cell(r, "pos"), cell(r, "driver"), cell(r, "gap"), cell(r, "int"))
                                  for r in rows[1:3]],
                                 [("2", second, "+1.250", "+1.250"), ("3", "Alex Brandt", "+1.500", "+0.250")])
                self.assertEqual(len(rows), cars)
                self.assertEqual(page_event_texts(page)[:2], ["second new line", "first new line"])


class OverlayTest(unittest.TestCase):
    def test_the_tower_overlay_keeps_its_own_size_without_scrollbars(self):
        # (source width, height, row height, tower width): 400 x 36 per line at most, shrunk to fit
        sizes = [(1920, 1080, 36, 400), (800, 600, 36, 400), (400, 396, 36, 400), (200, 198, 18, 200)]
        with Site(race_files()) as url:
            measures = [measured(url, "?overlay=tower&rows=10&show=int", width=w, height=h) for w, h, _, _ in sizes]
            page = Page(browser(url + "?overlay=tower&rows=10&show=int", "--dump-dom", budget_ms=2500))
        for (width, height, row_height, tower_width), m in zip(sizes, measures):
            with self.subTest(width=width, height=height):
                page_width, client_width, page_height, client_height = m["pageScroll"]
                self.assertLessEqual(page_width, client_width)
                self.assertLessEqual(page_height, client_height)
                self.assertEqual(len(m["overlayRows"]), 10)
                self.assertEqual({(r["height"], r["width"]) for r in m["overlayRows"]}, {(row_height, tower_width)})
                self.assertEqual(m["bodyBackground"], "rgba(0, 0, 0, 0)")
                self.assertEqual(m["rootBackground"], "rgba(0, 0, 0, 0)")
                self.assertIsNone(m["head"]["height"] or None, "no page head in the overlay")
        rows = page.rows["overlay-rows"]
        self.assertEqual([(r["cells"][0], r["cells"][2], r["cells"][3], r["cells"][4], r["cells"][5]) for r in rows[:4]],
                         [("1", "200", "Hugo Ulrich", "GT3", "Leader"), ("2", "89", "Alex Brandt", "GT3", "+2.247"),
                          ("3", "126", "Dana Ulrich", "GT3", "+1.237"), ("4", "111", "Oscar Nilsen", "GT3", "+0.741")])
        self.assertEqual(page.text("overlay-head"), "Race 1 Lap 8 / 8 FINAL", "the flag is out")

    def test_the_grouped_tower_overlay_gives_each_class_its_top_rows_and_gaps(self):
        files = race_files()
        files["CurrentScoring.xml"] = with_driver_name(race_document(), 14, HOSTILE_NAME)
        with Site(files) as url:
            page = Page(browser(url + "?overlay=tower&rows=3&group=class", "--dump-dom", budget_ms=2500))
        rows = page.rows["overlay-rows"]
        self.assertEqual([(r["cells"][0], r["cells"][3], r["cells"][5]) for r in rows if r["cells"]],
                         [("1", "Hugo Ulrich", "Leader"), ("2", "Alex Brandt", "+2.247"), ("3", "Dana Ulrich", "+3.484"),
                          ("1", "Yannick Keller", "Leader"), ("2", HOSTILE_NAME, "+2.417"), ("3", "Jana Quinn", "+5.690")])
        self.assertEqual(re.findall(r'<tr class="group-head[^"]*"><th colspan="6">([^<]*)</th>', page.source),
                         ["GT3", "GT4"])
        self.assertNotIn("img", page.tags)

    def test_the_map_overlay_is_the_map_alone(self):
        with Site(sequences={"CurrentScoring.xml": lapping_documents(8)}) as url:
            m = measured(url, "?overlay=map", width=640, height=360, budget_ms=6000)
        self.assertEqual(m["map"], {"top": 0, "height": 360, "width": 640})
        self.assertEqual(m["pageScroll"], [640, 640, 360, 360])
        self.assertEqual(m["bodyBackground"], "rgba(0, 0, 0, 0)")
