#!/usr/bin/env bash
# check_module_resets.py passes on the tree and fails, naming the variable, on each planted fault: a
# module's new flag with no reset, a reset that leaves a flag, a reset ResetModuleState no longer
# calls, a function's own static flag, a reset that only reads, and a listed buffer that is gone.
set -euo pipefail
source_dir=${1:?usage: check_module_resets_test.sh SOURCE_DIR [CLANG++]}
clangxx=${2:-clang++}
check="$source_dir/tests/module_state/check_module_resets.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh_copy() {
    rm -rf "$work/tree"
    mkdir "$work/tree"
    cp -r "$source_dir"/host "$source_dir"/environment "$source_dir"/publish "$source_dir"/plugin "$work/tree"
}

expect() { # what, expected line or "pass"; runs the check on the planted copy
    local what=$1 expected=$2 output status=0
    output=$(python3 "$check" "$work/tree" "$clangxx" 2>&1) || status=$?
    if [ "$expected" = pass ]; then
        [ $status = 0 ] || { echo "FAIL: $what: $output"; failures=$((failures + 1)); }
    elif [ $status = 0 ] || ! grep -q -x -F -- "$expected" <<<"$output"; then
        echo "FAIL: $what: expected '$expected', got (status $status):"
        echo "$output"
        failures=$((failures + 1))
    fi
}

fresh_copy
expect "the tree as it is" pass

fresh_copy
printf 'namespace {\nbool plantedLogged = false;\n}\n' >>"$work/tree/publish/broken_records.cpp"
expect "a new file-scope flag" \
    "publish/broken_records.cpp: 'plantedLogged' is not written by any reset that ResetModuleState calls"

fresh_copy
sed -i '/^    refusalLogged = false;$/d' "$work/tree/environment/folder_lock.cpp"
expect "a flag the reset leaves" \
    "environment/folder_lock.cpp: 'refusalLogged' is not written by any reset that ResetModuleState calls"

fresh_copy
sed -i '/^    ResetStreamFiles();$/d' "$work/tree/plugin/module_state.cpp"
expect "a reset left off ResetModuleState" \
    "publish/stream_files.cpp: 'streamFiles' is not written by any reset that ResetModuleState calls"

fresh_copy
printf 'bool PlantedOnce() {\n    static bool once = false;\n    once = true;\n    return once;\n}\n' \
    >>"$work/tree/environment/publishing_role.cpp"
expect "a function's static flag" \
    "environment/publishing_role.cpp: 'once' is not written by any reset that ResetModuleState calls"

fresh_copy
sed -i 's/^    updateFoundBroken = false;$/    (void)updateFoundBroken;/' "$work/tree/publish/broken_records.cpp"
expect "a reset that only reads" \
    "publish/broken_records.cpp: 'updateFoundBroken' is not written by any reset that ResetModuleState calls"

fresh_copy
sed -i 's/\bline\b/composedLine/g' "$work/tree/environment/event_log.cpp"
expect "a listed buffer renamed" \
    "environment/event_log.cpp: 'line' is listed as no state but is no writable variable there"

if [ $failures != 0 ]; then
    exit 1
fi
echo "check_module_resets.py finds each planted fault"
