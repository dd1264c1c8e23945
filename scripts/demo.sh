#!/usr/bin/env bash
# The one command to see Zolvarin work: installs what is missing, builds the Windows DLL and the
# race host, drives the real DLL through a synthetic practice, qualifying and race under Wine, and
# prints the final standings read back from the plugin's own scoring document.
#
# Usage: bash scripts/demo.sh [race_host options]   (see: bash scripts/demo.sh --help)
# The plugin writes into demo/ of the checkout unless --workdir says otherwise; the build goes to
# build/win64 unless ZOLVARIN_BUILD_DIR names another folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLVARIN_BUILD_DIR:-$root/build/win64}
workdir=$root/demo
help=0

# race_host takes the last --workdir it is given, and so does this script.
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --workdir) workdir=${args[i + 1]:-$workdir} ;;
    --workdir=*) workdir=${args[i]#--workdir=} ;;
    --help | -h) help=1 ;;
  esac
done

echo "demo: checking the build and test packages (scripts/setup.sh)"
bash "$root/scripts/setup.sh"

echo "demo: building the win64 preset in $build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! (cd "$root" && cmake --preset win64 -B "$build" && cmake --build "$build") >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi

echo "demo: preparing Wine (the first time takes a few seconds)"
"$root/tests/wine/run_under_wine.sh" --prepare

echo "demo: running race_host.exe under Wine"
"$root/tests/wine/run_under_wine.sh" "$build/tools/race_host/race_host.exe" --workdir "$workdir" "$@"
if [ "$help" -eq 1 ]; then
  exit 0
fi

echo
python3 "$root/tools/standings.py" "$workdir/RaceHost/FinalScoring.xml"
