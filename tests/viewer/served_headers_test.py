"""What the page's servers answer over HTTP: lighttpd as scripts/serve_live_page.sh runs it, and nginx
with the configuration the release package ships for Windows, on the same folder. Each kind of file
with its headers (written out here), the refusals, Range and 304 answers with the same headers,
compression only where no Range request is made, a replaced document answered anew, links in the
folder refused (lighttpd), the kept sessions' exact names (and none with the switch off), and the
script's state and processes gone once it stops. Run from viewer_test.py, which makes the race host's runs.
"""
import gzip
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from support import PAGE_FILES, REPO, RUNS, VIEWER, Lighttpd, Nginx, race_document, set_up_runs

setUpModule = set_up_runs

SECRET = "2027-01-02-10-00-00: Using plugin ini file 'C:\\Users\\secret\\Zolvarin.ini'\n"
# (Content-Type, Content-Security-Policy, Cache-Control) of each kind: the page's own files are asked
# for anew each time, so that a browser never runs old and new scripts together after an upgrade.
PAGE = ("text/html; charset=utf-8", "default-src 'self'; script-src 'self'; connect-src 'self'; "
        "object-src 'none'; base-uri 'none'; form-action 'none'", "no-cache")
SCRIPT = ("text/javascript; charset=utf-8", None, "no-cache")
STYLE = ("text/css; charset=utf-8", None, "no-cache")
STYLESHEET = ("application/xml", None, "no-cache")
SCORING = ("application/xml", "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'", None)
STREAM = ("application/xml", "default-src 'none'; sandbox", None)
REFUSED_POLICY = "default-src 'none'; sandbox"

# (URL path, the file answered, its type and policy)
SERVED = [
    ("", "index.html", PAGE),
    ("index.html", "index.html", PAGE),
    ("live.css", "live.css", STYLE),
    ("live.js", "live.js", SCRIPT),
    ("timing.js", "timing.js", SCRIPT),
    ("CurrentScoring.xsl", "CurrentScoring.xsl", STYLESHEET),
    ("CurrentScoring.xml", "CurrentScoring.xml", SCORING),
    ("LastSessionScoring.xml", "LastSessionScoring.xml", SCORING),
    ("CurrentStreamFiltered.xml", "CurrentStreamFiltered.xml", STREAM),
    ("CurrentStream.xml", "CurrentStream.xml", STREAM),
    ("LastSessionStream.xml", "LastSessionStream.xml", STREAM),
]
# Files the folder holds that no one may read: the log, the settings, a temporary file, other names,
# and files named like the page's kinds that are none of its files.
OTHER_FILES = ["Zolvarin.log", "Zolvarin.ini", "CurrentScoring.tmp~", "CurrentScoring.1.tmp~", "Zolvarin.lock",
               "notes.txt", "CurrentScoring.XML", "index.html.bak", "stray.js", "draft.html", "old.css",
               "Other.xsl"]
REFUSED = OTHER_FILES + ["sub/index.html", "sub/", "Zolvarin%2Elog", "live.js/", "..%2FZolvarin.log"]
SERVERS = [("lighttpd", Lighttpd), ("nginx", Nginx)]


def fill(folder):
    for name in PAGE_FILES:  # CurrentScoring.xsl too
        shutil.copy(VIEWER / name, folder)
    race = RUNS["20"] / "RaceHost" / "Race"
    shutil.copy(race_document(), folder / "CurrentScoring.xml")
    shutil.copy(RUNS["20"] / "Zolvarin" / "LastSessionScoring.xml", folder / "LastSessionScoring.xml")
    shutil.copy(race / "CurrentStreamFiltered.xml", folder / "CurrentStreamFiltered.xml")
    shutil.copy(race / "CurrentStream.xml", folder / "CurrentStream.xml")
    shutil.copy(RUNS["20"] / "Zolvarin" / "LastSessionStream.xml", folder / "LastSessionStream.xml")
    for name in OTHER_FILES:
        (folder / name).write_text(SECRET)
    (folder / "sub").mkdir()
    (folder / "sub" / "index.html").write_text(SECRET)


def get(url, path, **headers):
    """(status, the answer's headers, its body) of a GET of path."""
    address = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(address.hostname, address.port, timeout=10)
    try:
        connection.request("GET", "/" + path, headers={k.replace("_", "-"): v for k, v in headers.items()})
        answer = connection.getresponse()
        return answer.status, answer, answer.read()
    finally:
        connection.close()


class ServedHeadersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="viewer-headers-"))
        fill(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assert_kind(self, answer, kind, what):
        content_type, policy, cache = kind
        self.assertEqual(answer.getheader("Content-Type"), content_type, what)
        self.assertEqual(answer.getheader("Content-Security-Policy"), policy, what)
        self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff", what)
        self.assertEqual(answer.getheader("Cache-Control"), cache, what)

    def test_each_kind_is_served_whole_with_its_headers(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for path, name, kind in SERVED:
                    status, answer, body = get(url, path)
                    self.assertEqual(status, 200, path)
                    self.assert_kind(answer, kind, "%s: %s" % (server, path))
                    self.assertEqual(body, (self.folder / name).read_bytes(), path)

    def test_everything_else_is_refused(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for path in REFUSED:
                    status, answer, body = get(url, path)
                    self.assertNotIn(b"secret", body, path)
                    # nginx refuses a path that decodes to a dot folder before any location applies
                    self.assertIn(status, (403, 400) if server == "nginx" else (403,), "%s: %s" % (server, path))
                    self.assertEqual(answer.getheader("Content-Security-Policy"), REFUSED_POLICY, path)
                    self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff", path)

    def test_range_and_unchanged_answers_keep_the_headers(self):
        streams = [(path, name) for path, name, kind in SERVED if kind is STREAM]
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for path, name in streams:
                    whole = (self.folder / name).read_bytes()
                    status, answer, body = get(url, path, Range="bytes=%d-" % (len(whole) - 100),
                                               Accept_Encoding="gzip")
                    self.assertEqual((status, body), (206, whole[-100:]), "%s: the stream's end, uncompressed" % path)
                    self.assertEqual(answer.getheader("Content-Range"), "bytes %d-%d/%d" % (
                        len(whole) - 100, len(whole) - 1, len(whole)))
                    self.assert_kind(answer, STREAM, "%s: %s, 206" % (server, path))
                for path, name, kind in SERVED:
                    _, first, _ = get(url, path)
                    if server == "nginx" and kind is SCORING:
                        # nginx cannot tell two versions of one second and length apart: no 304.
                        self.assertIsNone(first.getheader("ETag"), path)
                        status, _, body = get(url, path, If_Modified_Since=first.getheader("Last-Modified"))
                        self.assertEqual((status, body), (200, (self.folder / name).read_bytes()), path)
                        continue
                    status, answer, body = get(url, path, If_None_Match=first.getheader("ETag"))
                    self.assertEqual((status, body), (304, b""), "%s: %s" % (server, path))
                    self.assertEqual(answer.getheader("Content-Security-Policy"), kind[1],
                                     "%s: %s, 304" % (server, path))
                    self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff", path)
                    self.assertEqual(answer.getheader("Cache-Control"), kind[2], "%s: %s, 304" % (server, path))

    def test_whole_answers_are_compressed_but_the_streams(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for path, name, kind in SERVED:
                    status, answer, body = get(url, path, Accept_Encoding="gzip")
                    encoding = answer.getheader("Content-Encoding")
                    if kind is STREAM:
                        self.assertEqual((status, encoding, body), (200, None, (self.folder / name).read_bytes()), path)
                    else:
                        self.assertEqual((status, encoding), (200, "gzip"), "%s: %s" % (server, path))
                        self.assertEqual(gzip.decompress(body), (self.folder / name).read_bytes(), path)

    def test_a_replaced_document_is_answered_anew(self):
        # The plugin replaces the scoring document whole, five times a second, often at the same
        # length: every compressed answer (lighttpd keeps one copy per version) is the version on disk.
        folder = Path(tempfile.mkdtemp(prefix="viewer-replaced-"))
        self.addCleanup(shutil.rmtree, folder, True)
        fill(folder)
        document = folder / "CurrentScoring.xml"
        first = document.read_bytes()
        for server, serve in SERVERS:
            with self.subTest(server), serve(folder) as url:
                earlier = None
                for version in range(6):
                    text = first + b"<!-- version %d -->\n" % version
                    (folder / "CurrentScoring.tmp~").write_bytes(text)
                    os.replace(folder / "CurrentScoring.tmp~", document)
                    status, answer, body = get(url, "CurrentScoring.xml", Accept_Encoding="gzip")
                    self.assertEqual((status, answer.getheader("Content-Encoding")), (200, "gzip"), version)
                    self.assertEqual(gzip.decompress(body), text, "%s: version %d" % (server, version))
                    # Asked with the version before's validators, each server answers this version:
                    # nginx's are the second and the length, the same here, so it must not answer 304.
                    if earlier is not None:
                        asked = {"If_None_Match": earlier[0]} if earlier[0] else {}
                        status, _, body = get(url, "CurrentScoring.xml", Accept_Encoding="gzip",
                                              If_Modified_Since=earlier[1], **asked)
                        self.assertEqual((status, gzip.decompress(body)), (200, text),
                                         "%s: after version %d" % (server, version))
                    earlier = (answer.getheader("ETag"), answer.getheader("Last-Modified"))

    def test_the_scripts_state_goes_with_it(self):
        # serve_live_page.sh keeps its configuration and lighttpd's compressed copies in memory
        # (/dev/shm): stopped as the tests and the demo stop it (its process group) or alone (a
        # supervisor that knows its pid), nothing of it may stay, nor lighttpd, nor the keeper.
        for stop in ("the group", "the script"):
            with self.subTest(stop):
                server = Lighttpd(self.folder)
                url = server.__enter__()
                children = []
                try:
                    status, answer, _ = get(url, "CurrentScoring.xml", Accept_Encoding="gzip")
                    self.assertEqual((status, answer.getheader("Content-Encoding")), (200, "gzip"))
                    children = child_processes(server.process.pid)
                    config = next(Path(c[-1]) for _, c in children if Path(c[0]).name == "lighttpd")
                    state = config.parent
                    self.assertTrue(any(path.is_file() for path in (state / "compressed").rglob("*")), state)
                    keeper = [str(REPO / "serving" / "compression_cache.py"), str(state / "compressed")]
                    self.assertIn(keeper, [c[1:] for _, c in children])
                    if stop == "the script":
                        os.kill(server.process.pid, 15)
                        server.process.wait(timeout=10)
                    else:
                        server.__exit__(None, None, None)
                    self.assertFalse(state.exists(), state)
                    self.assertEqual([c for pid, c in children if running(pid)], [])
                finally:
                    if server.process.poll() is None or any(running(pid) for pid, _ in children):
                        try:
                            os.killpg(server.process.pid, 15)
                        except ProcessLookupError:  # its group gone meanwhile
                            pass
                    server.process.wait(timeout=10)
                    server.process.stderr.close()
                    shutil.rmtree(server.log.parent, ignore_errors=True)


def child_processes(pid):
    """(pid, command line) of the processes pid started."""
    found = []
    for child in Path("/proc/%d/task/%d/children" % (pid, pid)).read_text().split():
        command = Path("/proc/%s/cmdline" % child).read_bytes().decode().split("\0")[:-1]
        found.append((int(child), command))
    return found


def running(pid):
    """Whether pid is a live process (a zombie is not)."""
    try:
        return Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def exchange(url, request):
    """(status or None, [(header, value)] in order, body) of the raw bytes of request sent on their
    own connection, read until the server closes it."""
    address = urllib.parse.urlsplit(url)
    with socket.create_connection((address.hostname, address.port), timeout=10) as connection:
        try:
            connection.sendall(request)
        except OSError:
            pass  # a server may answer and close before all of a too long request is sent
        answer = b""
        try:
            while True:
                part = connection.recv(65536)
                if not part:
                    break
                answer += part
        except ConnectionResetError:
            pass
    head, _, body = answer.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    if not lines[0].startswith("HTTP/"):
        return None, [], answer
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:]]
    return int(lines[0].split()[1]), headers, body


def request(line, *headers, body=b""):
    return ("\r\n".join((line,) + headers + ("Connection: close", "", ""))).encode("latin-1") + body


HOST = "Host: 127.0.0.1"
# The headers each kind's answers carry, (Content-Security-Policy, Cache-Control), and refusals'.
PAGE_MARKS = (PAGE[1], "no-cache")
SCRIPT_MARKS = (None, "no-cache")
STREAM_MARKS = (STREAM[1], None)
REFUSED_MARKS = (REFUSED_POLICY, None)
# (what, the request's bytes, lighttpd's status and marks, nginx's status and marks). No answer goes
# without nosniff; a status of None: the server closes the connection without an answer (nginx, for
# HTTP/0.9, whose answer would have no header at all).
ANSWERS = [
    ("a file", request("GET /index.html HTTP/1.1", HOST), (200, PAGE_MARKS), (200, PAGE_MARKS)),
    ("HEAD", request("HEAD /live.js HTTP/1.1", HOST), (200, SCRIPT_MARKS), (200, SCRIPT_MARKS)),
    ("HTTP/1.0", request("GET /live.js HTTP/1.0"), (200, SCRIPT_MARKS), (200, SCRIPT_MARKS)),
    ("a script the page does not list", request("GET /nothing.js HTTP/1.1", HOST), (403, REFUSED_MARKS),
     (403, REFUSED_MARKS)),
    ("a refused name", request("GET /Zolvarin.log HTTP/1.1", HOST), (403, REFUSED_MARKS), (403, REFUSED_MARKS)),
    ("a folder", request("GET /sub/ HTTP/1.1", HOST), (403, REFUSED_MARKS), (403, REFUSED_MARKS)),
    ("%00 in the path", request("GET /live%00.js HTTP/1.1", HOST), (400, REFUSED_MARKS), (400, REFUSED_MARKS)),
    ("a control byte in the path", request("GET /live\x01.js HTTP/1.1", HOST), (400, REFUSED_MARKS),
     (400, REFUSED_MARKS)),
    # nginx's $ would match before the newline: the name of a kind and %0A was answered as that kind
    ("a newline after a served name", request("GET /live.js%0A HTTP/1.1", HOST), (400, REFUSED_MARKS),
     (403, REFUSED_MARKS)),
    ("an escaped climb", request("GET /..%2FZolvarin.log HTTP/1.1", HOST), (403, REFUSED_MARKS), (400, REFUSED_MARKS)),
    ("a bad escape", request("GET /%zz HTTP/1.1", HOST), (403, REFUSED_MARKS), (400, REFUSED_MARKS)),
    ("a POST without a length", request("POST /index.html HTTP/1.1", HOST), (411, REFUSED_MARKS), (405, PAGE_MARKS)),
    ("a POST", request("POST /index.html HTTP/1.1", HOST, "Content-Length: 2", body=b"ab"), (200, PAGE_MARKS),
     (405, PAGE_MARKS)),
    ("PUT", request("PUT /index.html HTTP/1.1", HOST, "Content-Length: 2", body=b"ab"), (501, PAGE_MARKS),
     (405, PAGE_MARKS)),
    ("DELETE", request("DELETE /LastSessionStream.xml HTTP/1.1", HOST), (501, STREAM_MARKS), (405, STREAM_MARKS)),
    ("TRACE", request("TRACE /index.html HTTP/1.1", HOST), (501, PAGE_MARKS), (405, REFUSED_MARKS)),
    ("a method no server knows", request("BREW /index.html HTTP/1.1", HOST), (501, REFUSED_MARKS),
     (405, PAGE_MARKS)),
    ("OPTIONS *", request("OPTIONS * HTTP/1.1", HOST), (403, REFUSED_MARKS), (400, REFUSED_MARKS)),
    ("a body in an unknown coding", request("POST /index.html HTTP/1.1", HOST, "Transfer-Encoding: gzip"),
     (501, REFUSED_MARKS), (501, REFUSED_MARKS)),
    ("a negative length", request("POST /index.html HTTP/1.1", HOST, "Content-Length: -1"), (400, REFUSED_MARKS),
     (400, REFUSED_MARKS)),
    ("a failed If-Match", request("GET /index.html HTTP/1.1", HOST, 'If-Match: "other"'), (200, PAGE_MARKS),
     (412, PAGE_MARKS)),
    ("a stream past its end", request("GET /CurrentStream.xml HTTP/1.1", HOST, "Range: bytes=99999999-"),
     (416, STREAM_MARKS), (416, STREAM_MARKS)),
    ("a script past its end", request("GET /live.js HTTP/1.1", HOST, "Range: bytes=99999999-"),
     (416, SCRIPT_MARKS), (416, SCRIPT_MARKS)),
    ("a script past its end, compressed: the Range is not looked at",
     request("GET /live.js HTTP/1.1", HOST, "Range: bytes=99999999-", "Accept-Encoding: gzip"), (200, SCRIPT_MARKS),
     (200, SCRIPT_MARKS)),
    ("a range of no byte", request("GET /CurrentStream.xml HTTP/1.1", HOST, "Range: bytes=-0"),
     (416, STREAM_MARKS), (416, STREAM_MARKS)),
    ("two ranges past the end",
     request("GET /LastSessionStream.xml HTTP/1.1", HOST, "Range: bytes=99999998-,99999999-"),
     (416, STREAM_MARKS), (416, STREAM_MARKS)),
    ("a range past the end and one in", request("GET /CurrentStream.xml HTTP/1.1", HOST, "Range: bytes=99999999-,0-9"),
     (206, STREAM_MARKS), (206, STREAM_MARKS)),
    ("the last byte", request("GET /CurrentStream.xml HTTP/1.1", HOST, "Range: bytes=-1"), (206, STREAM_MARKS),
     (206, STREAM_MARKS)),
    ("a range past the end of a HEAD", request("HEAD /CurrentStream.xml HTTP/1.1", HOST, "Range: bytes=99999999-"),
     (200, STREAM_MARKS), (416, STREAM_MARKS)),
    ("a range past the end under a failed If-Range",
     request("GET /CurrentStream.xml HTTP/1.1", HOST, "Range: bytes=99999999-", 'If-Range: "other"'),
     (200, STREAM_MARKS), (200, STREAM_MARKS)),
    ("no Host", request("GET /index.html HTTP/1.1"), (400, REFUSED_MARKS), (400, REFUSED_MARKS)),
    ("two Hosts", request("GET /index.html HTTP/1.1", HOST, "Host: example.com"), (400, REFUSED_MARKS),
     (400, REFUSED_MARKS)),
    ("a Host with a space", request("GET /index.html HTTP/1.1", "Host: a b"), (400, REFUSED_MARKS),
     (400, REFUSED_MARKS)),
    ("no request line", b"HELLO\r\n\r\n", (400, REFUSED_MARKS), (400, REFUSED_MARKS)),
    ("HTTP/2.0 as text", request("GET /index.html HTTP/2.0", HOST), (505, REFUSED_MARKS), (505, REFUSED_MARKS)),
    ("HTTP/9.9", request("GET /index.html HTTP/9.9", HOST), (505, REFUSED_MARKS), (505, REFUSED_MARKS)),
    # HTTP/0.9: a request line alone; nginx would answer it with the file and no header at all
    ("HTTP/0.9", b"GET /index.html\r\n\r\n", (400, REFUSED_MARKS), (None, None)),
    ("a 70,000-byte path", request("GET /%s HTTP/1.1" % ("a" * 70000), HOST), (431, REFUSED_MARKS),
     (414, REFUSED_MARKS)),
    ("a 70,000-byte header", request("GET /index.html HTTP/1.1", HOST, "X-Long: " + "a" * 70000),
     (431, REFUSED_MARKS), (400, REFUSED_MARKS)),
]


# The kept sessions, as the plugin names them in Sessions/: (URL path, the file of the race host's run
# it holds, its kind). Each limit of the names is served at its edge (Practice4, -2, -99) and refused
# one past it in NEAR_MISSES.
KEPT = "Zolvarin/Sessions/"
SESSION_INDEX = ("application/xml", "default-src 'none'; sandbox", None)
KEPT_SESSIONS = [
    ("Sessions/SessionIndex.xml", KEPT + "SessionIndex.xml", SESSION_INDEX),
    ("Sessions/2027-01-03-20-00-05-Practice1-Scoring.xml", "Practice1-Scoring", SCORING),
    ("Sessions/2027-01-03-20-00-05-Practice1-Stream.xml", "Practice1-Stream", STREAM),
    ("Sessions/2027-01-03-20-10-00-Practice4-Scoring.xml", "Practice1-Scoring", SCORING),
    ("Sessions/2027-01-03-20-31-40-Qualifying1-Scoring.xml", "Qualifying1-Scoring", SCORING),
    ("Sessions/2027-01-03-20-31-40-Qualifying4-Stream.xml", "Qualifying1-Stream", STREAM),
    ("Sessions/2027-01-03-21-05-54-Race1-Scoring.xml", "Race1-Scoring", SCORING),
    ("Sessions/2027-01-03-21-05-54-Race1-Stream.xml", "Race1-Stream", STREAM),
    ("Sessions/2027-01-03-21-05-54-Race4-2-Scoring.xml", "Race1-Scoring", SCORING),
    ("Sessions/2027-01-03-21-05-54-Race1-Unfinished-99-Stream.xml", "Race1-Stream", STREAM),
    ("Sessions/2027-01-03-21-05-54-Race1-Unfinished-Scoring.xml", "Race1-Scoring", SCORING),
    ("Sessions/2027-01-03-08-00-00-TestDay-Scoring.xml", "Practice1-Scoring", SCORING),
    ("Sessions/2027-01-03-09-00-00-Warmup-Stream.xml", "Practice1-Stream", STREAM),
    ("Sessions/2027-01-03-09-30-00-Session-Scoring.xml", "Practice1-Scoring", SCORING),
]
# Files in Sessions/ named almost as the plugin names its own, and the folder itself: all refused.
NEAR_MISSES = [
    "Sessions/2027-01-03-20-00-05-Practice5-Scoring.xml",
    "Sessions/2027-01-03-20-00-05-Practice0-Scoring.xml",
    "Sessions/2027-01-03-20-31-40-Qualifying5-Stream.xml",
    "Sessions/2027-01-03-21-05-54-Race5-Scoring.xml",
    "Sessions/2027-01-03-21-05-54-Race1-1-Scoring.xml",
    "Sessions/2027-01-03-21-05-54-Race1-100-Scoring.xml",
    "Sessions/2027-01-03-21-05-54-Race1-02-Scoring.xml",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml.bak",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.tmp~",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.XML",
    "Sessions/2027-01-03-21-05-54-Race1-Scoringxxml",
    "Sessions/2027-01-03-21-05-54-Race1-Unfinished-Unfinished-Scoring.xml",
    "Sessions/2027-01-03-21-05-54-Race1-Result.xml",
    "Sessions/027-01-03-21-05-54-Race1-Scoring.xml",
    "Sessions/2027-01-03-21-05-5a-Race1-Scoring.xml",
    "Sessions/SessionIndex.tmp~",
    "Sessions/SessionIndex.xml.bak",
    "Sessions/Zolvarin.log",
    "Sessions/notes.xml",
    "Sessions/sub/2027-01-03-21-05-54-Race1-Scoring.xml",
    "sessions/2027-01-03-21-05-54-Race1-Scoring.xml",
]
# Requests that name a kept file's text but not as the whole path, or another file through it.
NEAR_REQUESTS = [
    "Sessions/",
    "Sessions",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml/",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml%2F..%2F..%2FZolvarin.log",
    "Sessions/..%2FZolvarin.log",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml%00",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml%0A",
    "Sessions/2027-01-03-21-05-54-Race1-Scoring.xml%20",
    "x/Sessions/2027-01-03-21-05-54-Race1-Scoring.xml",
]


def fill_sessions(folder):
    """KEPT_SESSIONS from the race host's Sessions folder of the 20-car run, NEAR_MISSES holding the
    secret; the kept files under the fixed names of the table (the run's own carry its clock)."""
    kept = RUNS["20"] / "Zolvarin" / "Sessions"
    (folder / "Sessions" / "sub").mkdir(parents=True)
    for path, source, _ in KEPT_SESSIONS:
        if "/" in source:
            shutil.copy(RUNS["20"] / source, folder / path)
            continue
        name = next(p.name for p in kept.iterdir() if p.name.endswith("-" + source + ".xml"))
        shutil.copy(kept / name, folder / path)
    for path in NEAR_MISSES:
        if not path.startswith("sessions/"):
            (folder / path).write_text(SECRET)


class KeptSessionsServedTest(unittest.TestCase):
    """The Sessions folder is served by exact names: the index and each name of the plugin's form
    with its kind's headers, every other name refused, and with the switch off all of it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="viewer-sessions-"))
        fill(cls.folder)
        fill_sessions(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def assert_refused(self, server, url, path):
        status, answer, body = get(url, path)
        what = "%s: %s" % (server, path)
        self.assertNotIn(b"secret", body, what)
        self.assertNotIn(b"<rFactor", body, what)
        # both refuse a %00 before any kind applies, nginx also a climb it decodes
        self.assertIn(status, (403, 400), what)
        self.assertEqual(answer.getheader("Content-Security-Policy"), REFUSED_POLICY, what)
        self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff", what)

    def test_the_kept_names_are_served_with_their_kinds_headers(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for path, _, kind in KEPT_SESSIONS:
                    status, answer, body = get(url, path)
                    self.assertEqual(status, 200, "%s: %s" % (server, path))
                    self.assert_kind(answer, kind, "%s: %s" % (server, path))
                    self.assertEqual(body, (self.folder / path).read_bytes(), path)
                whole = (self.folder / KEPT_SESSIONS[2][0]).read_bytes()
                status, answer, body = get(url, KEPT_SESSIONS[2][0], Range="bytes=10-", Accept_Encoding="gzip")
                self.assertEqual((status, body), (206, whole[10:]), "%s: a kept stream's Range, uncompressed" % server)
                self.assert_kind(answer, STREAM, "%s: kept stream, 206" % server)

    assert_kind = ServedHeadersTest.assert_kind

    def test_near_misses_are_refused(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                for path in NEAR_MISSES + NEAR_REQUESTS:
                    self.assert_refused(server, url, path)

    def test_the_switch_off_refuses_every_kept_name_and_serves_the_page(self):
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder, sessions=False) as url:
                for path, _, _ in KEPT_SESSIONS:
                    self.assert_refused(server, url, path)
                for path, name, kind in SERVED:
                    status, answer, body = get(url, path)
                    self.assertEqual((status, body), (200, (self.folder / name).read_bytes()), "%s: %s" % (server, path))
                    self.assert_kind(answer, kind, "%s: %s" % (server, path))


class EveryAnswerTest(unittest.TestCase):
    """Every answer of both servers carries nosniff and its kind's headers, error answers too: those a
    server makes before it reads the path (lighttpd's 400 and 411, nginx's 400 and 405), and the
    416s (lighttpd drops every header of its own). Requests sent as raw bytes on their own
    connection, so that malformed ones reach the server as they are."""

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="viewer-answers-"))
        fill(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_every_answer_carries_its_kinds_headers(self):
        for column, (server, serve) in enumerate(SERVERS):
            with self.subTest(server), serve(self.folder) as url:
                for what, raw, *expected in ANSWERS:
                    status, headers, body = exchange(url, raw)
                    want_status, marks = expected[column]
                    self.assertEqual(status, want_status, "%s: %s" % (server, what))
                    self.assertNotIn(b"secret", body, what)
                    if status is None:
                        self.assertEqual(body, b"", "%s: %s is closed unanswered" % (server, what))
                        continue
                    policy, cache = marks
                    self.assertEqual(values(headers, "X-Content-Type-Options"), ["nosniff"], "%s: %s" % (server, what))
                    self.assertEqual(values(headers, "Content-Security-Policy"), [policy] if policy else [],
                                     "%s: %s" % (server, what))
                    self.assertEqual(values(headers, "Cache-Control"), [cache] if cache else [],
                                     "%s: %s" % (server, what))

    def test_a_range_from_the_last_byte_is_served_and_one_past_it_is_a_416(self):
        whole = (self.folder / "CurrentStream.xml").read_bytes()
        length = len(whole)
        for server, serve in SERVERS:
            with self.subTest(server), serve(self.folder) as url:
                status, headers, body = exchange(url, request("GET /CurrentStream.xml HTTP/1.1", HOST,
                                                              "Range: bytes=%d-" % (length - 1)))
                self.assertEqual((status, body), (206, whole[-1:]))
                self.assertEqual(values(headers, "X-Content-Type-Options"), ["nosniff"])
                status, headers, _ = exchange(url, request("GET /CurrentStream.xml HTTP/1.1", HOST,
                                                           "Range: bytes=%d-" % length))
                self.assertEqual(status, 416)
                self.assertEqual(values(headers, "Content-Range"), ["bytes */%d" % length])
                self.assertEqual(values(headers, "Content-Type"), ["text/html" if server == "lighttpd" else
                                                                   "text/html; charset=utf-8"])

    def test_lighttpds_http2_answers_carry_them_too(self):
        """lighttpd also speaks HTTP/2 on a plain connection to a client that starts with it (curl's
        prior knowledge); nginx answers such a start with a 400 (the table's HTTP/2.0 rows)."""
        curl = shutil.which("curl")
        self.assertIsNotNone(curl, "no curl (scripts/setup.sh test installs it)")
        cases = [("a file", "index.html", [], 200, PAGE_MARKS),
                 ("%00 in the path", "live%00.js", [], 400, REFUSED_MARKS),
                 ("a refused name", "Zolvarin.log", [], 403, REFUSED_MARKS),
                 ("a stream past its end", "CurrentStream.xml", ["-H", "Range: bytes=99999999-"], 416, STREAM_MARKS),
                 ("the stream's last byte", "CurrentStream.xml", ["-H", "Range: bytes=-1"], 206, STREAM_MARKS)]
        with Lighttpd(self.folder) as url:
            for what, path, options, status, (policy, cache) in cases:
                with self.subTest(what):
                    result = subprocess.run([curl, "-s", "--http2-prior-knowledge", "-D", "-", "-o", os.devnull,
                                             "--path-as-is", *options, url + path],
                                            capture_output=True, text=True, timeout=10)
                    lines = result.stdout.splitlines()
                    self.assertEqual(lines[0].split()[:2], ["HTTP/2", str(status)])
                    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if line]
                    self.assertEqual(values(headers, "X-Content-Type-Options"), ["nosniff"])
                    self.assertEqual(values(headers, "Content-Security-Policy"), [policy] if policy else [])
                    self.assertEqual(values(headers, "Cache-Control"), [cache] if cache else [])


def values(headers, name):
    return [value for key, value in headers if key.lower() == name.lower()]


class LinkTest(unittest.TestCase):
    """lighttpd follows links by default: a link named like a served file would serve any file the
    server may read. serve_live_page.sh refuses every link in the folder."""

    def test_links_in_the_folder_are_refused(self):
        with tempfile.TemporaryDirectory(prefix="viewer-links-") as scratch:
            outside = Path(scratch) / "outside"
            outside.mkdir()
            (outside / "Zolvarin.log").write_text(SECRET)
            folder = Path(scratch) / "served"
            folder.mkdir()
            fill(folder)
            links = {"CurrentStream.xml": outside / "Zolvarin.log",  # a served name, a file outside
                     "LastSessionStream.xml": Path("../outside/Zolvarin.log"),  # the same, relative
                     "tower.js": Path("/etc/passwd"),
                     "overlay.html": folder / "index.html",  # even one to a served file inside
                     "Notes.html": folder / "Zolvarin.log"}
            for name, target in links.items():
                (folder / name).unlink(missing_ok=True)
                os.symlink(target, folder / name)
            with Lighttpd(folder) as url:
                answers = {name: get(url, name) for name in links}
                status, _, _ = get(url, "index.html")
            self.assertEqual(status, 200, "the folder's own files are served")
            for name, (status, _, body) in answers.items():
                with self.subTest(name):
                    self.assertEqual(status, 403)
                    self.assertNotIn(b"secret", body)
                    self.assertNotIn(b"root:", body)

    def test_links_in_the_sessions_folder_and_as_it_are_refused(self):
        kept = "2027-01-03-21-05-54-Race1-Scoring.xml"
        with tempfile.TemporaryDirectory(prefix="viewer-links-") as scratch:
            outside = Path(scratch) / "outside"
            outside.mkdir()
            (outside / kept).write_text(SECRET)
            for what, make in (("a kept name linked", lambda folder: os.symlink(outside / kept,
                                                                              folder / "Sessions" / kept)),
                               ("the folder linked", lambda folder: os.symlink(outside, folder / "Sessions"))):
                with self.subTest(what):
                    folder = Path(scratch) / what.replace(" ", "-")
                    folder.mkdir()
                    fill(folder)
                    if what == "a kept name linked":
                        (folder / "Sessions").mkdir()
                    make(folder)
                    with Lighttpd(folder) as url:
                        status, _, body = get(url, "Sessions/" + kept)
                    self.assertEqual(status, 403)
                    self.assertNotIn(b"secret", body)

    def test_a_folder_named_through_a_link_is_served(self):
        with tempfile.TemporaryDirectory(prefix="viewer-links-") as scratch:
            folder = Path(scratch) / "served"
            folder.mkdir()
            fill(folder)
            os.symlink(folder, Path(scratch) / "link")
            with Lighttpd(Path(scratch) / "link") as url:
                status, answer, body = get(url, "index.html")
        self.assertEqual((status, body), (200, (VIEWER / "index.html").read_bytes()))


class ShippedNginxConfigurationTest(unittest.TestCase):
    """The configuration as the package ships it (with Windows line ends): Windows paths, and nginx
    takes it as it is."""

    def test_it_names_a_windows_folder_and_nginx_accepts_it(self):
        result = subprocess.run(["python3", str(REPO / "serving" / "server_config.py"), "nginx"],
                                capture_output=True, text=True, check=True)
        text = result.stdout
        self.assertIn('        root "C:/Program Files (x86)/Steam/steamapps/common/rFactor 2/Zolvarin";\n', text)
        self.assertIn("        listen 127.0.0.1:8080;\n", text)
        self.assertIn("    access_log logs/zolvarin-access.log;\n", text)
        self.assertNotIn("/tmp", text)
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        if not Path(nginx).exists():
            self.skipTest("no nginx (scripts/setup.sh installs it)")
        with tempfile.TemporaryDirectory(prefix="viewer-nginx-") as prefix:
            (Path(prefix) / "logs").mkdir()
            (Path(prefix) / "zolvarin.conf").write_bytes(text.replace("\n", "\r\n").encode("utf-8"))
            check = subprocess.run([nginx, "-t", "-p", prefix + "/", "-c", prefix + "/zolvarin.conf",
                                    "-g", "pid %s/nginx.pid;" % prefix], capture_output=True, text=True)
        self.assertIn("test is successful", check.stderr)
