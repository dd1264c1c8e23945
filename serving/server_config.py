#!/usr/bin/env python3
"""Makes the live page's server configurations from serving/served_files.ini, so that lighttpd (the
demo and the tests) and nginx (Windows servers, shipped in the release package) serve the same files
with the same headers, and refuse everything else.

Usage: server_config.py lighttpd FOLDER PORT STATE_FOLDER [ACCESS_LOG]   (lighttpd.conf on stdout; the
           script it runs at every answer and the folder of its compressed copies go in STATE_FOLDER)
       server_config.py nginx [--no-sessions] [FOLDER]   (the nginx configuration; without FOLDER, for
           Windows)
ZOLVARIN_SERVE_UNCOMPRESSED=1 leaves compression out of the lighttpd one. The kept sessions (the kinds
with sessions = yes) are served unless switched off: ZOLVARIN_SERVE_SESSIONS=0 for lighttpd,
--no-sessions for nginx; then every name of the Sessions folder is refused. The page's files are those
serving/page_files.py lists for viewer/; ZOLVARIN_PAGE_FILES (names, space-separated) stands for them
in the lighttpd one, to serve another version of the page (its kinds' patterns still bound them).
"""
import configparser
import os
import re
import sys
from pathlib import Path

import page_files

SERVED_FILES = Path(__file__).resolve().parent / "served_files.ini"
NAME = "[A-Za-z_]+"  # what * stands for: letters and underscores, so no dot, no folder
INDEX = "index.html"
# The simulator's folder of a Steam install; the shipped nginx configuration says to change it.
WINDOWS_FOLDER = "C:/Program Files (x86)/Steam/steamapps/common/rFactor 2/Zolvarin"
WINDOWS_LISTEN = "127.0.0.1:8080"
SETTINGS = ("files", "pattern", "type", "compress", "page", "replaced", "sessions")
# What a pattern may be made of: it spells out the characters it matches (a dot only as "[.]", no
# backslash, so no class such as \S), so that no request's text can reach a name outside it.
PATTERN_CHARACTERS = re.compile(r"[A-Za-z0-9_/\-\[\]{}()|?,]+")
# Every answer carries it (the README says so); an answer that has it has been given a kind's headers.
MARK = ("X-Content-Type-Options", "nosniff")
ANSWER_SCRIPT = "answer_headers.lua"
# zlib's fastest (nginx's default): nginx compresses whole answers anew for each viewer's poll.
COMPRESSION_LEVEL = 1
# lighttpd's compressed copies, in its state folder.
CACHE_FOLDER = "compressed"


class Kind:
    def __init__(self, name, section):
        self.name = name
        self.names = section.get("files", "").split()
        self.regex = section.get("pattern", "")
        self.sessions = section.get("sessions", "no") == "yes"
        self.type = section.get("type", "")
        self.compress = section.get("compress", "no") == "yes"
        self.page = section.get("page", "no") == "yes"
        self.replaced = section.get("replaced", "no") == "yes"
        self.headers = [(key, value) for key, value in section.items() if key not in SETTINGS]

    def pattern(self, index=True):
        """A regular expression of the URL paths of the kind; with index, the folder's own address
        belongs to the kind of its index file."""
        names = [re.escape(name).replace(r"\*", NAME) for name in self.names]
        if self.regex:
            names.append("(%s)" % self.regex)  # its own group: an alternation in it stays inside
        if index and self.matches(INDEX):
            names.append("")
        # \z, not $: PCRE's $ also matches before a last newline, so that nginx would take a path of
        # a served name and a %0A for that kind (and look for a file of that name).
        return "^/(%s)\\z" % "|".join(names) if names else "^$"  # no name: no URL path (each has its /)

    def matches(self, name):
        if self.regex and re.fullmatch("(%s)" % self.regex, name):
            return True
        return any(re.fullmatch(re.escape(own).replace(r"\*", NAME), name) for own in self.names)


