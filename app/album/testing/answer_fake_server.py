#!/usr/bin/env python3
"""Loopback stand-in for the web APIs the album data loaders read.

Prints its port on the first line of standard output, then serves until
killed. The answers come from a routes file (JSON), read afresh for every
request so a test may change it between requests:

  [{"method": "GET", "path": "/v1.0/drive/items/root", "file": "/abs/page.json",
    "status": 200, "bearer": "at-1", "query_token": "at-1"}, ...]

A route matches on method and path (the query is not compared). "file" is
answered byte for byte ("body" gives the text inline instead). With "bearer"
the Authorization header must be "Bearer <value>", with "query_token" the
query parameter access_token must be the value; otherwise the answer is 401.
"status" defaults to 200. A request that matches no route gets 404.

Every request is written to the log as one JSON line: method, path, query,
headers (names in lower case) and body (text).
"""
import argparse
import http.server
import json
import ssl
from urllib.parse import parse_qs, urlsplit

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--log", required=True)
parser.add_argument("--routes", required=True)
args = parser.parse_args()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *unused):
        pass

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        parts = urlsplit(self.path)
        with open(args.log, "a") as log:
            log.write(json.dumps({"method": self.command, "path": parts.path, "query": parts.query,
                                  "headers": {k.lower(): v for k, v in self.headers.items()},
                                  "body": body.decode("utf-8", "replace")}) + "\n")
        try:
            with open(args.routes) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = []
        for route in routes:
            if route.get("method", "GET") != self.command or route["path"] != parts.path:
                continue
            if "bearer" in route and self.headers.get("Authorization") != "Bearer " + route["bearer"]:
                return self.reply(401, b"{}")
            if "query_token" in route and \
                    parse_qs(parts.query).get("access_token") != [route["query_token"]]:
                return self.reply(401, b"{}")
            if "file" in route:
                with open(route["file"], "rb") as f:
                    content = f.read()
            else:
                content = route.get("body", "").encode("utf-8")
            return self.reply(route.get("status", 200), content)
        return self.reply(404, b"{}")

    do_GET = answer
    do_POST = answer


server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
