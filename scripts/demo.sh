#!/usr/bin/env bash
# The one command to see Zolvarin work: installs what is missing, builds the Windows DLL and the
# race host, drives the real DLL through a synthetic practice, qualifying and race under Wine, and
# prints the final standings read back from the plugin's own scoring document.
#
# Usage: bash scripts/demo.sh [--live] [--race-only] [race_host options]   (see: --help)
# Paths are printed relative to the checkout, so the output reads the same on every machine.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
default_port=8880
default_hold=60

usage() {
  cat <<EOF
usage: bash scripts/demo.sh [--live] [--race-only] [race_host options]
Builds InternalsPlugin.dll and race_host.exe, drives the DLL through a synthetic event under Wine
(at 100 times real time unless --speed or --live says otherwise) and prints the final standings.
The plugin writes into demo/ of the checkout unless --workdir says otherwise.

  --live            real time (unless --speed says otherwise), 20 s between sessions, and the live
                    timing page served on http://127.0.0.1:$default_port/ for as long as the demo runs; when
                    the port is taken, the next free one, and the demo says which; after the event
                    the page stays until Enter, or without a terminal for $default_hold s
  --race-only       a race of 3 laps alone (about five minutes with --live)
  --help            this text, at once: nothing is built or installed

Environment:
  ZOLVARIN_LIVE_PORT=N      the live timing page's port ($default_port)
  ZOLVARIN_LIVE_HOLD=S      without a terminal, seconds the page stays after the event ($default_hold)
  ZOLVARIN_BUILD_DIR=DIR    the build folder (build/win64)
  ZOLVARIN_WINEPREFIX=DIR   the Wine prefix (build/wine-prefix); a second demo beside a first one
                            takes one of its own, and a --workdir of its own

The race host's options, passed on (--subfolders holds for this run only: the demo puts the
working folder's Zolvarin.ini back afterwards):

EOF
  cat "$root/tools/race_host/usage.txt"
}

for argument in "$@"; do
  case $argument in
    --help | -h) usage; exit 0 ;;
  esac
done

# Wine turns the command line and file names into and out of the locale's character set, and CI
# runs with none: "--profile Jürgen" would reach the race host garbled. C.UTF-8 is on every Debian
# and makes Wine's ANSI code page Windows-1252, the one demo_output.py reads the race host's text in.
export LC_ALL=C.UTF-8

absolute() { realpath -m -- "$1"; }

# A path as the demo shows it: relative to the checkout when it lies inside.
shown() {
  case $1 in
    "$root") echo . ;;
    "$root"/*) echo "${1#"$root"/}" ;;
    *) echo "$1" ;;
  esac
}

build=$(absolute "${ZOLVARIN_BUILD_DIR:-$root/build/win64}")
prefix=$(absolute "${ZOLVARIN_WINEPREFIX:-$root/build/wine-prefix}")
# tests/wine/run_under_wine.sh takes WINEPREFIX first: the demo's prefix is the one it names.
unset WINEPREFIX
export ZOLVARIN_WINEPREFIX=$prefix
workdir=$root/demo
live=0
paced=0
paused=0
subfolders=0
profile=Player

# The race host runs from the checkout, so that it shows its paths from there: the folders given
# on the command line are made absolute first. race_host takes the last --workdir, and so does this.
args=()
given=("$@")
for ((i = 0; i < ${#given[@]}; i++)); do
  argument=${given[i]}
  value=${given[i + 1]-}
  case $argument in
    --live) live=1 ;;
    --race-only) args+=(--sessions race --laps 3) ;;
    --workdir) [ -z "$value" ] || { workdir=$(absolute "$value"); i=$((i + 1)); } ;;
    --workdir=*) workdir=$(absolute "${argument#--workdir=}") ;;
    --dll) [ -z "$value" ] || { args+=(--dll "$(absolute "$value")"); i=$((i + 1)); } ;;
    --dll=*) args+=("--dll=$(absolute "${argument#--dll=}")") ;;
    *)
      args+=("$argument")
      case $argument in
        --speed | --speed=* | --realtime) paced=1 ;;
        --pause | --pause=*) paused=1 ;;
        --subfolders) subfolders=1 ;;
        --profile) profile=${value:-$profile} ;;
        --profile=*) profile=${argument#--profile=} ;;
      esac
      ;;
  esac
done
if [ "$live" -eq 1 ]; then
  [ "$paced" -eq 1 ] || args+=(--realtime)
  [ "$paused" -eq 1 ] || args+=(--pause 20) # the session-end state is seen on the page meanwhile
fi
cd "$root"

# What the demo leaves running or changed, undone when it ends however it ends: the names of
# functions, run last first.
undo_steps=()
undo() {
  local i
  for ((i = ${#undo_steps[@]} - 1; i >= 0; i--)); do
    "${undo_steps[i]}" || true
  done
}
trap undo EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

build_log=$(mktemp)
remove_build_log() { rm -f "$build_log"; }
undo_steps+=(remove_build_log)

# --subfolders writes UseSubfolders=1 into the working folder's Zolvarin.ini: put it back after.
ini=$workdir/Zolvarin.ini
saved_ini=
keep_settings() {
  saved_ini=$(mktemp)
  if [ -e "$ini" ]; then
    cp -p "$ini" "$saved_ini"
  else
    rm -f "$saved_ini"
  fi
  undo_steps+=(restore_settings)
}
restore_settings() {
  if [ -e "$saved_ini" ]; then
    cp -p "$saved_ini" "$ini"
    rm -f "$saved_ini"
  else
    rm -f "$ini"
  fi
}

# The folder the plugin's files go to: Zolvarin, or Zolvarin/PROFILE when this run or the working
# folder's Zolvarin.ini asks for subfolders.
output_folder() {
  local setting=0
  if [ -f "$ini" ]; then
    setting=$(sed -n 's/^[[:space:]]*UseSubfolders[[:space:]]*=[[:space:]]*\([0-9-]*\).*/\1/p' \
      "$ini" | tr -d '\r' | tail -n 1)
  fi
  if [ "$subfolders" -eq 1 ] || [ "${setting:-0}" = 1 ]; then
    echo "$workdir/Zolvarin/$profile"
  else
    echo "$workdir/Zolvarin"
  fi
}

