#!/usr/bin/env bash
# clang-tidy.sh BUILD_DIR: runs the checks of .clang-tidy over every file of
# src/, with the compile commands of BUILD_DIR (configured with
# CMAKE_EXPORT_COMPILE_COMMANDS=ON). Fails on any finding.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: clang-tidy.sh BUILD_DIR}
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$tidy" -p "$build" -j "$(nproc)" -quiet "$top/src/" >"$log" 2>&1 || true
if grep -qE "(warning|error):" "$log"; then
    grep -E -A3 "(warning|error):" "$log"
    exit 1
fi
echo "clang-tidy: no findings in src/"
