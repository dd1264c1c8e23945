#!/usr/bin/env python3
"""?delay=S in headless Chromium: every view, and the tower overlay, shows the data of the read
S seconds before.
Run from viewer_test.py, or alone: python3 tests/viewer/story_delay_test.py [WIN64_BUILD_DIR]
"""
import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from live_views_test import with_info  # noqa: E402
from support import browser, Page, race_document, race_host_test, RUNS, set_up_runs, Site  # noqa: E402
from story_support import race_copies  # noqa: E402

setUpModule = set_up_runs


class DelayTest(unittest.TestCase):
    """?delay=2.5 with the page polling once a second: the read of poll j shows what the read of
    poll j-3 got (the first read until then)."""

    def sequences(self, scoring, times):
        lines = (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8").splitlines(keepends=True)
        body = lines.index("<Stream>\n") + 1
        streams = ["".join(lines[:body + 40 * (i + 1)]) for i in range(len(times))]
        documents = [with_info(scoring, "SessionTime", "%.1f" % time) for time in times]
        return documents, streams

    def test_every_view_shows_the_data_of_three_polls_before(self):
        times = [800.0 + 7 * i for i in range(30)]
        documents, streams = self.sequences(race_document().read_text(encoding="utf-8"), times)
        site = Site(sequences={"CurrentScoring.xml": documents, "CurrentStream.xml": streams})
        with site as url:
            page = Page(browser(url + "index.html?delay=2.5", "--dump-dom", budget_ms=7000))
        polls = int(page.body["data-polls"])
        self.assertGreaterEqual(polls, 6)
        shown = polls - 1 - 3
        self.assertRegex(page.text("server-state"), r"^Live: session time %s, 20 cars, updated " %
                         re.escape("%d:%02d" % divmod(int(times[shown]), 60)))
        self.assertEqual(int(page.attributes["story-state"]["data-laps"]), streams[shown].count(" point=0 "))
        self.assertEqual(page.text("delay-note"), "2.5 s delay")
        fetched = [name for name, _, _ in site.requests if name == "CurrentScoring.xml"]
        self.assertEqual(len(fetched), polls, "each poll still reads the file once")

    def test_the_tower_overlay_is_late_too(self):
        practice = (RUNS["20"] / "RaceHost" / "Practice" / "CurrentScoring.xml").read_text(encoding="utf-8")
        times = [100.0 + 13 * i for i in range(30)]
        documents, _ = self.sequences(practice, times)
        with Site(sequences={"CurrentScoring.xml": documents}) as url:
            page = Page(browser(url + "index.html?overlay=tower&delay=2.5", "--dump-dom", budget_ms=7000))
        polls = int(page.body["data-polls"])
        heads = []
        for index in (polls - 1 - 3, polls - 1):
            with Site({"CurrentScoring.xml": documents[index]}) as url:
                heads.append(Page(browser(url + "index.html?overlay=tower", "--dump-dom", budget_ms=2000)))
        self.assertEqual(page.text("overlay-head"), heads[0].text("overlay-head"))
        self.assertNotEqual(page.text("overlay-head"), heads[1].text("overlay-head"), "not the newest document")
        self.assertNotIn("delay-note", page.attributes, "no note on an overlay")

if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
