#!/usr/bin/env bash
# Makes the README's pictures from the program's own outputs (needs netpbm and
# python3-pil): the bundled sample in each output format, and a chart for one
# camera of each family, as a 24-bit PPM and as a 48-bit PNG stretched the way
# the README tells users to.
# Usage: doc/make_pictures.sh [build directory]
set -euo pipefail
build=${1:-build}
out=$(dirname "$0")/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
width=240

# Scales a netpbm picture on standard input to the README's width and writes it as a small 8-bit PNG.
small_png() { pamdepth 255 | pamscale -width "$width" | pnmtopng -compression 9 > "$1"; }

cp "$build/sample/sample.crw" "$work/"
"$build/rawvane" "$work/sample.crw" 2>/dev/null
# The 48-bit outputs hold linear values; they are shown as written, without a white level or gamma.
"$build/rawvane" -3 "$work/sample.crw" 2>/dev/null
"$build/rawvane" -4 "$work/sample.crw" 2>/dev/null
pamscale -width 320 "$work/sample.ppm" | pnmtopng -compression 9 > "$out/sample-ppm.png"
pngtopam "$work/sample.png" | pamdepth 255 | pamscale -width 320 | pnmtopng -compression 9 > "$out/sample-png.png"
/usr/bin/python3 - "$work/sample.psd" "$out/sample-psd.png" <<'PY'
import struct, sys
from PIL import Image
data = open(sys.argv[1], "rb").read()
rows, columns = struct.unpack(">II", data[14:22])
plane = rows * columns * 2
# The high byte of each big-endian 16-bit value gives the 8-bit picture.
eight = [Image.frombytes("L", (columns, rows), data[40 + i * plane:40 + (i + 1) * plane:2]) for i in range(3)]
picture = Image.merge("RGB", eight)
picture.resize((320, round(320 * rows / columns))).save(sys.argv[2], optimize=True)
PY

# One camera of each family. The three-colour cameras' 48-bit outputs reach
# only a quarter of the range and are stretched by 4; the four-colour ones are shown as written.
four_colour="PowerShot600 PowerShotA5 PowerShotG1"
three_colour="PowerShotG2 EOSD60 NikonD1 NikonD1X"
# shellcheck disable=SC2086
"$build/make_chart_files" "$work/charts" $four_colour $three_colour
for camera in $four_colour $three_colour; do
    raw=$(ls "$work/charts/$camera".*)
    "$build/rawvane" "$raw" 2>/dev/null
    "$build/rawvane" -4 "$raw" 2>/dev/null
    small_png "$out/chart-$camera-ppm.png" < "$work/charts/$camera.ppm"
    case " $three_colour " in
        *" $camera "*) pngtopam "$work/charts/$camera.png" | pamfunc -multiplier=4 ;;
        *) pngtopam "$work/charts/$camera.png" ;;
    esac | small_png "$out/chart-$camera-deep.png"
done
# The D1X's pixels are twice as tall as they are wide: once more with square pixels.
pamscale -yscale 2 "$work/charts/NikonD1X.ppm" | small_png "$out/chart-NikonD1X-square.png"
ls -l "$out"
