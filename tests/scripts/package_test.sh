#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian's archive would: lintian
# finds no error and no warning, the dependencies come from the program's
# shared libraries, and the packaged (stripped) program converts the sample
# exactly as the built one does. Exits 77 (skipped) where lintian is missing.
set -euo pipefail
build_dir=$1
source_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out" >/dev/null
package=$(ls "$out"/*.deb)

depends=$(dpkg-deb -f "$package" Depends)
for library in libpng libtbb libc6 libstdc++6; do
    grep -q "$library" <<<"$depends" || { echo "missing dependency $library in: $depends"; exit 1; }
done

root="$out/root"
dpkg-deb -x "$package" "$root"
for file in usr/bin/rawvane usr/share/man/man1/rawvane.1.gz usr/share/doc/rawvane/copyright \
            usr/share/doc/rawvane/changelog.gz usr/share/bash-completion/completions/rawvane; do
    test -f "$root/$file" || { echo "the package lacks $file"; exit 1; }
done
zcat "$root/usr/share/man/man1/rawvane.1.gz" | cmp - "$source_dir/doc/rawvane.1"
"$build_dir/rawvane" -c "$build_dir/sample/sample.crw" 2>/dev/null > "$out/built.ppm"
"$root/usr/bin/rawvane" -c "$build_dir/sample/sample.crw" 2>/dev/null > "$out/packaged.ppm"
cmp "$out/built.ppm" "$out/packaged.ppm"

if ! command -v lintian >/dev/null; then
    echo "SKIPPED: lintian is not installed (apt-get install lintian); $(basename "$package") was built but not checked"
    exit 77
fi
# Errors and warnings fail the test; informational and pedantic tags are shown.
status=0
lintian --fail-on error,warning --display-level '>=pedantic' --display-experimental "$package" \
    >"$out/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$out/lintian.txt" || true
[ "$status" -eq 0 ] || { echo "lintian failed (status $status)"; exit 1; }
echo "$(basename "$package"): lintian found no error or warning; depends on $depends"
