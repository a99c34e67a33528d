#!/usr/bin/env bash
# The batch examples of the README and of the manual page, run as printed over
# a tree of camera names (both cases, blanks, a newline, leading dashes) that
# also holds a damaged file, an unsupported one and files of other kinds.
# Several processes write into the same folders at once.
set -euo pipefail
build_dir=$1
source_dir=$2
make_camera_file=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The examples: the command lines that start with find, in the README's batch
# section and in the manual page's EXAMPLES as it is shown (a line that ends
# in | goes on in the next).
examples=$work/examples
awk '/^## Batch use/ { on = 1; next } /^## / { on = 0 }
     on && /^```/ { block = !block; next }
     on && block && /^find / { print }' "$source_dir/README.md" >"$examples"
readme_count=$(wc -l <"$examples")
groff -man -Tutf8 -P-cbou "$source_dir/doc/rawvane.1" |
    awk '/^EXAMPLES/ { on = 1; next } /^[A-Z]/ { on = 0 }
         on { sub(/^ +/, "") }
         on && (going || /^find /) { command = going ? command " " $0 : $0; going = /\|$/; if (!going) print command }' \
        >>"$examples"
# Those that convert, and those that look for temporary files left behind.
grep -E "xargs|parallel" "$examples" >"$examples.convert" || true
grep -vE "xargs|parallel" "$examples" >"$examples.leftovers" || true
[ "$readme_count" -ge 2 ] && [ "$(wc -l <"$examples")" -gt "$readme_count" ] && [ -s "$examples.convert" ] &&
    [ -s "$examples.leftovers" ] || { echo "examples not found:"; cat "$examples"; exit 1; }

# What each input becomes: a generated camera file, or bytes of another kind.
# The damaged file is a D1X file cut short in its raw data, as a failing card leaves it.
declare -A made_from=(
    ["2001/CRW_0001.CRW"]=PowerShotA5
    ["2001/crw_0002.crw"]=PowerShotG1
    ["2002 trip/DSC_0001.NEF"]=NikonD1
    ["2002 trip/dsc_0002.nef"]=NikonD1HUncompressed
    ["with blank.CRW"]=PowerShot600
    [$'new\nline.crw']=PowerShot600
    ["-c.crw"]=PowerShotS30
    ["2002 trip/-dash.NEF"]=EOSD30
    ["damaged/DSC_0003.NEF"]=NikonD1X:600000
)
make_tree() {
    local tree=$1 name
    mkdir -p "$tree/2001" "$tree/2002 trip" "$tree/damaged"
    for name in "${!made_from[@]}"; do
        "$make_camera_file" "${made_from[$name]%%:*}" "$tree/$name" \
            $([[ ${made_from[$name]} == *:* ]] && echo "${made_from[$name]#*:}")
    done
    echo "not a raw file" >"$tree/notes.CRW"
    echo "not a picture" >"$tree/2001/readme.txt"
    cp "$tree/2001/CRW_0001.CRW" "$tree/2001/IMG_0004.JPG"
}

# The picture each camera file gives in a format, converted on its own.
references=$work/references
make_tree "$references"
declare -A expected
expect_format() {
    local name
    for name in "${!made_from[@]}"; do
        # The damaged file converts too, with status 2.
        expected[$name]=$({ "$build_dir/rawvane" "$1" -c "$references/$name" 2>/dev/null || true; } | cksum)
    done
}

PATH="$build_dir:$PATH"
failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}
run=0
while IFS= read -r example; do
    run=$((run + 1))
    case $example in
        *"rawvane -4 "*) format=-4 extension=png ;;
        *"rawvane -3 "*) format=-3 extension=psd ;;
        *) format=-2 extension=ppm ;;
    esac
    expect_format "$format"
    cd "$work"
    rm -rf photos
    mkdir photos
    # With no camera file to find, nothing runs: no usage text, no failure.
    status=0
    bash -c "$example" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "$example: $status over an empty tree"
    make_tree photos
    status=0
    bash -c "$example" >"$work/out$run" 2>"$work/err$run" || status=$?
    # The unsupported and the damaged file make their runs end with 2, which xargs
    # passes on as 123 and GNU parallel as the number of such runs.
    case $example in
        *xargs*) [ "$status" -eq 123 ] || fail "$example: exit status $status" ;;
        *) [ "$status" -ge 1 ] && [ "$status" -le 100 ] || fail "$example: exit status $status" ;;
    esac
    [ -s "$work/out$run" ] && fail "$example: wrote to standard output"
    for name in "${!made_from[@]}"; do
        output="photos/${name%.*}.$extension"
        [ -f "$output" ] || { fail "$example: no $output"; continue; }
        [ "$(cksum <"$output")" = "${expected[$name]}" ] || fail "$example: $output differs"
    done
    for name in notes 2001/readme 2001/IMG_0004; do
        [ ! -e "photos/$name.$extension" ] || fail "$example: photos/$name.$extension written"
    done
    grep -q "notes.CRW has an unknown format." "$work/err$run" || fail "$example: the unsupported file not named"
    grep -q "DSC_0003.NEF: the file ends before its raw data does" "$work/err$run" ||
        fail "$example: the damaged file not named"
    leftovers=$(find photos -name '.rawvane-*' | wc -l)
    [ "$leftovers" -eq 0 ] || fail "$example: $leftovers temporary files left"
done <"$examples.convert"

# What a conversion killed outright leaves: the examples find it, and only it.
while IFS= read -r example; do
    touch "photos/2002 trip/.rawvane-Ab1x9Z"
    found=$(bash -c "$example") || fail "$example: exit status $?"
    case $example in
        *-delete*) [ -z "$found" ] && [ ! -e "photos/2002 trip/.rawvane-Ab1x9Z" ] || fail "$example: not removed" ;;
        *) [ "$found" = "photos/2002 trip/.rawvane-Ab1x9Z" ] || fail "$example: found '$found'" ;;
    esac
done <"$examples.leftovers"
[ "$failures" -eq 0 ] || exit 1
echo "$(wc -l <"$examples") examples run as printed; $run converted the tree"
