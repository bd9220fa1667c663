#!/usr/bin/env bash
# Installs what the build and the tests need and is missing; does nothing when all is there.
set -euo pipefail
packages=(binutils binutils-dev libiberty-dev zlib1g-dev cmake make g++ gcc-multilib g++-multilib
          libgtest-dev python3 clang libclang-rt-14-dev valgrind bear)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
