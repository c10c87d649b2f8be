#!/usr/bin/env python3
"""Loopback stand-in for the update pages, for the update check's tests.

Started like http_test_server.py (--port, --cert, --key, --files <folder>).
GET /glimmerbox/startup.php and /glimmerbox/menu.php answer with the bytes
of <folder>/answer.ini (404 while it is missing; <folder>/status, when
present, holds another status code to answer with). Every request's path
and query is appended as one line to <folder>/requests.log. With a file
<folder>/hold present, answers wait until it is removed.
"""

import argparse
import http.server
import os
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from http_test_server import Server, exit_with_parent  # noqa: E402

FOLDER = "."
PAGES = ("/glimmerbox/startup.php", "/glimmerbox/menu.php")
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        with log_lock:
            with open(os.path.join(FOLDER, "requests.log"), "a") as log:
                log.write(self.path + "\n")
        while os.path.exists(os.path.join(FOLDER, "hold")):
            time.sleep(0.05)
        path = self.path.split("?", 1)[0]
        answer = os.path.join(FOLDER, "answer.ini")
        code, body = 404, b"not found"
        if path in PAGES and os.path.isfile(answer):
            with open(answer, "rb") as f:
                code, body = 200, f.read()
            status = os.path.join(FOLDER, "status")
            if os.path.isfile(status):
                with open(status) as f:
                    code = int(f.read().strip())
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--files", required=True)
    args = parser.parse_args()
    global FOLDER
    FOLDER = args.files
    server = Server(("127.0.0.1", args.port), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    sys.exit(main())
