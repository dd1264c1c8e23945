#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and test Zolvarin:
# the native toolchain and test libraries, clang with lld-link 16 for the Windows DLL, and Wine.
# Safe to run again: it installs nothing that is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld-16 llvm
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libxml2-utils python3
  wine64 libwine-dev
)
# The release package's tests: xsltproc for the stylesheet, Debian's Chromium for the live page.
packages+=(xsltproc chromium)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
