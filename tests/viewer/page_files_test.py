#!/usr/bin/env python3
"""serving/page_files.py, the one list of the page's files, on small page folders: what the tags
and the imports name, in order, cycles, a missing file, names outside the folder refused, and the
modulepreload links checked against the imports. No build, no browser.

Usage: python3 tests/viewer/page_files_test.py [unittest options]
"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "serving"))
import page_files  # noqa: E402
import server_config  # noqa: E402

XSL = {"CurrentScoring.xsl": "<xsl:stylesheet/>"}


def page(body, **files):
    """A page folder's files: index.html with body, the stylesheet, and files (name_js -> name.js)."""
    tree = dict(XSL, **{"index.html": "<!DOCTYPE html>\n<html><head></head><body>%s</body></html>\n" % body})
    tree.update({name.replace("_js", ".js").replace("_css", ".css"): text for name, text in files.items()})
    return tree


def walked(tree):
    return page_files.walk(lambda name: tree[name].encode("utf-8") if name in tree else throw(name))


def throw(name):
    raise FileNotFoundError(name)


MAIN = '<script type="module" src="main.js"></script>'

# (what, the folder's files, the list)
LISTS = [
    ("classic tags in document order, print style too",
     page('<link rel="stylesheet" href="live.css"><link rel="stylesheet" href="print.css" media="print">'
          '<script src="words.js"></script><script src="./live.js"></script>',
          live_css="body{}", print_css="", words_js="window.Words = {};", live_js="fetch('CurrentScoring.xml');"),
     ["index.html", "live.css", "print.css", "words.js", "live.js", "CurrentScoring.xsl"]),
    ("every form of import, depth first",
     page(MAIN, main_js='import {a, b} from "./core.js";\nimport "./side.js";\nexport {c} from "./again.js";\n'
                        'export * from "./all.js";\nexport * as ns from "./named.js";\n'
                        'import * as m from "./star.js";\nimport d, {e} from "./both.js";\n'
                        'const late = await import("./late.js");\nexport const f = 1;\nexport default f;\n',
          core_js='import "./deep.js"; export const a = 1, b = 2;', side_js="", again_js="export const c = 3;",
          all_js="", named_js="", star_js="", both_js="", late_js="", deep_js=""),
     ["index.html", "main.js", "core.js", "deep.js", "side.js", "again.js", "all.js", "named.js", "star.js",
      "both.js", "late.js", "CurrentScoring.xsl"]),
    ("an import over lines, with comments and words that only look like imports",
     page(MAIN, main_js='import {\n  a, // from "./no1.js"\n  b,\n} from\n  "./core.js";\n'
                        '// import "./no2.js";\n/* export * from "./no3.js"; */\n'
                        'const text = "import \'./no4.js\'", other = \'export * from "./no5.js"\';\n'
                        'const re = /["\'`]import\\/(x)/g, half = 10 / 2 / 1;\n'
                        'const ratio = width / 2, one = await import("./after_division.js"), two = height / 3;\n'
                        'const slash = /[/"]/, three = await import("./after_class.js");\n'
                        'const table = {import: 1, export: 2};\nconsole.log(table.import, import.meta.url);\n'
                        'const t = `import "./no6.js" ${await import("./from_template.js")} ${`${"}"}`}`;\n',
          core_js="", from_template_js="", after_division_js="", after_class_js=""),
     ["index.html", "main.js", "core.js", "after_division.js", "after_class.js", "from_template.js",
      "CurrentScoring.xsl"]),
    ("a cycle, and one module imported twice, are listed once",
     page(MAIN, main_js='import "./a.js"; import "./b.js";', a_js='import "./b.js"; import "./main.js";',
          b_js='import "./a.js";'),
     ["index.html", "main.js", "a.js", "b.js", "CurrentScoring.xsl"]),
    ("preloads and an inline module's imports",
     page('<link rel="modulepreload" href="core.js"><script type="module">import "./main.js";</script>',
          main_js='import "./core.js";', core_js=""),
     ["index.html", "core.js", "main.js", "CurrentScoring.xsl"]),
    ("a stylesheet's imports and pictures",
     page('<link rel="stylesheet" href="live.css">',
          live_css='/* url(no.png) */ @import "base.css";\nbody { background: url("flag.svg") }\n'
                   'i { background: url(data:image/png;base64,AAAA) } svg { clip-path: url(#clip) }',
          base_css="", **{"flag.svg": "<svg/>"}),
     ["index.html", "live.css", "base.css", "flag.svg", "CurrentScoring.xsl"]),
]

