#!/usr/bin/env bash
# Tries VELK's context-menu entries in the real file managers, as a user would: each of
# Thunar, Nemo, Nautilus and Dolphin is started on a virtual display, a plain file, a
# .velf and a folder are right-clicked, and Encrypt and View are chosen from the menu
# with the keyboard (the key paths are those of Debian 12's versions). Screenshots land
# in the output folder (default: try-file-managers/ in the current folder); look at
# them: the checks it prints are only as good as its waits on a busy machine.
# Not part of CI: it installs the four file managers, which take a while.
#   bash scripts/try-file-managers.sh [--install-only] [OUTPUT-FOLDER] [thunar nemo nautilus dolphin]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"

install_only=false
if [ "${1:-}" = "--install-only" ]; then install_only=true; shift; fi

# The file managers are only for trying, so they are installed here and not by
# setup-deps.sh; python3-nautilus is Nautilus's extension interface.
# apt is shared with other work on this machine: wait for its lock.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  VELK_EXTRA_PACKAGES="thunar nemo nautilus python3-nautilus dolphin dbus-x11 xdotool openbox \
imagemagick x11-utils adwaita-icon-theme" \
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
[ ${#managers[@]} -eq 0 ] && managers=(thunar nemo nautilus dolphin)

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

shot() { import -window root "$out/$1.png"; echo "saved $out/$1.png"; }

# Right-clicks an item of ~/Documents, reached with the keyboard: the folder comes
# first (Home), then notes.txt.velf (Right), then report.txt (End). The context-menu key opens the
# very menu a right-click opens.
right_click() {
  # A click on an empty part of the view gives it the keyboard.
  local window X Y WIDTH HEIGHT
  window="$(xdotool getactivewindow)"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT * 3 / 4)) click 1
  sleep 0.5
  xdotool key "$1"; sleep 0.5
  [ -n "${2:-}" ] && { xdotool key "$2"; sleep 0.5; }
  xdotool key Menu
  sleep 2
}

# Chooses the first key of the keys window (its first row) and "OK use this one".
choose_key() {
  local window x y
  window="$(timeout 30 xdotool search --sync --onlyvisible --name "Keys Management" | head -n 1)"
  [ -n "$window" ] || return 1
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 60)) $((Y + 134)) click 1 # the first row
  sleep 1
  xdotool mousemove $((X + 486)) $((Y + 50)) click 1 # "OK use this one"
  # Gone once the key is taken.
  for _ in $(seq 30); do
    xdotool search --onlyvisible --name "Keys Management" >/dev/null 2>&1 || return 0
    sleep 1
  done
  return 1
}

# Menus are walked with the keyboard, from their last entry (End) where a file
# manager puts the entries of actions and extensions near the end, from the first
# (Home) where it puts them near the start: the keys that reach Encrypt on a file
# and View on a .velf (Nemo sorts the .velf entries by name).
declare -A keys_to=(
  [thunar-file]="End Up Up" [thunar-velf]="End Up"
  [nautilus-file]="End Up Up" [nautilus-velf]="End Up"
  [nemo-file]="Home Down Down Down" [nemo-velf]="Home Down Down Down Down"
  [dolphin-file]="Up Up Up" [dolphin-velf]="Up Up")
choose_entry() {
  for key in ${keys_to[$1]}; do xdotool key "$key"; sleep 0.2; done
  xdotool key Return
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
  printf 'Quarterly report: nothing to declare.\n' > "$home/Documents/report.txt"
  printf 'Secret notes, read through VELK.\n' > "$home/Documents/notes.txt"
  "$cli" encrypt --keys "$home/keys.velk" --key 0x01 --no "$home/Documents/notes.txt" >/dev/null
  rm "$home/Documents/notes.txt"
  "$shell_host" --setup >/dev/null
  install -D -m 0644 "$root/packaging/velk-mime.xml" "$XDG_DATA_HOME/mime/packages/velk.xml"
  install -D -m 0644 "$root/packaging/icons/velk.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/velk.svg"
  update-mime-database "$XDG_DATA_HOME/mime" >/dev/null
  "$cli" integration on >/dev/null
  # View opens text in a viewer that shows it and ends when its button is pressed.
  mkdir -p "$XDG_DATA_HOME/applications"
  printf '[Desktop Entry]\nType=Application\nName=Try viewer\nExec=xmessage -center -default okay -file %%f\nMimeType=text/plain;\n' \
    > "$XDG_DATA_HOME/applications/try-viewer.desktop"
  printf '[Default Applications]\ntext/plain=try-viewer.desktop\n' > "$XDG_CONFIG_HOME/mimeapps.list"
}

# Starts the file manager on ~/Documents in its own session bus.
start_manager() {
  set -m # each background job in a process group of its own
  # A session of its own, so that ending it ends every process it started.
  case "$1" in
    thunar) dbus-run-session -- thunar "$HOME/Documents" ;;
    nemo) dbus-run-session -- nemo --no-desktop "$HOME/Documents" ;;
    nautilus) GSK_RENDERER=cairo dbus-run-session -- nautilus --new-window "$HOME/Documents" ;;
    dolphin) QT_QPA_PLATFORM=xcb dbus-run-session -- dolphin "$HOME/Documents" ;;
  esac >"$out/$1.log" 2>&1 &
  manager=$!
  disown
  sleep 8
}

try_manager() {
  local fm="$1"
  prepare_user "$fm"
  start_manager "$fm"

  # A plain file: Encrypt and Wipe only.
  right_click End && shot "$fm-file-menu"
  # Encrypt through the menu: the keys window, the key, OK, then No to wiping.
  if choose_entry "$fm-file" && choose_key; then
    # The question after the batch: keep the original (No, its default).
    timeout 30 xdotool search --sync --onlyvisible --name "^VELK$" >/dev/null 2>&1 || true
    sleep 1; shot "$fm-encrypt-done"
    xdotool key Return
    sleep 2
  fi
  [ -f "$HOME/Documents/report.txt.velf" ] && echo "$fm: Encrypt wrote report.txt.velf" ||
    echo "$fm: Encrypt wrote nothing" >&2

  # An encrypted file: all four entries. View opens the decrypted copy in the viewer.
  right_click Home Right && shot "$fm-velf-menu"
  if choose_entry "$fm-velf"; then
    sleep 2; xdotool key Return # Yes to the viewing warning
    choose_key
    if timeout 30 xdotool search --sync --onlyvisible --class xmessage >/dev/null 2>&1; then
      sleep 1; shot "$fm-view"
      echo "$fm: View showed the decrypted copy"
      # The viewer ends; VELK wipes the copy.
      xdotool search --onlyvisible --class xmessage key --window %1 Return 2>/dev/null || true
      sleep 3
    else
      shot "$fm-view"; echo "$fm: View showed nothing" >&2
    fi
  fi
  if [ -n "$(ls -A "$XDG_RUNTIME_DIR/velk" 2>/dev/null)" ]; then
    echo "$fm: a view copy is left in $XDG_RUNTIME_DIR/velk" >&2
  fi

  # A folder: no entry.
  right_click Home && shot "$fm-folder-menu"
  xdotool key Escape
  kill -- "-$manager" 2>/dev/null || true
  sleep 2
}

openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill $openbox $xvfb 2>/dev/null || true' EXIT
sleep 1
for fm in "${managers[@]}"; do
  echo "== $fm"
  try_manager "$fm" || echo "$fm: stopped early" >&2
done
echo "Screenshots are in $out"
