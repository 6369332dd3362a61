#!/usr/bin/env bash
# The engine against the physical floor, side by side in one run, printed as ratios
# (VELK time / floor time):
#   velk-cli encrypt and decrypt of a CIPHER_MIB file, DES and Triple DES, against a
#   copy of the same input with a flush at the end (`dd bs=256K conv=fsync`);
#   velk-cli wipe of a WIPE_MIB file against 35 passes of unbuffered writes over it,
#   each flushed (`dd oflag=direct conv=fdatasync`), then its removal;
#   peak memory of velk-cli encrypt on a MEMORY_MIB file (/usr/bin/time -v).
# Goals: encrypt and decrypt at most 1.15, wipe at most 1.0, peak below 32 MiB.
# Each pair runs ROUNDS times (default 3), VELK first, with the input in the page
# cache and nothing else waiting to be written; the ratio is that of the best times.
# velk-cli is built in Release into BUILD_DIR (default: build-bench/ in the
# repository); the files go to a fresh folder below BENCH_TMP (default /tmp),
# which should be a real disk.
# The processor's own limit is shown beside it: Triple DES encrypt of the same file on
# tmpfs (TMPFS_DIR, default /dev/shm), all cores, no disk in the way; a disk ratio
# near (tmpfs time / copy time) means the cipher, not the disk, sets the pace.
# VELK_CIPHER_PATH=portable|sse2|avx2|avx512 forces velk-cli's cipher path, e.g. to
# measure a machine without AVX-512 on one that has it.
# BASELINE_CLI=path/to/velk-cli (a Release build of an earlier commit) runs that
# velk-cli's encrypt and decrypt too, in turn with this one in every round, and
# prints the processor time (user + system, least of the rounds) of each and
# their ratio: what a change costs, measured under the same load.
# The check value's cost: encryption and decryption of a TAG_MIB file (default the
# CIPHER_MIB) through the engine (velk_engine_run) with the version-2 tag (Poly1305),
# with the HMAC-SHA-256 of version 1 and with no tag, DES and Triple DES, for each
# cipher path in TAG_PATHS (default: every path the processor runs), side by side.
# velk_engine_run times the engine call alone with the process's processor-time
# clock (user + system, every thread, in nanoseconds); each run makes TAG_REPEATS
# calls (default 3), the three kinds take turns in each of the ROUNDS, and the least
# of all counts. Printed: each time, and the share (v2 - none) / (hmac - none), what
# the version-2 tag costs over no tag beside what the HMAC costs, with the range the
# spread of the runs leaves it in; "met" or "NOT met" only when the whole range lies
# on one side of the goal (at most 0.25), else "cannot tell". Beside it, the
# time the tags' hashing itself took inside the same engine calls (velk_engine_run's
# meter, the steady clock around each piece hashed), v2 over hmac: the tag's cost
# in the engine's own flow, without the cipher's spread around it.
# Then the tags alone (velk_engine_bench): each MAC over the engine's chunks on one
# core, without the cipher's seconds whose spread can hide the difference, in
# TAG_ALONE_RUNS turns (default 3); the verdict goes by the median share.
# The files lie in TAG_DIR (default: the tmpfs folder), so that no disk's write-back
# varies the system time between the kinds. TAG_THREADS=N forces N cipher threads
# (0: all on one thread, each chunk hashed while still in its cache), to tell the
# chunks' hand-over between threads from the tag's own work.
# Usage: bench/engine/run.sh [CIPHER_MIB] [WIPE_MIB] [MEMORY_MIB] (0 leaves a part out;
# TAG_MIB=256 bench/engine/run.sh 0 0 0 runs the check value's part alone)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
cipher_mib="${1:-256}"
wipe_mib="${2:-64}"
memory_mib="${3:-1024}"
rounds="${ROUNDS:-3}"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target velk-cli velk_engine_run velk_engine_bench >/dev/null
cli="$build/cli/velk-cli"
engine_run="$build/bench/engine/velk_engine_run"
baseline="${BASELINE_CLI:-}"
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "BASELINE_CLI is not an executable: $baseline"; exit 1; }

