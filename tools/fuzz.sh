#!/usr/bin/env bash
# fuzz.sh: runs one fuzz target of a libFuzzer build for a number of seconds,
# with the settings that keep it fast: its maximum input length, the
# dictionary of the targets that read whole files, the time and memory a single
# input may take. It starts from the committed corpus (fuzz/corpus/<target>)
# and the generated seeds, and writes what it finds new to NEW_DIR only; a
# finding goes to fuzz/regressions/<target>/ and fails the run.
#
#   tools/fuzz.sh BUILD_DIR TARGET SECONDS NEW_DIR [more libFuzzer options]
#
# Seeds are taken from build/fuzz/seeds when that test build exists
# (RAWVANE_SEEDS names another place).
set -euo pipefail
if [ $# -lt 4 ]; then
    echo "usage: $0 BUILD_DIR TARGET SECONDS NEW_DIR [libFuzzer options]" >&2
    exit 2
fi
build=$1 target=$2 seconds=$3 new=$4
shift 4
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=${RAWVANE_SEEDS:-$root/build/fuzz/seeds}

# The most bytes each target can use, and the seeds it starts from.
settings=()
seed_dir=$seeds/identify
case $target in
    identify) settings=(-max_len=65536 -dict="$root/fuzz/files.dict") ;;
    convert) settings=(-max_len=131072 -dict="$root/fuzz/files.dict"); seed_dir=$seeds/convert ;;
    split) settings=(-max_len=65536) ;;
    blocks) settings=(-max_len=8192) ;;  # the target reads the first 8 KiB
    gamma) settings=(-max_len=32768) ;;
    # The differential and command-line targets start from their own corpus alone.
    codes) settings=(-max_len=8192); seed_dir= ;;
    interpolate) settings=(-max_len=32768); seed_dir= ;;
    vectors) settings=(-max_len=16384); seed_dir= ;;
    options) settings=(-max_len=4096); seed_dir= ;;
esac

corpora=()
for dir in "$root/fuzz/corpus/$target" "$seed_dir"; do
    if [ -d "$dir" ]; then corpora+=("$dir"); fi
done
mkdir -p "$new" "$root/fuzz/regressions/$target"
exec "$build/fuzz/fuzz_$target" "${settings[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
    -close_fd_mask=3 -artifact_prefix="$root/fuzz/regressions/$target/" "$@" "$new" "${corpora[@]}"
