#!/usr/bin/env python3
"""Loopback stand-in for the photo APIs the album objects call.

Prints its port on the first line of standard output, then serves until
killed. Every request is written to the log as one JSON line (method, path,
query, headers in lower case, body length).

  POST /2/files/get_thumbnail, /2/files/download
      Answers the file of --files named by the "path" of the Dropbox-API-Arg
      header less its "id:" prefix, with ".jpg" (409 without the prefix). The token must
      be "Bearer at-1" (else 401).
  GET /v1.0/drive/items/<id>/thumbnails
      "good": a large thumbnail of 64 x 48 at /files/small.jpg of this server;
      "nosize": the same without width and height; "empty": no thumbnails.
  GET /files/<name>
      The file of --files.
"""
import argparse
import http.server
import json
import os
import ssl
from urllib.parse import urlsplit, unquote

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--log", required=True)
parser.add_argument("--files", required=True)
args = parser.parse_args()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *unused):
        pass

    def reply(self, status, body, kind="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def file(self, name):
        path = os.path.join(args.files, os.path.basename(name))
        if not os.path.isfile(path):
            return self.reply(404, b"")
        with open(path, "rb") as f:
            return self.reply(200, f.read(), "image/jpeg")

    def record(self, length):
        parts = urlsplit(self.path)
        with open(args.log, "a") as log:
            log.write(json.dumps({"method": self.command, "path": parts.path, "query": parts.query,
                                  "headers": {k.lower(): v for k, v in self.headers.items()},
                                  "length": length}) + "\n")

    def do_GET(self):
        self.record(0)
        path = urlsplit(self.path).path
        if path.startswith("/files/"):
            return self.file(path[len("/files/"):])
        if path.startswith("/v1.0/drive/items/") and path.endswith("/thumbnails"):
            if self.headers.get("Authorization") != "Bearer at-1":
                return self.reply(401, b"{}")
            item = unquote(path[len("/v1.0/drive/items/"):-len("/thumbnails")])
            large = {"url": "https://127.0.0.1:%d/files/small.jpg" % self.server.server_address[1],
                     "width": 64, "height": 48}
            answers = {"good": {"value": [{"large": large}]},
                       "nosize": {"value": [{"large": {"url": large["url"]}}]},
                       "empty": {"value": []}}
            if item not in answers:
                return self.reply(404, b"{}")
            return self.reply(200, json.dumps(answers[item]).encode(), "application/json")
        return self.reply(404, b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        self.record(length)
        path = urlsplit(self.path).path
        if path not in ("/2/files/get_thumbnail", "/2/files/download"):
            return self.reply(404, b"")
        if self.headers.get("Authorization") != "Bearer at-1":
            return self.reply(401, b"{}")
        try:
            name = json.loads(self.headers.get("Dropbox-API-Arg", ""))["path"]
        except (ValueError, KeyError, TypeError):
            return self.reply(400, b"{}")
        if not name.startswith("id:"):
            return self.reply(409, b"{}")
        return self.file(name[3:] + ".jpg")


server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
