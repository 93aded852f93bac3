#!/usr/bin/env python3
"""A stand-in for the Kavo backend, for running and testing Sorn without it.

It takes what a backend is given: the port, the no-browser switch and the
ready file, from the environment (KAVO_PORT, KAVO_NO_BROWSER,
KAVO_READY_FILE) or from the arguments --port N --no-browser --ready-file P.
It serves one small page on 127.0.0.1 at that port and then reports its URL
in the ready file. The file is written under another name in the same folder
and renamed, so its content is complete when it first exists.

Tests make it misbehave through the environment:
  STANDIN_EXIT_EARLY=<code>     exit with <code> before writing anything
  STANDIN_ERROR=<text>          report "ERROR: <text>" and exit with 1
  STANDIN_WRITE_DELAY_MS=<ms>   wait that long before writing the file
  STANDIN_NEVER_WRITE=1         serve, but never write the file
  STANDIN_READY_TEXT=<text>     serve, but write <text> instead of the URL
  STANDIN_READY_PADDING=<n>     follow the URL with <n> blanks in the file
  STANDIN_FORK=exit|stay        serve and report from a forked child, which
                                names itself on standard error ("standin:
                                serving from process <pid>"); the first
                                process then exits, or stays without work
"""

import argparse
import http.server
import os
import sys
import threading
import time

PAGE = b"""<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Kavo stand-in</title></head>
<body><h1>Kavo stand-in</h1><p>The backend stand-in is serving.</p></body>
</html>
"""


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, format, *args):
        sys.stderr.write("standin: " + (format % args) + "\n")


def settings():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=int(os.environ.get("KAVO_PORT", "5001")))
    parser.add_argument("--no-browser", action="store_true")
    parser.add_argument("--ready-file", default=os.environ.get("KAVO_READY_FILE"))
    parsed = parser.parse_args()
    if not parsed.ready_file:
        parser.error("no ready file: set KAVO_READY_FILE or pass --ready-file")
    return parsed


def write_ready_file(path, text):
    # Complete before it exists: write a neighbour, then rename it into place.
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(partial, path)


def main():
    args = settings()
    if "STANDIN_EXIT_EARLY" in os.environ:
        sys.exit(int(os.environ["STANDIN_EXIT_EARLY"]))
    if "STANDIN_ERROR" in os.environ:
        write_ready_file(args.ready_file, "ERROR: " + os.environ["STANDIN_ERROR"] + "\n")
        sys.exit(1)

    fork = os.environ.get("STANDIN_FORK")
    if fork:
        serve_from_child(args, first_process_exits=(fork == "exit"))
    else:
        serve_and_report(args)
    threading.Event().wait()


def serve_from_child(args, first_process_exits):
    reported_read, reported_write = os.pipe()
    if os.fork() == 0:
        os.close(reported_read)
        sys.stderr.write("standin: serving from process %d\n" % os.getpid())
        sys.stderr.flush()
        serve_and_report(args)
        os.write(reported_write, b"!")
        return
    # The first process waits until its child has reported.
    os.close(reported_write)
    os.read(reported_read, 1)
    if first_process_exits:
        sys.exit(0)


def serve_and_report(args):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    time.sleep(int(os.environ.get("STANDIN_WRITE_DELAY_MS", "0")) / 1000)
    if os.environ.get("STANDIN_NEVER_WRITE") == "1":
        return
    text = os.environ.get("STANDIN_READY_TEXT", "http://127.0.0.1:%d/\n" % args.port)
    text += " " * int(os.environ.get("STANDIN_READY_PADDING", "0"))
    write_ready_file(args.ready_file, text)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
