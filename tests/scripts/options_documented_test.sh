#!/usr/bin/env bash
# The options the program names (its usage text and --help) and the options
# the manual page and the README describe are the same, and the README shows
# the usage text as the program prints it: none can drift from the others.
set -euo pipefail
build_dir=$1
source_dir=$2
PATH="$build_dir:$PATH"

usage=$(rawvane 2>&1 >/dev/null || true)
help=$(rawvane --help)
[[ $help == "$usage"* ]] || { echo "--help does not start with the usage text"; exit 1; }
# Each line of the two texts that starts with an option names it first.
program_options=$(grep -oE '^--?[^ 	<]*' <<<"$help" | sort -u)

# The manual page's options are the tags of the paragraphs of its OPTIONS section.
man_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$source_dir/doc/rawvane.1" |
              sed -n '/^\.TP/{n;p}' | grep -oE '(\\-)+[A-Za-z0-9]*' | sed 's/\\-/-/g' | sort -u)
# Named in neither text: the usage text stays as it always was, and --help adds only the newer options.
described_elsewhere=$'-indoor\n-inside'
expected=$(printf '%s\n%s\n' "$program_options" "$described_elsewhere" | sort -u)
if [ "$man_options" != "$expected" ]; then
    echo "the manual page's options differ from the program's (< manual, > program):"
    diff <(echo "$man_options") <(echo "$expected") || true
    exit 1
fi

readme_options=$(sed -n '/^## Options/,/^## /p' "$source_dir/README.md")
# The README's block is the usage text from its "Usage:" line on, as the program prints it.
diff <(sed -n '/^Usage:/,$p' <<<"$usage") <(sed -n '/^```$/,/^```$/p' <<<"$readme_options" | sed '1d;$d') ||
    { echo "the README's usage block differs from the program's usage text"; exit 1; }
missing=0
while IFS= read -r option; do
    grep -qF -- "$option" <<<"$readme_options" || { echo "the README's Options do not describe $option"; missing=1; }
done <<<"$expected"
[ "$missing" -eq 0 ]
echo "usage text, --help, manual page and README name the same options: $(echo $expected)"
