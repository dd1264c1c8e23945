#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix of this checkout's own (build/wine-prefix), so runs
# stay independent of the user's own ~/.wine, and two checkouts never share a prefix or stop each
# other's Wine server. ZOLVARIN_WINEPREFIX names another one. The first run in a new prefix takes a
# few seconds to create it;
# "run_under_wine.sh --prepare" does that once, before tests run side by side; --keep-server and
# --stop-server keep one Wine server up across many short runs.
set -euo pipefail
loader=${ZOLVARIN_WINE_LOADER:-}
if [ -z "$loader" ]; then
  for candidate in /usr/lib/wine/wine64 /usr/bin/wine64 /usr/bin/wine; do
    if [ -x "$candidate" ]; then loader=$candidate; break; fi
  done
fi
[ -n "$loader" ] || { echo "run_under_wine: no Wine loader found (apt-get install wine64)" >&2; exit 127; }
checkout=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${ZOLVARIN_WINEPREFIX:-$checkout/build/wine-prefix}}
mkdir -p "$(dirname "$WINEPREFIX")"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
server=$(dirname "$loader")/wineserver64
[ -x "$server" ] || server=wineserver
case "${1:-}" in
  --keep-server)
    # A server that stays until --stop-server. Wine's service processes start with the first
    # program and live as long as the server; starting them here, with no terminal or pipe as
    # their output, keeps them from holding open the output of the programs that come later.
    "$server" -p
    "$loader" wineboot </dev/null >/dev/null 2>&1 || true
    exit 0 ;;
  --stop-server) exec "$server" -k ;;
esac
if [ "${1:-}" = "--prepare" ]; then
  # Creates the prefix and waits until Wine's background services have settled: programs started
  # side by side while a new prefix is still being set up can fail at random.
  "$loader" wineboot --init >/dev/null 2>&1 || true
  "$server" -w
  exit 0
fi
exec "$loader" "$@"
