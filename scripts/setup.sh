#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build or test Zolvarin, in groups:
#   bash scripts/setup.sh demo   the build tools (clang with lld-link 16 or later) and Wine
#   bash scripts/setup.sh live   those, and a static web server for the live page (lighttpd)
#   bash scripts/setup.sh test   those, then the test libraries, the page and style checks, Node, nginx
#                                (its configuration for Windows servers is tested), and git
# Safe to run again: it installs nothing that is already there, and says nothing then. For each group
# it does install it prints one line: what, and how long it took.
set -euo pipefail

case ${1:-test} in
  demo) want_tests=0 want_server=0 ;;
  live) want_tests=0 want_server=1 ;;
  test) want_tests=1 want_server=1 ;;
  *)
    echo "usage: bash scripts/setup.sh [demo|live|test]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)

# No pipeline here ends in a reader that stops early (grep -q, head): under pipefail the writer's
# SIGPIPE would fail the whole test at random. Outputs are taken whole and then compared.
installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

# An lld of version 16 or later already here, by its versioned package.
have_new_lld() {
  local name
  for name in $(dpkg-query -W -f='${Package}\n' 'lld-*' 2>/dev/null || true); do
    if [[ $name =~ ^lld-([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge 16 ] && installed "$name"; then
      return 0
    fi
  done
  return 1
}

# The newest versioned lld of version 16 or later that the package lists offer; empty when none.
offered_lld() {
  local version candidate
  for version in $(apt-cache pkgnames lld- 2>/dev/null | sed -n 's/^lld-\([0-9][0-9]*\)$/\1/p' | sort -rn); do
    [ "$version" -ge 16 ] || continue
    candidate=$(apt-cache policy "lld-$version" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
    if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then
      echo "lld-$version"
      return
    fi
  done
}

# Each group: a name to print, then its packages; only the missing ones are installed.
groups=()
add_group() {
  local name=$1 package missing=()
  shift
  for package in "$@"; do
    installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] || groups+=("$name|${missing[*]}")
}

add_group "the build tools" cmake ninja-build clang llvm python3
need_lld=0
have_new_lld || need_lld=1
add_group "Wine" wine64 libwine-dev
if [ "$want_server" -eq 1 ]; then
  # Serves the live page with the conditional and Range requests it makes (Python's server has no Range);
  # mod_magnet (lighttpd-modules-lua) gives the answers lighttpd makes on its own the page's headers.
  add_group "the static web server" lighttpd lighttpd-modules-lua
fi
if [ "$want_tests" -eq 1 ]; then
  add_group "the test libraries" g++ libgtest-dev libbenchmark-dev libxml2-dev libxml2-utils
  add_group "the page and style checks" xsltproc chromium clang-format
  # The page's core rules run under Node's own test runner (Debian 12's Node 18 or later).
  add_group "the page's core tests (Node)" nodejs
  # The results documents are checked against their JSON Schema (draft 2020-12) with Debian's jsonschema.
  add_group "the JSON Schema checks" python3-jsonschema
  # The nginx configuration shipped for Windows servers is tested with Debian's nginx; lighttpd's
  # HTTP/2 answers with curl.
  add_group "the second web server" nginx curl
  # The style check lists the sources with git in a git checkout; a tree from an archive needs none.
  if [ -e "$root/.git" ]; then
    add_group "git (for the style check's file list)" git
  fi
fi

if [ ${#groups[@]} -eq 0 ] && [ "$need_lld" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "setup: installing packages needs root or sudo; run this as root once" >&2
    exit 1
  }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# Runs a command quietly, with one line saying what it is for and how long it took. What it said is
# shown only when it fails: apt's notices on the way (debconf's "delaying package configuration")
# would break the line.
timed() {
  local what=$1 start=$SECONDS said
  shift
  said=$(mktemp)
  printf 'setup: %s ...' "$what"
  if ! "$@" >"$said" 2>&1; then
    printf ' failed\n'
    cat "$said" >&2
    rm -f "$said"
    return 1
  fi
  rm -f "$said"
  printf ' %d s\n' $((SECONDS - start))
}

timed "reading Debian's package lists" "${sudo_cmd[@]}" apt-get update -qq
if [ "$need_lld" -eq 1 ]; then
  lld=$(offered_lld)
  if [ -z "$lld" ]; then
    echo "setup: Debian's package lists offer no lld of version 16 or later (lld-16, lld-19, ...)" >&2
    exit 1
  fi
  # lld-link for the DLL belongs with the build tools.
  if [[ ${groups[0]:-} == "the build tools|"* ]]; then
    groups[0]+=" $lld"
  else
    groups=("the build tools|$lld" ${groups[@]+"${groups[@]}"})
  fi
fi
for group in "${groups[@]}"; do
  read -r -a packages <<<"${group#*|}"
  timed "installing ${group%%|*} (${packages[*]})" \
    "${sudo_cmd[@]}" apt-get install -y -qq "${packages[@]}"
done

# Installing lighttpd or nginx starts Debian's own service of it, a web server on port 80 of every
# address that nobody here asked for: the demo and the tests start their own on 127.0.0.1. Only a
# service this run installed is stopped; one that was here before is the machine owner's business.
for server in lighttpd nginx; do
  if [[ " ${groups[*]//|/ } " == *" $server "* ]] && [ -d /run/systemd/system ] &&
    [ "$(systemctl is-enabled "$server" 2>/dev/null || true)" = enabled ]; then
    timed "stopping Debian's $server service that the install started" \
      "${sudo_cmd[@]}" systemctl disable --now "$server" ||
      echo "setup: $server's own service may still run on port 80: systemctl disable --now $server" >&2
  fi
done