# (what, the folder's files, words the error must hold)
ERRORS = [
    ("a missing module", page(MAIN, main_js='import "./gone.js";'), "main.js names gone.js, which"),
    ("a missing script", page('<script src="gone.js"></script>'), "index.html names gone.js, which"),
    ("no stylesheet of the documents", {"index.html": "<p></p>"}, "names CurrentScoring.xsl, which"),
    ("an import from the folder above", page(MAIN, main_js='import "../up.js";'), "../up.js names a file above"),
    ("an import down a folder", page(MAIN, main_js='import "./core/timing.js";'),
     "./core/timing.js names a file in a folder"),
    ("an up-folder inside a name", page(MAIN, main_js='import "./a/../b.js";'), "names a file in a folder"),
    ("an absolute import", page(MAIN, main_js='import {a} from "/timing.js";'), "/timing.js is an absolute path"),
    ("an import of another server", page(MAIN, main_js='import "https://cdn.example/x.js";'), "another server"),
    ("a bare import", page(MAIN, main_js='import "timing.js";'), "import of timing.js: an import names a file"),
    ("an import not of .js", page(MAIN, main_js='import "./timing.mjs";'), "the page's modules end in .js"),
    ("an import() of a run-time name", page(MAIN, main_js='const m = await import("./" + name);'),
     "import() of a name made while the page runs"),
    ("a script in a folder", page('<script src="js/live.js"></script>'), "js/live.js names a file in a folder"),
    ("a Windows folder", page('<script src="js\\live.js"></script>'), "names a file in a folder"),
    ("a stylesheet of another server", page('<link rel="stylesheet" href="//cdn.example/x.css">'), "another server"),
    ("a name with a query", page('<script src="live.js?v=2"></script>', live_js=""), "is not a plain file name"),
    ("a hidden file", page('<script src=".live.js"></script>'), "is not a plain file name"),
    ("a picture of a stylesheet in a folder",
     page('<link rel="stylesheet" href="a.css">', a_css="b{background:url(img/x.png)}"),
     "img/x.png names a file in a folder"),
]

# (what, the folder's files, the problem or None)
PRELOADS = [
    ("classic scripts need none", page('<script src="live.js"></script>', live_js=""), None),
    ("every import preloaded",
     page('<link rel="modulepreload" href="core.js"><link rel="modulepreload" href="view.js">' + MAIN,
          main_js='import "./core.js"; import "./view.js";', core_js="", view_js='import "./core.js";'), None),
    ("the entry itself may be preloaded too",
     page('<link rel="modulepreload" href="main.js"><link rel="modulepreload" href="core.js">' + MAIN,
          main_js='import "./core.js";', core_js=""), None),
    ("one import without its link",
     page('<link rel="modulepreload" href="core.js">' + MAIN, main_js='import "./core.js"; import "./view.js";',
          core_js="", view_js='import "./deep.js";', deep_js=""),
     "modules without a modulepreload link: view.js deep.js"),
    ("a link to a module nothing imports",
     page('<link rel="modulepreload" href="core.js"><link rel="modulepreload" href="old.js">' + MAIN,
          main_js='import "./core.js";', core_js="", old_js=""),
     "modulepreload links to no imported module: old.js"),
]


class PageFilesTest(unittest.TestCase):
    def test_the_list_is_every_file_the_page_reaches_in_order(self):
        for what, tree, expected in LISTS:
            with self.subTest(what):
                self.assertEqual(walked(tree).files, expected)

    def test_each_script_s_imports_are_kept_for_a_check_of_cycles(self):
        tree = page(MAIN, main_js='import "./a.js"; import "./b.js";', a_js='import "./b.js"; import "./main.js";',
                    b_js='import "./a.js";')
        self.assertEqual(walked(tree).imports,
                         {"main.js": ["a.js", "b.js"], "a.js": ["b.js", "main.js"], "b.js": ["a.js"]})

    def test_a_missing_file_or_a_name_outside_the_folder_is_an_error_naming_it(self):
        for what, tree, words in ERRORS:
            with self.subTest(what), self.assertRaises(page_files.PageError) as caught:
                walked(tree)
            self.assertIn(words, str(caught.exception), what)

    def test_modulepreload_links_are_the_imported_modules(self):
        for what, tree, problem in PRELOADS:
            with self.subTest(what):
                self.assertEqual(page_files.preload_problem(walked(tree)), problem)

    def test_the_tree_s_page_preloads_what_it_imports(self):
        page = page_files.walk(page_files.folder_reader(REPO / "viewer"))
        self.assertEqual(page.files[0], "index.html")
        self.assertIsNone(page_files.preload_problem(page))

    def test_the_scanner_keeps_in_step_through_each_script_of_the_page(self):
        """An import after each of the page's scripts is still found: no string, template, comment or
        regular expression of its code runs past its end."""
        for name in page_files.page_files(REPO / "viewer"):
            if name.endswith(".js"):
                text = (REPO / "viewer" / name).read_text(encoding="utf-8")
                own = page_files.js_imports(text, name)
                with self.subTest(name):
                    found = page_files.js_imports(text + '\nimport "./after.js";\n', name)
                    self.assertEqual(found, own + ["./after.js"])

    def test_the_command_prints_the_list_and_the_links_and_checks_them(self):
        tree = page('<link rel="stylesheet" href="live.css">' + MAIN, live_css="", main_js='import "./core.js";',
                    core_js="")
        with tempfile.TemporaryDirectory(prefix="page-files-") as folder:
            for name, text in tree.items():
                Path(folder, name).write_text(text)
            command = [sys.executable, str(REPO / "serving" / "page_files.py")]
            listed = subprocess.run(command + [folder], capture_output=True, text=True)
            links = subprocess.run(command + ["--preloads", folder], capture_output=True, text=True)
            check = subprocess.run(command + ["--check", folder], capture_output=True, text=True)
            Path(folder, "core.js").unlink()
            missing = subprocess.run(command + [folder], capture_output=True, text=True)
        self.assertEqual((listed.returncode, listed.stdout),
                         (0, "index.html\nlive.css\nmain.js\ncore.js\nCurrentScoring.xsl\n"))
        self.assertEqual(links.stdout, '  <link rel="modulepreload" href="core.js">\n')
        self.assertEqual((check.returncode, check.stderr),
                         (1, "page_files: index.html: modules without a modulepreload link: core.js\n"))
        self.assertEqual((missing.returncode, missing.stdout), (1, ""))
        self.assertIn("main.js names core.js, which the page's folder does not hold", missing.stderr)


