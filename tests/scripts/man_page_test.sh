#!/usr/bin/env bash
# The manual page renders without a single warning.
set -euo pipefail
page=$1
warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi
groff -man -Tutf8 -P-cbou "$page" | grep -q 'SUPPORTED CAMERAS'
