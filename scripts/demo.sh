#!/usr/bin/env bash
# The one command to see Zolvarin work: installs what is missing, builds the Windows DLL and the
# race host, drives the real DLL through a synthetic practice, qualifying and race under Wine, and
# prints the final standings read back from the plugin's own scoring document.
#
# Usage: bash scripts/demo.sh [--live] [race_host options]   (see: bash scripts/demo.sh --help)
# --live runs the race in real time (unless --speed says otherwise) with the live timing page
# served on 127.0.0.1 from the plugin's output folder, and prints the page's address.
# The plugin writes into demo/ of the checkout unless --workdir says otherwise; the build goes to
# build/win64 unless ZOLVARIN_BUILD_DIR names another folder.
set -euo pipefail

# The live timing page: the viewer's files beside the plugin's output, served by Python's HTTP
# server on 127.0.0.1 for as long as the demo runs.
start_live_page() {
  local folder=$workdir/Zolvarin
  if [ "$subfolders" -eq 1 ]; then
    folder=$folder/$profile
  fi
  mkdir -p "$folder"
  cp "$root"/viewer/index.html "$root"/viewer/live.css "$root"/viewer/live.js "$root"/viewer/CurrentScoring.xsl "$folder"/
  local port=${ZOLVARIN_LIVE_PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder" >/dev/null 2>&1 &
  live_server=$!
  trap 'kill "$live_server" 2>/dev/null || true; rm -f "$log"' EXIT
  live_url="http://127.0.0.1:$port/"
  echo "demo: live timing page at $live_url (serving $folder)"
}

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLVARIN_BUILD_DIR:-$root/build/win64}
workdir=$root/demo
help=0
live=0
paced=0
subfolders=0
profile=Player

# race_host takes the last --workdir it is given, and so does this script.
args=()
for argument in "$@"; do
  [ "$argument" = --live ] && live=1 || args+=("$argument")
done
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --workdir) workdir=${args[i + 1]:-$workdir} ;;
    --workdir=*) workdir=${args[i]#--workdir=} ;;
    --speed | --speed=* | --realtime) paced=1 ;;
    --subfolders) subfolders=1 ;;
    --profile) profile=${args[i + 1]:-$profile} ;;
    --profile=*) profile=${args[i]#--profile=} ;;
    --help | -h) help=1 ;;
  esac
done
if [ "$live" -eq 1 ] && [ "$paced" -eq 0 ]; then
  args+=(--realtime)
fi

echo "demo: checking the build tools and Wine (scripts/setup.sh demo)"
bash "$root/scripts/setup.sh" demo

echo "demo: building the win64 preset in $build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! (bash "$root/scripts/configure.sh" win64 "$build" && cmake --build "$build") >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi
# What the configure mended on its way (a stale cache, a linker found again) is worth a line.
sed -n -e '/^configure: /p' -e '/^win64 toolchain: /p' "$log"

echo "demo: preparing Wine (the first time takes a few seconds)"
"$root/tests/wine/run_under_wine.sh" --prepare

if [ "$live" -eq 1 ] && [ "$help" -eq 0 ]; then
  start_live_page
fi

echo "demo: running race_host.exe under Wine"
"$root/tests/wine/run_under_wine.sh" "$build/tools/race_host/race_host.exe" --workdir "$workdir" ${args[@]+"${args[@]}"}
if [ "$help" -eq 1 ]; then
  exit 0
fi

echo
python3 "$root/tools/standings.py" "$workdir/RaceHost/FinalScoring.xml"

if [ "$live" -eq 1 ] && [ -t 0 ]; then
  echo
  echo "demo: the live timing page stays at $live_url until you press Enter"
  read -r _
fi
