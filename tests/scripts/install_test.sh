#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/rawvane"
test -f "$prefix/share/man/man1/rawvane.1"
status=0
"$prefix/bin/rawvane" 2>"$prefix/usage.txt" || status=$?
test "$status" -eq 1
grep -q '^Usage:  .*rawvane \[options\] file1.crw file2.crw \.\.\.$' "$prefix/usage.txt"
echo "installed and ran from $prefix"
