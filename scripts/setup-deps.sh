#!/usr/bin/env bash
# Installs the Debian packages VELK builds, tests and runs with, skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libgl-dev
  qt6-wayland
  libsqlite3-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl time
  mingw-w64-tools shared-mime-info desktop-file-utils groff-base
  xvfb xauth
  python3
  # mkfs for the images the wipe tests mount on loop devices
  e2fsprogs btrfs-progs
)
# Callers may ask for more, e.g. the screenshot tools.
read -r -a extra <<< "${VELK_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
