#!/usr/bin/env bash
# Layers point one way: environment/ knows nothing of publish/ or the plugin class, and publish/
# knows nothing of the plugin class; both may use the host's declarations in plugin/host_interface/.
set -euo pipefail
cd "${1:?usage: check_layers.sh SOURCE_DIR}"
upward() { # folder, then the include prefixes it must not use
    local folder=$1
    shift
    for prefix in "$@"; do
        grep -n -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$prefix" "$folder"/*.h "$folder"/*.cpp |
            grep -v -E "\"plugin/host_interface/" || true
    done
}
found=$(
    upward environment publish/ plugin/
    upward publish plugin/
)
if [ -n "$found" ]; then
    printf 'These includes point up a layer:\n%s\n' "$found"
    exit 1
fi
echo "Layer includes point one way"
