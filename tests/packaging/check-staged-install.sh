#!/usr/bin/env bash
# check-staged-install.sh BUILD_DIR: installs the build into a staging folder with
# DESTDIR and prefix /usr, as the Debian package is made, and checks the result.
set -uo pipefail
build="$1"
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

for f in bin/velk bin/velk-cli bin/velk-shell lib/velk/VelkMenu.so \
         share/applications/velk.desktop share/metainfo/org.velk.velk.metainfo.xml \
         share/mime/packages/velk.xml share/icons/hicolor/scalable/apps/velk.svg \
         share/nautilus-python/extensions/velk_menu.py share/caja-python/extensions/velk_menu.py \
         share/velk/help/index.htm share/velk/help/choose.htm \
         share/man/man1/velk.1.gz share/man/man1/velk-cli.1.gz share/man/man1/velk-shell.1.gz \
         share/doc/velk/copyright share/doc/velk/changelog.Debian.gz; do
  [ -f "$stage/usr/$f" ] || fail "missing /usr/$f"
done
# velk-shell --setup finds the module it registers beside itself.
[ -f "$stage/usr/bin/../lib/velk/VelkMenu.so" ] || fail "VelkMenu.so is not at ../lib/velk/ from velk-shell"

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

home_files="$(find "$HOME" -mindepth 1)"
[ -z "$home_files" ] || fail "the install wrote into the user's home: $home_files"

for program in velk velk-cli velk-shell; do
  if readelf -d "$stage/usr/bin/$program" | grep -Eq 'R(UN)?PATH'; then
    fail "$program keeps a run path: $(readelf -d "$stage/usr/bin/$program" | grep -E 'R(UN)?PATH')"
  fi
done

desktop="$stage/usr/share/applications/velk.desktop"
metainfo="$stage/usr/share/metainfo/org.velk.velk.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects velk.desktop"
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

[ "$failures" -eq 0 ] || exit 1
echo "staged install checked"
