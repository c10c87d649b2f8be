#!/usr/bin/env python3
"""Loopback stand-in for the web APIs the album data loaders read.

Prints its port on the first line of standard output, then serves until
killed. The answers come from a routes file (JSON), read afresh for every
request so a test may change it between requests:

  [{"method": "GET", "path": "/v1.0/drive/items/root", "file": "/abs/page.json",
    "status": 200, "bearer": "at-1", "query_token": "at-1"}, ...]

A route matches on method and path, and with "query" ({"name": "value"})
only a request whose query holds each of those fields with that value.
"times" lets a route answer only so many requests (counted while the routes
file stays the same); the next route that matches answers the rest. "file"
is answered byte for byte ("body" gives the text inline instead, "body_hex"
any bytes); "type" is the Content-Type; "cut" sends only that many bytes of
the body and then closes the connection. With "bearer"
the Authorization header must be "Bearer <value>", with "query_token" the
query parameter access_token must be the value; otherwise the answer is 401.
"status" defaults to 200. A request that matches no route gets 404.

Every request is written to the log as one JSON line: method, path, query,
headers (names in lower case), body (text) and "oauth1": "none" without an
oauth_signature, else "valid" or "invalid" as python3-oauthlib checks it
with the consumer secret "cs" and the token secret --token-secret.
"""
import argparse
import binascii
import http.server
import json
import ssl
import threading
from urllib.parse import parse_qs, parse_qsl, urlsplit

from oauthlib.oauth1.rfc5849 import signature

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--log", required=True)
parser.add_argument("--routes", required=True)
parser.add_argument("--token-secret", default="rt-1")
args = parser.parse_args()
served = {"routes": None, "counts": {}}
served_lock = threading.Lock()


def check_oauth1(handler, query):
    fields = dict(parse_qsl(query, keep_blank_values=True))
    if "oauth_signature" not in fields:
        return "none"
    url = "https://%s%s" % (handler.headers.get("Host"), handler.path)
    params = signature.collect_parameters(uri_query=query, exclude_oauth_signature=True)
    base = signature.signature_base_string(handler.command, signature.base_string_uri(url),
                                           signature.normalize_parameters(params))
    expected = signature.sign_hmac_sha1(base, "cs", args.token_secret)
    return "valid" if fields["oauth_signature"] == expected else "invalid"


def take(index, route, text):
    """True when the route may answer one more request (and counts it)."""
    with served_lock:
        if served["routes"] != text:
            served["routes"], served["counts"] = text, {}
        count = served["counts"].get(index, 0)
        if "times" in route and count >= route["times"]:
            return False
        served["counts"][index] = count + 1
        return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *unused):
        pass

    def reply(self, status, body, content_type="application/json", cut=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        if cut is not None:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body if cut is None else body[:cut])
        self.wfile.flush()

    def answer(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        parts = urlsplit(self.path)
        with open(args.log, "a") as log:
            log.write(json.dumps({"method": self.command, "path": parts.path, "query": parts.query,
                                  "headers": {k.lower(): v for k, v in self.headers.items()},
                                  "body": body.decode("utf-8", "replace"),
                                  "oauth1": check_oauth1(self, parts.query)}) + "\n")
        try:
            with open(args.routes) as f:
                text = f.read()
            routes = json.loads(text)
        except (OSError, ValueError):
            text, routes = "", []
        fields = dict(parse_qsl(parts.query, keep_blank_values=True))
        for index, route in enumerate(routes):
            if route.get("method", "GET") != self.command or route["path"] != parts.path:
                continue
            if any(fields.get(name) != value for name, value in route.get("query", {}).items()):
                continue
            if not take(index, route, text):
                continue
            if "bearer" in route and self.headers.get("Authorization") != "Bearer " + route["bearer"]:
                return self.reply(401, b"{}")
            if "query_token" in route and \
                    parse_qs(parts.query).get("access_token") != [route["query_token"]]:
                return self.reply(401, b"{}")
            if "file" in route:
                with open(route["file"], "rb") as f:
                    content = f.read()
            elif "body_hex" in route:
                content = binascii.unhexlify(route["body_hex"])
            else:
                content = route.get("body", "").encode("utf-8")
            return self.reply(route.get("status", 200), content, route.get("type", "application/json"),
                              route.get("cut"))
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