class ServedListTest(unittest.TestCase):
    """serving/served_files.ini's kinds of the page admit the listed files only (served_headers_test.py
    asks the servers over HTTP)."""

    def test_the_page_s_kinds_hold_exactly_the_listed_files(self):
        listed = ["index.html", "live.css", "live.js", "core.js", "CurrentScoring.xsl"]
        served, _ = server_config.load(page_names=listed)
        names = {kind.name: kind.names for kind in served}
        self.assertEqual(names["page"], ["index.html"])
        self.assertEqual(names["script"], ["live.js", "core.js"])
        self.assertEqual(names["style"], ["live.css"])
        self.assertEqual(names["stylesheet"], ["CurrentScoring.xsl"])
        self.assertEqual(names["scoring"], ["CurrentScoring.xml", "LastSessionScoring.xml"], "not of the page")
        kind = {name: server_config.kind_of(name, served) for name in ("", "live.js", "stray.js", "draft.html")}
        self.assertEqual({name: k and k.name for name, k in kind.items()},
                         {"": "page", "live.js": "script", "stray.js": None, "draft.html": None})

    def test_a_page_file_of_no_kind_or_a_kind_without_files_is_refused(self):
        with self.assertRaises(ValueError) as caught:
            server_config.load(page_names=["index.html", "words.json"])
        self.assertEqual(str(caught.exception), "the page's file words.json is of no kind of the page")
        served, _ = server_config.load(page_names=["index.html"])
        style = next(kind for kind in served if kind.name == "style")
        self.assertEqual(style.pattern(), "^$", "no URL path, not the folder's own address")

    def test_a_pattern_names_one_folder_s_names_of_one_ending(self):
        """A pattern that a request's text could take outside its folder, or whose ending is not its
        own, stops the configuration; the shipped ones are accepted and switched off together."""
        head = "[refused]\nfiles =\nX-Content-Type-Options = nosniff\n[kept]\ntype = application/xml\n" \
               "X-Content-Type-Options = nosniff\n"
        cases = [("Sessions/[0-9]{4}-(Race|Warmup)-Scoring[.]xml", None),
                 ("Sessions/a|Zolvarin[.]log", "top-level alternation"),
                 ("Sessions/a.b[.]xml", "a bare dot"),
                 ("Sessions/[^/]+[.]xml", "a negated class"),
                 ("Sessions/\\S+[.]xml", "a backslash"),
                 ("Sessions/(a[.]xml", "an open group"),
                 ("(Sessions/a)[.]xml", "no folder first"),
                 ("Sessions/a", "no ending"),
                 ("a[.]xml", "no folder")]
        for pattern, fault in cases:
            with self.subTest(pattern), tempfile.TemporaryDirectory(prefix="served-") as folder:
                path = Path(folder, "served.ini")
                path.write_text(head + "pattern = %s\n" % pattern)
                if fault is None:
                    served, _ = server_config.load(path, page_names=[])
                    self.assertEqual(served[0].pattern(),
                                     "^/((Sessions/[0-9]{4}-(Race|Warmup)-Scoring[.]xml))\\z")
                    continue
                with self.assertRaises(ValueError, msg=fault) as caught:
                    server_config.load(path, page_names=[])
                self.assertEqual(str(caught.exception),
                                 "[kept]'s pattern is not a folder's names of one ending: %s" % pattern)
        served, _ = server_config.load(page_names=["index.html"])
        off, _ = server_config.load(page_names=["index.html"], sessions=False)
        self.assertEqual([kind.name for kind in served if kind.sessions],
                         ["session_index", "session_scoring", "session_stream"])
        self.assertEqual([kind.name for kind in served if not kind.sessions], [kind.name for kind in off])


if __name__ == "__main__":
    unittest.main()
