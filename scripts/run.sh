#!/usr/bin/env bash
# Installs what is missing, builds VELK and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
exec "${VELK_BUILD_DIR:-$root/build}/app/velk"
