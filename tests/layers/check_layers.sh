#!/usr/bin/env bash
# Layers point one way, down: plugin/ over publish/ over environment/ over host/, the host's
# declarations. Each folder's files may include, of the project's own files, only those of their
# own layer and of the layers below it.
set -euo pipefail
cd "${1:?usage: check_layers.sh SOURCE_DIR}"
outside() { # folder, then the folders it may include from
    local folder=$1
    shift
    local allowed
    allowed=$(printf '%s/|' "$@")
    grep -n -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"" "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
        grep -v -E "#[[:space:]]*include[[:space:]]*\"(${allowed%|})" || true
}
found=$(
    outside host host
    outside environment environment host
    outside publish publish environment host
    outside plugin plugin publish environment host
)
if [ -n "$found" ]; then
    printf 'These includes point up a layer or out of the layers:\n%s\n' "$found"
    exit 1
fi
echo "Layer includes point one way"
