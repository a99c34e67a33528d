#!/usr/bin/env bash
# Times whole conversions by the built program against the floor of the same
# work (reading the file, filling and copying a pixel buffer, writing an output
# of the same size, and for PPM the square root and power per pixel), on files
# made by the test-side writers. Prints, per file and output format, the
# median time over several runs with its spread, the ratio to the floor, and
# the peak memory against one pixel buffer plus the file. The peak is the
# conversion's own: the program's peak less what it holds before it converts
# anything (code and libraries, measured by a run without arguments). Then,
# side by side: 1 against 4 threads per camera, the exact against the
# approximated gamma with its fallback count, and a batch of files converted
# by one call against xargs with a process per file, against one thread, and
# to standard output with -c. After the thread scaling, how steady the machine
# was for arithmetic and for memory traffic on 4 threads.
#
# usage: bench/run.sh [build directory]     (default: build-bench, configured here)
# environment: RUNS (runs per measurement, default 5), THREADS (RAWVANE_THREADS
# for the conversions, default 1), FILES (generated file names, default all),
# FORMATS (default "ppm psd png"), SCALING_FILES (default: every generated file),
# GAMMA_FILES (default "NikonD1X"), BATCH_FILES (default 34).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-5}
threads=${THREADS:-1}
formats=${FORMATS:-ppm psd png}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRAWVANE_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target rawvane make_bench_files conversion_floor run_timed gamma_fallbacks host_probe >/dev/null
build=$(cd "$build" && pwd)  # the batch runs in a folder of its own

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_files" "$work"
files=${FILES:-$(cut -d' ' -f1 "$work/manifest")}

# median, then the spread (largest minus smallest) as a percentage of it, of the numbers on stdin.
stats() {
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.4f %.1f\n", m, (m > 0 ? 100 * (v[NR] - v[1]) / m : 0) }'
}

# The smallest of the numbers on stdin.
fastest() { sort -g | head -n 1; }

# The first number over the second, 0 where the second is 0.
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", (b > 0 ? a / b : 0) }'; }

# One run of a command into a fresh output (the last run's is removed first, so
# that no run pays for discarding it); prints the seconds and the peak memory (KiB).
time_once() {  # output command...
    local output=$1
    shift
    rm -f "$output"
    "$build/bench/run_timed" "$@" 2>/dev/null
}

