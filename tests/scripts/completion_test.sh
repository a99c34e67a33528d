#!/usr/bin/env bash
# The bash completion as installed: bash finds it where `cmake --install` puts
# it, completes the options up to the first file name, and then offers
# directories and Canon and Nikon raw files whatever the case of their names.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
completion="$prefix/share/bash-completion/completions/rawvane"

# bash-completion's loader finds the file through XDG_DATA_DIRS, as it finds
# one installed under /usr/local or /usr.
if [ -f /usr/share/bash-completion/bash_completion ]; then
    found=$(XDG_DATA_DIRS="$prefix/share" bash -c \
        'source /usr/share/bash-completion/bash_completion; _completion_loader rawvane; complete -p rawvane')
    [ "$found" = "complete -F _rawvane rawvane" ] || { echo "bash-completion's loader gave: $found"; exit 1; }
fi

cd "$prefix"
mkdir -p photos/2001 photos/Trip
touch photos/CRW_0001.CRW photos/crw_0002.crw photos/DSC_0001.NEF photos/Dsc_0002.Nef \
      "photos/with space.crw" photos/IMG_0003.JPG photos/notes.txt photos/CRW_0001.ppm

# Each case: the words on the line (the last one being completed), then what
# the completion offers, sorted, separated by '|'.
failures=0
check() {
    local expected=$1; shift
    local got
    got=$(bash -c 'source "$1"; shift
                   complete -p rawvane >/dev/null
                   COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
                   _rawvane
                   printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|"' \
          _ "$completion" "$@")
    if [ "$got" != "$expected" ]; then
        echo "rawvane ${*:2}: expected '$expected', got '$got'"
        failures=$((failures + 1))
    fi
}
raw_files='photos/2001|photos/CRW_0001.CRW|photos/DSC_0001.NEF|photos/Dsc_0002.Nef|photos/Trip|photos/crw_0002.crw|photos/with space.crw'
check "$raw_files" rawvane photos/
check 'photos/DSC_0001.NEF|photos/Dsc_0002.Nef' rawvane -4 photos/D
check "$raw_files" rawvane -bw photos/
check "$raw_files" rawvane -s -1 -b 1.5 photos/
check '-b|-bw' rawvane -b
check '--|--help|--version|-2|-3|-4|-B|-L|-b|-bw|-c|-g|-indoor|-inside|-l|-o|-r|-s' rawvane -
check '--|--help|--version' rawvane --
check 'photos/2001|photos/Trip' rawvane -o photos/
check "$raw_files" rawvane -o photos -4 photos/
# After -- every word is a file name.
check '' rawvane -- -
check "$raw_files" rawvane -c -- photos/
check '' rawvane -g ''
check '-1' rawvane -s -
check '0' rawvane -B ''
# After the first file name every word is a file name, even one starting with '-'.
check '' rawvane photos/CRW_0001.CRW -
check "$raw_files" rawvane photos/CRW_0001.CRW photos/
[ "$failures" -eq 0 ] || exit 1
echo "completion offers the options and the raw files"
