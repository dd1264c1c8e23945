#!/usr/bin/env python3
"""The live page's own cost per poll in Chromium, during a real-time race of the race host.

race_host.exe drives the real DLL through a real-time race (128 cars unless --cars says otherwise);
the page's files are put beside the plugin's documents, as the package installs them, and served by
scripts/serve_live_page.sh. Once the race runs, one headless Chromium per view opens the page at
1920x1080 (400x860 for the phone) and, through its DevTools protocol, the main thread's time is read
before and after WATCH_SECONDS: script, style and layout, and all tasks, divided by the polls the
page made meanwhile, with the DOM's size at the end: the Nodes metric (every node, garbage not yet
collected included) and the elements in the document. Script time is taken from a trace of the renderer's main thread, as
DevTools' "Scripting" counts it: the union of its script events (timers, microtasks, function calls,
script evaluation); style, layout and all tasks from the Performance metrics. The views run one after
another, so that they do not share the cores.

Usage: python3 benchmarks/viewer_poll_time.py [WIN64_BUILD_DIR] [--cars N] [--page COMMIT]
--page measures the page as it was at COMMIT (its viewer/ files), for a figure before a change.
"""
import argparse
import base64
import json
import os
import shutil
import socket
import struct
import tempfile
import time
import urllib.request
from pathlib import Path

from live_page_support import chromium_flags, free_port, put_page, serve, start, stop

REPO = Path(__file__).resolve().parents[1]
SETTLE_SECONDS = 25  # past the start: the race is running when the first view opens
WATCH_SECONDS = 20
VIEWS = [("tower, 1920 px", "", 1920, 1080), ("grouped by class", "?group=class", 1920, 1080),
         ("phone, 400 px", "", 400, 860), ("tower overlay", "?overlay=tower", 1920, 1080)]


