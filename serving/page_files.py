#!/usr/bin/env python3
"""The live page's files, the one list: what viewer/index.html names (scripts, module scripts,
stylesheets, preloads), what their imports name in turn, then the same of the season page
(viewer/season.html, the league's page, which shares the core's modules), and CurrentScoring.xsl,
which the scoring documents name. The package, the servers' allow-list, the tests and the benchmarks
take it from here.

Names stay flat: the page lies in the plugin's folder, where a folder would be a profile's folder.
Usage: page_files.py [FOLDER]             the names, one a line, index.html first
       page_files.py --preloads [FOLDER]  the modulepreload links index.html should hold
       page_files.py --check [FOLDER]     fails when a page's modulepreload links and its modules differ
       page_files.py --season [FOLDER]    the season page's names alone, season.html first (what
                                          zolvarin-league publish puts beside the season's files)
"""
import html.parser
import re
import sys
from pathlib import Path

VIEWER = Path(__file__).resolve().parents[1] / "viewer"
INDEX = "index.html"
SEASON = "season.html"
# The pages a viewer opens, each walked on its own: the live page, then the season page.
ENTRY_PAGES = (INDEX, SEASON)
# Files of the page's folder that nothing of the page names: the scoring documents name the stylesheet.
NAMED_BY_DOCUMENTS = ("CurrentScoring.xsl",)
NAME = re.compile(r"[A-Za-z0-9_][A-Za-z0-9_.-]*")


class PageError(ValueError):
    pass


class Page:
    """The page's files as its module graph, each list in the order the page reaches them (depth
    first): files (all), entries (index.html's module scripts), imported (modules some file imports)
    and preloads (index.html's modulepreload links); imports maps each script to what it imports."""

    def __init__(self, read):
        self.read = read
        self.files, self.entries, self.imported, self.preloads = [], [], [], []
        self.imports = {}

    def add(self, name, how, referrer):
        """how: file, entry, preload or import."""
        kept = {"entry": self.entries, "import": self.imported, "preload": self.preloads}.get(how)
        if kept is not None and name not in kept:
            kept.append(name)
        if name in self.files:
            return  # reached before: a cycle, or two files importing one
        try:
            data = self.read(name)
        except (FileNotFoundError, IsADirectoryError):
            raise PageError("%s names %s, which the page's folder does not hold" % (referrer, name))
        self.files.append(name)
        if name.endswith(".html"):
            self.html(data.decode("utf-8"), name)
        elif name.endswith(".css"):
            for reference in css_references(data.decode("utf-8")):
                self.add(flat_name(reference, name), "file", name)
        elif name.endswith(".js"):
            self.imports[name] = [module_name(specifier, name) for specifier in js_imports(data.decode("utf-8"), name)]
            for imported in self.imports[name]:
                self.add(imported, "import", name)

    def html(self, text, name):
        tags = Tags()
        tags.feed(text)
        tags.close()
        for how, reference, inline in tags.found:
            if inline is not None:
                for specifier in js_imports(inline, name + "'s inline script"):
                    self.add(module_name(specifier, name), "import", name)
            else:
                self.add(flat_name(reference, name), how, name)


def walk(read, index=INDEX):
    """The Page reached from index, read(name) giving a file's bytes (FileNotFoundError if none)."""
    page = Page(read)
    page.add(index, "file", "the page")
    for name in NAMED_BY_DOCUMENTS:
        page.add(name, "file", "the scoring documents")
    return page


def walk_pages(read, pages=ENTRY_PAGES):
    """The Page of each of pages the folder holds, walked on its own (each has its own modulepreload
    links). The first is always there; a later one may be missing (the page of an older commit,
    which the benchmarks serve, has no season page)."""
    found = [walk(read, pages[0])]
    for name in pages[1:]:
        try:
            read(name)
        except (FileNotFoundError, IsADirectoryError):
            continue
        found.append(walk(read, name))
    return found


def files_of(pages):
    """The files of several pages, each once, in the order the pages reach them."""
    names = []
    for page in pages:
        names += [name for name in page.files if name not in names]
    return names


def folder_reader(folder):
    folder = Path(folder)
    return lambda name: (folder / name).read_bytes()


def page_files(folder=VIEWER):
    """The pages' file names in folder, index.html first."""
    return files_of(walk_pages(folder_reader(folder)))


def season_files(folder=VIEWER):
    """The season page's own file names, season.html first (no stylesheet of the documents)."""
    page = Page(folder_reader(folder))
    page.add(SEASON, "file", "the season")
    return page.files


