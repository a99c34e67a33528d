#!/usr/bin/env bash
# Runs the README's lines for the 48-bit range, the D1X's pixels and -c with
# several files, as printed, on camera files named as cameras name them, and
# checks what they make with netpbm.
set -euo pipefail
build_dir=$1
readme=$2/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/make_chart_files" "$work" PowerShotG2 PowerShotS40 NikonD1X
cd "$work"
mv PowerShotG2.crw CRW_0001.CRW
mv PowerShotS40.crw CRW_0002.CRW
mv NikonD1X.nef DSC_0001.NEF
PATH="$build_dir:$PATH"

# The README's line that contains `pattern`, run as printed.
run_line() {
    local line
    line=$(grep -m1 -F -- "$1" "$readme") || { echo "README has no line with: $1"; exit 1; }
    bash -c "$line" 2>/dev/null
}
highest() { pngtopam "$1" | pamsumm -max -brief; }

rawvane -4 DSC_0001.NEF 2>/dev/null
written=$(highest DSC_0001.png)
[ "$written" -le 16384 ] || { echo "the D1X's 48-bit output reaches $written"; exit 1; }
run_line 'pamfunc -multiplier=4'
pngcheck -q DSC_0001-bright.png
stretched=$(highest DSC_0001-bright.png)
[ "$stretched" -eq $((written * 4 > 65535 ? 65535 : written * 4)) ] ||
    { echo "stretched from $written to $stretched"; exit 1; }
run_line 'rawvane -4 -b 4'
brightened=$(highest DSC_0001.png)
[ $((brightened - stretched)) -le 4 ] && [ $((stretched - brightened)) -le 4 ] ||
    { echo "-b 4 reaches $brightened, the stretch $stretched"; exit 1; }

run_line 'pamscale -yscale 2'
[ "$(pamfile DSC_0001-square.ppm)" = "DSC_0001-square.ppm:	PPM raw, 4016 by 2632  maxval 255" ] ||
    { pamfile DSC_0001-square.ppm; exit 1; }

rawvane CRW_0001.CRW CRW_0002.CRW 2>/dev/null
run_line "pamsplit - 'picture%d.ppm'"
cmp picture0.ppm CRW_0001.ppm
cmp picture1.ppm CRW_0002.ppm
[ ! -e picture2.ppm ] || { echo "more pictures than files"; exit 1; }
echo "the README's stretch, resize and split lines do what it says"
