#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix kept beside the build, so runs stay independent
# of the user's own ~/.wine. The first run in a new prefix takes a few seconds to create it.
set -euo pipefail
loader=${ZOLVARIN_WINE_LOADER:-}
if [ -z "$loader" ]; then
  for candidate in /usr/lib/wine/wine64 /usr/bin/wine64 /usr/bin/wine; do
    if [ -x "$candidate" ]; then loader=$candidate; break; fi
  done
fi
[ -n "$loader" ] || { echo "run_under_wine: no Wine loader found (apt-get install wine64)" >&2; exit 127; }
export WINEPREFIX=${WINEPREFIX:-${ZOLVARIN_WINEPREFIX:-${TMPDIR:-/tmp}/zolvarin-wineprefix-$(id -u)}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$loader" "$@"
