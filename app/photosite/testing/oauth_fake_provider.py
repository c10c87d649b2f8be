#!/usr/bin/env python3
"""A loopback stand-in for the sign-in services, for the tests.

HTTPS with --cert/--key (the provider), plain HTTP without (the redirect
host). Prints its port on the first line, then serves until killed. Every
request is written to --log as one JSON line (method, path, query, headers,
body), so tests can see what reached which address.

OAuth 1.0a (500px paths for the authorise page; the request and access
tokens at each site's paths): request token, authorise page, access token;
each signature is checked with python3-oauthlib. OAuth 2.0 (OneDrive paths
for the pages; the code exchange and refresh at every site's token path):
sign-out page, authorise page that sends the browser on to the redirect
address, code exchange, refresh with a new refresh token each time.
Facebook's dialog sends the browser on to its redirect address with an
access token of /control?token_length=<n> characters (t's) in the
fragment; the long-lived exchange takes such a token, and the Graph's
/v2.4/me answers the profile for the long-lived token. After
/control?exchange_token_length=<n> the code exchange answers an access
token of n characters (t's) instead of the current one (0: the current). The
authorise pages answer as /control?decision=allow|deny|wrongstate last set;
"unconfirmed" leaves out the callback confirmation and "stall" holds the
request-token answer back. /control?detour=<url> answers every later
request with a 302 to that address, until an empty detour ends it.
API: /api/<status>/... answers that status; /api/me answers 200 for the
current access token (header or query) and 401 otherwise."""
import argparse
import html
import json
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, parse_qsl, urlencode, urlsplit

from oauthlib.oauth1.rfc5849 import signature

state = {"decision": "allow", "redirect": "script", "callback": None, "access_token": "at-1", "refresh_token": "rt-1",
         "codes": {}, "server_states": 0, "detour": "", "token_length": 16,
         "exchange_token_length": 0}


