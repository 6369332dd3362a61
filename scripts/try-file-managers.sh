#!/usr/bin/env bash
# Tries VELK's context-menu entries in the real file managers, as a user would: each of
# Thunar, Nemo, Nautilus, Dolphin and Caja is started with a window manager, a plain
# file, a .velf and a folder are right-clicked, and Encrypt, Decrypt, View and Wipe are
# chosen from the menu. Entries are found by their text, through the accessibility
# interface every one of these toolkits offers (AT-SPI), never by their position, and
# each menu is checked for what it must and must not offer: Encrypt and Wipe on a file,
# all four on a .velf, nothing of VELK's on a folder. Every step waits for the window
# it expects, by name and with a deadline, and the outcome is checked: the .velf
# written by Encrypt decrypts back to the original byte for byte, Decrypt gives back
# the original, the viewer is handed the decrypted copy and the copy is gone once the
# viewer closes, and Wipe removes the file. Screenshots land in the output folder
# (default: try-file-managers/ in the current folder); look at them too.
#
# VELK is tried as its users get it: the script builds the Debian package with
# package.sh (VELK_DEB=path takes one built before instead) and installs it.
#
# The display is taken from the environment (DISPLAY): run it inside your session, or
# under xvfb-run with a window manager. Without DISPLAY it starts a virtual display of
# its own (Xvfb, openbox). Not part of CI: it installs the file managers, which take a
# while. Exits non-zero when any check failed.
#   bash scripts/try-file-managers.sh [--install-only] [OUTPUT-FOLDER] [thunar nemo nautilus dolphin caja]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"

install_only=false
if [ "${1:-}" = "--install-only" ]; then install_only=true; shift; fi

# The file managers are only for trying, so they are installed here and not by
# setup-deps.sh; python3-nautilus and python3-caja are their extension interfaces,
# at-spi2-core and the Atspi bindings what finds the entries by their text.
# apt is shared with other work on this machine: wait for its lock.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  VELK_EXTRA_PACKAGES="thunar nemo nautilus python3-nautilus dolphin caja python3-caja dbus-x11 \
xdotool openbox imagemagick x11-utils adwaita-icon-theme at-spi2-core gir1.2-atspi-2.0 python3-gi" \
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

# VELK as its users get it: the Debian package that package.sh builds (or the one
# VELK_DEB names), installed with its dependencies; apt waits for a lock others hold.
deb="${VELK_DEB:-}"
if [ -z "$deb" ]; then
  "$root/scripts/package.sh"
  debs=("$build"/velk_*.deb)
  deb="${debs[0]}"
