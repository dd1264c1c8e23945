#!/usr/bin/env bash
# Layers point one way, down: plugin/ over publish/ over environment/ over host/, the host's
# declarations. Each folder's files may include, of the project's own files, only those of their
# own layer and of the layers below it. Inside a layer the includes point down too: no two modules
# (a .h with its .cpp) include each other, even by way of others, and environment/ keeps the order
# below, so that the log never reaches back up to what logs through it.
set -euo pipefail
cd "${1:?usage: check_layers.sh SOURCE_DIR}"

# environment/'s modules, from the top down: a module includes only modules on lower lines.
environment_order=(
    "output_locations"
    "folder_lock"
    "event_log"
    "profile_name output_folders platform_win32"
    "plain_file_win32 platform_posix timestamp settings temporary_names"
    "run_state platform text_format text_hash text_search utf8_text file_name_match plain_file_rule profile_ini_posix wide_path_win32 publishing_role"
)

outside() { # folder, then the folders it may include from
    local folder=$1
    shift
    local allowed
    allowed=$(printf '%s/|' "$@")
    grep -n -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"" "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
        grep -v -E "#[[:space:]]*include[[:space:]]*\"(${allowed%|})" || true
}

# "file module" for every include of folder's own files, a file's own header left out.
own_includes() {
    local folder=$1 file module target
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        module=$(basename "${file%.*}")
        sed -n -E "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/([^\"]+)\..*|\1|p" "$file" |
            while read -r target; do
                [ "$target" = "$module" ] || echo "$file $target"
            done
    done
}

# Modules of folder that include each other, directly or through others.
loops() {
    local folder=$1
    own_includes "$folder" | while read -r file target; do
        echo "$(basename "${file%.*}") $target"
    done | sort -u | tsort 2>&1 >/dev/null | sed -n "s|^tsort: \([a-z0-9_]*\)$|$folder/\1|p" | sort -u || true
}

level_of() { # the line of environment_order that names the module, counted from the bottom
    local module=$1 index
    for index in "${!environment_order[@]}"; do
        if [[ " ${environment_order[$index]} " == *" $module "* ]]; then
            echo $((${#environment_order[@]} - index))
            return
        fi
    done
    echo 0
}

out_of_order() {
    local file module
    for file in environment/*.h environment/*.cpp; do
        module=$(basename "${file%.*}")
        if [ "$(level_of "$module")" = 0 ]; then
            echo "$file: '$module' has no place in the order of environment/ (tests/layers/check_layers.sh)"
        fi
    done
    own_includes environment | while read -r file target; do
        module=$(basename "${file%.*}")
        if [ "$(level_of "$target")" -ge "$(level_of "$module")" ] && [ "$(level_of "$module")" != 0 ]; then
            echo "$file includes environment/$target, which is not below it"
        fi
    done
}

found=$(
    outside host host
    outside environment environment host
    outside publish publish environment host
    outside plugin plugin publish environment host
)
circles=$(for folder in host environment publish plugin; do loops "$folder"; done)
order=$(out_of_order)
status=0
if [ -n "$found" ]; then
    printf 'These includes point up a layer or out of the layers:\n%s\n' "$found"
    status=1
fi
if [ -n "$circles" ]; then
    printf 'These modules include each other, by way of others or directly:\n%s\n' "$circles"
    status=1
fi
if [ -n "$order" ]; then
    printf 'These includes point back up inside environment/:\n%s\n' "$order"
    status=1
fi
if [ $status = 0 ]; then
    echo "Layer includes point one way"
fi
exit $status
