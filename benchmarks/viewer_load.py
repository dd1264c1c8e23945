#!/usr/bin/env python3
"""How many viewers one server holds: the project's lighttpd configuration (as scripts/serve_live_page.sh
makes it) and its nginx configuration (the one the release package ships), both made by
serving/server_config.py, on 127.0.0.1, serving a race of the race host at real time, under 1,000
simulated viewers polling as the page does, for 20 and 128 cars.

The load generator is Debian's wrk (installed here if missing, not by the tests): 1,000 connections,
one per viewer, each sending three requests a second: CurrentScoring.xml with gzip accepted
(while a race runs it changes five times a second, so every poll's conditional request gets it
whole), and both streams' ends by Range, as the page reads them (a suffix range of the size of the
page's answers stands in). The run is bounded: 30 s of load, wrk's 5 s timeout. The open-file
limits are raised for the 1,000 connections (here, by server.max-fds in lighttpd and by
worker_rlimit_nofile and worker_connections in nginx). wrk shares the machine's cores with the server
(and with the race under Wine): the figures are a floor for a server of its own. CPU is the server's
(lighttpd's one process; nginx's master and worker), in % of one core.

--against COMMIT (repeatable) serves the same race with the serving configuration of COMMIT too (its
serving/, today's page files), each server's right before today's, so that a change to the configuration is
measured side by side. A configuration that keeps a compression cache (deflate.cache-dir) runs with
the bound keeper scripts/serve_live_page.sh runs beside it; its files and bytes at the end are shown.

Usage: python3 benchmarks/viewer_load.py [WIN64_BUILD_DIR] [--cars 20,128] [--viewers 1000] [--seconds 30]
                                         [--server lighttpd,nginx] [--against COMMIT]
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

FILES_LIMIT = 65536
# Where serve_live_page.sh keeps its state when it can: in memory.
MEMORY = Path("/dev/shm")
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
# Made in the serving/ of a tree: a server's configuration, as its server_config.py makes it.
MAKE_CONFIG = r"""
import sys
sys.path.insert(0, sys.argv[1])
import server_config
server, folder, port, state, names = sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6].split()
if server == "lighttpd":
    sys.stdout.write(server_config.lighttpd_config(folder, port, state, page_names=names))
else:
    sys.stdout.write(server_config.nginx_config(folder, "127.0.0.1:%d" % port, page_names=names))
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


def serving_tree(commit, work):
    """The folder of a tree's serving/ and viewer/: the checkout's, or a commit's unpacked into work."""
    if not commit:
        return live.REPO
    tree = Path(tempfile.mkdtemp(prefix="serving-", dir=work))
    archive = subprocess.run(["git", "-C", str(live.REPO), "archive", commit, "serving", "viewer"],
                             capture_output=True, check=True).stdout
    subprocess.run(["tar", "-x", "-C", str(tree)], input=archive, check=True)
    return tree


def configuration(tree, server, folder, port, state, names):
    return subprocess.run([sys.executable, "-c", MAKE_CONFIG, str(tree / "serving"), server, str(folder), str(port),
                           str(state), " ".join(names)], capture_output=True, text=True, check=True).stdout


