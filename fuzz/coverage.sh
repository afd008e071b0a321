#!/usr/bin/env bash
# Line coverage of the library by each fuzz target's corpus (fuzz/corpus/TARGET
# and fuzz/seeds/TARGET), and by all of them together, from a build with
# llvm-cov's instrumentation (the `fuzz-coverage` preset).
#
#   fuzz/coverage.sh [TARGET ...]
#
#   ZENDAL_FUZZ_CPUS=LIST   run pinned to these cores (taskset -c LIST)
#
# The figures cover src/, proc_macro/ (without the generated Unicode tables),
# bridge/c_abi.cpp and tools/expand.cpp, and for each target also the files
# it is aimed at; build/fuzz-coverage/report/ keeps the profiles and a report
# per file.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=("$@")
((${#targets[@]})) || targets=(source description literal wire string_literal)
pin=()
[[ -n ${ZENDAL_FUZZ_CPUS:-} ]] && pin=(taskset -c "$ZENDAL_FUZZ_CPUS")
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
cov=$(command -v llvm-cov || command -v llvm-cov-14)

cmake --preset fuzz-coverage >/dev/null
# The fuzz targets alone: nothing else links libFuzzer's coverage callbacks.
"${pin[@]}" cmake --build --preset fuzz-coverage --target "${targets[@]/%/_fuzz}"
report=build/fuzz-coverage/report
rm -rf "$report"
mkdir -p "$report"

sources=()
for file in src/*.cpp src/format_description/*.cpp src/format_description/emitted/*.cpp proc_macro/*.cpp \
            bridge/c_abi.cpp tools/expand.cpp; do
  [[ $file == source/unicode_tables.cpp ]] || sources+=("$file")
done

# The files each target is aimed at.
declare -A aimed=(
  [source]="source/lexer.cpp source/printer.cpp tools/expand.cpp"
  [description]="$(echo src/format_description/*.cpp src/format_description/emitted/*.cpp src/macros/format_description.cpp)"
  [literal]="src/macros/date.cpp src/macros/time.cpp src/macros/offset.cpp src/macros/datetime.cpp src/macros/utc_datetime.cpp src/foundation/consume.cpp src/foundation/cursor.cpp"
  [wire]="proc_macro/wire.cpp bridge/c_abi.cpp"
  [string_literal]="src/foundation/string_literal.cpp proc_macro/literal.cpp"
)

# "covered/all lines (percent)" of the files given after `--`, for the profile and binaries given before.
summary() {
  local data=$1
  shift
  local -a binaries=()
  while [[ $1 != -- ]]; do binaries+=("$1"); shift; done
  shift
  "$cov" report --instr-profile="$data" "${binaries[@]}" "$@" | awk '/^TOTAL/ { printf "%d/%d lines (%s)", $8 - $9, $8, $10 }'
}

objects=()
for target in "${targets[@]}"; do
  binary=build/fuzz-coverage/fuzz/${target}_fuzz
  corpora=("fuzz/seeds/$target")
  [[ -d fuzz/corpus/$target ]] && corpora+=("fuzz/corpus/$target")
  LLVM_PROFILE_FILE="$report/$target.profraw" "${pin[@]}" "$binary" -runs=0 "${corpora[@]}" >"$report/$target.log" 2>&1
  "$profdata" merge -sparse "$report/$target.profraw" -o "$report/$target.profdata"
  "$cov" report --instr-profile="$report/$target.profdata" "$binary" "${sources[@]}" >"$report/$target.txt"
  # shellcheck disable=SC2086
  echo "$target: $(summary "$report/$target.profdata" "$binary" -- "${sources[@]}") of the library," \
       "$(summary "$report/$target.profdata" "$binary" -- ${aimed[$target]}) of ${aimed[$target]// /, }"
  objects+=(-object "$binary")
done
"$profdata" merge -sparse "$report"/*.profraw -o "$report/all.profdata"
echo "all: $(summary "$report/all.profdata" "${objects[@]:1}" -- "${sources[@]}") of the library"
