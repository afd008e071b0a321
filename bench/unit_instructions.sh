#!/usr/bin/env bash
# The compile cost of the proc macro's C++ units, in instructions: each piece
# of build_support/macros_units.txt alone, pieces 0-3 and 4-7 as two units,
# and all of them as one unit, compiled the way build.rs compiles a
# dependency (g++ at -Og, every file of a unit but the last as `-include`).
# Counted under callgrind with the compiler driver, cc1plus and the assembler
# all traced, the `summary:` line of each of their outputs added up.
#
#   bench/unit_instructions.sh [OUT_DIR]   default OUT_DIR: build/unit_instructions
#
#   ZENDAL_BENCH_CPUS=LIST   cores to run on (taskset list; default 0-6)
#   ZENDAL_BENCH_JOBS=N      compiles at once (default 4)
#   CXX                      the compiler (default g++)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/unit_instructions}" && cd "${1:-$root/build/unit_instructions}" && pwd)
cpus=${ZENDAL_BENCH_CPUS:-0-6}
jobs=${ZENDAL_BENCH_JOBS:-4}
cxx=${CXX:-g++}
flags=(-std=c++20 -Wall -Wextra -ffunction-sections -fdata-sections -fPIC -fvisibility=hidden -Og -I.)
cd "$root"

# shellcheck source=../tools/macros_pieces.sh
source tools/macros_pieces.sh

# measure NAME FILE...: compiles the files as one unit under callgrind and
# writes the instruction count to OUT_DIR/NAME.count.
measure() {
    local name=$1
    shift
    local args=() last=${!#} file
    for file in "${@:1:$#-1}"; do args+=(-include "$file"); done
    rm -f "$out/$name".cg.*
    taskset -c "$cpus" valgrind --tool=callgrind --trace-children=yes \
        --callgrind-out-file="$out/$name.cg.%p" \
        "$cxx" "${flags[@]}" "${args[@]}" -c "$last" -o "$out/$name.o" 2>"$out/$name.log"
    cat "$out/$name".cg.* | awk '/^summary:/ { sum += $2 } END { printf "%.0f\n", sum }' >"$out/$name.count"
}

units=()
for i in "${!pieces[@]}"; do units+=("piece$i:${pieces[i]}"); done
units+=("pieces0-3:${pieces[0]}${pieces[1]}${pieces[2]}${pieces[3]}")
units+=("pieces4-7:${pieces[4]}${pieces[5]}${pieces[6]}${pieces[7]}")
units+=("all:${pieces[*]}")

running=0
for unit in "${units[@]}"; do
    # shellcheck disable=SC2086 # the file list is split on purpose
    measure "${unit%%:*}" ${unit#*:} &
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n
        running=$((running - 1))
    fi
done
wait

for unit in "${units[@]}"; do
    name=${unit%%:*}
    printf '%-10s %6dM\n' "$name" $(($(cat "$out/$name.count") / 1000000))
done
