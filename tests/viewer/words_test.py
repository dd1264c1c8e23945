"""The page's words come from viewer/words.js alone: a league that replaces the file translates every
word the page shows, in every view (checked in Chromium with a words file whose words are all in
capitals, so that a word from anywhere else shows as lower case); every key the page's files name is
in the file; times of day are on the 24-hour clock whatever the browser's language.
Run from viewer_test.py, which makes the race host's runs.
"""
import html.parser
import re
import unittest

from support import (RUNS, VIEWER, Page, Site, browser, race_document, race_files, set_up_runs,
                     with_server_state)

setUpModule = set_up_runs

WORD_LINE = re.compile(r'^\s*"([\w.]+)":', re.M)
# Texts that are data, not words: host texts (names, track, events), and the files' names.
HOST_CLASSES = {"driver", "vehicle", "class", "group-name", "group-best-driver", "text", "car-label"}
HOST_IDS = {"track"}
DATA_IN_WORDS = re.compile(r"(CurrentScoring|LastSessionScoring|CurrentStreamFiltered|CurrentStream|LastSessionStream)"
                           r"\.xml|Rivermoor Circuit")


def word_keys():
    return set(WORD_LINE.findall((VIEWER / "words.js").read_text(encoding="utf-8")))


def in_capitals(words_js):
    """The words file as a league's translation of it could be: every word in capitals, the keys and
    the {placeholders} as they are."""
    def capitals(match):
        value = re.sub(r"\{\w+\}|[^{]+", lambda part: part.group(0) if part.group(0).startswith("{")
                       else part.group(0).upper(), match.group(2))
        return match.group(1) + '"' + value + '"'
    return re.sub(r'((?::|one:|other:)\s*)"((?:[^"\\]|\\.)*)"', capitals, words_js)


class ShownWords(html.parser.HTMLParser):
    """The words a dump shows: text and title/aria-label attributes outside host texts and scripts."""

    VOID = {"meta", "link", "img", "br", "hr", "input", "col", "source"}

    def __init__(self, text):
        super().__init__()
        self.words, self.stack = [], []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        inside_host = bool(self.stack) and self.stack[-1]
        host = inside_host or tag in ("script", "style") or attrs.get("id") in HOST_IDS or bool(
            HOST_CLASSES & set((attrs.get("class") or "").split())) or (tag == "title" and "svg" in self.tags())
        if not host:
            self.words.extend(attrs[name] for name in ("title", "aria-label") if attrs.get(name))
        if tag not in self.VOID:
            self.stack.append(host)
            self.open_tags.append(tag)

    def tags(self):
        return self.open_tags

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in self.VOID:
            self.stack.pop()
            self.open_tags.pop()

    def handle_endtag(self, tag):
        while self.open_tags:
            self.stack.pop()
            if self.open_tags.pop() == tag:
                break

    def handle_data(self, data):
        if not (self.stack and self.stack[-1]) and data.strip():
            self.words.append(data.strip())

    def reset(self):
        super().reset()
        self.open_tags = []


class WordsTest(unittest.TestCase):
    def test_every_key_the_page_names_is_in_the_words_file(self):
        keys = word_keys()
        named = set()
        for path in VIEWER.glob("*.js"):
            if path.name != "words.js":
                named |= set(re.findall(r'"([a-z][A-Za-z]*(?:\.[A-Za-z0-9]+)*\.?)"', path.read_text(encoding="utf-8")))
        # a file's name (the season page reads standings.json) is no key
        named = {name for name in named if "." in name and not re.search(r"\.(json|xml|js|css|html)$", name)}
        for page in ("index.html", "season.html"):
            named |= set(re.findall(r'data-word(?:-title|-label)?="([^"]+)"', (VIEWER / page).read_text()))
        self.assertGreater(len(named), 50)
        for name in sorted(named):
            with self.subTest(name):
                if name.endswith("."):  # a key made with a code: some key of that family
                    self.assertTrue(any(key.startswith(name) for key in keys), name)
                else:
                    self.assertIn(name, keys)

    def test_a_replaced_words_file_translates_every_view(self):
        race = race_files()
        status = RUNS["20"] / "Zolvarin" / "CurrentScoring.xml"
        practice = (RUNS["20"] / "RaceHost" / "Practice" / "CurrentScoring.xml").read_text(encoding="utf-8")
        yellow = race["CurrentScoring.xml"].replace("<SessionState>8<", "<SessionState>6<").replace(
            "<YellowFlagState>0<", "<YellowFlagState>2<").replace("<SectorFlags>0::0::0<", "<SectorFlags>1::0::2<")
        ended = {"CurrentScoring.xml": with_server_state(status, 3),
                 "LastSessionScoring.xml": race_document().read_text(encoding="utf-8"),
                 "CurrentStreamFiltered.xml": race["CurrentStreamFiltered.xml"]}
        earlier = dict(ended, **{"LastSessionScoring.xml": practice})
        cases = [
            ("a race", "", race),
            ("grouped by class", "?group=class", race),
            ("one class", "?class=GT4", race),
            ("practice", "", dict(race, **{"CurrentScoring.xml": practice})),
            ("a full-course yellow", "", dict(race, **{"CurrentScoring.xml": yellow})),
            ("after the flag", "", ended),
            ("an earlier session kept", "", earlier),
            ("shut down", "", dict(ended, **{"CurrentScoring.xml": with_server_state(status, 0)})),
            ("no files", "", {}),
            ("the tower overlay", "?overlay=tower&group=class", race),
        ]
        words = in_capitals((VIEWER / "words.js").read_text(encoding="utf-8"))
        for what, query, files in cases:
            with self.subTest(what), Site(dict(files, **{"words.js": words})) as url:
                dump = browser(url + query, "--dump-dom", budget_ms=2500)
                shown = ShownWords(dump).words
                self.assertIn("<title>ZOLVARIN LIVE TIMING</title>", dump)
                self.assertGreater(len(shown), 3)
                lower = [text for text in shown if re.search(r"[a-z]", DATA_IN_WORDS.sub("", text))]
                self.assertEqual(lower, [], "words that did not come from words.js")

    def test_times_of_day_are_on_the_24_hour_clock_in_any_language(self):
        good = race_files()
        sequences = {"CurrentScoring.xml": [good["CurrentScoring.xml"], None]}
        for language in ("en-US", "de-DE"):
            with self.subTest(language), Site({}, sequences) as url:
                page = Page(browser(url, "--dump-dom", "--lang=" + language, budget_ms=2500))
                self.assertRegex(page.text("connection"), r"^CurrentScoring\.xml: not found, showing what it held at "
                                 r"([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]; CurrentStreamFiltered\.xml: not found$")


if __name__ == "__main__":
    unittest.main()