# Runs the commands held in the two arrays named (each array: the output the
# command writes, then the command) by turns, $runs times each, so that both meet
# the machine in the same state, which on a shared machine drifts from minute to
# minute. Prints the median seconds, the spread and the largest peak memory (KiB)
# of the first, then the same of the second, then the median of the ratios of
# first to second run by run: each ratio compares two runs made back to back, so
# that a slow stretch of the machine moves both of its sides alike. Last, the
# ratio of the fastest run of each: the machine can only add time to a run, so
# that ratio is the nearest to what the two cost on a quiet machine.
measure_pair() {
    local -n first=$1 second=$2
    local first_times=() second_times=() ratios=() first_peak=0 second_peak=0 line
    for ((run = 0; run < runs; ++run)); do
        line=$(time_once "${first[@]}")
        first_times+=("${line% *}")
        ((${line#* } > first_peak)) && first_peak=${line#* }
        line=$(time_once "${second[@]}")
        second_times+=("${line% *}")
        ((${line#* } > second_peak)) && second_peak=${line#* }
        ratios+=("$(quotient "${first_times[-1]}" "${second_times[-1]}")")
    done
    local ratio
    read -r ratio _ < <(printf '%s\n' "${ratios[@]}" | stats)
    echo "$(printf '%s\n' "${first_times[@]}" | stats) $first_peak $(printf '%s\n' "${second_times[@]}" | stats) $second_peak $ratio" \
        "$(quotient "$(printf '%s\n' "${first_times[@]}" | fastest)" "$(printf '%s\n' "${second_times[@]}" | fastest)")"
}

option_of() { case $1 in ppm) echo -2 ;; psd) echo -3 ;; png) echo -4 ;; esac; }

# Times the PPM conversion of each file named under two environments, run by
# turns, and prints the median seconds of each and the speed-up of the second,
# as the median of the run-by-run ratios and as the ratio of the fastest runs.
compare_environments() {  # "first environment" "second environment" names...
    local first_environment second_environment name file output first second speed_up fastest_speed_up
    read -ra first_environment <<<"$1"
    read -ra second_environment <<<"$2"
    shift 2
    for name in "$@"; do
        read -r _ file _ _ < <(grep "^$name " "$work/manifest")
        output="$work/${file%.*}.ppm"
        local first_run=("$output" env "${first_environment[@]}" "$build/rawvane" -2 "$work/$file")
        local second_run=("$output" env "${second_environment[@]}" "$build/rawvane" -2 "$work/$file")
        read -r first _ _ second _ _ speed_up fastest_speed_up < <(measure_pair first_run second_run)
        awk -v n="$name" -v a="$first" -v b="$second" -v r="$speed_up" -v f="$fastest_speed_up" \
            'BEGIN { printf "%-22s %9.4f %9.4f  speed-up %.2fx  fastest runs %.2fx\n", n, a, b, r, f }'
        rm -f "$output"
    done
}

# What the program holds with nothing to convert (it prints its usage and stops).
base_kib=$("$build/bench/run_timed" "$build/rawvane" 2>/dev/null || true)
base_kib=${base_kib#* }

echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "RAWVANE_THREADS=$threads, $runs runs each; times are medians in seconds, spread = (max - min) / median"
echo "ratio: the median of the ratios of conversion to floor, each of two runs made back to back"
echo "peak_MiB: the conversion's peak memory, less the $((base_kib / 1024)) MiB the program holds before converting"
printf '%-22s %-4s %9s %7s %9s %7s %7s %9s %9s\n' file fmt time spread floor spread ratio peak_MiB limit_MiB
for name in $files; do
    read -r _ file height width < <(grep "^$name " "$work/manifest")
    bytes=$(stat -c %s "$work/$file")
    for format in $formats; do
        output="$work/${file%.*}.$format"
        conversion=("$output" env RAWVANE_THREADS="$threads" "$build/rawvane" "$(option_of "$format")" "$work/$file")
        # A first run gives the output's size for the floor, and brings the input into the page cache.
        time_once "${conversion[@]}" >/dev/null
        floor=("$work/floor.out" "$build/bench/conversion_floor" "$work/$file" "$height" "$width" "$format"
               "$work/floor.out" "$(stat -c %s "$output")")
        read -r time spread peak floor_time floor_spread _ ratio _ < <(measure_pair conversion floor)
        # One pixel buffer (8 bytes per pixel) times 1.6, the file, and for PSD its planar picture.
        limit=$(awk -v h="$height" -v w="$width" -v f="$bytes" -v fmt="$format" 'BEGIN {
            l = 1.6 * h * w * 8 + f; if (fmt == "psd") l += 6 * (h - 8) * (w - 8); printf "%.1f", l / 1048576 }')
        awk -v n="$name" -v fmt="$format" -v t="$time" -v s="$spread" -v f="$floor_time" -v fs="$floor_spread" \
            -v r="$ratio" -v p="$((peak - base_kib))" -v l="$limit" 'BEGIN {
            printf "%-22s %-4s %9.4f %6.1f%% %9.4f %6.1f%% %7.2f %9.1f %9.1f\n", n, fmt, t, s, f, fs, r, p / 1024, l }'
        rm -f "$output"
    done
done

echo
echo "thread scaling, PPM: median seconds with RAWVANE_THREADS=1 and 4, run by turns; the speed-up as the ratio above,"
echo "and as the ratio of the fastest run of each"
# shellcheck disable=SC2086 # the names are words
compare_environments RAWVANE_THREADS=1 RAWVANE_THREADS=4 ${SCALING_FILES:-$(cut -d' ' -f1 "$work/manifest")}
echo "the machine right after: as many rounds of 4 threads doing arithmetic in registers alone and of 4 threads"
echo "each filling and reading back 32 MiB of its own, by turns; where the memory rounds' median lies well above"
echo "their fastest while the arithmetic's does not, others' work on this machine was slowing its memory"
"$build/bench/host_probe" "$runs" 4

echo
echo "gamma, PPM, one thread: median seconds with RAWVANE_FAST_GAMMA=0 (the power function for every pixel) and with"
echo "the approximated gamma, run by turns; the speed-up as the ratio above, and as the ratio of the fastest runs"
# shellcheck disable=SC2086 # the names are words
compare_environments "RAWVANE_THREADS=1 RAWVANE_FAST_GAMMA=0" RAWVANE_THREADS=1 ${GAMMA_FILES:-NikonD1X}

echo
echo "fallbacks of the approximated gamma: pixels of each PPM picture that took the exact path, default settings"
"$build/bench/gamma_fallbacks"

# A batch: every generated file, as many times as it takes to make BATCH_FILES
# (default 34) files, converted to PPM by one call, by xargs with one process
# per file and $(nproc) at once, by one call on one thread, and by one call
# with -c to /dev/null; by turns, $runs times each, every run into fresh outputs.
batch_files=${BATCH_FILES:-34}
mkdir "$work/batch"
batch_names=()
for ((i = 0; ${#batch_names[@]} < batch_files; ++i)); do
    for file in $(cut -d' ' -f2 "$work/manifest"); do
        ((${#batch_names[@]} < batch_files)) || break
        cp "$work/$file" "$work/batch/$i-$file"
        batch_names+=("$i-$file")
    done
done
batch_run() {  # command...: one timed run in the batch folder into fresh outputs
    rm -f "$work/batch/"*.ppm
    (cd "$work/batch" && "$build/bench/run_timed" "$@" 2>/dev/null)
}
one_times=() xargs_times=() single_times=() stdout_times=() ratios=() efficiencies=() stdout_ratios=() one_peak=0
for ((run = 0; run < runs; ++run)); do
    line=$(batch_run "$build/rawvane" "${batch_names[@]}")
    one_times+=("${line% *}")
    ((${line#* } > one_peak)) && one_peak=${line#* }
    line=$(batch_run sh -c 'printf "%s\0" "$@" | xargs -0 -P "$(nproc)" -n 1 "$0"' "$build/rawvane" "${batch_names[@]}")
    xargs_times+=("${line% *}")
    line=$(batch_run env RAWVANE_THREADS=1 "$build/rawvane" "${batch_names[@]}")
    single_times+=("${line% *}")
    line=$(batch_run sh -c 'exec "$0" -c "$@" >/dev/null' "$build/rawvane" "${batch_names[@]}")
    stdout_times+=("${line% *}")
    stdout_ratios+=("$(quotient "${stdout_times[-1]}" "${one_times[-1]}")")
    ratios+=("$(quotient "${one_times[-1]}" "${xargs_times[-1]}")")
    efficiencies+=("$(awk -v a="${one_times[-1]}" -v s="${single_times[-1]}" -v n="$(nproc)" 'BEGIN { printf "%.6f", s / (a * n) }')")
done
echo
echo "batch, PPM, $batch_files files: median seconds (spread) of one call, of xargs -P $(nproc) -n 1, and of one call"
echo "with RAWVANE_THREADS=1, run by turns; one call against xargs and the single-thread rate it reaches per"
echo "processor (single-thread time / (one call's time x $(nproc))) as medians of run-by-run ratios, then both"
echo "from the fastest run of each; one call's peak memory. Then one call with -c, to /dev/null, by turns with the"
echo "others, against one call to files as the median of run-by-run ratios"
read -r one_time one_spread < <(printf '%s\n' "${one_times[@]}" | stats)
read -r xargs_time xargs_spread < <(printf '%s\n' "${xargs_times[@]}" | stats)
read -r single_time single_spread < <(printf '%s\n' "${single_times[@]}" | stats)
read -r ratio _ < <(printf '%s\n' "${ratios[@]}" | stats)
read -r efficiency _ < <(printf '%s\n' "${efficiencies[@]}" | stats)
one_fastest=$(printf '%s\n' "${one_times[@]}" | fastest)
fastest_ratio_to_xargs=$(quotient "$one_fastest" "$(printf '%s\n' "${xargs_times[@]}" | fastest)")
fastest_efficiency=$(quotient "$(printf '%s\n' "${single_times[@]}" | fastest)" \
    "$(awk -v a="$one_fastest" -v n="$(nproc)" 'BEGIN { print a * n }')")
printf 'one call %.3f (%.1f%%)  xargs %.3f (%.1f%%)  one thread %.3f (%.1f%%)  one call / xargs %.2f  per-processor rate %.2f  fastest runs %.2f, %.2f  peak %.0f MiB\n' \
    "$one_time" "$one_spread" "$xargs_time" "$xargs_spread" "$single_time" "$single_spread" "$ratio" "$efficiency" \
    "$fastest_ratio_to_xargs" "$fastest_efficiency" "$(awk -v p="$one_peak" 'BEGIN { print p / 1024 }')"
read -r stdout_time stdout_spread < <(printf '%s\n' "${stdout_times[@]}" | stats)
read -r stdout_ratio _ < <(printf '%s\n' "${stdout_ratios[@]}" | stats)
printf 'one call with -c, to /dev/null: %.3f (%.1f%%), against one call to files %.2f\n' \
    "$stdout_time" "$stdout_spread" "$stdout_ratio"
