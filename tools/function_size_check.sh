#!/usr/bin/env bash
# Fails when a function of the library, the token layer, the source backend,
# the tools or the C boundary is longer than 60 lines: clang-tidy's
# readability-function-size over every .cpp in src/, proc_macro/, source/,
# tools/ and bridge/, and over the headers of those folders that they include.
# It reads the compile database of the `default` preset, which it configures
# when the database is missing.
#
#   tools/function_size_check.sh
#       CLANG_TIDY  the clang-tidy to run (default clang-tidy)
#       JOBS        how many clang-tidy processes at once (default 4)
#
# Exits 0 when every function is short enough, or when clang-tidy is not
# installed (the check is then skipped, and says so); 1 listing the functions
# that are longer, or when clang-tidy cannot read a file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
threshold=60
tidy=${CLANG_TIDY:-clang-tidy}
jobs=${JOBS:-4}
folders=(src proc_macro source tools bridge)

if ! command -v "$tidy" >/dev/null; then
  echo "function_size_check: $tidy is not installed: function sizes not checked"
  exit 0
fi
if [[ ! -f build/default/compile_commands.json ]]; then
  echo "function_size_check: configuring the default preset for its compile database"
  cmake --preset default >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-function-size.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One log per file, so that parallel runs do not interleave their lines.
folder_pattern=$(IFS='|'; echo "${folders[*]}")
find "${folders[@]}" -name '*.cpp' -print0 | sort -z |
  xargs -0 -P "$jobs" -I{} sh -c '
    log="$1/$(printf %s "$2" | tr / _).log"
    "$3" -p build/default --quiet -checks="-*,readability-function-size" \
      -config="{CheckOptions: [{key: readability-function-size.LineThreshold, value: $4}]}" \
      -header-filter="^$5/($6)/" "$2" >"$log" 2>&1 || echo "$2" >>"$1/failed"
  ' _ "$work" {} "$tidy" "$threshold" "$root" "$folder_pattern"

if [[ -s $work/failed ]]; then
  echo "function_size_check: clang-tidy could not check:" >&2
  while read -r file; do
    echo "== $file" >&2
    cat "$work/$(printf %s "$file" | tr / _).log" >&2
  done <"$work/failed"
  exit 1
fi

# `FILE:LINE:COL: warning: function 'NAME' exceeds ...`, then the source line
# and the notes that say by how much: one line each, a header's functions
# once.
long=$(cat "$work"/*.log | awk -v root="$root/" '
  / warning: function .* exceeds recommended size/ {
    if (entry != "") print entry
    location = $1; sub(/:[0-9]+:$/, "", location); sub("^" root, "", location)
    name = $0; sub(/^[^'\'']*'\''/, "", name); sub(/'\''.*$/, "", name)
    entry = location ": " name
    next
  }
  entry != "" && / note: .*\(threshold [0-9]+\)$/ { note = $0; sub(/^.* note: /, "", note); entry = entry ", " note }
  END { if (entry != "") print entry }
' | sort -u)

if [[ -n $long ]]; then
  echo "function_size_check: functions over $threshold lines (split them along their steps):" >&2
  sed 's/^/  /' <<<"$long" >&2
  exit 1
fi
echo "function_size_check: no function over $threshold lines in ${folders[*]}"
