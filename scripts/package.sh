#!/usr/bin/env bash
# Builds the Debian package of VELK into build/ and checks it (not part of the test run:
# building and checking a package takes minutes).
#   bash scripts/package.sh   build velk_VERSION-RELEASE_ARCH.deb, validate its metadata,
#                             run lintian (pedantic) and hardening-check
# Install it with: sudo apt install ./build/velk_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"
# The build's packages, and what only packaging needs: dpkg-shlibdeps (dpkg-dev) and the
# checkers (hardening-check comes with devscripts).
VELK_EXTRA_PACKAGES="dpkg-dev lintian appstream devscripts" "$root/scripts/setup-deps.sh"
# The package holds what a release build installs, tests excluded.
VELK_TARGETS="velk velk-cli velk-shell VelkMenu" "$root/scripts/build.sh"
rm -f "$build"/velk_*.deb
(cd "$build" && cpack -G DEB)
deb=("$build"/velk_*.deb)
echo "Package: ${deb[0]}"
appstreamcli validate --no-net "$root"/packaging/*.metainfo.xml
# Errors and warnings fail the script; the pedantic notes and informational tags are shown.
lintian --pedantic --fail-on error,warning "${deb[0]}"
# Every program and the module built with Debian's hardening: PIE, stack protector,
# fortified calls, read-only relocations and immediate binding.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${deb[0]}" "$unpacked"
mapfile -t binaries < <(find "$unpacked" -type f \( -path '*/bin/*' -o -name '*.so' \))
# Control-flow integrity (CET) is left out of the verdict: a program has it only when
# every object it is linked from does, and Debian 12's C library start files (crt1.o,
# crti.o) do not; no program linked on Debian 12 passes that check.
hardening-check --nocfprotection "${binaries[@]}"
echo "Package checked: ${deb[0]}"