def preload_problem(page):
    """What is wrong with the page's modulepreload links, or None: each module that a file imports
    (not one index.html loads itself) has one, so that a first load is not a chain of round trips,
    and no other file has one. A page of classic scripts imports nothing and needs none."""
    wanted = preloads_wanted(page)
    missing = [name for name in wanted if name not in page.preloads]
    extra = [name for name in page.preloads if name not in wanted and name not in page.entries]
    problems = []
    if missing:
        problems.append("modules without a modulepreload link: " + " ".join(missing))
    if extra:
        problems.append("modulepreload links to no imported module: " + " ".join(extra))
    return "; ".join(problems) or None


def preloads_wanted(page):
    return [name for name in page.imported if name not in page.entries]


def preload_links(page):
    return ['  <link rel="modulepreload" href="%s">' % name for name in preloads_wanted(page)]


# ---- names

def flat_name(reference, referrer):
    """The file a reference of referrer names: a plain name of the page's own folder."""
    if re.match(r"[A-Za-z][A-Za-z0-9+.-]*:|//", reference):
        raise PageError("%s: %s names a file of another server; the page loads only its own" % (referrer, reference))
    if reference.startswith("/"):
        raise PageError("%s: %s is an absolute path; the page names its files relative to itself" %
                        (referrer, reference))
    name = reference[2:] if reference.startswith("./") else reference
    if name.startswith("../") or name == "..":
        raise PageError("%s: %s names a file above the page's folder" % (referrer, reference))
    if "/" in name or "\\" in name:
        raise PageError("%s: %s names a file in a folder; the page's names stay flat (a folder beside "
                        "the page would be a profile's folder)" % (referrer, reference))
    if not NAME.fullmatch(name):
        raise PageError("%s: %r is not a plain file name (letters, digits, _ . -)" % (referrer, reference))
    return name


def module_name(specifier, referrer):
    """A module's name from an import's specifier, which must be relative (./name.js): a bare name
    needs an import map, which the page does not have."""
    if not specifier.startswith("./") and not re.match(r"[A-Za-z][A-Za-z0-9+.-]*:|/|\.\./|//", specifier):
        raise PageError("%s: import of %s: an import names a file of the page as ./name.js" % (referrer, specifier))
    name = flat_name(specifier, referrer)
    if not name.endswith(".js"):
        raise PageError("%s: import of %s: the page's modules end in .js" % (referrer, specifier))
    return name


# ---- HTML

