#!/usr/bin/env bash
# Installs what is missing, builds VELK and starts it.
#   bash scripts/run.sh                     start VELK on this desktop
#   bash scripts/run.sh --screenshot FILE   start VELK on a virtual display and save a
#                                           picture of its main window (for machines
#                                           without a display)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"
"$root/scripts/setup-deps.sh"
# Only what running needs (the help pages come with configuring); scripts/test.sh
# builds the tests.
VELK_TARGETS="velk velk-cli velk-shell VelkMenu" "$root/scripts/build.sh"
"$build/shellhost/velk-shell" --setup >/dev/null # context-menu module and the .velf class
# The .velf type with its description and VELK's icon, for this user, as
# 'cmake --install' puts them for everyone: file managers then show .velf files as
# "VELK encrypted file" with VELK's icon.
data="${XDG_DATA_HOME:-$HOME/.local/share}"
install -D -m 0644 "$root/packaging/velk-mime.xml" "$data/mime/packages/velk.xml"
install -D -m 0644 "$root/packaging/icons/velk.svg" "$data/icons/hicolor/scalable/apps/velk.svg"
update-mime-database "$data/mime" >/dev/null
# GTK goes on with a stale icon cache of the theme while the theme's folder looks
# unchanged: touch it, and rebuild a cache that is there.
touch "$data/icons/hicolor"
if [ -f "$data/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache -q -t -f "$data/icons/hicolor"
fi

if [ "${1:-}" = "--screenshot" ]; then
  out="${2:?usage: run.sh --screenshot FILE.png}"
  case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
  VELK_EXTRA_PACKAGES="imagemagick x11-utils" "$root/scripts/setup-deps.sh"
  exec "$root/scripts/screenshot.sh" "$build/app/velk" "$out"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available here, so VELK's window cannot be shown." >&2
  echo "Run 'bash scripts/run.sh --screenshot velk.png' to start VELK on a virtual display" >&2
  echo "and save a picture of its main window instead." >&2
  exit 1
fi
exec "$build/app/velk"