work="$(mktemp -d "${BENCH_TMP:-/tmp}/velk-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Keep the run away from the user's own settings and registry.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/config" "$work/runtime"

k1=0123456789abcdef
k2=fedcba9876543210
k3=89abcdef01234567

# A keys file: 4-byte total length, then 320-byte records
# (KeyId, CreationDate[25], Comment[259], Algorithm, KeyBytes[24], Link[4]).
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x00\\x00"; }
hexbytes() { printf "$(echo "$1" | sed 's/../\\x&/g')"; }
key_record() { # id algorithm hexkey24
  le32 "$1"; head -c 284 /dev/zero; le32 "$2"; hexbytes "$3"; head -c 4 /dev/zero
}
{ le32 644; key_record 1 0 "$k1$k1$k1"; key_record 2 1 "$k1$k2$k3"; } > "$work/keys.velk"

seconds() { # runs a command, prints its wall time
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
# Runs velk-cli, prints its wall time and its processor time (user + system), so
# that a run on a busy machine shows how much of the wall time was waiting for a core.
velk_seconds() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S" -o "$work/time.txt" "${run_cli:-$cli}" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) '{ printf "%.3f %.3f", ns / 1e9, $1 + $2 }' "$work/time.txt"
}
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, a / b }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
# Right before each timed command: its output removed, nothing else left to write
# back, and its input in the page cache. (On thinly provisioned disks blocks freed
# long before a write can be slower to fill than blocks freed just now, so every
# command gets the same.)
prepare() { rm -f "$2"; sync; cat "$1" > /dev/null; }

copy_flushed() { dd if="$1" of="$2" bs=256K conv=fsync status=none; }

flags=$(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' |
        grep -E '^(sse2|ssse3|sse4_2|avx|avx2|bmi2|avx512[a-z]*)$' | tr '\n' ' ' || true)
echo "engine benchmark, $(date -u +%FT%TZ), files in ${BENCH_TMP:-/tmp} ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "cpu flags: $flags"
echo "cipher path: ${VELK_CIPHER_PATH:-widest the cpu runs}"
echo "encrypt/decrypt: ${cipher_mib} MiB, best of $rounds rounds"
[ -z "$baseline" ] || echo "baseline: $baseline"