class DevTools:
    """The smallest client of Chromium's DevTools protocol: one page's WebSocket, text frames."""

    def __init__(self, url):
        host_port, path = url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.socket = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host_port, key))
                            .encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            answer += self.socket.recv(1)
        if b" 101 " not in answer.split(b"\r\n")[0]:
            raise RuntimeError("no WebSocket: %r" % answer)
        self.next_id = 0
        self.events = []  # messages that came while waiting for an answer

    def exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            data += chunk
        return data

    def send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        head = bytes([0x81])
        if len(payload) < 126:
            head += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        self.socket.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def receive(self):
        first, second = self.exactly(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self.exactly(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self.exactly(8))[0]
        payload = self.exactly(length)
        return payload.decode() if first & 0x0F == 1 else None

    def call(self, method, **params):
        self.next_id += 1
        self.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = self.message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def message(self):
        text = self.receive()
        return json.loads(text) if text else {}

    def trace(self):
        """Ends the trace begun by Tracing.start; its events."""
        self.call("Tracing.end")
        collected = []
        while True:
            message = self.events.pop(0) if self.events else self.message()
            if message.get("method") == "Tracing.dataCollected":
                collected.extend(message["params"]["value"])
            elif message.get("method") == "Tracing.tracingComplete":
                return collected


SCRIPT_EVENTS = {"EvaluateScript", "FunctionCall", "TimerFire", "RunMicrotasks", "EventDispatch",
                 "FireAnimationFrame", "v8.compile", "v8.run", "v8.callFunction", "V8.Execute"}


def script_seconds(events):
    """The time the renderer's main thread spent in script: the union of its script events."""
    main = {(e["pid"], e["tid"]) for e in events if e.get("ph") == "M" and e.get("name") == "thread_name"
            and e.get("args", {}).get("name") == "CrRendererMain"}
    spans, open_spans = [], {}
    for e in events:
        if (e.get("pid"), e.get("tid")) not in main or e.get("name") not in SCRIPT_EVENTS:
            continue
        if e.get("ph") == "X":
            spans.append((e["ts"], e["ts"] + e.get("dur", 0)))
        elif e.get("ph") == "B":
            open_spans.setdefault((e["tid"], e["name"]), []).append(e["ts"])
        elif e.get("ph") == "E" and open_spans.get((e["tid"], e["name"])):
            spans.append((open_spans[(e["tid"], e["name"])].pop(), e["ts"]))
    total, end = 0, None
    for begin, finish in sorted(spans):
        if end is None or begin > end:
            total += finish - begin
            end = finish
        elif finish > end:
            total += finish - end
            end = finish
    return total / 1e6


def metrics(tools):
    return {entry["name"]: entry["value"] for entry in tools.call("Performance.getMetrics")["metrics"]}


def polls(tools):
    answer = tools.call("Runtime.evaluate", expression="Number(document.body.dataset.polls || 0)")
    return answer["result"]["value"]


def measure_view(url, width, height, profile):
    port = free_port()
    flags = chromium_flags(profile, width, height) + ["--remote-debugging-port=%d" % port]
    browser = start(["chromium"] + flags + [url])
    try:
        deadline = time.monotonic() + 30
        while True:
            try:
                targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2))
                page = next(t for t in targets if t.get("type") == "page")
                break
            except (OSError, StopIteration, ValueError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        tools = DevTools(page["webSocketDebuggerUrl"])
        tools.call("Performance.enable")
        time.sleep(3)  # the first reads (the whole stream) are not a poll's cost
        tools.call("Tracing.start", categories="devtools.timeline,v8,v8.execute", transferMode="ReportEvents")
        before, polls_before = metrics(tools), polls(tools)
        time.sleep(WATCH_SECONDS)
        after, polls_after = metrics(tools), polls(tools)
        elements = tools.call("Runtime.evaluate", expression="document.getElementsByTagName('*').length")
        script = script_seconds(tools.trace())
    finally:
        stop(browser)
    count = max(1, polls_after - polls_before)
    per_poll = lambda name: (after[name] - before[name]) * 1000 / count  # noqa: E731
    return {"polls": count, "script": script * 1000 / count,
            "style+layout": per_poll("RecalcStyleDuration") + per_poll("LayoutDuration"),
            "tasks": per_poll("TaskDuration"), "nodes": after["Nodes"], "elements": elements["result"]["value"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default=str(REPO / "build" / "win64"))
    parser.add_argument("--cars", type=int, default=128)
    parser.add_argument("--page", default="", help="measure the page at this commit")
    options = parser.parse_args()
    build = Path(options.build)
    work = Path(tempfile.mkdtemp(prefix="viewer-poll-time-"))
    race = server = None
    try:
        race = start([str(REPO / "tests/wine/run_under_wine.sh"), str(build / "tools/race_host/race_host.exe"),
                      "--workdir", str(work), "--dll", str(build / "InternalsPlugin.dll"), "--cars",
                      str(options.cars), "--sessions", "race", "--laps", "5", "--realtime"])
        output = work / "Zolvarin"
        time.sleep(SETTLE_SECONDS)
        names = put_page(output, commit=options.page)
        server, address = serve(output, work / "access.log", names)
        print("the page%s, %d cars, a real-time race; per poll, in ms of the main thread"
              % (" at " + options.page if options.page else "", options.cars))
        print("%-18s %6s %8s %13s %8s %8s %9s" % ("view", "polls", "script", "style+layout", "tasks", "nodes",
                                                  "elements"))
        for index, (name, query, width, height) in enumerate(VIEWS):
            figures = measure_view(address + "index.html" + query, width, height,
                                   work / ("profile-%d" % index))
            print("%-18s %6d %8.2f %13.2f %8.2f %8d %9d" % (name, figures["polls"], figures["script"],
                                                           figures["style+layout"], figures["tasks"], figures["nodes"],
                                                           figures["elements"]))
    finally:
        for process in (server, race):
            if process:
                stop(process)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
