#!/usr/bin/env bash
# Builds the Debian package of VELK into build/ and checks it (not part of the test run:
# building and checking a package takes minutes).
#   bash scripts/package.sh   build velk_VERSION-RELEASE_ARCH.deb, validate its metadata, run lintian
# Install it with: sudo apt install ./build/velk_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"
# The build's packages, and what only packaging needs: dpkg-shlibdeps (dpkg-dev) and the
# checkers.
VELK_EXTRA_PACKAGES="dpkg-dev lintian appstream" "$root/scripts/setup-deps.sh"
# The package holds what a release build installs, tests excluded.
VELK_TARGETS="velk velk-cli velk-shell VelkMenu" "$root/scripts/build.sh"
rm -f "$build"/velk_*.deb
(cd "$build" && cpack -G DEB)
deb=("$build"/velk_*.deb)
echo "Package: ${deb[0]}"
appstreamcli validate --no-net "$root"/packaging/*.metainfo.xml
# Errors fail the script; warnings and notes are shown.
lintian --fail-on error "${deb[0]}"
