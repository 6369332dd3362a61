#!/usr/bin/env bash
# Tries VELK's context-menu entries in the real file managers, as a user would: each of
# Thunar, Nemo, Nautilus, Dolphin and Caja is started on a virtual display with a
# window manager, a plain file, a .velf and a folder are right-clicked, and Encrypt and
# View are chosen from the menu with the keyboard (the key paths are those of Debian
# 12's versions). Every step waits for the window it expects, by name and with a
# deadline, and the outcome is checked: the .velf written by Encrypt decrypts back to
# the original byte for byte, the viewer is handed the decrypted copy, and the copy is
# gone once the viewer closes. Screenshots land in the output folder (default:
# try-file-managers/ in the current folder); look at them too.
# Not part of CI: it installs the file managers, which take a while. Exits non-zero
# when any check failed.
#   bash scripts/try-file-managers.sh [--install-only] [OUTPUT-FOLDER] [thunar nemo nautilus dolphin caja]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"

install_only=false
if [ "${1:-}" = "--install-only" ]; then install_only=true; shift; fi

# The file managers are only for trying, so they are installed here and not by
# setup-deps.sh; python3-nautilus and python3-caja are their extension interfaces.
# apt is shared with other work on this machine: wait for its lock.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  VELK_EXTRA_PACKAGES="thunar nemo nautilus python3-nautilus dolphin caja python3-caja dbus-x11 \
xdotool openbox imagemagick x11-utils adwaita-icon-theme" \
    "$root/scripts/setup-deps.sh" && break
  [ "$attempt" = 10 ] && exit 1
  echo "apt is busy; trying again in 30 seconds" >&2
  sleep 30
done
$install_only && exit 0

