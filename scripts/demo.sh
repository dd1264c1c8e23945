#!/usr/bin/env bash
# The one command to see Zolvarin work: installs what is missing, builds the Windows DLL and the
# race host, drives the real DLL through a synthetic practice, qualifying and race under Wine, and
# prints the final standings read back from the plugin's own scoring document.
#
# Usage: bash scripts/demo.sh [--live] [--race-only] [race_host options]   (see: --help)
# --live runs the event in real time (unless --speed says otherwise), 20 s apart between sessions,
# with the live timing page served on 127.0.0.1 by lighttpd from the folder the plugin writes to,
# and prints the page's address now and then. --race-only runs a race of 3 laps alone (about five
# minutes in real time). --subfolders holds for this run only: the demo's Zolvarin.ini is put back
# afterwards. The plugin writes into demo/ of the checkout unless --workdir says otherwise; the
# build goes to build/win64 unless ZOLVARIN_BUILD_DIR names another folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLVARIN_BUILD_DIR:-$root/build/win64}
prefix=${ZOLVARIN_WINEPREFIX:-$root/build/wine-prefix}
workdir=$root/demo
help=0
live=0
paced=0
paused=0
subfolders=0
profile=Player

# What the demo leaves running or changed, undone when it ends however it ends.
cleanups=()
cleanup() {
  local step
  for step in ${cleanups[@]+"${cleanups[@]}"}; do
    eval "$step" || true
  done
}
trap cleanup EXIT

# race_host takes the last --workdir it is given, and so does this script.
args=()
for argument in "$@"; do
  case $argument in
    --live) live=1 ;;
    --race-only) args+=(--sessions race --laps 3) ;;
    *) args+=("$argument") ;;
  esac
done
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --workdir) workdir=${args[i + 1]:-$workdir} ;;
    --workdir=*) workdir=${args[i]#--workdir=} ;;
    --speed | --speed=* | --realtime) paced=1 ;;
    --pause | --pause=*) paused=1 ;;
    --subfolders) subfolders=1 ;;
    --profile) profile=${args[i + 1]:-$profile} ;;
    --profile=*) profile=${args[i]#--profile=} ;;
    --help | -h) help=1 ;;
  esac
done
if [ "$live" -eq 1 ]; then
  [ "$paced" -eq 1 ] || args+=(--realtime)
  [ "$paused" -eq 1 ] || args+=(--pause 20) # the session-end state is seen on the page meanwhile
fi

# --subfolders writes UseSubfolders=1 into the working folder's Zolvarin.ini: put it back after.
keep_settings() {
  local ini=$workdir/Zolvarin.ini saved
  saved=$(mktemp)
  if [ -e "$ini" ]; then
    cp -p "$ini" "$saved"
    cleanups+=("cp -p '$saved' '$ini'; rm -f '$saved'")
  else
    cleanups+=("rm -f '$ini' '$saved'")
  fi
}

# The folder the plugin's files go to: Zolvarin, or Zolvarin/PROFILE when this run or the working
# folder's Zolvarin.ini asks for subfolders.
output_folder() {
  local setting=0
  if [ -f "$workdir/Zolvarin.ini" ]; then
    setting=$(sed -n 's/^[[:space:]]*UseSubfolders[[:space:]]*=[[:space:]]*\([0-9-]*\).*/\1/p' \
      "$workdir/Zolvarin.ini" | tr -d '\r' | tail -n 1)
  fi
  if [ "$subfolders" -eq 1 ] || [ "${setting:-0}" = 1 ]; then
    echo "$workdir/Zolvarin/$profile"
  else
    echo "$workdir/Zolvarin"
  fi
}

# The live timing page: the viewer's files beside the plugin's output, served by lighttpd on
# 127.0.0.1 (only the page and the documents it reads) for as long as the demo runs.
start_live_page() {
  local folder port
  folder=$(output_folder)
  mkdir -p "$folder"
  cp "$root"/viewer/*.html "$root"/viewer/*.css "$root"/viewer/*.js "$root"/viewer/CurrentScoring.xsl "$folder"/
  port=${ZOLVARIN_LIVE_PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  setsid bash "$root/scripts/serve_live_page.sh" "$folder" "$port" >/dev/null 2>&1 &
  cleanups+=("kill -- -$! 2>/dev/null")
  live_url="http://127.0.0.1:$port/"
  echo "demo: live timing page at $live_url (serving $folder)"
  # Race output scrolls the address away: say it again every minute.
  (while sleep 60; do echo "demo: live timing page at $live_url"; done) &
  local ticker=$!
  disown "$ticker" # ended quietly at the end, without the shell's "Terminated"
  cleanups+=("pkill -P $ticker 2>/dev/null; kill $ticker 2>/dev/null")
}

# Wine servers of the checkout's prefix, as another run (the tests) leaves them while it works.
prefix_in_use() {
  local pid
  for pid in $(pgrep -x wineserver64 || true) $(pgrep -x wineserver || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -x "WINEPREFIX=$prefix" >/dev/null; then
      return 0
    fi
  done
  return 1
}

wait_for_prefix() {
  local waited=0
  while prefix_in_use; do
    if [ $((waited % 30)) -eq 0 ]; then
      echo "demo: another Wine program is using $prefix (a test run?); waiting for it to finish"
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

group=demo
[ "$live" -eq 1 ] && group=live
echo "demo: checking the build tools and Wine (scripts/setup.sh $group)"
bash "$root/scripts/setup.sh" "$group"

echo "demo: building the win64 preset in $build"
log=$(mktemp)
cleanups+=("rm -f '$log'")
if ! (bash "$root/scripts/configure.sh" win64 "$build" && cmake --build "$build") >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi
# What the configure mended on its way (a stale cache, a linker found again) is worth a line.
sed -n -e '/^configure: /p' -e '/^win64 toolchain: /p' "$log"

wait_for_prefix
echo "demo: preparing Wine (the first time takes a few seconds)"
"$root/tests/wine/run_under_wine.sh" --prepare

if [ "$help" -eq 0 ]; then
  mkdir -p "$workdir"
  [ "$subfolders" -eq 0 ] || keep_settings
  [ "$live" -eq 0 ] || start_live_page
fi

echo "demo: running race_host.exe under Wine"
"$root/tests/wine/run_under_wine.sh" "$build/tools/race_host/race_host.exe" --workdir "$workdir" ${args[@]+"${args[@]}"}
if [ "$help" -eq 1 ]; then
  echo
  echo "demo.sh adds: --live (the live timing page, real time, 20 s between sessions) and"
  echo "              --race-only (a race of 3 laps alone: about five minutes with --live)"
  exit 0
fi

echo
python3 "$root/tools/standings.py" "$workdir/RaceHost/FinalScoring.xml"

if [ "$live" -eq 1 ] && [ -t 0 ]; then
  echo
  echo "demo: the live timing page stays at $live_url until you press Enter"
  read -r _
fi