plain="$work/plain.bin"
head -c $((cipher_mib * 1024 * 1024)) /dev/urandom > "$plain"
cp "$plain" "$work/orig.bin"
for cipher_case in "DES 1" "3DES 2"; do
  [ "$cipher_mib" -gt 0 ] || break
  read -r name id <<< "$cipher_case"
  best_enc="" best_enc_copy="" best_dec="" best_dec_copy="" cpu_enc="" cpu_dec=""
  least_cpu_enc="" least_cpu_dec="" base_cpu_enc="" base_cpu_dec=""
  for ((round = 1; round <= rounds; round++)); do
    prepare "$plain" "$plain.velf"
    read -r t cpu <<< "$(velk_seconds encrypt --keys "$work/keys.velk" --key "$id" --yes "$plain")"
    [ "$(least "$t" "$best_enc")" != "$t" ] || cpu_enc=$cpu
    best_enc=$(least "$t" "$best_enc")
    least_cpu_enc=$(least "$cpu" "$least_cpu_enc")
    prepare "$plain" "$work/copy"
    t=$(seconds copy_flushed "$plain" "$work/copy")
    best_enc_copy=$(least "$t" "$best_enc_copy")

    prepare "$plain.velf" "$plain"
    read -r t cpu <<< "$(velk_seconds decrypt --keys "$work/keys.velk" --key "$id" --yes "$plain.velf")"
    [ "$(least "$t" "$best_dec")" != "$t" ] || cpu_dec=$cpu
    best_dec=$(least "$t" "$best_dec")
    least_cpu_dec=$(least "$cpu" "$least_cpu_dec")
    prepare "$plain.velf" "$work/copy"
    t=$(seconds copy_flushed "$plain.velf" "$work/copy")
    best_dec_copy=$(least "$t" "$best_dec_copy")
    cmp -s "$plain" "$work/orig.bin" || { echo "velk-cli $name round trip FAILED"; exit 1; }

    # The baseline in turn, on its own encrypted file, with the same preparation.
    [ -n "$baseline" ] || continue
    prepare "$plain" "$plain.velf"
    read -r t cpu <<< "$(run_cli=$baseline velk_seconds encrypt --keys "$work/keys.velk" --key "$id" --yes "$plain")"
    base_cpu_enc=$(least "$cpu" "$base_cpu_enc")
    prepare "$plain.velf" "$plain"
    read -r t cpu <<< "$(run_cli=$baseline velk_seconds decrypt --keys "$work/keys.velk" --key "$id" --yes "$plain.velf")"
    base_cpu_dec=$(least "$cpu" "$base_cpu_dec")
    cmp -s "$plain" "$work/orig.bin" || { echo "baseline $name round trip FAILED"; exit 1; }
  done
  rm -f "$plain.velf" "$work/copy"
  printf '  %-4s encrypt: velk %6ss (cpu %ss)  copy + fsync %6ss  ratio %s\n' \
    "$name" "$best_enc" "$cpu_enc" "$best_enc_copy" "$(ratio "$best_enc" "$best_enc_copy")"
  printf '  %-4s decrypt: velk %6ss (cpu %ss)  copy + fsync %6ss  ratio %s\n' \
    "$name" "$best_dec" "$cpu_dec" "$best_dec_copy" "$(ratio "$best_dec" "$best_dec_copy")"
  if [ -n "$baseline" ]; then
    printf '  %-4s encrypt: cpu velk %ss  baseline %ss  velk / baseline %s\n' \
      "$name" "$least_cpu_enc" "$base_cpu_enc" "$(ratio "$least_cpu_enc" "$base_cpu_enc" 3)"
    printf '  %-4s decrypt: cpu velk %ss  baseline %ss  velk / baseline %s\n' \
      "$name" "$least_cpu_dec" "$base_cpu_dec" "$(ratio "$least_cpu_dec" "$base_cpu_dec" 3)"
  fi
  [ "$name" = 3DES ] && { best_3des_enc=$best_enc; best_3des_copy=$best_enc_copy; }
done

