#!/usr/bin/env bash
# Installs what is missing, builds VELK and runs every test.
#   --sanitize   the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#                in build-sanitize/ (VELK_BUILD_DIR overrides); any finding fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
  export VELK_BUILD_DIR="${VELK_BUILD_DIR:-$root/build-sanitize}"
  "$root/scripts/build.sh" -DVELK_SANITIZE=ON
  # Child processes the tests start (velk-cli, velk-shell) inherit these.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-suppressions.txt:print_suppressions=0"
elif [ $# -gt 0 ]; then
  echo "usage: bash scripts/test.sh [--sanitize]" >&2
  exit 2
else
  "$root/scripts/build.sh"
fi
cd "${VELK_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)"