def check_signature(handler, consumer_secret, token_secret, body):
    url = "https://%s%s" % (handler.headers.get("Host"), handler.path)
    query = urlsplit(handler.path).query
    params = signature.collect_parameters(uri_query=query, body=body or None, exclude_oauth_signature=True)
    base = signature.signature_base_string(handler.command, signature.base_string_uri(url),
                                           signature.normalize_parameters(params))
    sent = dict(parse_qsl(body or query, keep_blank_values=True)).get("oauth_signature", "")
    return sent == signature.sign_hmac_sha1(base, consumer_secret, token_secret), dict(params)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain", headers=()):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # a client that stops reading at its bound

    def page(self, title, script=""):
        self.reply(200, "<!DOCTYPE html><html><head><title>%s</title></head><body>%s<script>%s</script>"
                        "</body></html>" % (html.escape(title), html.escape(title), script), "text/html")

    def go(self, title, target):
        # The page sends the browser on by script, as sign-in pages do, or
        # with an HTTP 302 as the services' authorise steps do
        # (/control?redirect=302).
        if state["redirect"] == "302":
            return self.reply(302, "", headers=[("Location", target)])
        self.page(title, "setTimeout(function(){location.href=%s;}, 10);" % json.dumps(target))

    def record(self, body):
        with open(args.log, "a") as log:
            log.write(json.dumps({"server": "tls" if args.cert else "plain", "method": self.command,
                                  "path": urlsplit(self.path).path, "query": urlsplit(self.path).query,
                                  "headers": {k.lower(): v for k, v in self.headers.items()},
                                  "body": body}) + "\n")

    def do_GET(self):
        self.handle_request("")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.handle_request(self.rfile.read(length).decode("utf-8", "replace"))

    def handle_request(self, body):
        self.record(body)
        path = urlsplit(self.path).path
        query = parse_qs(urlsplit(self.path).query, keep_blank_values=True)
        one = lambda name: query.get(name, [""])[0]
        form = dict(parse_qsl(body, keep_blank_values=True))

        if path == "/control":
            if "decision" in query:
                state["decision"] = one("decision")
            if "redirect" in query:
                state["redirect"] = one("redirect")
            if "code" in query:
                state["codes"][one("code")] = True
            if "detour" in query:
                state["detour"] = one("detour")
            if "token_length" in query:
                state["token_length"] = int(one("token_length"))
            if "exchange_token_length" in query:
                state["exchange_token_length"] = int(one("exchange_token_length"))
            return self.reply(200, "ok")
        if state["detour"]:
            return self.reply(302, "", headers=[("Location", state["detour"])])
        # OAuth 1.0a
        if path in ("/v1/oauth/request_token", "/services/oauth/request_token", "/oauth/request_token"):
            ok, params = check_signature(self, args.consumer_secret, "", body)
            if not ok or params.get("oauth_consumer_key") != args.consumer_key:
                return self.reply(401, "bad signature")
            state["callback"] = params.get("oauth_callback")
            if state["decision"] == "stall":
                time.sleep(600)
            confirmed = "false" if state["decision"] == "unconfirmed" else "true"
            return self.reply(200, "oauth_token=rt%40one&oauth_token_secret=rts-1&oauth_callback_confirmed=" +
                              confirmed)
        if path == "/v1/oauth/authorize":
            if state["decision"] == "deny":
                return self.go("Authorize", state["callback"] + "?denied=" + one("oauth_token"))
            return self.go("Authorize", state["callback"] + "?" +
                           urlencode({"oauth_token": one("oauth_token"), "oauth_verifier": "ver/1"}))
        if path in ("/v1/oauth/access_token", "/services/oauth/access_token") or \
                (path == "/oauth/access_token" and self.command == "POST"):
            ok, params = check_signature(self, args.consumer_secret, "rts-1", body)
            if not ok or params.get("oauth_token") != "rt@one" or params.get("oauth_verifier") != "ver/1":
                return self.reply(401, "bad signature")
            return self.reply(200, "oauth_token=at%2B1&oauth_token_secret=ats-1")
        # OAuth 2.0
        if path == "/logout.srf":
            # The signed-out page is on the portal's host (localhost here).
            return self.go("Signing out", "https://localhost:%d/" % self.server.server_address[1])
        if path == "/":
            return self.page("Home")
        if path == "/oauth20_authorize.srf":
            target = one("redirect_uri") + "/?"
            decision = state["decision"]
            if decision == "deny":
                return self.go("Authorize", target + urlencode({"error": "access_denied", "state": one("state")}))
            code = "code-%d" % (len(state["codes"]) + 1)
            state["codes"][code] = True
            sent_state = "forged" if decision == "wrongstate" else one("state")
            return self.go("Authorize", target + urlencode({"code": code, "state": sent_state}))
        if path == "/dialog/oauth":
            # The implicit grant: the token in the redirect's fragment.
            token = "t" * state["token_length"]
            return self.go("Authorize", one("redirect_uri") + "#" +
                           urlencode({"access_token": token, "state": one("state")}))
        # The token endpoints of every OAuth 2.0 site answer alike (mixi's
        # also gives server states, below).
        if path in ("/oauth20_token.srf", "/oauth2/token", "/o/oauth2/token", "/oauth2/v3/token") or \
                (path == "/2/token" and form.get("grant_type") != "server_state"):
            if form.get("client_id") != args.client_id or form.get("client_secret") != args.client_secret:
                return self.reply(401, json.dumps({"error": "invalid_client"}), "application/json")
            if form.get("grant_type") == "authorization_code" and state["codes"].pop(form.get("code"), None):
                access = "t" * state["exchange_token_length"] or state["access_token"]
                return self.reply(200, json.dumps({"access_token": access,
                                                   "refresh_token": state["refresh_token"]}), "application/json")
            if form.get("grant_type") == "refresh_token" and form.get("refresh_token") == state["refresh_token"]:
                n = int(state["refresh_token"].split("-")[1]) + 1
                state["access_token"], state["refresh_token"] = "at-%d" % n, "rt-%d" % n
                return self.reply(200, json.dumps({"access_token": state["access_token"],
                                                   "refresh_token": state["refresh_token"]}), "application/json")
            # Answers past the bounds: a 40 MiB token, and tokens one character too long.
            oversized = {"rt-huge": ("x" * (40 << 20), "rt-new"), "rt-long": ("x" * 16385, "rt-new"),
                         "rt-longrefresh": ("at-new", "x" * 16385), "rt-bound": ("x" * 16384, "y" * 16384)}
            if form.get("grant_type") == "refresh_token" and form.get("refresh_token") in oversized:
                access, refresh = oversized[form.get("refresh_token")]
                return self.reply(200, json.dumps({"access_token": access, "refresh_token": refresh}),
                                  "application/json")
            if form.get("grant_type") == "refresh_token" and form.get("refresh_token") == "rt-empty":
                return self.reply(200, json.dumps({"access_token": "", "refresh_token": "rt-new"}),
                                  "application/json")
            return self.reply(400, json.dumps({"error": "invalid_grant"}), "application/json")
        if path == "/2/token" and form.get("grant_type") == "server_state":
            if state["decision"] == "noserverstate" or form.get("client_id") != args.client_id:
                return self.reply(500, "{}", "application/json")
            state["server_states"] += 1
            return self.reply(200, json.dumps({"server_state": "ss-%d" % state["server_states"]}),
                              "application/json")
        if path == "/oauth/access_token":
            # The long-lived token exchange; the old token says how to answer.
            kind = one("fb_exchange_token")
            if kind and kind == "t" * len(kind):
                kind = "json"  # a token the dialog gave
            if one("client_secret") != args.client_secret or kind == "refused":
                return self.reply(400, json.dumps({"error": {"code": 190}}), "application/json")
            answers = {"json": json.dumps({"access_token": "long-json", "token_type": "bearer",
                                           "expires_in": 5183944}),
                       "text": "access_token=long-text&expires=5183944", "none": "{}", "html": "<html></html>",
                       "huge": json.dumps({"access_token": "x" * (40 << 20)}),
                       "long": json.dumps({"access_token": "x" * 16385})}
            if kind not in answers:
                return self.reply(500, "{}", "application/json")
            return self.reply(200, answers[kind], "application/json" if kind != "text" else "text/plain")
        if path == "/v2.4/me":
            if one("access_token") != "long-json":
                return self.reply(401, "{}", "application/json")
            return self.reply(200, json.dumps({"id": "fb-1", "name": "Face Person",
                                               "link": "https://www.facebook.com/fb-1"}), "application/json")
        if path == "/api/me":
            sent = self.headers.get("Authorization", "") == "Bearer " + state["access_token"] or \
                one("access_token") == state["access_token"]
            return self.reply(200 if sent else 401, "{}", "application/json")
        if path.startswith("/api/"):
            return self.reply(int(path.split("/")[2]), "{}", "application/json")
        if path == "/expire":
            state["access_token"] = "at-gone"
            return self.reply(200, "ok")
        return self.reply(404, "not here")


parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--log", required=True)
parser.add_argument("--consumer-key", default="ck")
parser.add_argument("--consumer-secret", default="cs")
parser.add_argument("--client-id", default="cid")
parser.add_argument("--client-secret", default="csecret")
args = parser.parse_args()

server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
sys.stdout.close()
server.serve_forever()
