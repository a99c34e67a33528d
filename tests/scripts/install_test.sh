#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program;
# the manual page, the bash completion and the documents are installed with it.
set -euo pipefail
build_dir=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/rawvane"
zcat "$prefix/share/man/man1/rawvane.1.gz" | cmp - "$source_dir/doc/rawvane.1"
cmp "$prefix/share/bash-completion/completions/rawvane" "$source_dir/packaging/rawvane.bash-completion"
test -f "$prefix/share/doc/rawvane/copyright"
zcat "$prefix/share/doc/rawvane/changelog.gz" | head -1 | grep -q '^rawvane ('
status=0
"$prefix/bin/rawvane" 2>"$prefix/usage.txt" || status=$?
test "$status" -eq 1
grep -q '^Usage:  .*rawvane \[options\] file1.crw file2.crw \.\.\.$' "$prefix/usage.txt"
echo "installed and ran from $prefix"
