#!/usr/bin/env bash
# Serves the live timing page and the documents it reads, and nothing else, from FOLDER on
# 127.0.0.1:PORT with Debian's lighttpd, in the foreground until stopped. What is served, and with
# which headers, is serving/served_files.ini (the shipped nginx configuration is made from it too);
# everything else, Zolvarin.log first, is refused, and so is a link in the folder.
# lighttpd answers the page's conditional requests (304 for an unchanged file) and its Range requests
# on the growing streams, and compresses whole answers for browsers that accept it, each version of a
# file once: the copies are kept in memory (/dev/shm), at most 2 MB (serving/compression_cache.py).
#
# Usage: bash scripts/serve_live_page.sh FOLDER PORT [ACCESS_LOG]
# ZOLVARIN_SERVE_UNCOMPRESSED=1 leaves compression out (benchmarks/viewer_traffic.py compares).
# ZOLVARIN_SERVE_SESSIONS=0 leaves the kept sessions out: every name of Sessions/ is refused.
# The page's files are those serving/page_files.py lists; ZOLVARIN_PAGE_FILES="NAME ..." serves
# those names instead (the benchmarks, serving the page of an older commit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The folder's physical path: lighttpd refuses every file below a link, the path to the folder too.
folder=$(cd "${1:?usage: serve_live_page.sh FOLDER PORT [ACCESS_LOG]}" && pwd -P)
port=${2:?usage: serve_live_page.sh FOLDER PORT [ACCESS_LOG]}
access_log=${3:-}
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[ -x "$lighttpd" ] || { echo "serve_live_page: no lighttpd (bash scripts/setup.sh live installs it)" >&2; exit 1; }
[ -e /usr/lib/lighttpd/mod_magnet.so ] ||
  { echo "serve_live_page: no mod_magnet for lighttpd (bash scripts/setup.sh live installs lighttpd-modules-lua)" >&2; exit 1; }

# The state (the configuration, lighttpd's compressed copies) in memory where there is a tmpfs for it.
memory=/dev/shm
[ -d "$memory" ] && [ -w "$memory" ] || memory=${TMPDIR:-/tmp}
state=$(mktemp -d "$memory/zolvarin-serve.XXXXXX")
server= keeper=
# Stopped by a signal too (bash runs no EXIT trap for a signal it does not trap), the state goes
# once lighttpd has written out its logs, and lighttpd and the keeper stop with the script.
stop() {
  if [ -n "$keeper" ]; then
    kill "$keeper" 2>/dev/null || true
    wait "$keeper" 2>/dev/null || true
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$state"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
python3 "$root/serving/server_config.py" lighttpd "$folder" "$port" "$state" ${access_log:+"$access_log"} \
  >"$state/lighttpd.conf"
if [ -d "$state/compressed" ]; then
  python3 "$root/serving/compression_cache.py" "$state/compressed" &
  keeper=$!
fi
# In the background, so that a signal to the script is handled while lighttpd serves.
"$lighttpd" -D -f "$state/lighttpd.conf" &
server=$!
wait "$server"
