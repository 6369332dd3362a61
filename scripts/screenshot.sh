#!/usr/bin/env bash
# Starts a program on a virtual X display and saves a picture of its first window.
#   screenshot.sh PROGRAM OUT.png
set -euo pipefail
program="$1"
out="$2"
display=":$(( 90 + RANDOM % 100 ))"
runtime="$(mktemp -d)"
app=""
chmod 700 "$runtime"
Xvfb "$display" -screen 0 800x500x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$runtime"' EXIT
sleep 1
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
