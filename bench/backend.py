#!/usr/bin/python3
"""The benchmark backend: bench/run puts it where Sorn looks for its backend
(resources/sorn-backend/Sorn.exe in a private copy of the program's folder).

It is started the way the real backend is: KAVO_PORT, KAVO_NO_BROWSER and
KAVO_READY_FILE in the environment, its own folder as working folder. What it
does comes from the environment that Sorn passes on from bench/run:

  SORN_BENCH_OUT=<folder>  where it writes its pid ("backend.pid") and, in the
                           "ipc" mode, what it measured ("backend.json")
  SORN_BENCH_MODE=idle     never reports: Sorn keeps its loading page
  SORN_BENCH_MODE=ipc      serves a page that times sequential commands
                           through Sorn's command channel; it then reports
                           in the ready file like the real backend
  SORN_BENCH_COUNT=<n>     commands per timed loop (default 2000)
  SORN_BENCH_SETTLE_MS=<n> how long the page waits before it times anything
                           (default 1000)

In the "ipc" mode it notes, on CLOCK_MONOTONIC, when the ready file is
renamed into place, when Sorn has taken it (the file is gone), and when the
page is first asked for; the page posts its own figures to /result, after
which the backend writes backend.json and ends. It also ends when its parent
(Sorn) has gone, and after two minutes in any case.
"""

import http.server
import json
import os
import sys
import threading
import time

LIFETIME_S = 120
STATE = {"lock": threading.Lock(), "first_request": None, "renamed": None, "taken": None}

# The page: a spinner and a sliding bar keep the renderer as busy as on an
# animated page, then three timed loops of sequential commands.
PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Sorn channel benchmark</title>
<style>
  body { font: 15px system-ui, sans-serif; margin: 40px; background: #fdfbf7; color: #333; }
  .spin { width: 18px; height: 18px; border-radius: 50%; border: 2px solid #ddd;
          border-top-color: #8a4b7c; animation: spin .8s linear infinite; }
  .track { height: 4px; background: #eeeae3; overflow: hidden; margin: 16px 0; width: 400px; }
  .track i { display: block; width: 30%; height: 100%; background: #8a4b7c;
             animation: slide 2s ease-in-out infinite; }
  @keyframes spin { to { transform: rotate(360deg); } }
  @keyframes slide { from { transform: translateX(-100%); } to { transform: translateX(360%); } }
</style></head>
<body><div class="spin"></div><div class="track"><i></i></div><pre id="out">running</pre>
<script>
(async () => {
  "use strict";
  const COUNT = __COUNT__, WARMUP = 50, SETTLE_MS = __SETTLE_MS__;
  const out = document.getElementById("out");
  const report = (body) => fetch("/result", { method: "POST", body: JSON.stringify(body) });
  const sorn = window.__SORN__;
  if (!sorn) { await report({ error: "no page interface" }); return; }
  const invoke = sorn.core.invoke;

  async function timed(call, check) {
    for (let i = 0; i < WARMUP; i++) check(await call(-1 - i), -1 - i);
    const t0 = performance.now();
    let slow = 0, worst = 0;
    for (let i = 0; i < COUNT; i++) {
      const c0 = performance.now();
      const answer = await call(i);
      const dt = performance.now() - c0;
      if (dt >= 5) slow++;
      if (dt > worst) worst = dt;
      check(answer, i);
    }
    const ms = performance.now() - t0;
    return { n: COUNT, ms, per_s: COUNT / (ms / 1000), slow, worst };
  }
  const expect = (what) => (answer, i) => {
    if (!what(answer)) throw new Error("unexpected answer " + JSON.stringify(answer) + " at " + i);
  };

  const result = {};
  // The program's own work after backend-ready (the user-agent script run
  // again 100, 400 and 900 ms after it) is over before anything is timed.
  await new Promise((done) => setTimeout(done, SETTLE_MS));
  try {
    // An event with no listener anywhere: the channel and the hub, nothing else.
    result.emit = await timed(
      (i) => sorn.event.emit("bench-ping", { seq: i, text: "hello" }), expect((a) => a === null));

    let id = null;
    result.listen_unlisten = await timed((i) => {
      if (id === null) return invoke("plugin:event|listen", { event: "bench-ping", handler: 1 });
      const gone = id;
      id = null;
      return invoke("plugin:event|unlisten", { event: "bench-ping", eventId: gone });
    }, (answer) => {
      if (typeof answer === "number") id = answer;
      else if (answer !== null) throw new Error("unexpected answer " + JSON.stringify(answer));
    });

    // A granted query; the builds that do not have it answer "not found".
    let probe = null;
    try { probe = await invoke("plugin:app|version", {}); } catch (error) {
      result.query = { unavailable: String(error) };
    }
    if (!result.query) {
      result.query = await timed(() => invoke("plugin:app|version", {}),
                                 expect((a) => a === probe));
      result.query.command = "plugin:app|version";
      result.query.answer = probe;
    }
  } catch (error) {
    result.error = String(error && error.stack || error);
  }
  out.textContent = JSON.stringify(result, null, 1);
  await report(result);
})();
</script></body></html>
"""


def now():
    return time.monotonic()


def write_json(folder, name, value):
    partial = os.path.join(folder, name + ".partial")
    with open(partial, "w", encoding="utf-8") as file:
        json.dump(value, file)
    os.replace(partial, os.path.join(folder, name))


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "SornBench"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        arrived = now()
        with STATE["lock"]:
            if STATE["first_request"] is None and self.path.split("?")[0] == "/":
                STATE["first_request"] = arrived
        if self.path.split("?")[0] != "/":
            self.send_error(404)
            return
        body = (PAGE.replace("__COUNT__", str(self.server.count))
                .replace("__SETTLE_MS__", os.environ.get("SORN_BENCH_SETTLE_MS", "1000"))
                .encode())
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        page = json.loads(self.rfile.read(length) or b"{}")
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.end_headers()
        with STATE["lock"]:
            timing = {k: STATE[k] for k in ("renamed", "taken", "first_request")}
        write_json(self.server.out, "backend.json", {"page": page, "handshake": timing})
        threading.Thread(target=lambda: (time.sleep(0.2), os._exit(0)), daemon=True).start()

    def log_message(self, format, *args):
        pass


def write_ready_file(path, text):
    # Complete before it exists, as the real backend does: a neighbour, then a rename.
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(partial, path)
    STATE["renamed"] = now()
    # Sorn deletes the file once it has read it.
    while os.path.exists(path) and now() - STATE["renamed"] < 70:
        time.sleep(0.0005)
    STATE["taken"] = now()


def end_with_parent():
    parent = os.getppid()
    started = now()
    while os.getppid() == parent and now() - started < LIFETIME_S:
        time.sleep(0.1)
    os._exit(0)


def main():
    out = os.environ.get("SORN_BENCH_OUT")
    ready = os.environ.get("KAVO_READY_FILE")
    if not out or not ready:
        sys.exit("SORN_BENCH_OUT and KAVO_READY_FILE must be set")
    with open(os.path.join(out, "backend.pid"), "w", encoding="utf-8") as file:
        file.write(str(os.getpid()))
    watcher = threading.Thread(target=end_with_parent, daemon=True)
    watcher.start()
    if os.environ.get("SORN_BENCH_MODE") == "ipc":
        port = int(os.environ.get("KAVO_PORT", "5001"))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        server.out = out
        server.count = int(os.environ.get("SORN_BENCH_COUNT", "2000"))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        write_ready_file(ready, "http://127.0.0.1:%d/\n" % port)
    watcher.join()


if __name__ == "__main__":
    main()
