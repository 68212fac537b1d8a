#!/usr/bin/env bash
# Installs what the build and the tests need, only when something is missing,
# so that a bare Debian 12 machine can build the program with one command.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 qt6-base-dev fonts-noto-cjk
  socat inetutils-telnetd coreutils
  clang libclang-rt-dev libsodium-dev
)
# The list itself, for the check that it holds every package the build uses
# (scripts/check-packages.py).
if [[ ${1:-} == --list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # A bare Debian has no sudo for a user; say what root has to do instead.
    echo "setup: these Debian packages are missing and this user cannot install them (no sudo):" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
