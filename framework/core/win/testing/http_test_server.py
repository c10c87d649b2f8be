#!/usr/bin/env python3
"""Loopback HTTP(S) server for the HTTP client's tests and benchmark.

Listens on 127.0.0.1 (or the address of --bind: "0.0.0.0" or "::" for
every interface) on the port given (0 picks a free one), prints the chosen
port on its first line of standard output, then serves until killed. With
--cert and --key it speaks TLS.

It stands in for a plain HTTP proxy as well: a request in absolute form
("GET http://any.host/path") is answered as if it were for this server, so
any host name reaches the paths below through it. A CONNECT to any
host:port opens a tunnel to that port on 127.0.0.1 (each counts as one
request), so any host name reaches the loopback server on that port, a TLS
one too, through it.

Paths:
  /status/<code>          that status; a short text body unless 204/304/1xx
  /partial                206 with Content-Range and 4 bytes "0123"
  /redirect?to=<url>&code=<n>   a redirect (301 by default) to <url>
  /headers                the request's method and header lines as the body
  /echo                   the request body back (POST); 200
  /raw-headers            a response with hand-written header lines
  /bytes?n=<count>        <count> bytes of the pattern i % 251
  /stall?sent=<count>     headers promising 1000 bytes, <count> of them sent,
                          then nothing until the client goes away
  /truncated              Content-Length 1000, only 100 bytes, then closes
  /drip?every=<seconds>   Content-Length 1000000, one byte every <seconds>
  /endless                bytes without a length, without end
  /gzip?n=<count>&as=<transfer|content>   <count> zero bytes gzip-compressed
                          as a transfer encoding (chunked) or content encoding
  /count                  how many requests arrived before this one
  /hex?data=<hex>&type=<content type>   those bytes with that type (also /hex/<any path>)
  /files/<name>           the file <name> of the --files folder (404 when missing)
  /held/<name>            the same, sent only once /release has been asked for;
                          a client that goes away ends the wait (so does 300 s)
  /holding                how many answers are held now
  /release                lets every held answer go, now and later
"""

import argparse
import gzip
import http.server
import os
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse

PATTERN = bytes(i % 251 for i in range(251 * 4096))

