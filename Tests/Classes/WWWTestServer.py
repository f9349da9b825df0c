#!/usr/bin/env python3
"""The loopback HTTP(S) server of the web-connection and media tests.

Binds 127.0.0.1 on an ephemeral port, prints "port N" on its first line and serves until it is
killed. With --cert and --key it speaks TLS. --root serves the files of a folder under /files/.
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

ACTIVE_LOCK = threading.Lock()
ACTIVE = {"now": 0, "maximum": 0}
ROOT = None
# The online-services collector: every body posted to /v1/events with its headers, checked by
# python's own JSON parser, and the scripted answers still to give (200 when none is left).
COLLECTOR_LOCK = threading.Lock()
COLLECTOR = {"records": [], "script": [], "config_records": []}
# The game's analytics service: every request under /analytics/ with its method, path, headers and
# body (as hex, so that a digest can be checked over the exact bytes), and the scripted answers
# still to give (status and JSON text; 200 {"status":"ok"} when none is left).
ANALYTICS_LOCK = threading.Lock()
ANALYTICS = {"records": [], "script": []}


def parse_batch(body, line_format):
    """(valid, events): format 1 is one object with an "events" array; format 2 one object a line."""
    try:
        text = body.decode("utf-8")
        if not line_format:
            document = json.loads(text)
            return isinstance(document, dict), len(document.get("events", [])), [document]
        lines = [line for line in text.split("\n") if line != ""]
        documents = [json.loads(line) for line in lines]
        valid = all(isinstance(d, dict) for d in documents)
        events = [d for d in documents if not (len(d) == 1 and "common" in d)]
        return valid, len(events), documents
    except (ValueError, UnicodeDecodeError):
        return False, 0, []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return data, True
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length), False

    def do_POST(self):
        if self.web_request_route():
            return
        body, chunked = self.read_body()
        self.send_body(200, body, [("X-Chunked", "yes" if chunked else "no"),
                                   ("X-Content-Length", self.headers.get("Content-Length", "-"))])

    def __getattr__(self, name):
        # Any other method (PUT, HEAD, custom ones) goes to the web-request routes.
        if name.startswith("do_"):
            return self.do_ANY
        raise AttributeError(name)

    def do_ANY(self):
        if not self.web_request_route():
            self.read_body()
            self.send_body(404, b"missing")

    def web_request_route(self):
        """The web-request tests' routes; False when the path is none of them."""
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.strip("/").split("/")
        head = self.command == "HEAD"

        def answer(status, body, headers=()):
            if status in (204, 304):
                body = b""  # these never carry a body
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if not head:
                self.wfile.write(body)

        if parts[0] == "v1" and len(parts) == 2:
            return self.collector_route(parts[1], query, answer)
        if parts[0] in ("analytics", "analytics-script", "analytics-records"):
            return self.analytics_route(parts[0], answer)
        if parts[0] == "echo":
            # The body as received, with the method and the framing in headers.
            body, chunked = self.read_body()
            answer(200, body, [("X-Method", self.command), ("X-Chunked", "yes" if chunked else "no"),
                               ("X-Content-Length", self.headers.get("Content-Length", "-")),
                               ("X-Body-Length", str(len(body))),
                               ("X-Content-Type", self.headers.get("Content-Type", "-")),
                               ("X-Header", self.headers.get("X-Test", "-")),
                               ("X-Version", self.headers.get("X-Ondrel-Version", "-"))])
        elif parts[0] == "method-echo":
            body, _ = self.read_body()
            answer(200, self.command.encode() + b":" + body)
        elif parts[0] == "chain" and len(parts) == 3:
            # /chain/<left>/<status>: redirects until <left> is 0, then echoes the method and body.
            self.read_body()
            left, status = int(parts[1]), int(parts[2])
            if left <= 0:
                answer(200, self.command.encode() + b":")
                return True
            target = "/chain/%d/%d" % (left - 1, status)
            if left == 1:
                target = "/method-echo"
            if query.get("abs", ["0"])[0] == "1":
                target = "http://127.0.0.1:%d%s" % (self.server.server_address[1], target)
            answer(status, b"moved along", [("Location", target)])
        elif parts[0] == "status" and len(parts) == 2:
            # A bare status, with a Location only when asked (?to=).
            self.read_body()
            headers = [("Location", query["to"][0])] if "to" in query else []
            answer(int(parts[1]), b"status body", headers)
        elif parts[0] == "charset":
            # A body (hex, default Latin-1 "caf\xe9") under the content type asked for (?type=).
            body = bytes.fromhex(query.get("hex", ["636166e9"])[0])
            headers = [("Content-Type", query["type"][0])] if "type" in query else []
            answer(200, body, headers)
        elif parts[0] == "loop":
            self.read_body()
            answer(302, b"", [("Location", "/loop")])
        elif parts[0] == "dup-headers":
            self.send_response(200)
            self.send_header("X-Dup", "first")
            self.send_header("X-Dup", "second")
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        elif parts[0] == "trickle":
            # One byte every `ms` milliseconds, `n` bytes announced.
            count = int(query.get("n", ["20"])[0])
            delay = float(query.get("ms", ["300"])[0]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            self.wfile.flush()
            for _ in range(count):
                time.sleep(delay)
                self.wfile.write(b"t")
                self.wfile.flush()
        elif parts[0] == "silent":
            # Accepts the request and never answers (until the server is stopped).
            self.read_body()
            time.sleep(60)
            self.close_connection = True
        elif parts[0] == "huge-length":
            # Announces 4 GiB, sends a little and closes.
            self.send_response(200)
            self.send_header("Content-Length", str(4 * 1024 * 1024 * 1024))
            self.end_headers()
            self.wfile.write(b"h" * 1000)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif parts[0] == "odd-headers":
            # Header lines a careless server sends: a value with a control byte and one that is
            # not UTF-8 between two well-formed ones, and with ?colon=1 a line without a colon.
            self.read_body()
            odd = b"NoColonOnThisLine\r\n" if query.get("colon", ["0"])[0] == "1" else b""
            self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Before: one\r\n" + odd +
                             b"X-Control: a\x01b\r\nX-Latin: caf\xe9\r\nX-After: two\r\n"
                             b"Content-Length: 2\r\n\r\nok")
            self.wfile.flush()
            self.close_connection = True
        elif parts[0] == "slow-body":
            # Headers at once, the body after `ms` milliseconds.
            self.send_response(200)
            self.send_header("X-Early", "yes")
            self.send_header("Content-Length", "4")
            self.end_headers()
            self.wfile.flush()
            time.sleep(float(query.get("ms", ["500"])[0]) / 1000.0)
            self.wfile.write(b"late")
        else:
            return False
        return True

    def analytics_route(self, name, answer):
        """The analytics service: its recorded requests, their scripted answers and the control routes."""
        body, _ = self.read_body()
        if name == "analytics-script":
            # A JSON list of {"status": N, "body": "..."}: the answers of the next requests.
            with ANALYTICS_LOCK:
                ANALYTICS["script"] = json.loads(body.decode("utf-8") or "[]")
            self.close_connection = True
            answer(200, b"ok", [("Connection", "close")])
        elif name == "analytics-records":
            with ANALYTICS_LOCK:
                text = json.dumps(ANALYTICS["records"])
            self.close_connection = True
            answer(200, text.encode(), [("Content-Type", "application/json"), ("Connection", "close")])
        else:
            with ANALYTICS_LOCK:
                ANALYTICS["records"].append({"method": self.command, "path": self.path,
                                             "headers": {k.lower(): v for k, v in self.headers.items()},
                                             "body": body.hex()})
                scripted = ANALYTICS["script"].pop(0) if ANALYTICS["script"] else {"status": 200, "body": '{"status":"ok"}'}
            answer(int(scripted["status"]), scripted["body"].encode("utf-8"), [("Content-Type", "application/json")])
        return True

    def collector_route(self, name, query, answer):
        """The online-services routes: the event collector, its script and records, and the
        configuration with entity tags."""
        if name == "events":
            body, _ = self.read_body()
            line_format = query.get("format", ["1"])[0] == "2"
            valid, events, documents = parse_batch(body, line_format)
            with COLLECTOR_LOCK:
                COLLECTOR["records"].append({"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()},
                                             "body": body.decode("utf-8", "replace"), "valid": valid, "events": events,
                                             "documents": documents})
                action = COLLECTOR["script"].pop(0) if COLLECTOR["script"] else "200"
            if action == "stall":
                time.sleep(60)
                self.close_connection = True
            elif action == "close":
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
            else:
                answer(int(action), b"{}")
        elif name == "script":
            # The control routes close their connections, so that the next post never goes out
            # on a reused one (which a client may send again by itself when it is closed on it).
            body, _ = self.read_body()
            with COLLECTOR_LOCK:
                COLLECTOR["script"] = [a for a in body.decode().split(",") if a]
            self.close_connection = True
            answer(200, b"ok", [("Connection", "close")])
        elif name == "records":
            self.read_body()
            with COLLECTOR_LOCK:
                text = json.dumps(COLLECTOR["records"])
            self.close_connection = True
            answer(200, text.encode(), [("Content-Type", "application/json"), ("Connection", "close")])
        elif name == "config":
            # ?etag= names the entity tag (none with ?noetag=1), ?status= the answer to a fresh request.
            body, _ = self.read_body()
            valid, _, _ = parse_batch(body, False) if body else (False, 0, [])
            with COLLECTOR_LOCK:
                COLLECTOR["config_records"].append({"path": self.path, "body": body.decode("utf-8", "replace"), "valid": valid,
                                                    "headers": {k.lower(): v for k, v in self.headers.items()}})
            tag = "" if "noetag" in query else query.get("etag", ['"v1"'])[0]
            headers = [("ETag", tag)] if tag else []
            if tag and self.headers.get("If-None-Match") == tag:
                answer(304, b"", headers)
            else:
                answer(int(query.get("status", ["200"])[0]), query.get("body", ['{"config":1}'])[0].encode(), headers)
        elif name == "config-records":
            # The configuration requests so far, each body checked by python's JSON parser.
            self.read_body()
            with COLLECTOR_LOCK:
                text = json.dumps(COLLECTOR["config_records"])
            self.close_connection = True
            answer(200, text.encode(), [("Content-Type", "application/json"), ("Connection", "close")])
        elif name == "config-odd-etag":
            # Two entity tags, or one folded over two lines.
            self.read_body()
            self.send_response(200)
            if query.get("kind", ["dup"])[0] == "dup":
                self.send_header("ETag", '"a"')
                self.send_header("ETag", '"b"')
            else:
                self.wfile.write(b'ETag: "a"\r\n "b"\r\n')
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"{}")
        elif name == "huge":
            self.read_body()
            size = int(query.get("n", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = b"h" * 65536
            left = size
            try:
                while left > 0:
                    piece = block[:min(left, len(block))]
                    self.wfile.write(piece)
                    left -= len(piece)
            except OSError:
                pass
        else:
            return False
        return True

    def do_GET(self):
        if self.web_request_route():
            return
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        if path == "/get":
            self.send_body(200, b"hello", [("X-Path", self.path)])
        elif path == "/unknown-length":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"no length given")
            self.close_connection = True
        elif path == "/redirect":
            self.send_body(302, b"moved", [("Location", "/get")])
        elif path in ("/auth", "/auth-always"):
            expected = "Basic dTpw"  # u:p
            if path == "/auth" and self.headers.get("Authorization") == expected:
                self.send_body(200, b"welcome")
            else:
                self.send_body(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/slow":
            with ACTIVE_LOCK:
                ACTIVE["now"] += 1
                ACTIVE["maximum"] = max(ACTIVE["maximum"], ACTIVE["now"])
            time.sleep(float(query.get("s", ["0.3"])[0]))
            with ACTIVE_LOCK:
                ACTIVE["now"] -= 1
            self.send_body(200, b"slow")
        elif path == "/maximum":
            with ACTIVE_LOCK:
                self.send_body(200, str(ACTIVE["maximum"]).encode())
        elif path == "/stall":
            time.sleep(5)
            self.send_body(200, b"late")
        elif path == "/drop":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif path == "/garbage":
            self.wfile.write(b"THIS IS NOT HTTP\r\n\r\n")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/huge-headers":
            self.send_response(200)
            for i in range(300):
                self.send_header("X-Filler-%d" % i, "f" * 1000)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/big":
            size = int(query.get("n", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = b"b" * 65536
            left = size
            while left > 0:
                piece = block[:min(left, len(block))]
                self.wfile.write(piece)
                left -= len(piece)
        elif path.startswith("/files/") and ROOT:
            name = os.path.basename(path)
            try:
                with open(os.path.join(ROOT, name), "rb") as f:
                    self.send_body(200, f.read())
            except OSError:
                self.send_body(404, b"missing")
        else:
            self.send_body(404, b"missing")


def main():
    global ROOT
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--root")
    arguments = parser.parse_args()
    ROOT = arguments.root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if arguments.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(arguments.cert, arguments.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("port %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
