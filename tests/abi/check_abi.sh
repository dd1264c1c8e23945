#!/usr/bin/env bash
# Compile-time checks of the binary interface the host relies on, made with clang's own layout dumps:
# under the Microsoft ABI the overridden operations sit in their slots and the PluginObject part lies
# 8 bytes into the object; a compiler with the Itanium ABI on Windows stops with a message.
set -euo pipefail
source_dir=${1:?usage: check_abi.sh SOURCE_DIR [CLANG++]}
clangxx=${2:-clang++}
probe=$(mktemp --suffix=.cpp)
trap 'rm -f "$probe"' EXIT
printf '#include "plugin/plugin_class.h"\nExampleInternalsPlugin* made = new ExampleInternalsPlugin;\n' > "$probe"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

msvc=("$clangxx" --target=x86_64-pc-windows-msvc -ffreestanding -fno-rtti -I "$source_dir")

indices=$("${msvc[@]}" -S -o /dev/null -Xclang -fdump-vtable-layouts "$probe" 2>&1 |
  sed -n "/^VFTable indices for 'ExampleInternalsPlugin'/,/^$/p")
expected="VFTable indices for 'ExampleInternalsPlugin' (10 entries).
   0 | ExampleInternalsPlugin::~ExampleInternalsPlugin() [scalar deleting]
   1 | void ExampleInternalsPlugin::Startup(int32_t)
   2 | void ExampleInternalsPlugin::Shutdown()
   5 | void ExampleInternalsPlugin::StartSession()
   6 | void ExampleInternalsPlugin::EndSession()
   7 | void ExampleInternalsPlugin::EnterRealtime()
   8 | void ExampleInternalsPlugin::ExitRealtime()
  10 | void ExampleInternalsPlugin::UpdateScoring(const HostScoringRecord &)
  12 | void ExampleInternalsPlugin::UpdateTelemetry(const void *)
  14 | void ExampleInternalsPlugin::UpdateGraphics(const void *)"
[ "$(printf '%s' "$indices" | sed '/^$/d')" = "$expected" ] || fail "overridden slots: got
$indices"

entries=$("${msvc[@]}" -S -o /dev/null -Xclang -fdump-vtable-layouts "$probe" 2>&1 |
  grep -c "^VFTable for 'InternalsPlugin' in .* in 'ExampleInternalsPlugin' (46 entries)" || true)
[ "$entries" = 1 ] || fail "the plugin's virtual table should have exactly 46 slots"

layout=$("${msvc[@]}" -fsyntax-only -Xclang -fdump-record-layouts "$probe" 2>&1)
# Here-strings, not pipes: grep -q stops at its match, and a writer cut off then fails under pipefail.
grep -q "^         8 |                 class PluginObject (base) (empty)$" <<<"$layout" ||
  fail "PluginObject should lie at offset 8"

itanium=$("$clangxx" --target=x86_64-w64-windows-gnu -ffreestanding -fsyntax-only -I "$source_dir" "$probe" 2>&1 || true)
grep -q "This compiler uses the Itanium ABI" <<<"$itanium" ||
  fail "a MinGW-style build must stop with the ABI message, got: $itanium"

[ "$failures" = 0 ] && echo "ABI checks passed"
exit "$failures"
