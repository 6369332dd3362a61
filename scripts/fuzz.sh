#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it for MINUTES minutes.
#   bash scripts/fuzz.sh TARGET MINUTES     (TARGET: a file fuzz/TARGET.cpp)
# The seed corpus in fuzz/corpus/TARGET is only read; new inputs go to
# build-fuzz/corpus/TARGET, findings to build-fuzz/findings/TARGET.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 2 ] || [ ! -f "$root/fuzz/$1.cpp" ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: bash scripts/fuzz.sh TARGET MINUTES" >&2
  echo "targets: $(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
target="$1"
minutes="$2"
VELK_EXTRA_PACKAGES="clang libclang-rt-14-dev ${VELK_EXTRA_PACKAGES:-}" "$root/scripts/setup-deps.sh"

build="${VELK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
# VELK_SANITIZE adds AddressSanitizer and UndefinedBehaviorSanitizer; the fuzzer's
# coverage instrumentation comes on top.
flags="-g -O1 -fsanitize=fuzzer-no-link"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DVELK_SANITIZE=ON -DVELK_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target "$target" -j "${VELK_FUZZ_JOBS:-$(nproc)}"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
# Inputs up to 64 KiB; a run over 10 s or 2 GB is a finding as much as a crash.
exec "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$target" \
  -max_total_time=$((minutes * 60)) -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1
