#!/usr/bin/env bash
# Makes the README's pictures of the bundled sample, one per output format,
# from the program's own outputs (needs netpbm and python3-pil).
# Usage: doc/make_pictures.sh [build directory]
set -euo pipefail
build=${1:-build}
out=$(dirname "$0")/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
ls -l "$out"
