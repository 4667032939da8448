#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A tiny release-page server on 127.0.0.1 for the demo, the end-to-end test and the
footprint measurement.

  serve.py PAGE [--port N] [--port-file FILE] [--delay SECONDS]

GET /table_renew/index.php answers with the bytes of PAGE, read anew at every request (so a
caller may replace the file between two refreshes); GET /table_renew/release.php answers
with a small page about the release. Everything else is 404. The port (0: any free one) is
printed on stdout and written to FILE when asked. Each request is logged on stderr.
"""
import argparse
import html
import http.server
import pathlib
import sys
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--delay", type=float, default=0.0,
                        help="wait this long before answering the release page")
    args = parser.parse_args()
    page = pathlib.Path(args.page)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def send_bytes(self, status, body):
            self.send_response(status)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/table_renew/index.php":
                if args.delay:
                    self.log_message("holding %s for %s s", url.path, args.delay)
                    time.sleep(args.delay)
                self.send_bytes(200, page.read_bytes())
            elif url.path == "/table_renew/release.php":
                query = html.escape(url.query)
                body = (f"<html><head><meta charset=windows-1251></head><body><h1>Описание релиза</h1>"
                        f"<p>{query}</p></body></html>").encode("cp1251")
                self.send_bytes(200, body)
            else:
                self.send_bytes(404, b"not found")

        def log_message(self, fmt, *values):
            sys.stderr.write("serve.py: " + (fmt % values) + "\n")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    port = server.server_address[1]
    if args.port_file:
        tmp = pathlib.Path(args.port_file + ".tmp")
        tmp.write_text(str(port))
        tmp.replace(args.port_file)
    print(port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
