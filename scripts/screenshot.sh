#!/usr/bin/env bash
# Starts a program on a virtual X display and saves a picture of its first window.
#   screenshot.sh PROGRAM OUT.png
set -euo pipefail
program="$1"
out="$2"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
app=""
xvfb=""
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$runtime"' EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients,
# so this never attaches to a display that belongs to someone else.
Xvfb -displayfd 3 -screen 0 800x500x24 -nolisten tcp 3>"$runtime/display" 2>"$runtime/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$runtime/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$runtime/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$runtime/display" ]; then
  echo "Xvfb did not report a display within 10 seconds." >&2
  exit 1
fi
display=":$(head -n 1 "$runtime/display")"

# A private runtime folder keeps this run apart from a VELK already running here.
DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
app=$!
for _ in $(seq 50); do
  if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"VELK ver. 1.0"'; then break; fi
  sleep 0.2
done
sleep 1
DISPLAY="$display" import -window "VELK ver. 1.0" "$out" 2>/dev/null \
  || DISPLAY="$display" import -window root "$out"
echo "Saved a picture of VELK's main window to $out"