class Tags(html.parser.HTMLParser):
    """(how, reference, inline module text) of every file a page's tags load: how is entry for a
    module script, preload for a modulepreload link, file for the rest."""

    LOADED = {"script": "src", "img": "src", "source": "src", "audio": "src", "video": "src", "iframe": "src",
              "embed": "src", "link": "href"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []
        self.inline = None

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        reference = attributes.get(self.LOADED.get(tag, ""))
        if tag == "script":
            module = (attributes.get("type") or "").strip().lower() == "module"
            if reference is None:
                self.inline = [] if module else None
                return
            self.found.append(("entry" if module else "file", reference.strip(), None))
        elif reference is not None:
            rel = (attributes.get("rel") or "").lower().split()
            self.found.append(("preload" if "modulepreload" in rel else "file", reference.strip(), None))

    def handle_data(self, data):
        if self.inline is not None:
            self.inline.append(data)

    def handle_endtag(self, tag):
        if tag == "script" and self.inline is not None:
            self.found.append(("entry", None, "".join(self.inline)))
            self.inline = None


# ---- CSS

def css_references(text):
    """The files a stylesheet loads: @import and url() of names (not data: or #fragment)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    found = re.findall(r"""@import\s+(?:url\(\s*)?["']?([^"')\s;]+)""", text)
    found += re.findall(r"""url\(\s*["']?([^"')\s]+)""", text)
    seen = []
    for reference in found:
        if not reference.startswith(("data:", "#")) and reference not in seen:
            seen.append(reference)
    return seen


# ---- JavaScript

KEYWORDS_BEFORE_EXPRESSION = {"return", "typeof", "instanceof", "in", "of", "new", "delete", "void", "throw", "case",
                              "do", "else", "yield", "await"}


def js_tokens(text):
    """The script's tokens as (kind, value): name, string (its value), number, punct (one character),
    with comments, template texts and regular expressions left out; an expression inside a template
    (${...}) is tokenized like the rest."""
    tokens, i, n = [], 0, len(text)
    braces = []  # for each open {: whether it opened a template's ${
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif c in "\"'":
            value, i = js_string(text, i)
            tokens.append(("string", value))
        elif c == "`" or (c == "}" and braces and braces[-1]):
            if c == "}":
                braces.pop()
            i = js_template(text, i + 1, braces)
            tokens.append(("template", None))
        elif c == "/" and regex_may_start(tokens):
            end = js_regex_end(text, i)
            if end is None:
                tokens.append(("punct", c))
                i += 1
            else:
                tokens.append(("regex", None))
                i = end
        elif c.isalpha() or c in "_$":
            match = re.compile(r"[\w$]+").match(text, i)
            tokens.append(("name", match.group()))
            i = match.end()
        elif c.isdigit():
            match = re.compile(r"[\w.]+").match(text, i)
            tokens.append(("number", match.group()))
            i = match.end()
        else:
            if c == "{":
                braces.append(False)
            elif c == "}" and braces:
                braces.pop()
            tokens.append(("punct", c))
            i += 1
    return tokens


def js_string(text, i):
    quote, value, i = text[i], [], i + 1
    while i < len(text) and text[i] != quote:
        if text[i] == "\\":
            i += 1
        elif text[i] == "\n":
            break
        value.append(text[i:i + 1])
        i += 1
    return "".join(value), i + 1


def js_template(text, i, braces):
    """Past a template's text from i: to its closing backtick, or into its next ${ (pushed on braces)."""
    while i < len(text):
        if text[i] == "\\":
            i += 2
        elif text[i] == "`":
            return i + 1
        elif text.startswith("${", i):
            braces.append(True)
            return i + 2
        else:
            i += 1
    return i


def regex_may_start(tokens):
    if not tokens:
        return True
    kind, value = tokens[-1]
    if kind == "punct":
        return value not in ")]"
    return kind == "name" and value in KEYWORDS_BEFORE_EXPRESSION


def js_regex_end(text, i):
    """The end of a regular expression literal at i, or None when the line ends first (a division)."""
    j, in_class = i + 1, False
    while j < len(text) and text[j] != "\n":
        c = text[j]
        if c == "\\":
            j += 2
            continue
        if c == "[":
            in_class = True
        elif c == "]":
            in_class = False
        elif c == "/" and not in_class:
            match = re.compile(r"[A-Za-z]*").match(text, j + 1)
            return match.end()
        j += 1
    return None


def js_imports(text, name):
    """The specifiers a script imports: import ... from, import "...", export ... from, import("...").
    An import() of anything but a string literal is refused: the list could not follow it."""
    tokens = js_tokens(text)
    found = []

    def at(k):
        return tokens[k] if k < len(tokens) else ("end", None)

    def after_from(k):
        while k < len(tokens) and at(k) != ("punct", ";"):
            if at(k) == ("name", "from") and at(k + 1)[0] == "string":
                return at(k + 1)[1]
            k += 1
        raise PageError("%s: an import or export without from \"...\"" % name)

    for k, token in enumerate(tokens):
        if token[0] != "name" or token[1] not in ("import", "export") or (k and at(k - 1) == ("punct", ".")):
            continue
        following = at(k + 1)
        if token[1] == "import":
            if following == ("punct", "("):
                if at(k + 2)[0] != "string" or at(k + 3)[1] not in (")", ","):
                    raise PageError("%s: import() of a name made while the page runs; the page's files are "
                                    "those its code names literally" % name)
                found.append(at(k + 2)[1])
            elif following[0] == "string":
                found.append(following[1])
            elif following[1] not in (".", ":"):  # import.meta; a key named import
                found.append(after_from(k + 1))
        elif following == ("punct", "*"):
            found.append(after_from(k + 1))
        elif following == ("punct", "{"):
            depth, j = 0, k + 1
            while j < len(tokens):
                depth += {"{": 1, "}": -1}.get(at(j)[1], 0) if at(j)[0] == "punct" else 0
                if depth == 0:
                    break
                j += 1
            if at(j + 1) == ("name", "from") and at(j + 2)[0] == "string":
                found.append(at(j + 2)[1])
    return found


def main(argv):
    options = [a for a in argv[1:] if a.startswith("--")]
    folders = [a for a in argv[1:] if not a.startswith("--")]
    if len(folders) > 1 or len(options) > 1 or set(options) - {"--preloads", "--check", "--season"}:
        sys.exit(__doc__)
    folder = folders[0] if folders else VIEWER
    try:
        pages = walk_pages(folder_reader(folder))
        season = season_files(folder) if options == ["--season"] else None
    except (PageError, UnicodeDecodeError) as error:
        sys.exit("page_files: %s" % error)
    if options == ["--preloads"]:
        print("\n".join(preload_links(pages[0])))
    elif options == ["--check"]:
        for page in pages:
            problem = preload_problem(page)
            if problem:
                sys.exit("page_files: %s: %s" % (page.files[0], problem))
    elif season is not None:
        print("\n".join(season))
    else:
        print("\n".join(files_of(pages)))


if __name__ == "__main__":
    main(sys.argv)
