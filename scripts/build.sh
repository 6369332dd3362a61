#!/usr/bin/env bash
# Configures and builds VELK into build/ (set VELK_BUILD_DIR to build elsewhere).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_WERROR=$werror "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
