#!/usr/bin/env bash
# Builds the Debian package and checks that its dependencies were derived
# from the program's shared libraries and that it carries the program and its manual.
set -euo pipefail
build_dir=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out" >/dev/null
package=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$package" Depends)
for library in libpng libc6 libstdc++6; do
    grep -q "$library" <<<"$depends" || { echo "missing dependency $library in: $depends"; exit 1; }
done
contents=$(dpkg-deb -c "$package")
grep -q './usr/bin/rawvane$' <<<"$contents"
grep -q 'man1/rawvane.1' <<<"$contents"
echo "$(basename "$package"): $depends"
