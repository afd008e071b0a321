#!/usr/bin/env bash
# Time and peak memory of one long format description against its size,
# through the C boundary (as the compiler's bridge calls it) and through
# every mode of zendal-expand (the readable expanded text, --no-format,
# --json and --check), each measured with /usr/bin/time -v, for two shapes:
# "flat", the driver's pattern of every kind of item repeated, and
# "nested", optionals nested 250 deep (500 brackets, near the limit of 512)
# and repeated, whose expansion is the longest per input byte.
#
# Usage: bench/long_input.sh [BUILD_DIR [BYTES ...]]
#        (default: build/default, 400000 4000000 10000000)
#
#   ZENDAL_CPUS=LIST      pin every run to these cores (taskset -c LIST)
#   ZENDAL_PATTERN=TEXT   repeat this description for the flat shape instead
#                         of the driver's own (bench/long_description.cpp),
#                         e.g. '[year]-[month]-[day] '
#   ZENDAL_SHAPES=LIST    the shapes to measure (default "flat nested")
#
# zendal-expand runs without rustfmt on PATH: above 256 KiB it lays the text
# out itself anyway. Bytes per input byte is the peak resident set divided by
# the description's size; "net" first subtracts the peak of an empty
# description.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(400000 4000000 10000000)
driver=$build/bench/long_description
expand=$build/zendal-expand
for tool in "$driver" "$expand"; do
  [[ -x $tool ]] || { echo "missing $tool: cmake --build --preset default" >&2; exit 1; }
done
pin=()
[[ -n ${ZENDAL_CPUS:-} ]] && pin=(taskset -c "$ZENDAL_CPUS")
read -r -a shapes <<<"${ZENDAL_SHAPES:-flat nested}"
nested=$(printf '[optional [x%.0s' {1..250}; printf ']]%.0s' {1..250})
# The driver's arguments for a shape's description.
pattern_of() {
  case $1 in
    flat) [[ -n ${ZENDAL_PATTERN:-} ]] && printf '%s\0' --pattern "$ZENDAL_PATTERN" ;;
    nested) printf '%s\0' --pattern "$nested" ;;
    *) echo "unknown shape $1: flat or nested" >&2; exit 2 ;;
  esac
}
no_rustfmt=(env PATH=/usr/bin:/bin)

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-long.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Prints "seconds kilobytes" of one run of the command.
measure() {
  "${pin[@]}" /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || { cat "$work/time" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.2f %d\n", s, kb }' "$work/time"
}

printf '%-8s %-18s %10s %8s %10s %8s %8s\n' shape path bytes seconds "peak MB" "B/B" "net B/B"
for shape in "${shapes[@]}"; do
  mapfile -d '' -t pattern < <(pattern_of "$shape")
  for path in c-boundary expand expand-no-format expand-json expand-check; do
    base=
    for bytes in 0 "${sizes[@]}"; do
      "$driver" "$bytes" --rust "${pattern[@]}" >"$work/long.rs"
      case $path in
        c-boundary) result=$(measure "$driver" "$bytes" "${pattern[@]}") ;;
        expand) result=$(measure "${no_rustfmt[@]}" "$expand" "$work/long.rs") ;;
        expand-no-format) result=$(measure "${no_rustfmt[@]}" "$expand" --no-format "$work/long.rs") ;;
        expand-json) result=$(measure "${no_rustfmt[@]}" "$expand" --json "$work/long.rs") ;;
        expand-check) result=$(measure "${no_rustfmt[@]}" "$expand" --check "$work/long.rs") ;;
      esac
      read -r seconds kb <<<"$result"
      if [[ -z $base ]]; then base=$kb; continue; fi
      awk -v shape="$shape" -v p="$path" -v b="$bytes" -v s="$seconds" -v kb="$kb" -v base="$base" \
        'BEGIN { printf "%-8s %-18s %10d %8.2f %10.1f %8.1f %8.1f\n", shape, p, b, s, kb / 1024, kb * 1024 / b, (kb - base) * 1024 / b }'
    done
  done
done