# The check value's cost, side by side: the version-2 tag, the HMAC, no tag.
tag_mib="${TAG_MIB:-$cipher_mib}"
tag_repeats="${TAG_REPEATS:-3}"
if [ "$tag_mib" -gt 0 ]; then
  # (Each test ends true: under set -e a missing flag must not end the script.)
  paths="${TAG_PATHS:-portable sse2 $(grep -qw avx2 /proc/cpuinfo && echo avx2 || true) $(grep -qw avx512bw /proc/cpuinfo && echo avx512 || true)}"
  tag_dir="$(mktemp -d "${TAG_DIR:-${TMPFS_DIR:-/dev/shm}}/velk-tag-XXXXXX")"
  trap 'rm -rf "$work" "$tag_dir"' EXIT
  tag_file="$tag_dir/tag.bin"
  head -c $((tag_mib * 1024 * 1024)) /dev/urandom > "$tag_file"
  cp "$tag_file" "$tag_dir/tag.orig"
  # The least processor time of one velk_engine_run (its own clock, the engine call
  # alone), and the least of its tag's own hashing inside that call.
  engine_cpu() {
    local out
    out=$(VELK_CIPHER_PATH=$path VELK_ENGINE_THREADS="${TAG_THREADS:-}" "$engine_run" "$@" "$tag_repeats" 2>&1) || { echo "FAILED: $* ($out)" >&2; exit 1; }
    awk '$1 == "cpu" { print $2, $7 }' <<< "$out"
  }
  # A list of figures as its least, median and most.
  summary() {
    tr ' ' '\n' <<< "$1" | awk 'NF' | sort -g |
      awk '{ v[NR] = $1 } END { printf "%s %s %s", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
  }
  # The share of the least times, and the range the machine's noise leaves it in:
  # each kind's noise is taken as the spread of its runs (most less least), and the
  # range is the least and most share those spreads allow.
  share() { # least and most of v2, of hmac, of none: share, low, high
    awk -v v="$1" -v vm="$2" -v h="$3" -v hm="$4" -v n="$5" -v nm="$6" 'BEGIN {
      if (h - n <= 0) { print "- - -"; exit }
      ev = vm - v; eh = hm - h; en = nm - n
      lo = (v - n - ev - en) / (h - n + eh + en)
      hi = (h - n - eh - en > 0) ? (v - n + ev + en) / (h - n - eh - en) : 99
      printf "%.3f %.3f %.3f", (v - n) / (h - n), lo, hi }'
  }
  # Said only when the whole range lies on one side of the goal.
  verdict() { # share [low high]
    awk -v s="$1" -v lo="${2:-$1}" -v hi="${3:-$1}" 'BEGIN {
      if (s == "-") print "cannot tell"; else if (hi <= 0.25) print "met"; else if (lo > 0.25) print "NOT met"; else print "cannot tell" }'
  }
  echo "check value: ${tag_mib} MiB in $(df -T "$tag_dir" | awk 'NR == 2 { print $2 }'), processor time (user + system) of the engine call, least of $rounds rounds x $tag_repeats calls, ${TAG_THREADS:-default} cipher threads; load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '  %-8s %-4s %-7s %9s %9s %9s  %-28s %-15s %-12s %-8s %s\n' path cipher way v2 hmac none "(v2 - none) / (hmac - none)" "noise leaves" "goal <= 0.25" "hashing v2 / hmac" "goal <= 0.25"
  for path in $paths; do
    for cipher_case in "DES 1" "3DES 2"; do
      read -r name id <<< "$cipher_case"
      declare -A times=() hashing=() # by way and kind, every run's figure
      for ((round = 1; round <= rounds; round++)); do
        for tag in v2 hmac none; do
          prepare "$tag_file" "$tag_file.velf"
          read -r t h <<< "$(engine_cpu encrypt "$work/keys.velk" "$id" "$tag" "$tag_file")"
          times[encrypt:$tag]+="$t " hashing[encrypt:$tag]+="$h "
          prepare "$tag_file.velf" "$tag_file"
          read -r t h <<< "$(engine_cpu decrypt "$work/keys.velk" "$id" "$tag" "$tag_file.velf")"
          times[decrypt:$tag]+="$t " hashing[decrypt:$tag]+="$h "
          cmp -s "$tag_file" "$tag_dir/tag.orig" || { echo "engine $name $tag round trip FAILED"; exit 1; }
        done
      done
      for way in encrypt decrypt; do
        read -r v _ vm <<< "$(summary "${times[$way:v2]}")"
        read -r h _ hm <<< "$(summary "${times[$way:hmac]}")"
        read -r n _ nm <<< "$(summary "${times[$way:none]}")"
        read -r sh lo hi <<< "$(share "$v" "$vm" "$h" "$hm" "$n" "$nm")"
        read -r hv _ <<< "$(summary "${hashing[$way:v2]}")"
        read -r hh _ <<< "$(summary "${hashing[$way:hmac]}")"
        inside=$(awk -v v="$hv" -v h="$hh" 'BEGIN { if (h > 0) printf "%.3f", v / h; else print "-" }')
        printf '  %-8s %-4s %-7s %8ss %8ss %8ss  %-28s %-15s %-12s %-8s %s\n' "$path" "$name" "$way" "$v" "$h" "$n" "$sh" "$lo .. $hi" "$(verdict "$sh" "$lo" "$hi")" "$inside" "$(verdict "$inside")"
      done
      unset times hashing
    done
  done
  echo "  load after the check value's part: $(cut -d' ' -f1-3 /proc/loadavg)"
  # The tag's own work, without the cipher's seconds around it, whose spread on a
  # busy machine can exceed what the tag costs: each MAC over the engine's chunks
  # on one core, the median of 5 runs, the two MACs in turn.
  chunk_ns() {
    "$build/bench/engine/velk_engine_bench" --benchmark_filter="^$1\$" --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
      awk -F, -v name="\"$1_median\"" '$1 == name { print $4 }'
  }
  shares=""
  for ((turn = 1; turn <= ${TAG_ALONE_RUNS:-3}; turn++)); do
    poly=$(chunk_ns Poly1305Chunk)
    hmac=$(chunk_ns HmacChunk)
    alone=$(awk -v p="$poly" -v h="$hmac" 'BEGIN { printf "%.3f", p / h }')
    shares+="$alone "
    printf '  the tag alone (velk_engine_bench, one core, per chunk), turn %d: Poly1305 %.0f ns, HMAC-SHA-256 %.0f ns, share %s\n' \
      "$turn" "$poly" "$hmac" "$alone"
  done
  read -r low middle high <<< "$(summary "$shares")"
  printf '  the tag alone: median share %s (turns %s .. %s)  %s\n' "$middle" "$low" "$high" "$(verdict "$middle")"
  rm -rf "$tag_dir"
