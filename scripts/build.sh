#!/usr/bin/env bash
# Configures and builds VELK into build/ (set VELK_BUILD_DIR to build elsewhere).
# VELK_TARGETS="a b" builds only those targets; by default everything, tests included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_WERROR=$werror "$@" >/dev/null
targets=()
for t in ${VELK_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
