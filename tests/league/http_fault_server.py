#!/usr/bin/env python3
"""A served Sessions folder for zolvarin-league's tests, on 127.0.0.1, with one fault on purpose.

Usage: http_fault_server.py ROOT [--fault KIND] [--match TEXT] [--tls CERT KEY]
Serves the files of ROOT under /Sessions/NAME (the path a server of the live page serves them at)
and prints its port on a line of its own once it listens. The fault applies to every name that
holds TEXT (all names without --match):
  truncate   announces the whole length, sends half, closes: an answer cut short
  stall      announces the whole length, sends half, then sends nothing for a minute
  pad:N      the file and N more bytes, the length announced: an oversized answer
  unsized    the file and 1 MiB more, with no length and no chunks (ends at close): an oversized
             answer whose size is not said
  redirect   a 302 to the same name elsewhere
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--fault", default="")
    parser.add_argument("--match", default="")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_GET(self):
            prefix = "/Sessions/"
            name = self.path[len(prefix):] if self.path.startswith(prefix) else ""
            path = os.path.join(root, name)
            if not name or "/" in name or not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                body = f.read()
            fault = args.fault if args.match in name else ""
            if fault == "redirect":
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:9/Sessions/" + name)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if fault.startswith("pad:"):
                body += b" " * int(fault[4:])
            if fault == "unsized":
                self.protocol_version = "HTTP/1.0"
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body + b" " * (1 << 20))
                self.close_connection = True
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if fault in ("truncate", "stall"):
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                if fault == "stall":
                    time.sleep(60)
                self.close_connection = True
                return
            self.wfile.write(body)

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
