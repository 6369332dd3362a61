#!/usr/bin/env bash
# One run of the engine benchmarks, printed as ratios (VELK time / reference time):
#   velk-cli encrypt and decrypt of a 256 MiB file against `openssl enc` in ECB
#   mode with single DES and Triple DES on the same file;
#   velk-cli wipe of a 64 MiB file against `shred -n 35 -u`;
#   peak memory of velk-cli encrypt on a 1 GiB file (/usr/bin/time -v).
# Goals: ratios <= 1.0 for encrypt and decrypt, <= 0.7 for wipe, peak < 32 MiB.
# velk-cli is built in Release into BUILD_DIR (default: build-bench/ in the
# repository); the files go to a fresh folder below BENCH_TMP (default /tmp),
# which should be a real disk for the wipe figures.
# Usage: bench/engine/run.sh [CIPHER_MIB] [WIPE_MIB] [MEMORY_MIB]
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
cipher_mib="${1:-256}"
wipe_mib="${2:-64}"
memory_mib="${3:-1024}"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velk-cli >/dev/null
cli="$build/cli/velk-cli"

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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

plain="$work/plain.bin"
head -c $((cipher_mib * 1024 * 1024)) /dev/urandom > "$plain"
cat "$plain" > /dev/null

openssl_enc() { openssl enc -provider legacy -provider default "$@"; }

echo "engine benchmark, $(date -u +%FT%TZ), $(nproc) cores, files in ${BENCH_TMP:-/tmp}"
echo "encrypt/decrypt: ${cipher_mib} MiB"
for cipher_case in "DES 1 -des-ecb $k1" "3DES 2 -des-ede3-ecb $k1$k2$k3"; do
  read -r name id cipher hexkey <<< "$cipher_case"
  velk_enc=$(seconds "$cli" encrypt --keys "$work/keys.velk" --key "$id" --yes "$plain")
  ossl_enc=$(seconds openssl_enc "$cipher" -nosalt -K "$hexkey" -in "$plain" -out "$work/ossl.bin")
  ossl_enc_sync=$(seconds sh -c "openssl enc -provider legacy -provider default $cipher -nosalt -K $hexkey -in '$plain' -out '$work/ossl.bin' && sync '$work/ossl.bin'")
  mv "$plain" "$work/orig.bin"
  velk_dec=$(seconds "$cli" decrypt --keys "$work/keys.velk" --key "$id" --yes "$plain.velf")
  ossl_dec=$(seconds openssl_enc -d "$cipher" -nosalt -K "$hexkey" -in "$work/ossl.bin" -out "$work/ossl.dec")
  cmp -s "$plain" "$work/orig.bin" || { echo "velk-cli $name round trip FAILED"; exit 1; }
  cmp -s "$work/ossl.dec" "$work/orig.bin" || { echo "openssl $name round trip FAILED"; exit 1; }
  rm -f "$work/orig.bin" "$work/ossl.bin" "$work/ossl.dec" "$plain.velf"
  printf '  %-4s encrypt: velk %6ss  openssl %6ss  ratio %s   (openssl + fsync %ss, ratio %s)\n' \
    "$name" "$velk_enc" "$ossl_enc" "$(ratio "$velk_enc" "$ossl_enc")" \
    "$ossl_enc_sync" "$(ratio "$velk_enc" "$ossl_enc_sync")"
  printf '  %-4s decrypt: velk %6ss  openssl %6ss  ratio %s\n' \
    "$name" "$velk_dec" "$ossl_dec" "$(ratio "$velk_dec" "$ossl_dec")"
done
rm -f "$plain"

head -c $((wipe_mib * 1024 * 1024)) /dev/urandom > "$work/w1"
cp "$work/w1" "$work/w2"
sync
velk_wipe=$(seconds "$cli" wipe "$work/w1")
shred_wipe=$(seconds shred -n 35 -u "$work/w2")
[ ! -e "$work/w1" ] || { echo "velk-cli wipe left the file"; exit 1; }
printf 'wipe: %s MiB: velk %ss  shred -n 35 -u %ss  ratio %s\n' \
  "$wipe_mib" "$velk_wipe" "$shred_wipe" "$(ratio "$velk_wipe" "$shred_wipe")"

head -c $((memory_mib * 1024 * 1024)) /dev/zero > "$work/big.bin"
peak_kb=$(/usr/bin/time -v "$cli" encrypt --keys "$work/keys.velk" --key 2 --yes "$work/big.bin" 2>&1 |
          sed -n 's/.*Maximum resident set size (kbytes): //p')
printf 'peak memory: encrypt of %s MiB: %s KiB (%s MiB)\n' \
  "$memory_mib" "$peak_kb" "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
