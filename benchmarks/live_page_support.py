"""What the live page's measuring tools share: a race of the race host at real time in the
background, its output folder served with the page (today's or a commit's) by the project's lighttpd
configuration, headless Chromium watching it, lighttpd's access log read back, and the machine
described.
"""
import os
import platform
import re
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "serving"))
import page_files  # noqa: E402


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start(command, **options):
    options.setdefault("stdout", subprocess.DEVNULL)
    options.setdefault("stderr", subprocess.DEVNULL)
    return subprocess.Popen(command, start_new_session=True, **options)


def stop(process, timeout=30):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=timeout)


def race(work, build, cars, *arguments):
    """race_host.exe driving the real DLL through a race at real time, in the background."""
    return start([str(REPO / "tests/wine/run_under_wine.sh"), str(build / "tools/race_host/race_host.exe"),
                  "--workdir", str(work), "--dll", str(build / "InternalsPlugin.dll"), "--cars", str(cars),
                  "--sessions", "race", "--realtime", *arguments])


def wait_for_stream(work, text, count, timeout=900):
    """Until the plugin's full stream holds text count times (the race has got that far)."""
    stream = Path(work) / "Zolvarin" / "CurrentStream.xml"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if stream.read_text(errors="replace").count(text) >= count:
                return
        except OSError:
            pass
        time.sleep(0.5)
    raise SystemExit("the race never got to %r x%d" % (text, count))


def wait_for_file(path, timeout=900):
    deadline = time.monotonic() + timeout
    while not Path(path).exists():
        if time.monotonic() > deadline:
            raise SystemExit("no %s" % path)
        time.sleep(0.5)


STORY_SCRIPTS = ("ranged_file.js", "race_history.js", "story.js", "lap_chart.js", "pit_history.js",
                 "race_control.js", "results_export.js")


def page_at(commit=None):
    """The page's files (name -> bytes, serving/page_files.py's list): the checkout's viewer/, or
    viewer/ as it was at a commit (its list walked from its own index.html)."""
    if not commit:
        return {name: (REPO / "viewer" / name).read_bytes() for name in page_files.page_files()}

    def read(name):
        shown = subprocess.run(["git", "-C", str(REPO), "show", "%s:viewer/%s" % (commit, name)], capture_output=True)
        if shown.returncode != 0:
            raise FileNotFoundError(name)
        return shown.stdout

    page = page_files.walk(read)
    return {name: read(name) for name in page.files}


def put_page(folder, story=True, commit=None):
    """The page's files beside the plugin's documents, as the demo puts them (at a commit: the page
    as it was then); without story, the page without the race story's scripts (to tell its cost from
    the rest). Returns the names, for serve."""
    files = page_at(commit)
    for name, data in files.items():
        (Path(folder) / name).write_bytes(data)
    if not story:
        index = Path(folder) / "index.html"
        text = index.read_text(encoding="utf-8")
        if 'type="module"' in text:
            raise SystemExit("without the race story: its script tags are taken out of index.html, and a page "
                             "of modules has none")
        for name in STORY_SCRIPTS:
            text = text.replace('  <script src="%s"></script>\n' % name, "")
        index.write_text(text, encoding="utf-8")
    return list(files)


def serve(folder, access_log, page=None, uncompressed=False):
    """scripts/serve_live_page.sh on folder; returns (process, address). page: the names of the
    page's files to serve, when they are not today's (put_page's answer for a commit)."""
    environment = dict(os.environ, ZOLVARIN_SERVE_UNCOMPRESSED="1" if uncompressed else "0")
    if page is not None:
        environment["ZOLVARIN_PAGE_FILES"] = " ".join(page)
    port = free_port()
    process = start(["bash", str(REPO / "scripts/serve_live_page.sh"), str(folder), str(port), str(access_log)],
                    env=environment)
    wait_for_port(port)
    return process, "http://127.0.0.1:%d/" % port


def wait_for_port(port, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.1)
    raise SystemExit("nothing listens on port %d" % port)


def chromium_flags(profile, width=1920, height=1080):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + str(profile),
             "--window-size=%d,%d" % (width, height)]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


def watch(address, profile, *extra):
    """A headless Chromium viewer of the page, in the background."""
    return start(["chromium"] + chromium_flags(profile) + list(extra) + [address])


def access_entries(log):
    """lighttpd's access log as (status, bytes sent with headers, file name)."""
    entries = []
    for line in Path(log).read_text().splitlines():
        status, _, sent, request = line.split(" ", 3)
        entries.append((int(status), int(sent), request.split()[1].lstrip("/").split("?")[0]))
    return entries


def machine():
    """One line on the machine: processor, cores, memory, system, Chromium and lighttpd versions."""
    model = ""
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    memory = 0
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal"):
            memory = int(line.split()[1]) // (1024 * 1024)
    versions = []
    for command in (["chromium", "--version"], ["lighttpd", "-v"]):
        try:
            out = subprocess.run(command, capture_output=True, text=True, timeout=30).stdout.strip()
            versions.append(re.sub(r"\s+-.*$", "", out.splitlines()[0]) if out else command[0])
        except (OSError, subprocess.TimeoutExpired):
            versions.append(command[0] + " missing")
    return "%s, %d cores, %d GB, %s %s; %s" % (model, os.cpu_count() or 0, memory, platform.system(),
                                             platform.release(), ", ".join(versions))
