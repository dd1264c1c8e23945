"""What the page's servers answer over HTTP: lighttpd as scripts/serve_live_page.sh runs it, and nginx
with the configuration the release package ships for Windows, on the same folder. Each kind of file
with its headers (written out here), the refusals, Range and 304 answers with the same headers,
compression only where no Range request is made, and links in the folder refused (lighttpd).
Run from viewer_test.py, which makes the race host's runs.
"""
import gzip
import http.client
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from support import PAGE_FILES, REPO, RUNS, VIEWER, Lighttpd, Nginx, race_document, set_up_runs

setUpModule = set_up_runs

SECRET = "2027-01-02-10-00-00: Using plugin ini file 'C:\\Users\\secret\\Zolvarin.ini'\n"
PAGE = ("text/html; charset=utf-8", "default-src 'self'; script-src 'self'; connect-src 'self'; "
        "object-src 'none'; base-uri 'none'; form-action 'none'")
SCRIPT = ("text/javascript; charset=utf-8", None)
STYLE = ("text/css; charset=utf-8", None)
STYLESHEET = ("application/xml", None)
SCORING = ("application/xml", "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'")
STREAM = ("application/xml", "default-src 'none'; sandbox")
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
        content_type, policy = kind
        self.assertEqual(answer.getheader("Content-Type"), content_type, what)
        self.assertEqual(answer.getheader("Content-Security-Policy"), policy, what)
        self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff", what)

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
                    if status == 400:
                        continue  # nginx refuses such a path before any configuration applies
                    self.assertEqual(status, 403, "%s: %s" % (server, path))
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
                    status, answer, body = get(url, path, If_None_Match=first.getheader("ETag"))
                    self.assertEqual((status, body), (304, b""), "%s: %s" % (server, path))
                    self.assertEqual(answer.getheader("Content-Security-Policy"), kind[1],
                                     "%s: %s, 304" % (server, path))
                    self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff", path)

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