fi
case "$deb" in /*) ;; *) deb="$PWD/$deb" ;; esac
[ -f "$deb" ] || { echo "no package $deb" >&2; exit 1; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# A package that was not there before leaves again on the way out: a system-wide
# VELK changes what a build's own velk-shell finds (the tests on this machine).
installed_before=false
dpkg-query -W -f='${Status}' velk 2>/dev/null | grep -q 'install ok installed' && installed_before=true
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
shell_host=/usr/bin/velk-shell
cli=/usr/bin/velk-cli
mkdir -p "$out"

# What this script starts, ended on the way out: the virtual display and window
# manager (when it made them), and each file manager's session.
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  if ! $installed_before; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 velk >/dev/null ||
      echo "could not remove the package velk again" >&2
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # The first display number that nobody uses.
  number=90
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  export DISPLAY=":$number"
  set -m
  Xvfb "$DISPLAY" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
  started+=($!)
  set +m
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  set -m
  openbox >/dev/null 2>&1 &
  started+=($!)
  set +m
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
fi
xdpyinfo >/dev/null 2>&1 || { echo "cannot open display $DISPLAY" >&2; exit 1; }
echo "display: $DISPLAY"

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
settle() { sleep "${1:-0.7}"; }

# The open context menu, read through AT-SPI:
#   menu list            prints the text of every entry the open menu shows
#   menu choose TEXT     activates the entry with exactly this text
menu() { /usr/bin/python3 "$root/scripts/try-file-managers-menu.py" "$fm" "$@"; }

# Opens the context menu of ITEM in ~/Documents: it is selected by typing its name
# (every one of these file managers selects what the typed text begins), and the
# context-menu key opens the very menu a right-click opens.
open_menu() {
  local window X Y WIDTH HEIGHT SCREEN
  window="$(wait_window "Documents" 5)"
  [ -n "$window" ] || { failed "its window is gone"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # A click on an empty part of the view gives it the keyboard and selects nothing.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT * 3 / 4)) click 1
  settle 0.4
  xdotool mousemove 0 0
  xdotool type --delay 80 "$1"
  settle 1
  # The GTK file managers type into a search or a location field: Escape leaves the
  # selection and gives the view back the keyboard.
  case "$fm" in dolphin) ;; *) xdotool key Escape; settle 0.3 ;; esac
  xdotool key Menu
  settle 1.5
}

# The entries of ITEM's menu, one a line, the menu closed again.
entries_of() {
  open_menu "$1" || return 1
  local listed
  listed="$(menu list)" || shot "$fm-menu-unread-$1" >&2
  xdotool key Escape
  settle 0.5
  printf '%s\n' "$listed"
}

# Checks that ITEM's menu holds exactly the VELK entries named (none when empty).
check_entries() {
  local item="$1" expected="$2" listed found
  listed="$(entries_of "$item")" || return 1
  # A menu that could not be read proves nothing, least of all that it is empty.
  [ -n "$(tr -d '[:space:]' <<<"$listed")" ] || { failed "the menu of $item could not be read"; return 1; }
  found="$(grep ' using VELK$' <<<"$listed" | sort | tr '\n' ';' || true)"
  if [ "$found" = "$expected" ]; then
    passed "the menu of $item offers ${expected:-no VELK entry}"
  else
    shot "$fm-menu-$item"
    failed "the menu of $item offers '${found}', not '${expected}' (entries: $(tr '\n' ';' <<<"$listed"))"
  fi
}

# Chooses the entry TEXT from ITEM's menu.
choose() {
  open_menu "$1" || return 1
  shot "$fm-menu-$1"
  local why
  if ! why="$(menu choose "$2" 2>&1)"; then
    xdotool key Escape
    failed "no entry \"$2\" in the menu of $1: $why"
    return 1
  fi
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

# Answers VELK's next message box with KEY.
answer() {
  local box
  box="$(wait_window "^VELK$" 30)"
  [ -n "$box" ] || { failed "no message box $2"; return 1; }
  settle 0.5; shot "$fm-$3"
  press_in "$box" "$1"
  # This very box: the next one may carry the same title at once.
  local deadline=$((SECONDS + 10))
  while xdotool getwindowname "$box" >/dev/null 2>&1 &&
        xwininfo -id "$box" 2>/dev/null | grep -q 'IsViewable'; do
    [ "$SECONDS" -lt "$deadline" ] || { failed "the message box $2 stayed open"; return 1; }
    sleep 0.2
  done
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
  printf 'Minutes of a meeting, for VELK to decrypt.\n' > "$home/expected/minutes.txt"
  cp "$home/expected/report.txt" "$home/Documents/report.txt"
  printf 'Nobody may read this again.\n' > "$home/Documents/scrap.txt"
  for name in notes minutes; do
    cp "$home/expected/$name.txt" "$home/Documents/$name.txt"
    "$cli" encrypt --keys "$home/keys.velk" --key 0x01 --no "$home/Documents/$name.txt" >/dev/null
    rm "$home/Documents/$name.txt"
  done
  # What the first start of velk sets up for a user (the package brought the .velf
  # type, the icon and the system-wide pieces), then the integration switched on.
  "$shell_host" --setup >/dev/null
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

# Starts the file manager on ~/Documents with a session bus of its own (the
# accessibility bus comes up on it), so that ending the session ends every process it
# started, and waits for its window.
start_manager() {
  local bus
  bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
  export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")"
  session_bus="$(sed -n 2p <<<"$bus")"
  # Qt offers its accessibility interface only where asked to.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
  set -m # the file manager in a process group of its own
  case "$1" in
    thunar) thunar "$HOME/Documents" ;;
    nemo) nemo --no-desktop "$HOME/Documents" ;;
    nautilus) GSK_RENDERER=cairo nautilus --new-window "$HOME/Documents" ;;
    dolphin) QT_QPA_PLATFORM=xcb dolphin "$HOME/Documents" ;;
    caja) caja --no-desktop --browser "$HOME/Documents" ;;
  esac >"$out/$1.log" 2>&1 &
  manager=$!
  set +m
  local window
  window="$(wait_window "Documents" 60)"
  [ -n "$window" ] || { failed "its window did not open"; return 1; }
  # Near the top left, so that a menu opened under an item fits on the screen.
  xdotool windowmove --sync "$window" 40 40 >/dev/null 2>&1 || true
  settle 2 # the folder's items and icons
}

stop_manager() {
  # velk-shell and the viewer run in the file manager's process group.
  [ -n "${manager:-}" ] && { kill -- "-$manager" 2>/dev/null || true; }
  wait_gone "Documents" 10 || true
  [ -n "${session_bus:-}" ] && { kill "$session_bus" 2>/dev/null || true; }
  manager="" session_bus=""
}

try_menus() {
  check_entries "report.txt" "Encrypt using VELK;Wipe using VELK;"
  check_entries "notes.txt.velf" "Decrypt using VELK;Encrypt using VELK;View using VELK;Wipe using VELK;"
  check_entries "Folder" ""
}

try_encrypt() {
  choose "report.txt" "Encrypt using VELK" || return 1
  choose_key "Encrypt" || return 1
  # The question after the batch: keep the original (No, its default).
  answer alt+n "after Encrypt" encrypt-done || return 1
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

try_decrypt() {
  choose "minutes.txt.velf" "Decrypt using VELK" || return 1
  choose_key "Decrypt" || return 1
  answer alt+n "after Decrypt" decrypt-done || return 1
  if wait_file "$HOME/Documents/minutes.txt" present 10 &&
     cmp -s "$HOME/Documents/minutes.txt" "$HOME/expected/minutes.txt"; then
    passed "Decrypt gave back minutes.txt byte for byte"
  else
    failed "Decrypt did not give back minutes.txt"
  fi
  [ -f "$HOME/Documents/minutes.txt.velf" ] || failed "the .velf is gone although wiping was declined"
}

try_view() {
  choose "notes.txt.velf" "View using VELK" || return 1
  answer alt+y "before View" view-warning || return 1
  choose_key "View" || return 1
  local viewer copy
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

try_wipe() {
  choose "scrap.txt" "Wipe using VELK" || return 1
  answer alt+y "before Wipe" wipe-question || return 1
  answer Return "after Wipe" wipe-done || return 1
  if wait_file "$HOME/Documents/scrap.txt" gone 10; then
    passed "Wipe removed scrap.txt"
  else
    failed "scrap.txt is still there after Wipe"
  fi
}

for fm in "${managers[@]}"; do
  echo "== $fm"
  manager="" session_bus=""
  prepare_user "$fm"
  if start_manager "$fm"; then
    try_menus || true
    try_encrypt || true
    try_decrypt || true
    try_view || true
    try_wipe || true
  fi
  stop_manager
done
echo "Screenshots are in $out"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