request_count = 0
held_count = 0
FILES_FOLDER = None
count_lock = threading.Lock()
released = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LoopbackTest/1"

    def log_message(self, format, *args):
        pass

    def _count(self):
        global request_count
        with count_lock:
            before = request_count
            request_count += 1
        return before

    def _send(self, code, body=b"", headers=(), content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        no_body = code in (204, 304) or 100 <= code < 200
        if not no_body:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and not no_body:
            self.wfile.write(body)

    def _read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def _route(self):
        before = self._count()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        body = self._read_body() if self.command == "POST" else b""

        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self._send(code, b"status %d" % code)
        elif path == "/partial":
            self._send(206, b"0123", headers=[("Content-Range", "bytes 0-3/10")])
        elif path == "/redirect":
            code = int(query.get("code", ["301"])[0])
            target = query.get("to", ["/status/200"])[0]
            self._send(code, b"moved", headers=[("Location", target)])
        elif path == "/headers":
            lines = [self.command]
            lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
            # Header bytes arrive decoded as Latin-1: encode back to the raw bytes.
            self._send(200, ("\n".join(lines) + "\n").encode("latin-1"))
        elif path == "/echo":
            self._send(200, body, content_type="application/octet-stream")
        elif path == "/raw-headers":
            self._raw_headers()
        elif path == "/bytes":
            self._bytes(int(query.get("n", ["0"])[0]))
        elif path == "/stall":
            self._stall(int(query.get("sent", ["0"])[0]))
        elif path == "/drip":
            self._drip(float(query.get("every", ["0.5"])[0]))
        elif path == "/endless":
            self._endless()
        elif path == "/gzip":
            self._gzip(int(query.get("n", ["0"])[0]), query.get("as", ["transfer"])[0])
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 100)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/hex" or path.startswith("/hex/"):
            data = bytes.fromhex(query.get("data", [""])[0])
            self._send(200, data, content_type=query.get("type", ["application/octet-stream"])[0])
        elif path.startswith("/files/") and FILES_FOLDER:
            self._file(path[len("/files/"):])
        elif path == "/count":
            self._send(200, str(before).encode("ascii"))
        elif path.startswith("/held/") and FILES_FOLDER:
            if self._hold():
                self._file(path[len("/held/"):])
        elif path == "/holding":
            with count_lock:
                holding = held_count
            self._send(200, str(holding).encode("ascii"))
        elif path == "/release":
            released.set()
            self._send(200, b"released")
        else:
            self._send(404, b"not found")

    def _file(self, name):
        name = urllib.parse.unquote(name)
        full = os.path.realpath(os.path.join(FILES_FOLDER, name))
        if os.path.dirname(full) != os.path.realpath(FILES_FOLDER) or not os.path.isfile(full):
            self._send(404, b"not found")
            return
        with open(full, "rb") as f:
            self._send(200, f.read(), content_type="application/octet-stream")

    def _hold(self):
        """Waits for /release; false when the client went away first."""
        global held_count
        with count_lock:
            held_count += 1
        try:
            deadline = time.monotonic() + 300
            while not released.wait(0.1):
                if time.monotonic() > deadline or self._client_gone():
                    return False
            return True
        finally:
            with count_lock:
                held_count -= 1

    def _client_gone(self):
        self.connection.setblocking(False)
        try:
            return self.connection.recv(1, socket.MSG_PEEK) == b""
        except (BlockingIOError, ssl.SSLWantReadError):
            return False
        except OSError:
            return True
        finally:
            self.connection.setblocking(True)

    def _raw_headers(self):
        body = b"raw"
        lines = [
            b"HTTP/1.1 200 OK",
            b"content-type: text/plain",
            b"Set-Cookie: first=1",
            b"Set-Cookie: second=2",
            b"X-Tight:value",
            b"X-Spaced:   padded value  ",
            b"Content-Length: %d" % len(body),
        ]
        self.wfile.write(b"\r\n".join(lines) + b"\r\n\r\n")
        if self.command != "HEAD":
            self.wfile.write(body)

    def _bytes(self, count):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        self.end_headers()
        if self.command == "HEAD":
            return
        view = memoryview(PATTERN)
        # Whole pattern periods keep every chunk aligned to i % 251.
        while count > 0:
            chunk = min(count, len(view))
            self.wfile.write(view[:chunk])
            count -= chunk

    def _stall(self, sent):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        self.end_headers()
        self.wfile.write(b"s" * sent)
        self.wfile.flush()
        self.close_connection = True
        # Hold the connection open without sending, until the peer closes it
        # or a few minutes pass.
        self.connection.settimeout(0.2)
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            try:
                if self.connection.recv(1) == b"":
                    return
            except socket.timeout:
                continue
            except OSError:
                return

    def _drip(self, every):
        """A long answer sent one byte at a time, `every` seconds apart."""
        self.send_response(200)
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        self.close_connection = True
        deadline = time.monotonic() + 300
        try:
            while time.monotonic() < deadline:
                self.wfile.write(b"d")
                self.wfile.flush()
                time.sleep(every)
        except OSError:
            return

    def _endless(self):
        """An answer without a length that never ends."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        self.close_connection = True
        block = bytes(64 * 1024)
        deadline = time.monotonic() + 300
        try:
            while time.monotonic() < deadline:
                self.wfile.write(block)
        except OSError:
            return

    def _gzip(self, count, how):
        """`count` zero bytes, compressed: as a transfer encoding (chunked)
        or as a content encoding."""
        data = gzip.compress(bytes(count))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if how == "transfer":
            self.send_header("Transfer-Encoding", "gzip, chunked")
            self.end_headers()
            for at in range(0, len(data), 4096):
                chunk = data[at:at + 4096]
                self.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    def do_CONNECT(self):
        """A tunnel to the port asked for, on 127.0.0.1 whatever the host."""
        self._count()
        port = self.path.rpartition(":")[2]
        try:
            upstream = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
        except (OSError, ValueError):
            self.close_connection = True
            self._send(502, b"no tunnel")
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        upstream.settimeout(None)
        pump(self.connection, upstream)

    def do_GET(self):
        self._route()

    def do_HEAD(self):
        self._route()

    def do_POST(self):
        self._route()


def pump(client, upstream):
    """Passes bytes both ways until one side closes (or five quiet minutes)."""
    sides = {client: upstream, upstream: client}
    try:
        while True:
            readable, _, _ = select.select(list(sides), [], [], 300)
            if not readable:
                return
            for side in readable:
                data = side.recv(64 * 1024)
                if not data:
                    return
                sides[side].sendall(data)
    except OSError:
        return
    finally:
        upstream.close()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Clients that go away early (aborts, failed writes, refused
        # certificates) are part of the tests, not errors.
        pass


def exit_with_parent():
    """Ends the server when the process that started it is gone."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--files")
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    global FILES_FOLDER
    FILES_FOLDER = args.files

    if ":" in args.bind:
        Server.address_family = socket.AF_INET6
    server = Server((args.bind, args.port), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
