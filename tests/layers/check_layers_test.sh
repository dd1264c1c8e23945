#!/usr/bin/env bash
# check_layers.sh passes on the tree and fails, naming the include, on each planted one: up a layer,
# back up inside environment/ (to a module above, to one beside it), a module without a place in the
# order, and two modules of publish/ that include each other by way of others.
set -euo pipefail
source_dir=${1:?usage: check_layers_test.sh SOURCE_DIR}
check="$source_dir/tests/layers/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh_copy() {
    rm -rf "$work/tree"
    mkdir "$work/tree"
    cp -r "$source_dir"/host "$source_dir"/environment "$source_dir"/publish "$source_dir"/plugin "$work/tree"
}

expect() { # what, expected line or "pass"
    local what=$1 expected=$2 output status=0
    output=$(bash "$check" "$work/tree" 2>&1) || status=$?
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
sed -i '1i #include "publish/document_file.h"' "$work/tree/environment/platform.cpp"
expect "up a layer" 'environment/platform.cpp:1:#include "publish/document_file.h"'

fresh_copy
echo '#include "environment/settings.h"' >>"$work/tree/environment/file_name_match.cpp"
expect "to a module above" "environment/file_name_match.cpp includes environment/settings, which is not below it"

fresh_copy
echo '#include "environment/folder_lock.h"' >>"$work/tree/environment/output_folders.cpp"
expect "back up to what logs" "environment/output_folders.cpp includes environment/folder_lock, which is not below it"

fresh_copy
echo '#include "environment/platform.h"' >>"$work/tree/environment/run_state.cpp"
expect "to a module beside it" "environment/run_state.cpp includes environment/platform, which is not below it"

fresh_copy
printf '#pragma once\n' >"$work/tree/environment/new_service.h"
expect "a module without a place" \
    "environment/new_service.h: 'new_service' has no place in the order of environment/ (tests/layers/check_layers.sh)"

fresh_copy
echo '#include "publish/scoring_update.h"' >>"$work/tree/publish/document_file.cpp"
expect "a circle inside publish/" "publish/document_file"

if [ $failures != 0 ]; then
    exit 1
fi
echo "check_layers.sh finds each planted include"
