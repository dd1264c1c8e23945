"""Host texts and addresses that would turn the page against its viewer, in headless Chromium on the
race host's real documents: a name that reverses the words after it, a player named Race Control,
an overlay address with a space, and a delay longer than the page may keep.
Run from viewer_test.py, which makes the race host's runs.
"""
import re
import unittest

from live_views_test import lapping_documents, with_info, with_slot
from support import Page, Site, browser, race_document, race_files, set_up_runs
from story_support import LiveSite, race_copies, story_dump

setUpModule = set_up_runs

RLO = "\u202e"  # RIGHT-TO-LEFT OVERRIDE: "1:30.000 on lap 1" after it reads "1 pal no 000.03:1"


def isolated(text):
    return "\u2068" + text + "\u2069"


class RightToLeftNameTest(unittest.TestCase):
    def test_a_name_that_turns_text_is_isolated_from_the_words_round_it(self):
        scoring = race_document().read_text(encoding="utf-8")
        scoring = with_slot(scoring, "Alex Brandt", DriverName=RLO + "Alex Brandt")
        scoring = with_slot(scoring, "Player", DriverName=RLO + "Player")
        scoring = with_info(scoring, "TrackName", RLO + "Rivermoor Circuit")
        stream = (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8")
        stream = stream.replace(">Alex Brandt(", ">%sAlex Brandt(" % RLO)
        with LiveSite(race_copies(), {"CurrentScoring.xml": scoring.encode("utf-8"),
                                      "CurrentStream.xml": stream.encode("utf-8")}) as url:
            dump = story_dump(url, "?rc=fastest")
        page = Page(dump)
        self.assertEqual(page.text("track"), isolated(RLO + "Rivermoor Circuit"), "the session's name follows it")
        # a name in an element of its own is isolated by it (dir="auto"), one in a text between U+2068 and U+2069
        self.assertEqual(page.text("fastest-lap"), "Fastest lap: %sAlex Brandt, 1:27.678 on lap 6" % RLO)
        self.assertIn('<span class="driver" dir="auto">%sAlex Brandt</span>, 1:27.678' % RLO, dump)
        entries = re.findall(r'<li class="control-entry control-fastest" data-kind="fastest">.*?'
                             r'<span class="text">([^<]*)</span></li>', dump)
        self.assertIn("%s: 1:27.678 on lap 6" % isolated(RLO + "Alex Brandt"), entries)
        chart = dump[dump.index('<svg id="lap-chart"'):]
        labels = re.findall(r'<text [^>]*class="car-label"[^>]*>([^<]*)</text>', chart[:chart.index("</svg>")])
        self.assertIn("2 " + isolated(RLO + "Alex Brandt"), labels, "the lap chart's label: its place, then the name")
        # the map, mid-race: the player's label and its dot's title
        lapping = with_slot(lapping_documents(1)[0], "Player", DriverName=RLO + "Player")
        with Site({"CurrentScoring.xml": lapping}) as url:
            dump = browser(url + "index.html", "--dump-dom", budget_ms=1500)
        svg = dump[dump.index('<svg id="track-map"'):dump.index("</svg>")]
        labels = re.findall(r'<text [^>]*class="car-label"[^>]*>([^<]*)</text>', svg)
        self.assertEqual(sorted(labels), ["P1", isolated(RLO + "Player")], "the map's labels")
        self.assertIn("P6 %s" % isolated(RLO + "Player"), re.findall(r"<title>([^<]*)</title>", svg))


class RaceControlNameTest(unittest.TestCase):
    LINE = '<Chat et="900.0">Race Control: Kai Marsh(10) drive-through penalty</Chat>\n'
    MARK = "unverified: a driver carries the name Race Control"

    def test_while_a_car_carries_the_name_its_lines_show_unverified(self):
        scoring = race_document().read_text(encoding="utf-8")
        cases = [("a driver named Race Control", with_slot(scoring, "Zoe Tanaka", DriverName="Race Control"), True),
                 ("no such driver", scoring, False)]
        for what, document, unverified in cases:
            replaced = {"CurrentScoring.xml": document.encode("utf-8")}
            for name in ("CurrentStream.xml", "CurrentStreamFiltered.xml"):
                replaced[name] = ((race_copies() / name).read_text(encoding="utf-8") + self.LINE).encode("utf-8")
            with self.subTest(what), LiveSite(race_copies(), replaced) as url:
                for query in ("?rc=penalty", "?rc=penalty&chat=0"):
                    dump = story_dump(url, query)
                    mark = '<span class="unverified-mark">%s</span>' % self.MARK if unverified else ""
                    state = " unverified" if unverified else ""
                    self.assertIn('<li class="event event-racecontrol%s"><span class="et">15:00</span>'
                                  '<span class="kind">Race control</span><span class="text">%s'
                                  'Kai Marsh(10) drive-through penalty</span></li>' % (state, mark), dump, query)
                    self.assertIn('<li class="control-entry control-penalty%s" data-kind="penalty"><span class="et">'
                                  '15:00</span><span class="kind">Penalty</span><span class="text">%s'
                                  'Kai Marsh(10) drive-through penalty</span></li>' % (state, mark), dump, query)


class OverlayAddressTest(unittest.TestCase):
    def test_an_overlay_with_a_space_after_it_polls_and_shows_the_overlay(self):
        with Site(race_files()) as url:
            for query in ("?overlay=tower%20", "?overlay=%20Tower", "?overlay=tower"):
                with self.subTest(query):
                    page = Page(browser(url + "index.html" + query, "--dump-dom", budget_ms=2500))
                    self.assertGreaterEqual(int(page.body.get("data-polls", "0")), 2)
                    self.assertEqual(page.body["class"], "overlay overlay-tower")
                    self.assertEqual(len(page.rows["overlay-rows"]), 10)


class DelayBoundTest(unittest.TestCase):
    def test_a_delay_past_what_the_page_keeps_is_cut_and_the_head_says_so(self):
        # documents of 33 MiB, each its own: the second is past the 64 MiB the page keeps
        scoring = race_document().read_text(encoding="utf-8")
        padded = [scoring.replace("<rFactorScoring>", "<rFactorScoring><!-- %s -->" % (letter * (33 << 20)), 1)
                  for letter in "ABCDEFGH"]
        with Site(sequences={"CurrentScoring.xml": padded}) as url:
            page = Page(browser(url + "index.html?delay=3600", "--dump-dom", budget_ms=9000))
        self.assertGreaterEqual(int(page.body["data-polls"]), 2)
        self.assertRegex(page.text("delay-note"), r"^\d+ s delay \(of 3600 s asked: at most 64 MB of documents are "
                                                  r"kept\)$")
        self.assertLessEqual(int(page.attributes["delay-note"]["data-seconds"]), 3)


if __name__ == "__main__":
    unittest.main()