# The first free port of the ten from $1 on, else one the system picks. SO_REUSEADDR as lighttpd
# binds: a port that only lingers from an earlier run counts as free.
free_port() {
  python3 - "$1" <<'EOF'
import socket, sys
first = int(sys.argv[1])
for port in [p for p in range(first, first + 10) if p < 65536] + [0]:
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(probe.getsockname()[1])
        break
EOF
}

# True once the page's server answers on $1, false as soon as it has ended.
server_answers() {
  local port=$1 tries
  for ((tries = 0; tries < 100; tries++)); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    kill -0 "$server_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

server_pid=
server_log=
stop_live_page() {
  [ -z "$server_pid" ] || kill -- "-$server_pid" 2>/dev/null
  rm -f "$server_log"
}

# The live timing page: the viewer's files beside the plugin's output, served by lighttpd on
# 127.0.0.1 (only the page and the documents it reads) for as long as the demo runs.
start_live_page() {
  local folder wanted port attempt names name
  folder=$(output_folder)
  mkdir -p "$folder"
  names=$(python3 "$root/serving/page_files.py") # the page's files, the stylesheet too
  for name in $names; do
    cp "$root/viewer/$name" "$folder"/
  done
  server_log=$(mktemp)
  undo_steps+=(stop_live_page)
  wanted=${ZOLVARIN_LIVE_PORT:-$default_port}
  for attempt in 1 2 3; do # another program may take the port between the look and lighttpd
    port=$(free_port "$wanted")
    setsid bash "$root/scripts/serve_live_page.sh" "$folder" "$port" >"$server_log" 2>&1 &
    server_pid=$!
    if server_answers "$port"; then
      break
    fi
    kill -- "-$server_pid" 2>/dev/null || true
    server_pid=
    if [ "$attempt" -eq 3 ]; then
      cat "$server_log" >&2
      echo "demo: the live timing page's server did not start" >&2
      exit 1
    fi
  done
  if [ "$port" != "$wanted" ]; then
    echo "demo: port $wanted is taken (another demo?); the live timing page took port $port instead"
  fi
  live_url="http://127.0.0.1:$port/"
  echo "demo: live timing page at $live_url (serving $(shown "$folder"))"
}

# The processes of the demo's Wine prefix: its Wine server and the programs that it serves.
prefix_processes() {
  local file
  for file in $(grep -slzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null || true); do
    file=${file#/proc/}
    echo "${file%/environ}"
  done
}

command_line() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | sed 's/ $//'; }

# "race_host.exe (pid 1234, from bash scripts/demo.sh --live)": the first program in the prefix
# other than Wine's own, with what started it; else the Wine server that keeps the prefix.
prefix_holder() {
  local pid line parent server=
  for pid in $(prefix_processes); do
    line=$(command_line "$pid") || continue
    case $line in
      '' | [Cc]:\\windows\\*) ;; # Wine's services, which go with the server
      *wineserver*) server=$pid ;;
      *)
        parent=$(sed -n 's/^[0-9]* (.*) . \([0-9]*\) .*/\1/p' "/proc/$pid/stat" 2>/dev/null)
        line=${line%% *}
        line=${line##*\\}
        parent=$(command_line "${parent:-0}")
        echo "${line##*/} (pid $pid${parent:+, from ${parent//"$root/"/}})"
        return
        ;;
    esac
  done
  [ -z "$server" ] || echo "a Wine server kept for later programs (pid $server; the test command" \
    "keeps one while it runs, and tests/wine/run_under_wine.sh --stop-server ends one left behind)"
}

