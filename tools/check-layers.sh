#!/usr/bin/env bash
# check-layers.sh: fails when a file of src/ includes a header of a layer above
# its own. From the bottom up: common; decode and process, which use only
# common; identify, which may use decode and process; output, which may use
# process; driver on top.
set -uo pipefail
cd "$(dirname "$0")/../src" || exit 2
declare -A allowed=(
    [common]="common"
    [decode]="common decode"
    [process]="common process"
    [identify]="common decode process identify"
    [output]="common process output"
    [driver]="common decode process identify output driver"
)
bad=0
for layer in "${!allowed[@]}"; do
    for file in "$layer"/*; do
        while IFS= read -r used; do
            case " ${allowed[$layer]} " in
                *" $used "*) ;;
                *) echo "$file includes a header of $used, above its own layer"; bad=1 ;;
            esac
        done < <(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$file" | sort -u)
    done
done
exit "$bad"
