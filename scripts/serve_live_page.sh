#!/usr/bin/env bash
# Serves the live timing page and the documents it reads, and nothing else, from FOLDER on
# 127.0.0.1:PORT with Debian's lighttpd, in the foreground until stopped. lighttpd answers the page's
# conditional requests (304 for an unchanged file) and its Range requests on the growing stream, and
# compresses whole answers for browsers that accept it.
# The log (server paths) and the unfiltered stream (every score line) are refused.
#
# Usage: bash scripts/serve_live_page.sh FOLDER PORT [ACCESS_LOG]
# ZOLVARIN_SERVE_UNCOMPRESSED=1 leaves compression out (benchmarks/viewer_traffic.py compares).
set -euo pipefail
folder=$(cd "${1:?usage: serve_live_page.sh FOLDER PORT [ACCESS_LOG]}" && pwd)
port=${2:?usage: serve_live_page.sh FOLDER PORT [ACCESS_LOG]}
access_log=${3:-}
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[ -x "$lighttpd" ] || { echo "serve_live_page: no lighttpd (bash scripts/setup.sh live installs it)" >&2; exit 1; }

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
{
  if [ "${ZOLVARIN_SERVE_UNCOMPRESSED:-0}" = 1 ]; then
    echo 'server.modules = ("mod_access", "mod_accesslog")'
  else
    echo 'server.modules = ("mod_access", "mod_accesslog", "mod_deflate")'
  fi
  echo "server.document-root = \"$folder\""
  echo 'server.bind = "127.0.0.1"'
  echo "server.port = $port"
  echo "server.pid-file = \"$config/pid\""
  echo "server.errorlog = \"$config/error.log\""
  # The plugin replaces the scoring document five times a second: every answer looks at the file anew.
  echo 'server.stat-cache-engine = "disable"'
  echo 'index-file.names = ("index.html")'
  # The scoring document shrinks to about a tenth compressed. The stream is not compressed: lighttpd
  # would answer its Range requests with the whole file.
  if [ "${ZOLVARIN_SERVE_UNCOMPRESSED:-0}" != 1 ]; then
    echo 'deflate.mimetypes = ("application/xml", "text/html", "text/css", "text/javascript")'
    echo 'deflate.allowed-encodings = ("gzip", "deflate")'
    echo '$HTTP["url"] == "/CurrentStreamFiltered.xml" { deflate.mimetypes = () }'
  fi
  echo 'mimetype.assign = (".html" => "text/html; charset=utf-8", ".css" => "text/css; charset=utf-8",'
  echo '  ".js" => "text/javascript; charset=utf-8", ".xml" => "application/xml", ".xsl" => "application/xml")'
  echo '$HTTP["url"] !~ "^/([A-Za-z_]+\.(html|css|js|xsl)|CurrentScoring\.xml|LastSessionScoring\.xml|CurrentStreamFiltered\.xml)?$" {'
  echo '  url.access-deny = ("")'
  echo '}'
  if [ -n "$access_log" ]; then
    echo "accesslog.filename = \"$access_log\""
    echo 'accesslog.format = "%s %b %O \"%r\""'
  fi
} >"$config/lighttpd.conf"
"$lighttpd" -D -f "$config/lighttpd.conf"
