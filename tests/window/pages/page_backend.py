#!/usr/bin/env python3
"""A test backend for the page-command window tests.

Started by Sorn as its shipped backend: it takes the port and the ready file
from KAVO_PORT and KAVO_READY_FILE, serves the files of PAGE_DIR on
127.0.0.1 at that port (and at PAGE_OTHER_PORT when set), and reports
PAGE_URL (or the first line of PAGE_DIR/urls left, one per start) in the
ready file. It adds its process id to PAGE_DIR/pids. A page posts to /report; each report is written to standard
error as one line "PAGE-REPORT <json>", which the test reads. A later start
while an earlier backend still serves only reports its URL.
"""

import http.server
import json
import os
import sys
import threading

PAGE_DIR = os.environ["PAGE_DIR"]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=PAGE_DIR, **kwargs)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = json.loads(self.rfile.read(length).decode("utf-8"))
        sys.stderr.write("PAGE-REPORT " + json.dumps(body, sort_keys=True) + "\n")
        sys.stderr.flush()
        self.send_response(204)
        self.end_headers()

    def log_message(self, format, *args):
        pass


def next_url():
    urls_file = os.path.join(PAGE_DIR, "urls")
    if os.path.exists(urls_file):
        with open(urls_file, encoding="utf-8") as file:
            urls = file.read().split()
        with open(urls_file, "w", encoding="utf-8") as file:
            file.write("\n".join(urls[1:]))
        return urls[0]
    return os.environ.get("PAGE_URL", "http://127.0.0.1:%s/index.html" % os.environ["KAVO_PORT"])


def serve(port):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    # The test ends every backend by its id: each runs in a process group of
    # its own, beyond the program's.
    with open(os.path.join(PAGE_DIR, "pids"), "a", encoding="utf-8") as file:
        file.write("%d\n" % os.getpid())
    ready_file = os.environ["KAVO_READY_FILE"]
    marker = os.path.join(PAGE_DIR, "serving")
    if not os.path.exists(marker):
        serve(os.environ["KAVO_PORT"])
        if os.environ.get("PAGE_OTHER_PORT"):
            serve(os.environ["PAGE_OTHER_PORT"])
        open(marker, "w").close()
    with open(ready_file + ".partial", "w", encoding="utf-8") as file:
        file.write(next_url() + "\n")
    os.replace(ready_file + ".partial", ready_file)
    threading.Event().wait()


if __name__ == "__main__":
    main()
