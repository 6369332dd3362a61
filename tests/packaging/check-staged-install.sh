#!/usr/bin/env bash
# check-staged-install.sh BUILD_DIR: installs the build into a staging folder with
# DESTDIR and prefix /usr, as the Debian package is made, and checks the result.
set -uo pipefail
build="$1"
module_dir="$2" # where the module is installed, below the prefix
module="$module_dir/VelkMenu.so"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
# A throwaway user: the package's install rules must leave homes alone.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install failed"
  exit 1
fi

for f in bin/velk bin/velk-cli bin/velk-shell "$module" \
         share/applications/velk.desktop share/metainfo/org.velk.velk.metainfo.xml \
         share/mime/packages/velk.xml share/icons/hicolor/scalable/apps/velk.svg \
         share/nautilus-python/extensions/velk_menu.py share/caja-python/extensions/velk_menu.py \
         share/velk/help/index.htm share/velk/help/choose.htm \
         share/man/man1/velk.1.gz share/man/man1/velk-cli.1.gz share/man/man1/velk-shell.1.gz \
         share/doc/velk/copyright share/doc/velk/changelog.Debian.gz \
         share/kio/servicemenus/velk-files.desktop share/kio/servicemenus/velk-encrypted.desktop \
         share/nemo/actions/velk-encrypt.nemo_action share/nemo/actions/velk-wipe.nemo_action \
         share/nemo/actions/velk-decrypt.nemo_action share/nemo/actions/velk-view.nemo_action; do
  [ -f "$stage/usr/$f" ] || fail "missing /usr/$f"
done
# velk-shell --setup finds the module it registers beside itself.
[ -f "$stage/usr/bin/../$module" ] || fail "VelkMenu.so is not at ../$module_dir/ from velk-shell"

# Dolphin's and Nemo's pieces come with the package for every user and leave with it:
# they name velk-shell where the package puts it, and Dolphin trusts them in /usr
# without the run bit (which lintian would object to on a text file).
for piece in "$stage"/usr/share/kio/servicemenus/velk-*.desktop "$stage"/usr/share/nemo/actions/velk-*; do
  grep -q "/usr/bin/velk-shell" "$piece" || fail "$(basename "$piece") does not run /usr/bin/velk-shell"
  [ "$(stat -c %a "$piece")" = 644 ] || fail "$(basename "$piece") has mode $(stat -c %a "$piece")"
done
for menu in "$stage"/usr/share/kio/servicemenus/velk-*.desktop; do
  desktop-file-validate "$menu" || fail "desktop-file-validate rejects $(basename "$menu")"
done

outside="$(find "$stage" -mindepth 1 -maxdepth 1 ! -name usr)"
[ -z "$outside" ] || fail "installed outside /usr: $outside"
# dpkg's triggers rebuild the MIME and icon caches; a package must not ship them.
[ ! -e "$stage/usr/share/mime/mime.cache" ] || fail "the staged install rebuilt the MIME database"
[ ! -e "$stage/usr/share/icons/hicolor/icon-theme.cache" ] || fail "the staged install built an icon cache"

# Which icon a .velf gets: GIO lists names, and GTK walks the current theme (Adwaita,
# say) through all of them before it looks in hicolor, so any name of the list that a
# theme may carry and VELK does not install (a generic one) hides VELK's icon. Only
# the type's own name may come from a theme, which then means it.
type="$(sed -n 's:.*<mime-type type="\([^"]*\)".*:\1:p' "$stage/usr/share/mime/packages/velk.xml")"
mkdir -p "$work/data/mime/packages"
cp "$stage/usr/share/mime/packages/velk.xml" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" >/dev/null 2>&1 || fail "update-mime-database rejects velk.xml"
printf 'VELK' >"$work/sample.velf"
icons="$(HOME="$work/gio" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data" \
           gio info -a standard::icon "$work/sample.velf" | sed -n 's/^ *standard::icon: //p')"
[ -n "$icons" ] || fail "gio names no icon for a .velf file"
IFS=', ' read -r -a names <<<"$icons"
for name in "${names[@]}"; do
  case "$name" in *-symbolic | "${type//\//-}") continue ;; esac
  [ -n "$(find "$stage/usr/share/icons/hicolor" -name "$name.*")" ] ||
    fail "a .velf file's icon list names '$name', which VELK does not install ($icons)"
done