def lighttpd(tree, folder, state, names, files):
    port = live.free_port()
    config = configuration(tree, "lighttpd", folder, port, state, names)
    config += "server.max-fds = %d\nserver.max-connections = %d\n" % (files, files // 2)
    (state / "lighttpd.conf").write_text(config)
    processes = [live.start([shutil.which("lighttpd") or "/usr/sbin/lighttpd", "-D", "-f",
                             str(state / "lighttpd.conf")])]
    cache = re.search(r'^deflate\.cache-dir = "(.*)"$', config, re.M)
    if cache:  # as serve_live_page.sh keeps it
        processes.append(live.start([sys.executable, str(tree / "serving" / "compression_cache.py"), cache.group(1)]))
    live.wait_for_port(port)
    return processes, port, Path(cache.group(1)) if cache else None


def nginx(tree, folder, state, names, files):
    port = live.free_port()
    config = configuration(tree, "nginx", folder, port, state, names)
    config = config.replace("worker_connections 1024;", "worker_connections %d;" % (files // 2))
    config = "worker_rlimit_nofile %d;\n" % files + config
    (state / "logs").mkdir()
    (state / "nginx.conf").write_text(config)
    directives = "daemon off; pid %s;" % (state / "nginx.pid")
    if os.geteuid() == 0:
        directives += " user root;"  # the workers read the race's folder
    process = live.start([shutil.which("nginx") or "/usr/sbin/nginx", "-p", str(state) + "/", "-c",
                          str(state / "nginx.conf"), "-g", directives])
    live.wait_for_port(port)
    cache = re.search(r"proxy_cache_path (\S+)", config)
    return [process], port, (state / cache.group(1)) if cache else None


def cpu_seconds(pid):
    """CPU time of a process and of its children (nginx's workers), waited for or running."""
    total = 0.0
    for task in [pid] + children(pid):
        try:
            fields = Path("/proc/%d/stat" % task).read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def children(pid):
    try:
        found = [int(n) for n in Path("/proc/%d/task/%d/children" % (pid, pid)).read_text().split()]
    except OSError:
        return []
    return found + [grandchild for child in found for grandchild in children(child)]


def parse(output):
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))

    def percentile(name):
        found = re.search(r"%s%%\s+([\d.]+)(us|ms|s)\b" % name, output)
        return float(found.group(1)) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[found.group(2)]

    errors = re.search(r"Socket errors: (.*)", output)
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    return (rate, percentile("50"), percentile("99"), errors.group(1) if errors else "none",
            int(bad.group(1)) if bad else 0)


def cache_size(folder):
    if folder is None or not folder.exists():
        return None
    sizes = [path.stat().st_size for path in folder.rglob("*") if path.is_file()]
    return len(sizes), sum(sizes)


def load(server, tree, folder, work, names, viewers, seconds, files):
    state = Path(tempfile.mkdtemp(prefix="load-", dir=MEMORY if MEMORY.is_dir() else work))
    processes, port, cache = (lighttpd if server == "lighttpd" else nginx)(tree, folder, state, names, files)
    script = state / "viewer.lua"
    script.write_text(VIEWER_SCRIPT)
    try:
        before = cpu_seconds(processes[0].pid)
        started = time.monotonic()
        result = subprocess.run(["wrk", "-t", "2", "-c", str(viewers), "-d", "%ds" % seconds, "--timeout", "5s",
                                 "--latency", "-s", str(script), "http://127.0.0.1:%d/" % port],
                                capture_output=True, text=True, timeout=seconds + 60)
        elapsed = time.monotonic() - started
        cpu = (cpu_seconds(processes[0].pid) - before) / elapsed * 100
        kept = cache_size(cache)
    finally:
        for process in processes:
            live.stop(process)
        shutil.rmtree(state, ignore_errors=True)
    return parse(result.stdout) + (cpu, kept)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=str(live.REPO / "build" / "win64"))
    parser.add_argument("--cars", default="20,128")
    parser.add_argument("--viewers", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--server", default="lighttpd,nginx", help="lighttpd, nginx or both, comma-separated")
    parser.add_argument("--against", metavar="COMMIT", action="append", default=[],
                        help="the serving configuration of COMMIT too, right before (repeatable)")
    options = parser.parse_args()
    servers = options.server.split(",")
    if not set(servers) <= {"lighttpd", "nginx"}:
        parser.error("--server: lighttpd, nginx or both")
    install_wrk()
    limit = raise_file_limit()
    print("machine:", live.machine())
    print("open files allowed: %d; wrk: %s; %s" % (
        limit, subprocess.run(["wrk", "-v"], capture_output=True, text=True).stdout.split("\n")[0].strip(),
        subprocess.run(["nginx", "-v"], capture_output=True, text=True).stderr.strip()))
    print("%5s  %-8s %-14s %8s  %10s  %7s  %7s  %6s  %-18s %s" % (
        "cars", "server", "configuration", "viewers", "requests/s", "p50 ms", "p99 ms", "CPU %", "cache",
        "errors; load average"))
    for cars in [int(n) for n in options.cars.split(",")]:
        work = Path(tempfile.mkdtemp(prefix="viewer-load-"))
        race = None
        try:
            trees = [("at " + commit[:7], serving_tree(commit, work)) for commit in options.against]
            trees.append(("today", live.REPO))
            race = live.race(work, Path(options.build), cars, "--laps", "5")
            live.wait_for_stream(work, " lap=1 point=0 ", cars * 3 // 4)
            names = live.put_page(work / "Zolvarin")
            for server in servers:
                for what, tree in trees:
                    rate, p50, p99, errors, bad, cpu, kept = load(server, tree, work / "Zolvarin", work, names,
                                                                  options.viewers, options.seconds, limit)
                    cache = "%d files, %.1f MB" % (kept[0], kept[1] / 1e6) if kept else "none"
                    print("%5d  %-8s %-14s %8d  %10.0f  %7.1f  %7.1f  %6.0f  %-18s sockets %s, non-2xx/3xx %d; %s"
                          % (cars, server, what, options.viewers, rate, p50, p99, cpu, cache, errors, bad,
                             " ".join(Path("/proc/loadavg").read_text().split()[:3])))
        finally:
            live.stop(race)
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)  # each figure as it is measured
    main()
