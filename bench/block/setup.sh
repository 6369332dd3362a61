#!/usr/bin/env bash
# Installs what the block cipher benchmark needs beside the build's own packages:
# john (Debian's build), whose descrypt self-test is the yardstick for the
# bitsliced paths. Only run, never linked or read.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
VELK_EXTRA_PACKAGES="john ${VELK_EXTRA_PACKAGES:-}" "$root/scripts/setup-deps.sh"
