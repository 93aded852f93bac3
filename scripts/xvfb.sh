# Sourced by the run and test scripts: a private Xvfb on a free display.

# Starts Xvfb and exports DISPLAY; XVFB_PID names the server.
start_xvfb() {
  local display_file
  display_file=$(mktemp)
  XVFB_LOG=$(mktemp)
  # -displayfd picks a free display and writes its number once it accepts clients.
  # -noreset: without it the server resets whenever its last client leaves,
  # and a test connecting during the reset is refused.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset 3>"$display_file" 2>"$XVFB_LOG" &
  XVFB_PID=$!
  for _ in {1..100}; do
    if [[ -s $display_file ]]; then
      DISPLAY=":$(<"$display_file")"
      export DISPLAY
      rm -f "$display_file"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$XVFB_LOG" >&2
  echo "Xvfb did not start" >&2
  return 1
}

stop_xvfb() {
  [[ -n ${XVFB_PID:-} ]] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  rm -f "$XVFB_LOG"
}
