#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and test Zolvarin:
# the native toolchain and test libraries, clang with lld-link 16 or later for the Windows DLL, and
# Wine. Safe to run again: it installs nothing that is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format llvm
  libgtest-dev libbenchmark-dev
  libxml2-dev libxml2-utils python3
  wine64 libwine-dev
)
# The release package's tests: xsltproc for the stylesheet, Debian's Chromium for the live page.
packages+=(xsltproc chromium)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# An lld of version 16 or later already here, by its versioned package.
have_new_lld() {
  local name
  for name in $(dpkg-query -W -f='${Package}\n' 'lld-*' 2>/dev/null); do
    if [[ $name =~ ^lld-([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 16 ] && installed "$name"; then
      return 0
    fi
  done
  return 1
}

# The newest versioned lld the distribution offers, 16 or later; plain lld when it offers none
# (the build then says which version it found and why it needs another).
offered_lld() {
  local version
  for version in $(apt-cache pkgnames lld- 2>/dev/null | sed -n 's/^lld-\([0-9][0-9]*\)$/\1/p' | sort -rn); do
    if [ "$version" -ge 16 ] && apt-cache policy "lld-$version" | grep -q 'Candidate: [0-9]'; then
      echo "lld-$version"
      return
    fi
  done
  echo lld
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
need_lld=0
have_new_lld || need_lld=1

if [ ${#missing[@]} -eq 0 ] && [ "$need_lld" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
if [ "$need_lld" -eq 1 ]; then
  missing+=("$(offered_lld)")
fi
echo "setup: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