fi

# The processor's limit: the same Triple DES encrypt with both files in memory.
shm="$(mktemp -d "${TMPFS_DIR:-/dev/shm}/velk-bench-XXXXXX")"
trap 'rm -rf "$work" "$shm"' EXIT
cp "$plain" "$shm/plain.bin"
best_shm=""
for ((round = 1; round <= rounds && cipher_mib > 0; round++)); do
  rm -f "$shm/plain.bin.velf"
  read -r t cpu <<< "$(velk_seconds encrypt --keys "$work/keys.velk" --key 2 --yes "$shm/plain.bin")"
  [ "$(least "$t" "$best_shm")" != "$t" ] || cpu_shm=$cpu
  best_shm=$(least "$t" "$best_shm")
done
rm -rf "$shm"
[ "$cipher_mib" -eq 0 ] || printf '  3DES encrypt on tmpfs (the processor limit, %s cores): velk %6ss (cpu %ss)  ratio %s to copy + fsync; disk run / tmpfs run %s\n' \
  "$(nproc)" "$best_shm" "$cpu_shm" "$(ratio "$best_shm" "$best_3des_copy")" "$(ratio "$best_3des_enc" "$best_shm")"
rm -f "$plain" "$work/orig.bin"

# The floor of a wipe: the same 35 flushed passes of unbuffered writes, then removal.
wipe_floor() {
  local pass
  for ((pass = 0; pass < 35; pass++)); do
    dd if=/dev/zero of="$1" bs=1M count="$2" oflag=direct conv=fdatasync,notrunc status=none
  done
  rm -f "$1"
}
best_wipe="" best_floor=""
for ((round = 1; round <= rounds && wipe_mib > 0; round++)); do
  head -c $((wipe_mib * 1024 * 1024)) /dev/urandom > "$work/w1"
  cp "$work/w1" "$work/w2"
  sync
  t=$(seconds "$cli" wipe "$work/w1")
  [ ! -e "$work/w1" ] || { echo "velk-cli wipe left the file"; exit 1; }
  best_wipe=$(least "$t" "$best_wipe")
  t=$(seconds wipe_floor "$work/w2" "$wipe_mib")
  best_floor=$(least "$t" "$best_floor")
done
[ "$wipe_mib" -eq 0 ] || printf 'wipe: %s MiB: velk %ss  35 x dd oflag=direct conv=fdatasync %ss  ratio %s\n' \
  "$wipe_mib" "$best_wipe" "$best_floor" "$(ratio "$best_wipe" "$best_floor")"

echo "load now: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$memory_mib" -gt 0 ] || exit 0
head -c $((memory_mib * 1024 * 1024)) /dev/zero > "$work/big.bin"
peak_kb=$(/usr/bin/time -v "$cli" encrypt --keys "$work/keys.velk" --key 2 --yes "$work/big.bin" 2>&1 |
          sed -n 's/.*Maximum resident set size (kbytes): //p')
printf 'peak memory: encrypt of %s MiB: %s KiB (%s MiB)\n' \
  "$memory_mib" "$peak_kb" "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
