#!/usr/bin/env bash
# Installs what is missing, builds VELK and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
cd "${VELK_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)"