def load(path=SERVED_FILES, page_names=None, sessions=True):
    """(the served kinds, the refused kind), checked: no name in two kinds, one type per ending. A
    kind of the page serves those of page_names (by default the page's files of viewer/) that its
    patterns match, and every one of them has such a kind. Without sessions, the kinds of the kept
    sessions are left out, so that their names are refused."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # header names keep their case
    parser.read(path, encoding="utf-8")
    kinds = [Kind(name, parser[name]) for name in parser.sections()]
    served = [kind for kind in kinds if kind.name != "refused" and (sessions or not kind.sessions)]
    refused = next(kind for kind in kinds if kind.name == "refused")
    for kind in kinds:
        if MARK not in kind.headers:
            raise ValueError("[%s] lacks %s: %s" % (kind.name, *MARK))
        check_pattern(kind)
    if page_names is None:
        page_names = page_files.page_files()
    page_kinds = [kind for kind in served if kind.page]
    for name in page_names:
        if not any(kind.matches(name) for kind in page_kinds):
            raise ValueError("the page's file %s is of no kind of the page" % name)
    for kind in page_kinds:
        kind.names = [name for name in page_names if kind.matches(name)]
    for kind in served:
        for name in kind.names:
            others = [other.name for other in served if other is not kind and other.matches(name.replace("*", "x"))]
            if others:
                raise ValueError("%s of [%s] is also a name of [%s]" % (name, kind.name, others[0]))
    types = {}
    for kind in served:
        for ending in endings(kind):
            if types.setdefault(ending, kind.type) != kind.type:
                raise ValueError("files ending in %s get two types" % ending)
    return served, refused


def check_pattern(kind):
    """A pattern is a folder's names of one ending: it begins with the folder, ends with its ending,
    is made of the characters PATTERN_CHARACTERS allows and has no alternation outside a group (which
    would let a name leave the folder); the kind lists no names beside it."""
    if not kind.regex:
        return
    depth, top_level_choice = 0, False
    for character in kind.regex:
        depth += {"(": 1, ")": -1}.get(character, 0)
        top_level_choice = top_level_choice or (character == "|" and depth == 0)
    ending = re.fullmatch(r"[A-Za-z]+/.*\[\.\][A-Za-z]+", kind.regex)
    if kind.names or top_level_choice or depth or not ending or \
            not PATTERN_CHARACTERS.fullmatch(kind.regex.replace("[.]", "")):
        raise ValueError("[%s]'s pattern is not a folder's names of one ending: %s" % (kind.name, kind.regex))
    re.compile(kind.regex)


def endings(kind):
    found = {Path(name).suffix for name in kind.names}
    if kind.regex:
        found.add("." + kind.regex.rsplit("[.]", 1)[1])
    return sorted(found)


def kind_of(name, served):
    """The kind a request for name (a URL path without its leading /) is answered as, or None."""
    return next((kind for kind in served if kind.matches(name or INDEX)), None)


def types_by_ending(served):
    return sorted({(ending, kind.type) for kind in served for ending in endings(kind)})


def mime(content_type):
    """The type without its parameters; a parameter other than the UTF-8 charset is refused."""
    base, _, parameter = content_type.partition(";")
    if parameter.strip() not in ("", "charset=utf-8"):
        raise ValueError("a type's only parameter can be charset=utf-8: %s" % content_type)
    return base


def quoted(text):
    """A string of either configuration: nginx and lighttpd both take \\" for a quote; lighttpd keeps
    any other backslash as it is (regular expressions here hold no quote)."""
    return '"%s"' % text.replace('"', '\\"')


# ---- lighttpd

def lighttpd_config(folder, port, state, access_log=None, compress=True, path=SERVED_FILES, page_names=None,
                    sessions=True):
    served, refused = load(path, page_names, sessions)
    script = os.path.join(state, ANSWER_SCRIPT)
    with open(script, "w", encoding="utf-8") as f:
        f.write(lighttpd_answer_script(refused))
    # mod_setenv before mod_access, so that a refusal carries the refused kind's headers; mod_magnet
    # last, so that it sees every answer as the others left it.
    modules = ["mod_setenv", "mod_access", "mod_accesslog"] + (["mod_deflate"] if compress else []) + ["mod_magnet"]
    lines = [
        "server.modules = (%s)" % ", ".join(quoted(m) for m in modules),
        "server.document-root = %s" % quoted(folder),
        'server.bind = "127.0.0.1"',
        "server.port = %d" % int(port),
        "server.pid-file = %s" % quoted(os.path.join(state, "pid")),
        "server.errorlog = %s" % quoted(os.path.join(state, "error.log")),
        "# The plugin replaces the scoring document five times a second: every answer looks at the file anew.",
        'server.stat-cache-engine = "disable"',
        "# A link in the folder named like a served file would serve a file from elsewhere.",
        'server.follow-symlink = "disable"',
        "index-file.names = (%s)" % quoted(INDEX),
        "mimetype.assign = (%s)" % ", ".join("%s => %s" % (quoted(e), quoted(t)) for e, t in types_by_ending(served)),
    ]
    if compress:
        types = sorted({mime(kind.type) for kind in served if kind.compress})
        lines.append("deflate.mimetypes = (%s)" % ", ".join(quoted(t) for t in types))
        lines.append('deflate.allowed-encodings = ("gzip", "deflate")')
        lines.append("deflate.compression-level = %d" % COMPRESSION_LEVEL)
        # Each version of a file compressed once, kept under its ETag; serve_live_page.sh runs
        # compression_cache.py beside lighttpd, which never removes a copy, to bound it.
        cache = os.path.join(state, CACHE_FOLDER)
        os.makedirs(cache, exist_ok=True)
        lines.append("deflate.cache-dir = %s" % quoted(cache))
    if access_log:
        lines.append("accesslog.filename = %s" % quoted(access_log))
        lines.append('accesslog.format = "%s %b %O \\"%r\\""')
    lines.append("# Refused unless a block below serves it.")
    lines.append('url.access-deny = ("")')
    lines.append("setenv.set-response-header = (%s)" % lighttpd_headers(refused))
    lines.append("# Marks the answers that no block reaches and makes the 416 itself (%s)." % ANSWER_SCRIPT)
    lines.append("magnet.attract-response-start-to = (%s)" % quoted(script))
    for kind in served:
        lines.append("$HTTP[\"url\"] =~ %s {  # %s" % (quoted(kind.pattern()), kind.name))
        lines.append("  url.access-deny = ()")
        lines.append("  setenv.set-response-header = (%s)" % lighttpd_headers(kind))
        if compress and not kind.compress:
            lines.append("  deflate.mimetypes = ()")
        lines.append("}")
    return "\n".join(lines) + "\n"


def lighttpd_headers(kind):
    return ", ".join("%s => %s" % (quoted(key), quoted(value)) for key, value in kind.headers)


def lighttpd_answer_script(refused):
    """mod_magnet's script at the start of every answer. lighttpd answers some requests before any
    condition of its configuration applies (a %00 in the path, a POST without a length, a method it
    does not know...), which mod_setenv never marks: they get the refused kind's headers here. And
    lighttpd decides that a Range is past the end only after every module's last look at the answer,
    then drops every header: the script answers those 416s itself, as lighttpd would, headers kept."""
    template = (Path(__file__).resolve().parent / ANSWER_SCRIPT).read_text(encoding="utf-8")
    marks = "\n".join("  answer[%s] = %s" % (lua_string(key), lua_string(value)) for key, value in refused.headers)
    place = "  -- the refused kind's headers\n"
    if place not in template:
        raise ValueError("%s has no place for the refused kind's headers" % ANSWER_SCRIPT)
    return template.replace(place, marks + "\n")


def lua_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


# ---- nginx

def nginx_config(folder=WINDOWS_FOLDER, listen=WINDOWS_LISTEN, path=SERVED_FILES, page_names=None, sessions=True):
    served, refused = load(path, page_names, sessions)
    compressed = sorted({mime(kind.type) for kind in served if kind.compress} - {"text/html"})
    # nginx adds the charset to the types named in charset_types (text/html always): a charset in
    # a type itself would keep gzip_types from matching it.
    with_charset = sorted({mime(kind.type) for kind in served if kind.type.endswith("; charset=utf-8")})
    lines = [
        "# Zolvarin: nginx serving the live timing page and the documents it reads, and nothing else",
        "# (not Zolvarin.log, nor any other file of the folder), each with headers that keep the host's",
        "# texts from running in a browser. Made from serving/served_files.ini of the Zolvarin sources.",
        "#",
        "# nginx for Windows (nginx.org) unpacked into C:\\nginx: copy this file to",
        "# C:\\nginx\\conf\\zolvarin.conf, set root below to your Zolvarin folder (with UseSubfolders=1,",
        "# Zolvarin/<profile>, holding a copy of the page), then, in C:\\nginx:",
        "#     nginx.exe -c conf\\zolvarin.conf             (start; the page is http://127.0.0.1:8080/)",
        "#     nginx.exe -c conf\\zolvarin.conf -s quit     (stop)",
        "# To let other machines watch, listen on 8080 alone and open the port in the firewall.",
        "# nginx on Windows follows links: keep no links in the folder.",
        "",
        "worker_processes 1;",
        "",
        "events {",
        "    worker_connections 1024;",
        "}",
        "",
        "http {",
        "    server_tokens off;",
        "    access_log logs/zolvarin-access.log;",
        "    types {",
    ]
    lines += ["        %s %s;" % (mime(t), e.lstrip(".")) for e, t in types_by_ending(served)]
    lines += [
        "    }",
        "    default_type application/octet-stream;",
        "    charset utf-8;",
        "    charset_types %s;" % " ".join(t for t in with_charset if t != "text/html"),
        "    gzip on;",
        "    gzip_vary on;",
        "    gzip_comp_level %d;" % COMPRESSION_LEVEL,
        "    gzip_types %s;" % " ".join(compressed),
        "",
        "    server {",
        "        listen %s;" % listen,
        "        root %s;" % quoted(folder),
        "        index %s;" % INDEX,
        "        # An HTTP/0.9 answer has no headers at all: such a request is closed unanswered.",
        '        if ($server_protocol !~ "^HTTP/") {',
        "            return 444;",
        "        }",
        "        # Answers made before a location is chosen (a malformed request) get the refusal's headers.",
    ]
    lines += nginx_headers(refused, "        ")
    lines += [
        "        # nginx makes its 416 by sending the answer's headers through add_header a second time, so",
        "        # that each came twice: answered here instead, with the headers of the first time once.",
        "        error_page 416 @unsatisfiable;",
        "        location @unsatisfiable {",
        '            add_header %s "" always;  # an empty header: none of the ones above again' % MARK[0],
        "            return 416;",
        "        }",
        "",
        "        location = / {",
        "        }",
    ]
    first_of_sessions = next((kind for kind in served if kind.sessions), None)
    for kind in served:
        lines.append("")
        if kind is first_of_sessions:
            lines += ["        # The kept sessions of the Sessions folder, a season of every session's chat among them:",
                      "        # delete the blocks from here to the one of \"location /\" to refuse them all (as the",
                      "        # configuration made with server_config.py nginx --no-sessions does)."]
        lines.append("        # %s" % kind.name)
        lines.append("        location ~ %s {" % quoted(kind.pattern(index=False)))
        lines += nginx_headers(kind)
        if not kind.compress:
            lines.append("            gzip off;")
        if kind.replaced:
            # Two versions in one second at one length share nginx's ETag and Last-Modified: a 304
            # would keep a reader on the older one.
            lines += ["            etag off;", "            if_modified_since off;"]
        lines.append("        }")
    lines += ["", "        location / {"] + nginx_headers(refused) + ["            return 403;", "        }",
                                                                         "    }", "}"]
    return "\n".join(lines) + "\n"


def nginx_headers(kind, indent="            "):
    return ["%sadd_header %s %s always;" % (indent, key, quoted(value)) for key, value in kind.headers]


def main(argv):
    try:
        write(argv)
    except ValueError as error:  # a fault of served_files.ini or of the page's list, named
        sys.exit("server_config: %s" % error)


def write(argv):
    if len(argv) in (5, 6) and argv[1] == "lighttpd":
        compress = os.environ.get("ZOLVARIN_SERVE_UNCOMPRESSED", "0") != "1"
        sessions = os.environ.get("ZOLVARIN_SERVE_SESSIONS", "1") != "0"
        names = os.environ.get("ZOLVARIN_PAGE_FILES")
        sys.stdout.write(lighttpd_config(argv[2], argv[3], argv[4], argv[5] if len(argv) > 5 else None, compress,
                                         page_names=names.split() if names is not None else None,
                                         sessions=sessions))
    elif len(argv) >= 2 and argv[1] == "nginx":
        arguments = argv[2:]
        sessions = "--no-sessions" not in arguments
        arguments = [argument for argument in arguments if argument != "--no-sessions"]
        if len(arguments) > 1 or any(argument.startswith("--") for argument in arguments):
            sys.exit(__doc__)
        sys.stdout.write(nginx_config(*arguments, sessions=sessions))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