out="${1:-$PWD/try-file-managers}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
shift || true
managers=("$@")
[ ${#managers[@]} -eq 0 ] && managers=(thunar nemo nautilus dolphin caja)

VELK_TARGETS="velk velk-cli velk-shell VelkMenu" "$root/scripts/build.sh"
shell_host="$build/shellhost/velk-shell"
cli="$build/cli/velk-cli"
mkdir -p "$out"

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

failures=0
passed() { echo "$fm: $*"; }
shot() { import -window root "$out/$1.png"; echo "saved $out/$1.png"; }
# A failure keeps a picture of the screen as it was.
failed() {
  failures=$((failures + 1))
  echo "$fm: FAILED: $*" >&2
  shot "$fm-failure-$failures"
}

# The first visible window whose name matches, once it is there (empty after SECONDS).
# A window that closes while xdotool walks the tree ends it with an X error, so it
# is asked again until the deadline.
wait_window() {
  local deadline=$((SECONDS + $2)) found=""
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found="$(timeout $((deadline - SECONDS)) xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
               head -n 1)" || true
    [ -n "$found" ] || sleep 0.2
  done
  echo "$found"
}
# Whether no visible window's name matches within SECONDS.
wait_gone() {
  local deadline=$((SECONDS + $2))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# Whether PATH exists (or, with "gone", does not) within SECONDS.
wait_file() {
  local deadline=$((SECONDS + $3))
  until if [ "$2" = gone ]; then [ ! -e "$1" ]; else [ -e "$1" ]; fi; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# Presses KEY in WINDOW, raised and given the keyboard first.
press_in() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
  settle 0.3
  xdotool key "$2"
}
# Menus are override-redirect windows without a name: they get a moment to draw.
settle() { sleep "${1:-0.7}"; }

# Right-clicks an item of ~/Documents, reached with the keyboard: the folder comes
# first (Home), then notes.txt.velf (Right), then report.txt (End). The context-menu
# key opens the very menu a right-click opens.
right_click() {
  local window X Y WIDTH HEIGHT SCREEN
  window="$(wait_window "Documents" 5)"
  [ -n "$window" ] || { failed "its window is gone"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # A click on an empty part of the view gives it the keyboard.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT * 3 / 4)) click 1
  settle 0.4
  # The pointer then goes where no menu opens: an entry under it would take the
  # highlight from the keyboard.
  xdotool mousemove 0 "$(xdpyinfo | sed -n 's/.*dimensions: *[0-9]*x\([0-9]*\) .*/\1/p')"
  xdotool key "$1"; settle 0.3
  [ -n "${2:-}" ] && { xdotool key "$2"; settle 0.3; }
  xdotool key Menu
  settle 1.5
}

# Menus are walked with the keyboard, from their last entry (End, or Up from none
# where the menu wraps round) where a file manager puts the entries of actions and
# extensions near the end, from the first (Home) where it puts them near the start:
# the keys that reach Encrypt on a file and View on a .velf (Nemo and Dolphin sort
# the .velf entries by name; Nautilus's menu knows no End).
declare -A keys_to=(
  [thunar-file]="End Up Up" [thunar-velf]="End Up"
  [nautilus-file]="Up Up Up" [nautilus-velf]="Up Up"
  [nemo-file]="Home Down Down Down" [nemo-velf]="Home Down Down Down Down"
  [dolphin-file]="Up Up Up" [dolphin-velf]="Up Up Up"
  [caja-file]="End Up Up" [caja-velf]="End Up")
choose_entry() {
  for key in ${keys_to[$1]}; do xdotool key "$key"; sleep 0.15; done
  xdotool key Return
}

# Takes the key in the keys window: a click on the first row (133 pixels below the
# top of the window's inside, where xwininfo places it; it keeps a preselected
# current key selected), then "OK use this one" (Alt+O).
choose_key() {
  local window left top
  window="$(wait_window "Keys Management" 60)"
  [ -n "$window" ] || { failed "no keys window after $1"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  settle 0.5
  left="$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')"
  top="$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')"
  xdotool mousemove $((left + 60)) $((top + 133)) click 1
  settle 0.3
  xdotool key alt+o
  wait_gone "Keys Management" 15 || { failed "the keys window stayed open"; return 1; }
}

# A user of our own for each file manager: the real HOME is never touched.
prepare_user() {
  local home="$out/home-$1"
  rm -rf "$home"; mkdir -p "$home/Documents/Folder" "$home/run"; chmod 0700 "$home/run"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
  # One Triple DES key, id 0x01, in the default keys file.
  python3 - "$home/keys.velk" <<'PY'
import os, struct, sys
record = struct.pack("<I25s259sI24s4s", 1, b"Thu 17 12 2026 12:00", b"tried in a file manager",
                     1, os.urandom(24), b"\0" * 4)
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<I", 4 + len(record)) + record)
os.chmod(sys.argv[1], 0o600)
PY
  mkdir -p "$home/expected"
  printf 'Quarterly report: nothing to declare.\n' > "$home/expected/report.txt"
  printf 'Secret notes, read through VELK.\n' > "$home/expected/notes.txt"
  cp "$home/expected/report.txt" "$home/Documents/report.txt"
  cp "$home/expected/notes.txt" "$home/Documents/notes.txt"
  "$cli" encrypt --keys "$home/keys.velk" --key 0x01 --no "$home/Documents/notes.txt" >/dev/null
  rm "$home/Documents/notes.txt"
  # What scripts/run.sh sets up for a user, then the integration switched on.
  "$shell_host" --setup >/dev/null
  install -D -m 0644 "$root/packaging/velk-mime.xml" "$XDG_DATA_HOME/mime/packages/velk.xml"
  install -D -m 0644 "$root/packaging/icons/velk.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/velk.svg"
  update-mime-database "$XDG_DATA_HOME/mime" >/dev/null
  "$cli" integration on >/dev/null
  # View opens text in a viewer that notes which file it was given and whether it
  # held the original text, shows it and ends when its button is pressed.
  cat > "$home/try-viewer" <<'SH'
#!/bin/sh
if cmp -s "$1" "$HOME/expected/notes.txt"; then held=original; else held=other; fi
printf '%s\t%s\n' "$held" "$1" >> "$HOME/viewer.log"
exec xmessage -name try-viewer -title "Try viewer" -center -default okay -file "$1"
SH
  chmod 0755 "$home/try-viewer"
  mkdir -p "$XDG_DATA_HOME/applications"
  printf '[Desktop Entry]\nType=Application\nName=Try viewer\nExec=%s %%f\nMimeType=text/plain;\n' \
    "$home/try-viewer" > "$XDG_DATA_HOME/applications/try-viewer.desktop"
  printf '[Default Applications]\ntext/plain=try-viewer.desktop\n' > "$XDG_CONFIG_HOME/mimeapps.list"
}

# Starts the file manager on ~/Documents in a session bus of its own, so that ending
# the session ends every process it started, and waits for its window.
start_manager() {
  set -m # each background job in a process group of its own
  case "$1" in
    thunar) dbus-run-session -- thunar "$HOME/Documents" ;;
    nemo) dbus-run-session -- nemo --no-desktop "$HOME/Documents" ;;
    nautilus) GSK_RENDERER=cairo dbus-run-session -- nautilus --new-window "$HOME/Documents" ;;
    dolphin) QT_QPA_PLATFORM=xcb dbus-run-session -- dolphin "$HOME/Documents" ;;
    caja) dbus-run-session -- caja --no-desktop --browser "$HOME/Documents" ;;
  esac >"$out/$1.log" 2>&1 &
  manager=$!
  disown
  set +m
  local window
  window="$(wait_window "Documents" 60)"
  [ -n "$window" ] || { failed "its window did not open"; return 1; }
  # Near the top left, so that a menu opened under an item fits on the screen.
  xdotool windowmove --sync "$window" 40 40 >/dev/null 2>&1 || true
  settle 2 # the folder's items and icons
}

