#!/usr/bin/env python3
"""How many viewers one server holds: the project's lighttpd configuration (serving/server_config.py,
as scripts/serve_live_page.sh makes it) on 127.0.0.1, serving a race of the race host at real time,
under 1,000 simulated viewers polling as the page does, for 20 and 128 cars.

The load generator is Debian's wrk (installed here if missing, not by the tests): 1,000 connections,
one per viewer, each sending three requests a second: CurrentScoring.xml with gzip accepted
(while a race runs it changes five times a second, so every poll's conditional request gets it
whole), and both streams' ends by Range, as the page reads them (a suffix range of the size of the
page's answers stands in). The run is bounded: 30 s of load, wrk's 5 s timeout. The open-file
limits are raised for the 1,000 connections (here and, by server.max-fds, in lighttpd). wrk shares
the machine's cores with lighttpd (and with the race under Wine): the figures are a floor for a
server of its own.

Each field size runs twice: as configured (the project sets no deflate.cache-dir, so every whole
answer of the scoring document is compressed anew) and with lighttpd's compression cache.

Usage: python3 benchmarks/viewer_load.py [WIN64_BUILD_DIR] [--cars 20,128] [--viewers 1000] [--seconds 30]
"""
import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import live_page_support as live

sys.path.insert(0, str(live.REPO / "serving"))
import server_config  # noqa: E402

FILES_LIMIT = 65536
VIEWER_SCRIPT = r"""
-- One viewer per connection, three requests a second, as the live page polls during a race: the
-- scoring document whole, gzip accepted (it changes five times a second, so the page's conditional
-- request gets it whole at every poll), and each stream's end by Range (the page asks from 128
-- bytes before the length it read; a suffix range of the size of its answers stands in, since wrk
-- keeps no state per connection).
local files = {"/CurrentScoring.xml", "/CurrentStreamFiltered.xml", "/CurrentStream.xml"}
local tails = {nil, "bytes=-256", "bytes=-512"}
local turn = 0

function delay()
  return 333
end

function request()
  turn = turn % 3 + 1
  local headers = {["Accept-Encoding"] = "gzip"}
  if tails[turn] then
    headers["Range"] = tails[turn]
  end
  return wrk.format("GET", files[turn], headers)
end
"""


def install_wrk():
    if shutil.which("wrk"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print("installing Debian's wrk (apt-get install wrk)")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "wrk"], check=True, stdout=subprocess.DEVNULL)


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = FILES_LIMIT if hard == resource.RLIM_INFINITY else max(hard, FILES_LIMIT)
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, wanted))
    except (ValueError, OSError):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def lighttpd(folder, state, cached, files):
    port = live.free_port()
    config = server_config.lighttpd_config(str(folder), port, str(state))
    config += "server.max-fds = %d\nserver.max-connections = %d\n" % (files, files // 2)
    if cached:
        (state / "deflate-cache").mkdir()
        config += 'deflate.cache-dir = "%s"\n' % (state / "deflate-cache")
    (state / "lighttpd.conf").write_text(config)
    process = live.start([shutil.which("lighttpd") or "/usr/sbin/lighttpd", "-D", "-f", str(state / "lighttpd.conf")])
    live.wait_for_port(port)
    return process, port


def cpu_seconds(pid):
    fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def parse(output):
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)\b", output)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    errors = re.search(r"Socket errors: (.*)", output)
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    return rate, float(p99.group(1)) * scale, errors.group(1) if errors else "none", int(bad.group(1)) if bad else 0


def load(folder, work, viewers, seconds, cached, files):
    state = Path(tempfile.mkdtemp(prefix="load-", dir=work))
    server, port = lighttpd(folder, state, cached, files)
    script = state / "viewer.lua"
    script.write_text(VIEWER_SCRIPT)
    try:
        before = cpu_seconds(server.pid)
        started = time.monotonic()
        result = subprocess.run(["wrk", "-t", "2", "-c", str(viewers), "-d", "%ds" % seconds, "--timeout", "5s",
                                 "--latency", "-s", str(script), "http://127.0.0.1:%d/" % port],
                                capture_output=True, text=True, timeout=seconds + 60)
        elapsed = time.monotonic() - started
        cpu = (cpu_seconds(server.pid) - before) / elapsed * 100
    finally:
        live.stop(server)
    rate, p99, errors, bad = parse(result.stdout)
    cache = sum(1 for _ in (state / "deflate-cache").rglob("*") if _.is_file()) if cached else 0
    return rate, p99, cpu, errors, bad, cache


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(live.REPO / "build" / "win64"))
    parser.add_argument("--cars", default="20,128")
    parser.add_argument("--viewers", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=30)
    options = parser.parse_args()
    install_wrk()
    limit = raise_file_limit()
    print("machine:", live.machine())
    print("open files allowed: %d; wrk: %s" % (limit, subprocess.run(["wrk", "-v"], capture_output=True,
                                                                     text=True).stdout.split("\n")[0].strip()))
    print("%5s  %-22s %8s  %12s  %10s  %9s  %s" % ("cars", "compression", "viewers", "requests/s", "p99 ms",
                                                  "CPU %", "errors"))
    for cars in [int(n) for n in options.cars.split(",")]:
        work = Path(tempfile.mkdtemp(prefix="viewer-load-"))
        race = None
        try:
            race = live.race(work, Path(options.build), cars, "--laps", "5")
            live.wait_for_stream(work, " lap=1 point=0 ", cars * 3 // 4)
            live.put_page(work / "Zolvarin")
            for cached in (False, True):
                rate, p99, cpu, errors, bad, cache = load(work / "Zolvarin", work, options.viewers, options.seconds,
                                                          cached, limit)
                what = "cached (%d files)" % cache if cached else "each answer anew"
                print("%5d  %-22s %8d  %12.0f  %10.1f  %9.0f  sockets %s, non-2xx/3xx %d" % (
                    cars, what, options.viewers, rate, p99, cpu, errors, bad))
        finally:
            live.stop(race)
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)  # each figure as it is measured
    main()
