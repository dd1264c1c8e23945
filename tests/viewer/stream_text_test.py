"""The page's reading of stream text that the host got wrong, in headless Chromium: character
references outside what XML allows, and lines that are not event lines, inside the race host's real
filtered stream. Every other line is shown, and what was left out is said on the page.
Run from viewer_test.py, which makes the race host's runs.
"""
import re
import unittest
import xml.etree.ElementTree as ET

from support import Page, Site, browser, page_event_texts, race_files, set_up_runs

setUpModule = set_up_runs

BAD_REFERENCES = '<Chat et="70.0">Kai Marsh: &#1114112; and &#xD800; &#55296; &#0; &#99999999999999999999; ' \
                 'but &#x1F3C1; &#233; &lt;ok&gt;</Chat>\n'
BAD_REFERENCES_SHOWN = "Kai Marsh: \ufffd and \ufffd \ufffd \ufffd \ufffd but \U0001F3C1 \u00e9 <ok>"
NOT_AN_EVENT = '<Chat et="71.0">a line the host never closed\n'


def split_stream(text):
    """The stream's header (up to its <Stream> line) and its event lines, line ends kept."""
    lines = text.splitlines(True)
    start = next(i for i, line in enumerate(lines) if line.strip() == "<Stream>") + 1
    return "".join(lines[:start]), lines[start:]


def shown_texts(lines):
    """What the feed shows of real event lines: the newest 30 but the plugin's own, newest first;
    race control's lines without their speaker, "Race Control:"."""
    events = [ET.fromstring(line).text for line in lines if not line.startswith("<Plugin ")]
    events = [text[len("Race Control: "):] if text.startswith("Race Control: ") else text for text in events]
    return list(reversed(events))[:30]


class StreamTextTest(unittest.TestCase):
    def test_bad_lines_hide_nothing_else_and_are_said(self):
        files = race_files()
        header, lines = split_stream(files["CurrentStreamFiltered.xml"])
        real = [line.replace("\r\n", "\n") for line in lines]
        # the first read: 40 real lines, the crafted ones, 8 more; the second read adds 6 more lines
        first = header + "".join(real[:40]) + BAD_REFERENCES + NOT_AN_EVENT + "".join(real[40:48])
        second = first + "".join(real[48:54])
        crafted_line = (header + "".join(real[:40])).count("\n") + 2  # the line after BAD_REFERENCES
        site = Site({"CurrentScoring.xml": files["CurrentScoring.xml"]},
                    {"CurrentStreamFiltered.xml": [first, second]})
        with site as url:
            page = Page(browser(url, "--dump-dom", budget_ms=3500))
        expected = shown_texts(real[48:54]) + shown_texts(real[40:48]) + [BAD_REFERENCES_SHOWN] + \
            shown_texts(real[:40])
        self.assertEqual(page_event_texts(page), expected[:30])
        self.assertEqual(page.attributes["connection"]["data-ok"], "false")
        self.assertEqual(page.text("connection"), "CurrentStreamFiltered.xml: 1 line could not be read and is "
                         "left out (line %d)" % crafted_line)

    def test_lines_left_out_are_counted_across_reads_until_a_new_session(self):
        files = race_files()
        header, lines = split_stream(files["CurrentStreamFiltered.xml"])
        first = header + "".join(lines[:5]) + NOT_AN_EVENT
        second = first + "".join(lines[5:7]) + "<<not xml at all>>\n"
        new_session = header + "".join(lines[:3])  # shorter: read from its start
        cases = [
            ("two reads", [first, second], "CurrentStreamFiltered.xml: 2 lines could not be read and are left "
             "out (the first at line %d)" % (header.count("\n") + 6)),
            ("a new session's stream starts afresh", [first, second, new_session], ""),
        ]
        for what, versions, said in cases:
            site = Site({"CurrentScoring.xml": files["CurrentScoring.xml"]}, {"CurrentStreamFiltered.xml": versions})
            with self.subTest(what), site as url:
                page = Page(browser(url, "--dump-dom", budget_ms=4500))
                self.assertEqual(page.text("connection"), said)
                self.assertEqual(page.attributes["connection"]["data-ok"], "false" if said else "true")


class RaceControlAndChatTest(unittest.TestCase):
    """Race control's messages come as chat lines of the speaker "Race Control": the feed shows them
    as race control, and ?chat=0 leaves the players' chat out and race control in."""
    LINES = ('<Chat et="80.0">Kai Marsh: sorry, my fault</Chat>\n'
             '<Chat et="81.0">Race Control: Carla Keller(19) retired from the race</Chat>\n'
             '<Flag et="82.0">Blue flag for Nina Quinn</Flag>\n'
             '<Chat et="83.0">Race Controller: not race control</Chat>\n')

    def feed(self, query):
        files = race_files()
        header, _ = split_stream(files["CurrentStreamFiltered.xml"])
        site = Site({"CurrentScoring.xml": files["CurrentScoring.xml"],
                     "CurrentStreamFiltered.xml": header + self.LINES})
        with site as url:
            page = Page(browser(url + query, "--dump-dom", budget_ms=3000))
        kinds = re.findall(r'<li class="event event-([a-z]+)">', page.source)
        return list(zip(kinds, page_event_texts(page)))

    def test_race_control_is_its_own_kind_and_chat_can_be_hidden(self):
        cases = [
            ("", [("chat", "Race Controller: not race control"), ("flag", "Blue flag for Nina Quinn"),
                  ("racecontrol", "Carla Keller(19) retired from the race"), ("chat", "Kai Marsh: sorry, my fault")]),
            ("?chat=0", [("flag", "Blue flag for Nina Quinn"),
                         ("racecontrol", "Carla Keller(19) retired from the race")]),
        ]
        for query, shown in cases:
            with self.subTest(query or "no query"):
                self.assertEqual(self.feed(query), shown)


if __name__ == "__main__":
    unittest.main()
