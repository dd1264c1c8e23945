#!/usr/bin/env bash
# Runs every test: installs what is missing, checks the live page's modules and runs its core's
# rules under Node, builds the Windows DLL (win64) and the native core
# (native, and again with AddressSanitizer and UndefinedBehaviorSanitizer), then runs the native
# tests, the tests that drive the real DLL under Wine, the race host's end-to-end tests, and readers
# of the published files under load and faults.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
jobs=$(nproc 2>/dev/null || echo 2)

step() { printf '\n== %s\n' "$*"; }

# The C++ sources, NUL-separated: git's list in a checkout, else every such file outside the build
# and demo folders (a tree unpacked from an archive).
cxx_sources() {
  if [ -e .git ]; then
    git ls-files -z '*.cpp' '*.h' '*.inc'
  else
    find . \( -path ./build -o -path ./demo -o -path ./node_modules \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0
  fi
}

step "lighttpd's compressed copies kept within their bound (serving/compression_cache.py)"
python3 tests/viewer/compression_cache_test.py

step "House style (clang-format)"
cxx_sources | xargs -0 clang-format --dry-run -Werror

step "The live page's file list (serving/page_files.py) and its modulepreload links"
python3 tests/viewer/page_files_test.py

# The page's core and its modules need no Wine and no browser: a JavaScript change is tested here,
# early. Without Node the run fails rather than skips them.
step "The live page's modules and core rules (Node)"
python3 tests/layers/check_page_modules_test.py
command -v node >/dev/null || { echo "node is missing: bash scripts/setup.sh test installs Debian's nodejs" >&2; exit 1; }
node --test tests/viewer/core/*.test.js

step "Windows DLL and Windows-side test programs (win64)"
bash scripts/configure.sh win64 build/win64 -DZOLVARIN_WERROR=ON >/dev/null
cmake --build --preset win64 -j "$jobs"

# Tests that need the DLL fail instead of skipping.
export ZOLVARIN_REQUIRE_WINE=1

# The first Wine run creates its prefix; do it once before tests run side by side, and keep one
# Wine server running for all of them rather than one starting and stopping between programs.
tests/wine/run_under_wine.sh --prepare
tests/wine/run_under_wine.sh --keep-server
trap 'tests/wine/run_under_wine.sh --stop-server' EXIT

step "Windows-side tests under Wine"
ctest --preset win64 -j "$jobs"

# The native tests' work folders are kept, so that every document they produce is checked against
# the schemas below.
kept_documents=$PWD/build/native/kept-documents
rm -rf "$kept_documents" && mkdir -p "$kept_documents"
for preset in native native-asan; do
  step "Core and tests ($preset)"
  bash scripts/configure.sh "$preset" "build/$preset" -DZOLVARIN_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = native ]; then
    ZOLVARIN_KEEP_DOCUMENTS=$kept_documents ctest --preset "$preset" -j "$jobs"
  else
    ctest --preset "$preset" -j "$jobs"
  fi
done

step "Race host end to end under Wine"
python3 tests/race/race_host_test.py "$PWD/build/win64"

step "A league's season end to end: race host events on two servers, gathered over a folder and HTTP, published"
python3 tests/league/season_test.py "$PWD/build/win64" "$PWD/build/native"

step "The demo script: --help, its paths, the live page's port and end, a held Wine prefix"
python3 tests/race/demo_test.py

step "Documents of the native tests against the schemas"
python3 tests/schemas/document_schemas.py --headed-only "$kept_documents"

step "Release package"
python3 tests/package/package_test.py "$PWD/build/win64"

step "Stylesheet, live timing page in Chromium, schemas, on race host documents"
python3 tests/viewer/viewer_test.py "$PWD/build/win64"

step "Readers under load, a held file and a full disk (Wine)"
python3 tests/race/reader_test.py "$PWD/build/win64"

step "All tests passed"