# The type by contents: a header that can be VELK's (byte 4, the padded-last-block
# flag, 0 or 1) without the extension, and not a text that merely begins with "VELK".
typed() {
  HOME="$work/gio" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data:/usr/share" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
printf 'VELK\000\010abcdefgh0123456789abcdef' >"$work/zero-flag"
printf 'VELK\001\000abcdefgh' >"$work/one-flag"
printf 'VELK meeting notes: nothing to declare.\n' >"$work/VELK meeting notes"
printf 'VELK\002\000abcdefgh' >"$work/flag-two"
for sample in zero-flag one-flag; do
  [ "$(typed "$work/$sample")" = "$type" ] || fail "$sample is typed $(typed "$work/$sample"), not $type"
done
for sample in "VELK meeting notes" flag-two; do
  [ "$(typed "$work/$sample")" != "$type" ] || fail "'$sample' is typed as encrypted"
done

home_files="$(find "$HOME" -mindepth 1)"
[ -z "$home_files" ] || fail "the install wrote into the user's home: $home_files"

# Hardened as Debian builds: position-independent, relocations read-only before the
# program runs, and a stack protector (fortified calls only in optimised builds
# without sanitizers: scripts/package.sh checks those with hardening-check).
for binary in bin/velk bin/velk-cli bin/velk-shell "$module"; do
  header="$(readelf -h -d -l -s "$stage/usr/$binary" 2>/dev/null)"
  grep -q 'Type: *DYN' <<<"$header" || fail "$binary is not position-independent"
  grep -q 'GNU_RELRO' <<<"$header" || fail "$binary has no RELRO segment"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$header" || fail "$binary is not linked with -z now"
  grep -q '__stack_chk_fail' <<<"$header" || fail "$binary has no stack protector"
done

for program in velk velk-cli velk-shell; do
  if readelf -d "$stage/usr/bin/$program" | grep -Eq 'R(UN)?PATH'; then
    fail "$program keeps a run path: $(readelf -d "$stage/usr/bin/$program" | grep -E 'R(UN)?PATH')"
  fi
done

desktop="$stage/usr/share/applications/velk.desktop"
metainfo="$stage/usr/share/metainfo/org.velk.velk.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects velk.desktop"
# Opening a .velf starts the program with the file's path.
grep -qx "MimeType=$type;" "$desktop" || fail "velk.desktop does not offer itself for $type"
grep -Eq '^Exec=velk %[fFuU]$' "$desktop" || fail "velk.desktop does not hand velk the file: $(grep '^Exec=' "$desktop")"

# The metadata must name what the package really installs.
launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
[ -f "$stage/usr/share/applications/$launchable" ] || fail "metainfo launches '$launchable', not installed"
mimetype="$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo")"
grep -q "type=\"$mimetype\"" "$stage/usr/share/mime/packages/velk.xml" ||
  fail "metainfo provides '$mimetype', which velk.xml does not define"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects the metainfo"
else
  echo "appstreamcli is not installed: the metainfo was not validated here (scripts/package.sh installs it and does)"
fi

for page in "$stage"/usr/share/man/man1/*.1.gz; do
  warnings="$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  zcat "$page" | grep -q '^\.SH SEE ALSO' || fail "$(basename "$page") has no SEE ALSO"
done

# Each manual page names every command and option its program's help texts name.
page_text() { zcat "$stage/usr/share/man/man1/$1.1.gz" | sed 's/\\-/-/g'; }
cli_page="$(page_text velk-cli)"
cli_help="$("$stage/usr/bin/velk-cli" --help)"
commands="$(sed -n 's/^  \([a-z|]*\).*/\1/p' <<<"$cli_help" | tr '|' '\n')"
[ -n "$commands" ] || fail "velk-cli --help lists no command"
for command in $commands; do
  grep -qw -- "$command" <<<"$cli_page" || fail "man velk-cli does not name the command $command"
done
options="$( (echo "$cli_help"
             for command in keys registry encrypt integration; do
               "$stage/usr/bin/velk-cli" "$command" --help 2>&1 || true
             done) | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
for option in $options; do
  grep -q -- "$option" <<<"$cli_page" || fail "man velk-cli does not name the option $option"
done
shell_page="$(page_text velk-shell)"
for option in $("$stage/usr/bin/velk-shell" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$shell_page" || fail "man velk-shell does not name the option $option"
done
grep -q -- '--version' <<<"$(page_text velk)" || fail "man velk does not name --version"

[ "$failures" -eq 0 ] || exit 1
echo "staged install checked"
