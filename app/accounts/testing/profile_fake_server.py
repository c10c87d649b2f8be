#!/usr/bin/env python3
"""A loopback stand-in for the profile requests of the eight web services.

HTTPS with --cert/--key. Prints its port on the first line, then serves
until killed. Each path answers in the service's published format; a
request without a token (bearer header, access_token field or OAuth 1.0a
signature) gets 401. /control?variant=<name> switches an answer to one of
the odd cases the tests need. Pictures are served under /pics/. Besides
the profiles, the look-ups of other people: Graph users, mixi friends (45,
20 a page) and people, Google+ people search (two pages) and the Picasa
user feed. /stats gives the number of requests per path. The variants
mixi-hostile-names (a friend named like markup) and mixi-stall (a friend
list that takes a minute) serve the others pages' tests.
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../framework/core/win/testing"))
from http_test_server import exit_with_parent  # noqa: E402

PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")
state = {"variant": "", "blog_domain": "blogs.test", "plus": "plus.test"}
counts = {}
GRAPH_USERS = {"100009": "100009", "some.user": "100009"}
PICASA_FEED = ("<?xml version='1.0' encoding='UTF-8'?><feed xmlns='http://www.w3.org/2005/Atom' "
               "xmlns:gphoto='http://schemas.google.com/photos/2007'><author><name>x</name>"
               "<uri>https://picasaweb.test/1177</uri></author><gphoto:nickname>Plus Person</gphoto:nickname>"
               "<gphoto:thumbnail>%s/pics/plus.jpg</gphoto:thumbnail></feed>")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="application/json"):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def answer(self, method):
        parts = urlsplit(self.path)
        path = parts.path
        fields = {k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()}
        if method == "POST":
            length = int(self.headers.get("Content-Length", "0"))
            self.body = self.rfile.read(length)
        counts[path] = counts.get(path, 0) + 1
        if path == "/control":
            state.update(fields)
            return self.reply(200, "{}")
        if path == "/stats":
            return self.reply(200, json.dumps(counts))
        if path.startswith("/pics/"):
            return self.reply(200, PNG, "image/png")
        base = "https://%s" % self.headers.get("Host")
        signed = "oauth_signature" in fields and "oauth_token" in fields
        bearer = self.headers.get("Authorization", "").startswith("Bearer ") and \
            len(self.headers.get("Authorization")) > len("Bearer ")
        query_token = bool(fields.get("access_token"))
        variant = state["variant"]
        blog = "/v2/blog/tblog." + state["blog_domain"]
        if path == "/oauth/access_token":
            return self.reply(200, json.dumps({"access_token": "long-lived", "token_type": "bearer"}))
        if path == "/plus/v1/people" and fields.get("key"):
            page_two = fields.get("pageToken") == "p2"
            items = [{"url": "https://%s/+Someone" % state["plus"], "id": "1"}]
            if page_two and fields.get("query") == "Plus Person":
                items.append({"url": "https://%s/+Plus Person" % state["plus"], "id": "1177"})
            answer = {"items": items}
            if not page_two:
                answer["nextPageToken"] = "p2"
            return self.reply(200, json.dumps(answer))
        if path.startswith("/data/feed/api/user/") and fields.get("kind") == "photo":
            if path.rsplit("/", 1)[1] != "1177":
                return self.reply(404, "<error/>", "application/xml")
            return self.reply(200, PICASA_FEED % base, "application/atom+xml")
        if not (signed or bearer or query_token):
            return self.reply(401, "{}")
        if path == "/v1/users":
            user_id = "4242" if variant != "500px-text-id" else "\"4242\""
            return self.reply(200, '{"user": {"id": %s, "username": "snapper", "avatars": {"large": '
                              '{"http": "%s/pics/500.jpg"}}}}' % (user_id, base))
        if path == "/2/users/get_current_account" and method == "POST" and self.body == b"null" and \
                self.headers.get("Content-Type") == "application/json; charset=utf-8":
            return self.reply(200, json.dumps({"account_id": "dbid:AAH4f99", "referral_link": "https://db.tt/ref",
                                               "name": {"display_name": "Drop Person"}}))
        if path.startswith("/v2.4/") and path != "/v2.4/me" and fields.get("fields") == "name,id,link,picture":
            user = GRAPH_USERS.get(path[len("/v2.4/"):])
            if not user:
                return self.reply(404, json.dumps({"error": {"code": 803}}))
            return self.reply(200, json.dumps({"name": "Other Person", "id": user,
                                               "link": "https://www.facebook.test/" + user,
                                               "picture": {"data": {"url": base + "/pics/fb.jpg"}}}))
        if path == "/2/people/@me/@friends":
            start = int(fields.get("startIndex", "0"))
            entry = [{"id": "f%d" % i, "displayName": "Friend %d" % i} for i in range(start, min(start + 20, 45))]
            if variant == "mixi-hostile-names":
                for item in entry:
                    if item["id"] == "f3":
                        item["displayName"] = "<img src=x onerror=\"document.title='owned'\">O'Neil \"Q\" \\"
            if variant == "mixi-stall":
                time.sleep(60)
            answer = {"entry": entry, "startIndex": start, "itemsPerPage": 20, "totalResults": 45}
            if variant == "mixi-no-total":
                del answer["totalResults"]
            if variant == "mixi-stuck":
                answer["itemsPerPage"] = 0
            return self.reply(200, json.dumps(answer))
        if path.startswith("/2/people/") and path.endswith("/@self") and path != "/2/people/@me/@self":
            if variant == "mixi-signin":
                return self.reply(401, "{}")
            return self.reply(200, json.dumps({"entry": {"displayName": "Mixi Friend",
                                                         "thumbnailUrl": base + "/pics/mf.jpg",
                                                         "profileUrl": "https://mixi.test/f7"}}))
        if path == "/v2.4/me" and fields.get("access_token") == "long-lived":
            return self.reply(200, json.dumps({"id": "100004", "name": "Face Person",
                                               "link": "https://www.facebook.com/100004"}))
        if path == "/services/rest/" and fields.get("method") == "flickr.test.login":
            return self.reply(200, json.dumps({"user": {"id": "12345@N01", "username": {"_content": "flick"}}}))
        if path == "/services/rest/" and fields.get("method") == "flickr.people.getInfo" and \
                fields.get("user_id") == "12345@N01":
            farm, server = (0, "0") if variant == "flickr-default-icon" else (5, "4321")
            return self.reply(200, json.dumps({"person": {"iconfarm": farm, "iconserver": server,
                                                          "nsid": "12345@N01",
                                                          "photosurl": {"_content": "https://flickr.test/p/"}}}))
        if path == "/2/people/@me/@self" and fields.get("primary") == "true":
            return self.reply(200, json.dumps({"entry": {"thumbnailUrl": base + "/pics/mixi.jpg"}}))
        if path == "/2/people/@me/@self":
            return self.reply(200, json.dumps({"entry": {"id": "mx1", "displayName": "Mixi Person",
                                                         "profileUrl": "https://mixi.test/show_friend?id=mx1"}}))
        if path == "/v1.0/drive/root":
            return self.reply(200, json.dumps({"createdBy": {"user": {"id": "od1", "displayName": "One Person"}},
                                               "webUrl": "https://onedrive.test/?cid=od1"}))
        if path == "/plus/v1/people/me":
            person = {"id": "g1", "image": {"url": base + "/pics/g.jpg"}}
            if variant != "picasa-no-name":
                person["emails"] = [{"type": "account"}, {"value": "me@example.com"}]
            return self.reply(200, json.dumps(person))
        if path == "/v2/user/info":
            return self.reply(200, json.dumps({"response": {"user": {"name": "tblog"}}}))
        if path == blog + "/info" and fields.get("api_key"):
            return self.reply(200, json.dumps({"response": {"blog": {"name": "tblog",
                                                                     "url": "https://tblog.blogs.test/"}}}))
        if path == blog + "/avatar/64" and fields.get("api_key"):
            if variant == "tumblr-no-avatar":
                return self.reply(500, "{}")
            return self.reply(200, PNG, "image/png")
        return self.reply(404, "{}")

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    sys.exit(main())
