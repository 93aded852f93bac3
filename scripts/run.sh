#!/usr/bin/env bash
# Builds Sorn and runs it. Without a display, Sorn runs on a private Xvfb: the
# script saves a screenshot of the main window once the backend's page shows,
# prints its path, then closes the window the way a window manager would.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec build/bin/sorn
fi

source scripts/xvfb.sh
log=$(mktemp)
screenshot=$PWD/build/sorn-window.png
sorn_pid=
cleanup() {
  # Sorn's process group holds the backend it started too.
  [[ -z $sorn_pid ]] || kill -KILL -- "-$sorn_pid" 2>/dev/null || true
  stop_xvfb
  rm -f "$log"
}
trap cleanup EXIT
start_xvfb

set -m  # a process group of its own for Sorn and its backend
WEBKIT_DISABLE_DMABUF_RENDERER=1 build/bin/sorn 2> >(tee "$log" >&2) &
sorn_pid=$!
set +m
window=$(build/bin/xwin find Sorn "$sorn_pid" 60)

if [[ -e build/bin/resources/sorn-backend/Sorn.exe ]]; then
  # The backend may take its full 60 s; then the page navigates after 400 ms and loads.
  for _ in {1..900}; do
    grep -qE 'Backend started successfully at: |Failed to start backend: ' "$log" && break
    kill -0 "$sorn_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'Backend started successfully at: ' "$log" ||
    echo "The backend did not start; the screenshot shows the loading page." >&2
  sleep 1.5
else
  echo "No backend is built; the screenshot shows the loading page." >&2
  sleep 5
fi

build/bin/xwin shot "$window" "$screenshot"
echo "Screenshot: $screenshot"
build/bin/xwin close "$window"
for _ in {1..150}; do
  kill -0 "$sorn_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$sorn_pid" 2>/dev/null; then
  echo "Sorn did not end after the close request." >&2
  exit 1
fi
status=0
wait "$sorn_pid" || status=$?
[[ $status -eq 0 ]] || echo "Sorn ended with exit code $status" >&2
exit "$status"