# Another run (a first demo, the tests) has the prefix: the two would share one Wine server, and
# the end of either would end the other's programs. Say who, and how to run beside it.
wait_for_prefix() {
  local holder waited=0
  while holder=$(prefix_holder) && [ -n "$holder" ]; do
    if [ "$waited" -eq 0 ]; then
      echo "demo: the Wine prefix $(shown "$prefix") is in use by $holder"
      echo "demo: waiting for it to end; to run beside it instead, give this demo a Wine prefix and a"
      echo "demo: working folder of its own (the new prefix takes a few seconds to make), for example:"
      echo "demo:   ZOLVARIN_WINEPREFIX=build/wine-prefix-2 bash scripts/demo.sh --workdir demo-2 ..."
    elif [ $((waited % 60)) -eq 0 ]; then
      echo "demo: still waiting for $holder"
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

# One Wine server for the demo's run, started with its services before the race host, so that
# none of them inherits (and holds open) the pipe the race host writes into.
wine_server_kept=0
keep_wine_server() {
  "$root/tests/wine/run_under_wine.sh" --keep-server
  wine_server_kept=1
  undo_steps+=(stop_wine_server)
}
stop_wine_server() {
  [ "$wine_server_kept" -eq 0 ] || "$root/tests/wine/run_under_wine.sh" --stop-server
  wine_server_kept=0
}

# After the event the page shows the session as ended: until Enter, or for a stated time.
hold_pid=
stop_hold() { [ -z "$hold_pid" ] || kill "$hold_pid" 2>/dev/null; }
hold_live_page() {
  local hold=${ZOLVARIN_LIVE_HOLD:-$default_hold}
  echo
  if [ -t 0 ]; then
    echo "demo: the live timing page stays at $live_url until you press Enter"
    read -r _ || true
  else
    echo "demo: the live timing page stays at $live_url for $hold s (ZOLVARIN_LIVE_HOLD)"
    undo_steps+=(stop_hold)
    sleep "$hold" &
    hold_pid=$!
    wait "$hold_pid" # a signal ends the wait at once, and the demo with it
    hold_pid=
  fi
}

group=demo
[ "$live" -eq 1 ] && group=live
echo "demo: checking the build tools and Wine (scripts/setup.sh $group)"
bash "$root/scripts/setup.sh" "$group"

echo "demo: building the win64 preset in $(shown "$build")"
if ! (bash "$root/scripts/configure.sh" win64 "$build" && cmake --build "$build") >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi
# What the configure mended on its way (a stale cache, a linker found again) is worth a line.
sed -n -e '/^configure: /p' -e '/^win64 toolchain: /p' "$build_log"

wait_for_prefix
echo "demo: preparing Wine (the first time takes a few seconds)"
"$root/tests/wine/run_under_wine.sh" --prepare
keep_wine_server

mkdir -p "$workdir"
[ "$subfolders" -eq 0 ] || keep_settings
[ "$live" -eq 0 ] || start_live_page

echo "demo: running race_host.exe under Wine"
output=(python3 "$root/scripts/demo_output.py")
[ "$live" -eq 0 ] || output+=(--live "$live_url")
"$root/tests/wine/run_under_wine.sh" "$build/tools/race_host/race_host.exe" ${args[@]+"${args[@]}"} \
  --workdir "$workdir" | "${output[@]}"
stop_wine_server # a second demo need not wait while this one shows its page

echo
python3 "$root/tools/standings.py" "$workdir/RaceHost/FinalScoring.xml"

[ "$live" -eq 0 ] || hold_live_page
