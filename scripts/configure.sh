#!/usr/bin/env bash
# Configures one CMake preset into a build folder, first clearing what a configure that did not
# finish left there: its cache keeps half-made answers (a linker found too old, a failed compiler
# check) that CMake would otherwise reuse on every later run, however the machine has changed.
#
# Usage: bash scripts/configure.sh PRESET BUILD_DIR [cmake arguments]
set -euo pipefail
preset=${1:?usage: configure.sh PRESET BUILD_DIR [cmake arguments]}
build=${2:?usage: configure.sh PRESET BUILD_DIR [cmake arguments]}
shift 2
cd "$(dirname "$0")/.."

# A finished configure leaves the build files; a cache without them is one that stopped half-way.
if [ -f "$build/CMakeCache.txt" ] && [ ! -f "$build/build.ninja" ]; then
  echo "configure: the last configure of $build did not finish; starting it again from a clean cache" >&2
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake --preset "$preset" -B "$build" "$@"
