#!/usr/bin/env python3
"""A loopback server of model files for the download tests.

    model_server.py ROOT LOG

Prints its port on the first line, then serves ROOT/NAME/VERSION/FILE at
/MODE/NAME/VERSION/FILE, where MODE picks the behaviour:
  files     the file (a Range request gets 206 with its Content-Range)
  cut       the first whole request gets half the file, then the connection
            closes; later requests are served as by "files"
  stall     a few bytes, then nothing for a minute
  slow      4 KiB every 50 ms
  extra     the file and one byte more
  status-N  only the status N
Each request is logged to LOG as "PATH RANGE" (RANGE "-" when none)."""

import http.server
import os
import sys
import threading
import time

ROOT, LOG = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()
cut_done = set()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client left, as the stall and cancel tests make it

    def do_GET(self):
        range_header = self.headers.get("Range", "-")
        with log_lock, open(LOG, "a") as log:
            log.write(f"{self.path} {range_header}\n")
        mode, _, rest = self.path.lstrip("/").partition("/")
        if mode.startswith("status-"):
            self.send_response(int(mode[7:]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path = os.path.join(ROOT, rest)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        if mode == "cut" and self.path not in cut_done and range_header == "-":
            cut_done.add(self.path)
            self.head(200, len(body))
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.connection.shutdown(2)
            return
        if range_header.startswith("bytes="):
            start = int(range_header[6:].split("-")[0])
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{len(body) - 1}/{len(body)}")
            self.send_header("Content-Length", str(len(body) - start))
            self.end_headers()
            self.wfile.write(body[start:])
            return
        if mode == "extra":
            body += b"!"
        self.head(200, len(body))
        if mode == "stall":
            self.wfile.write(body[:10])
            self.wfile.flush()
            time.sleep(60)
        elif mode == "slow":
            for at in range(0, len(body), 4096):
                self.wfile.write(body[at : at + 4096])
                self.wfile.flush()
                time.sleep(0.05)
        else:
            self.wfile.write(body)

    def head(self, status, length):
        self.send_response(status)
        self.send_header("Content-Length", str(length))
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