try_encrypt() {
  right_click End && shot "$fm-file-menu"
  choose_entry "$fm-file"
  choose_key "Encrypt" || return 1
  # The question after the batch: keep the original (No, its default).
  local question
  question="$(wait_window "^VELK$" 30)"
  [ -n "$question" ] || { failed "no wipe question after Encrypt"; return 1; }
  settle 0.5; shot "$fm-encrypt-done"
  press_in "$question" alt+n
  wait_gone "^VELK$" 10 || failed "the wipe question stayed open"
  local velf="$HOME/Documents/report.txt.velf" back="$HOME/decrypted"
  wait_file "$velf" present 10 || { failed "Encrypt wrote no report.txt.velf"; return 1; }
  mkdir -p "$back"; cp "$velf" "$back/"
  if "$cli" decrypt --keys "$HOME/keys.velk" --key 0x01 --no "$back/report.txt.velf" >/dev/null 2>&1 &&
     cmp -s "$back/report.txt" "$HOME/expected/report.txt"; then
    passed "Encrypt wrote report.txt.velf, which decrypts to the original byte for byte"
  else
    failed "report.txt.velf does not decrypt to the original"
  fi
  [ -f "$HOME/Documents/report.txt" ] || failed "the original is gone although wiping was declined"
}

try_view() {
  right_click Home Right && shot "$fm-velf-menu"
  choose_entry "$fm-velf"
  local warning viewer copy
  warning="$(wait_window "^VELK$" 30)"
  [ -n "$warning" ] || { failed "no viewing warning after View"; return 1; }
  press_in "$warning" alt+y
  choose_key "View" || return 1
  viewer="$(wait_window "^Try viewer$" 30)"
  [ -n "$viewer" ] || { shot "$fm-view"; failed "View opened no viewer"; return 1; }
  settle 0.5; shot "$fm-view"
  copy="$(cut -f2 "$HOME/viewer.log" | head -n 1)"
  if [ "$(cut -f1 "$HOME/viewer.log" | head -n 1)" = original ]; then
    passed "View showed the decrypted copy $copy"
  else
    failed "the viewer was given $copy, which does not hold the original text"
  fi
  press_in "$viewer" Return
  wait_gone "^Try viewer$" 10 || failed "the viewer stayed open"
  # A viewer started through the desktop's launcher leaves VELK no process to wait
  # for: VELK then asks to be told when the viewing is over.
  local told
  told="$(wait_window "^VELK$" 10)"
  if [ -n "$told" ]; then
    settle 0.3; shot "$fm-view-finished"
    press_in "$told" Return
  fi
  if wait_file "$copy" gone 30; then
    passed "the decrypted copy was wiped when the viewer closed"
  else
    failed "the decrypted copy $copy is still there"
  fi
}

try_manager() {
  prepare_user "$fm"
  start_manager "$fm" || return 1
  try_encrypt || true
  try_view || true
  # A folder: no entry.
  right_click Home && shot "$fm-folder-menu"
  xdotool key Escape
}

openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill $openbox $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
for fm in "${managers[@]}"; do
  echo "== $fm"
  manager=""
  try_manager || true
  # Whatever is left of VELK's windows goes with the file manager's session.
  [ -n "$manager" ] && kill -- "-$manager" 2>/dev/null || true
  wait_gone "Documents" 10 || true
done
echo "Screenshots are in $out"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
