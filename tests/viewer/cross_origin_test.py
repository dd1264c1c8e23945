"""A league's page on another origin reading the live files of both servers (lighttpd as
scripts/serve_live_page.sh runs it, nginx with the shipped configuration), given the page's origins:
the grant to exactly those origins on the scoring documents, the streams and the kept sessions with
their index (200, 206, 304 and 416 alike), the preflight's answer, no grant to any other origin or on any other file, nothing at all
without origins; the origins' own check; and Chromium on one origin reading the other server. Run
from viewer_test.py, which makes the race host's runs.
"""
import html
import http.client
import json
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from support import REPO, Lighttpd, Nginx, Site, browser, free_port, set_up_runs
from served_headers_test import fill, fill_sessions

sys.path.insert(0, str(REPO / "serving"))
import server_config  # noqa: E402

setUpModule = set_up_runs

SERVERS = [("lighttpd", Lighttpd), ("nginx", Nginx)]
LEAGUE = "http://127.0.0.1:8431"
OTHER_LEAGUE = "https://league.example"
STRANGER = "http://127.0.0.1:8432"
SCORING_POLICY = "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'"
STREAM_POLICY = "default-src 'none'; sandbox"
PREFLIGHT = {"Access-Control-Allow-Methods": "GET, HEAD",
             "Access-Control-Allow-Headers": "Range, If-None-Match, If-Modified-Since",
             "Access-Control-Max-Age": "600"}
PROBE = Path(__file__).resolve().parent / "cross_origin_probe.html"


def ask(url, method, path, **headers):
    """(status, [(header, value)...], body) of one request."""
    address = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(address.hostname, address.port, timeout=10)
    try:
        connection.request(method, "/" + path, headers={k.replace("_", "-"): v for k, v in headers.items()})
        answer = connection.getresponse()
        return answer.status, answer.getheaders(), answer.read()
    finally:
        connection.close()


def values(headers, name):
    return [value for key, value in headers if key.lower() == name.lower()]


def varies_by_origin(headers):
    return "Origin" in [part.strip() for value in values(headers, "Vary") for part in value.split(",")]


# The live files a league's page reads: the documents, the streams and the kept sessions.
LIVE_FILES = ("CurrentScoring.xml", "LastSessionScoring.xml", "CurrentStreamFiltered.xml", "CurrentStream.xml",
              "LastSessionStream.xml", "Sessions/SessionIndex.xml", "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml",
              "Sessions/2027-01-03-21-05-54-Race1-Stream.xml")


class CrossOriginServingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="viewer-cross-origin-"))
        fill(cls.folder)
        fill_sessions(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assert_granted(self, headers, origin, what):
        self.assertEqual([key for key, _ in headers if key.lower().startswith("x-zolvarin")], [], what)
        self.assertEqual(values(headers, "Access-Control-Allow-Origin"), [origin], what)
        self.assertEqual(values(headers, "Access-Control-Expose-Headers"), ["ETag, Content-Range"], what)
        self.assertTrue(varies_by_origin(headers), what)

    def assert_not_granted(self, headers, what):
        self.assertEqual([key for key, _ in headers if key.lower().startswith("x-zolvarin")], [], what)
        self.assertEqual(values(headers, "Access-Control-Allow-Origin"), [], what)
        self.assertEqual(values(headers, "Access-Control-Expose-Headers"), [], what)
        self.assertEqual(values(headers, "Access-Control-Allow-Methods"), [], what)

    def test_the_leagues_origins_may_read_the_live_files(self):
        stream = (self.folder / "CurrentStream.xml").read_bytes()
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder, [LEAGUE, OTHER_LEAGUE]) as url:
                for origin in (LEAGUE, OTHER_LEAGUE):
                    for path in LIVE_FILES:
                        status, headers, body = ask(url, "GET", path, Origin=origin)
                        self.assertEqual((status, body), (200, (self.folder / path).read_bytes()), path)
                        self.assert_granted(headers, origin, "%s: %s from %s" % (server, path, origin))
                status, headers, body = ask(url, "GET", "CurrentStream.xml", Origin=LEAGUE,
                                            Range="bytes=%d-" % (len(stream) - 10))
                self.assertEqual((status, body), (206, stream[-10:]))
                self.assertEqual(values(headers, "Content-Range"), ["bytes %d-%d/%d" % (
                    len(stream) - 10, len(stream) - 1, len(stream))])
                self.assertEqual(values(headers, "Content-Security-Policy"), [STREAM_POLICY])
                self.assert_granted(headers, LEAGUE, "%s: 206" % server)
                status, headers, _ = ask(url, "GET", "CurrentStream.xml", Origin=LEAGUE,
                                         Range="bytes=%d-" % len(stream))
                self.assertEqual(status, 416)
                self.assertEqual(values(headers, "Content-Range"), ["bytes */%d" % len(stream)])
                self.assert_granted(headers, LEAGUE, "%s: 416" % server)
                _, first, _ = ask(url, "GET", "CurrentStream.xml")
                status, headers, body = ask(url, "GET", "CurrentStream.xml", Origin=LEAGUE,
                                            If_None_Match=values(first, "ETag")[0])
                self.assertEqual((status, body), (304, b""))
                self.assert_granted(headers, LEAGUE, "%s: 304" % server)

    def test_the_preflight_is_answered_for_the_leagues_origins_only(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder, [LEAGUE]) as url:
                for path, policy in (("CurrentScoring.xml", SCORING_POLICY), ("CurrentStream.xml", STREAM_POLICY)):
                    status, headers, body = ask(url, "OPTIONS", path, Origin=LEAGUE,
                                                Access_Control_Request_Method="GET",
                                                Access_Control_Request_Headers="range,if-none-match")
                    what = "%s: preflight of %s" % (server, path)
                    self.assertEqual((status, body), (204, b""), what)
                    self.assertEqual(values(headers, "Access-Control-Allow-Origin"), [LEAGUE], what)
                    for header, value in PREFLIGHT.items():
                        self.assertEqual(values(headers, header), [value], what)
                    self.assertTrue(varies_by_origin(headers), what)
                    self.assertEqual(values(headers, "Content-Security-Policy"), [policy], what)
                    self.assertEqual(values(headers, "X-Content-Type-Options"), ["nosniff"], what)
                    # Another origin's preflight is answered as any OPTIONS is, with no grant.
                    status, headers, _ = ask(url, "OPTIONS", path, Origin=STRANGER,
                                             Access_Control_Request_Method="GET")
                    self.assertEqual(status, 200 if server == "lighttpd" else 405, what)
                    self.assert_not_granted(headers, "%s: a stranger's preflight of %s" % (server, path))
                # An OPTIONS of the league's origin that is no preflight grants nothing beyond a read.
                status, headers, _ = ask(url, "OPTIONS", "CurrentScoring.xml", Origin=LEAGUE)
                self.assertEqual(values(headers, "Access-Control-Allow-Methods"), [], server)

    def test_no_other_origin_and_no_other_file_is_granted(self):
        near_misses = [STRANGER, LEAGUE.upper(), LEAGUE + "/", LEAGUE.replace("http:", "https:"),
                       "http://127.0.0.1:84310", "null", "*", LEAGUE + ", " + STRANGER]
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder, [LEAGUE]) as url:
                for origin in near_misses:
                    status, headers, _ = ask(url, "GET", "CurrentScoring.xml", Origin=origin)
                    self.assertEqual(status, 200, origin)
                    self.assert_not_granted(headers, "%s: %s" % (server, origin))
                    self.assertTrue(varies_by_origin(headers), origin)
                status, headers, _ = ask(url, "GET", "CurrentScoring.xml")
                self.assert_not_granted(headers, "%s: no Origin" % server)
                self.assertTrue(varies_by_origin(headers), "%s: a cache must not mix the answers" % server)
                for path, wanted in (("index.html", 200), ("live.js", 200), ("Zolvarin.log", 403),
                                     ("Zolvarin.ini", 403), ("Sessions/notes.xml", 403),
                                     ("Sessions/2027-01-03-21-05-54-Race1-Scoring.xml.bak", 403)):
                    status, headers, body = ask(url, "GET", path, Origin=LEAGUE)
                    self.assertEqual(status, wanted, path)
                    self.assertNotIn(b"secret", body, path)
                    self.assert_not_granted(headers, "%s: %s" % (server, path))
                    self.assertFalse(varies_by_origin(headers), path)
                    status, headers, _ = ask(url, "OPTIONS", path, Origin=LEAGUE, Access_Control_Request_Method="GET")
                    self.assertNotEqual(status, 204, path)
                    self.assert_not_granted(headers, "%s: preflight of %s" % (server, path))

    def test_with_the_sessions_switched_off_they_are_refused_to_the_league_too(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder, [LEAGUE], sessions=False) as url:
                status, headers, body = ask(url, "GET", "Sessions/SessionIndex.xml", Origin=LEAGUE)
                self.assertEqual(status, 403)
                self.assert_not_granted(headers, server)
                status, headers, _ = ask(url, "GET", "CurrentScoring.xml", Origin=LEAGUE)
                self.assert_granted(headers, LEAGUE, server)

    def test_without_origins_no_answer_speaks_of_origins(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for method, path in (("GET", "CurrentScoring.xml"), ("GET", "CurrentStream.xml"),
                                     ("OPTIONS", "CurrentStream.xml")):
                    status, headers, _ = ask(url, method, path, Origin=LEAGUE, Access_Control_Request_Method="GET")
                    self.assertNotEqual(status, 204, path)
                    self.assert_not_granted(headers, "%s: %s %s" % (server, method, path))
                    self.assertFalse(varies_by_origin(headers), path)
                    self.assertEqual([key for key, _ in headers if key.lower().startswith("x-zolvarin")], [])


class LeagueOriginsTest(unittest.TestCase):
    """The origins go into both configurations: only an origin as a browser sends it passes."""

    def test_an_origin_is_scheme_host_and_port_as_a_browser_sends_it(self):
        accepted = ["http://127.0.0.1:8000", "https://league.example", "http://localhost", "https://a-b.c9.example:1",
                    "http://league.example:65535", "https://league.example:80", "http://league.example:443"]
        refused = ["https://league.example/", "https://league.example/season", "HTTPS://league.example",
                   "https://League.example", "ftp://league.example", "league.example", "*", "null", "",
                   "http://league.example:65536", "http://league.example:0", "http://league.example:080",
                   "http://league.example:80", "https://league.example:443", "http://-league.example",
                   "http://league.example.", 'http://a.example" always; add_header X "y',
                   "http://a.example\nhttp://b.example", "http://a.example http://b.example",
                   "http://user@league.example", "http://[::1]:8000"]
        self.assertEqual(server_config.league_origins(accepted), accepted)
        for origin in refused:
            with self.subTest(origin), self.assertRaises(ValueError):
                server_config.league_origins([origin])

    def test_at_most_eight_origins_none_twice(self):
        eight = ["http://127.0.0.1:%d" % port for port in range(8001, 8009)]
        self.assertEqual(server_config.league_origins(eight), eight)
        with self.assertRaisesRegex(ValueError, "9 league origins: at most 8"):
            server_config.league_origins(eight + ["http://127.0.0.1:8009"])
        with self.assertRaisesRegex(ValueError, "given twice"):
            server_config.league_origins(["http://127.0.0.1:8001", "http://127.0.0.1:8001"])

    def test_the_command_line_takes_them_and_refuses_a_bad_one(self):
        script = str(REPO / "serving" / "server_config.py")
        made = subprocess.run(["python3", script, "nginx", "--league-origin", LEAGUE, "--league-origin",
                               OTHER_LEAGUE], capture_output=True, text=True, check=True).stdout
        self.assertIn('    map $http_origin $zolvarin_origin {\n        default "";\n'
                      '        "~^http://127\\.0\\.0\\.1:8431$" $http_origin;\n'
                      '        "~^https://league\\.example$" $http_origin;\n    }\n', made)
        plain = subprocess.run(["python3", script, "nginx"], capture_output=True, text=True, check=True).stdout
        self.assertNotIn("Origin", plain)
        self.assertNotIn("zolvarin_origin", plain)
        bad = subprocess.run(["python3", script, "nginx", "--league-origin", LEAGUE + "/"], capture_output=True,
                             text=True)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("server_config: league origin 'http://127.0.0.1:8431/': expected", bad.stderr)


class CrossOriginBrowserTest(unittest.TestCase):
    """Chromium on a page of one origin (a test server on 127.0.0.1:A) reading the live files of the
    other server (127.0.0.1:B), with headers that make a preflight: read when B names A, refused by
    the browser when B names another origin."""

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="viewer-cross-origin-"))
        fill(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def probe(self, page_port, live_url):
        files = {name: (PROBE.parent / name).read_text() for name in ("cross_origin_probe.html",
                                                                      "cross_origin_probe.js")}
        # Without the page's headers: the probe tests the live server's grant, not the page's policy.
        with Site(files, headers=False, port=page_port) as page_url:
            query = urllib.parse.urlencode({"base": live_url})
            dom = browser(page_url + "cross_origin_probe.html?" + query, "--dump-dom", budget_ms=3000)
        start = dom.index('<pre id="probe">') + len('<pre id="probe">')
        return json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))

    def test_a_page_of_the_named_origin_reads_and_another_does_not(self):
        stream = (self.folder / "CurrentStream.xml").read_bytes()
        scoring = (self.folder / "CurrentScoring.xml").read_bytes()
        page_port = free_port()
        named = "http://127.0.0.1:%d" % page_port
        for server, serve in SERVERS:
            with self.subTest(server):
                with serve(self.folder, [named]) as live_url:
                    read = self.probe(page_port, live_url)
                self.assertEqual(read["scoring"], {"status": 200, "length": len(scoring),
                                                   "ends": "</rFactorScoring>"})
                self.assertEqual(read["stream"], {"status": 206, "length": 20, "range": "bytes %d-%d/%d" % (
                    len(stream) - 20, len(stream) - 1, len(stream))})
                with serve(self.folder, [STRANGER]) as live_url:
                    read = self.probe(page_port, live_url)
                self.assertEqual(read, {"scoring": {"error": "TypeError"}, "stream": {"error": "TypeError"}})


if __name__ == "__main__":
    import race_host_test
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
