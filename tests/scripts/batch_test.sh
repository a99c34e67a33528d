#!/usr/bin/env bash
# The README's batch conversion: a directory tree converted in parallel with
# xargs -P, several processes writing into the same directories at once.
set -euo pipefail
build_dir=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/photos/2001" "$tree/photos/2002/trip"
for dir in "$tree/photos/2001" "$tree/photos/2002" "$tree/photos/2002/trip"; do
    for i in 1 2 3 4; do cp "$build_dir/sample/sample.crw" "$dir/shot$i.crw"; done
done
"$build_dir/rawvane" -4 "$build_dir/sample/sample.crw" 2>/dev/null
expected=$(cksum < "$build_dir/sample/sample.png")

cd "$tree"
PATH="$build_dir:$PATH"
find photos -name '*.crw' -print0 | xargs -0 -n 2 -P 4 rawvane -4 2>/dev/null

count=0
while IFS= read -r -d '' raw; do
    png=${raw%.crw}.png
    [ "$(cksum < "$png")" = "$expected" ] || { echo "wrong or missing output $png"; exit 1; }
    count=$((count + 1))
done < <(find photos -name '*.crw' -print0)
leftovers=$(find photos -name '.rawvane-*' | wc -l)
[ "$leftovers" -eq 0 ] || { echo "temporary files left behind"; exit 1; }
echo "$count files converted"
