#!/usr/bin/env bash
# Builds the release package Zolvarin-<version>-win64.zip: the DLL laid out as it goes into the
# simulator's folder, the live timing page and the stylesheet in Zolvarin/, the example settings,
# the install text, the nginx configuration that serves the page, the format reference and the
# schemas. The version comes from the build
# (cmake/plugin_version.cmake reads it from the plugin's own version text).
#
# Usage: bash scripts/package.sh [OUTPUT_FOLDER]   (default: build/; the build is build/win64
# unless ZOLVARIN_BUILD_DIR names another folder). Prints the zip's path.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLVARIN_BUILD_DIR:-$root/build/win64}
output=${1:-$root/build}

bash "$root/scripts/setup.sh" demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! (bash "$root/scripts/configure.sh" win64 "$build" && cmake --build "$build" --target InternalsPlugin) \
  >"$log" 2>&1; then
  cat "$log" >&2
  echo "package: the build failed" >&2
  exit 1
fi

version=$(cat "$build/zolvarin_version.txt")
mkdir -p "$output"
zip="$output/Zolvarin-$version-win64.zip"
python3 "$root/scripts/package_zip.py" "$root" "$build" "$zip"
echo "$zip"
