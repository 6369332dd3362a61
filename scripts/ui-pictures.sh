#!/usr/bin/env bash
# Draws the README's pictures of VELK's windows with a dark palette (Fusion) and with
# the desktop's font half again as large, on Qt's offscreen platform (no display
# needed), under a throwaway home so no settings or keys of yours show:
#   bash scripts/ui-pictures.sh [OUT_FOLDER]     (default: docs/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(cd "${1:-$root/docs}" && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"
VELK_TARGETS=velk-forms-harness bash "$root/scripts/build.sh"
harness="$build/tests/app/forms/velk-forms-harness"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
       XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen

for window in main progress; do
  "$harness" --dark "$window" "$out/$window-window-dark.png"
  "$harness" --font-scale=1.5 "$window" "$out/$window-window-large-font.png"
done
"$harness" --dark help "$out/help-dark.png"
echo "Saved the pictures in $out"
