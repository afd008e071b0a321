#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset: clang, RelWithDebInfo, ASan and
# UBSan) and runs them.
#
#   fuzz/run.sh --smoke [TARGET ...]        every target for 10 s on its seeds, one after another
#   fuzz/run.sh [--time S] [--jobs N] [--first] [TARGET ...]
#                                            a long run: every target at once, each for S seconds
#                                            (default 3600) in N processes (default 2); with
#                                            --first, every process stops at the first finding
#                                            and the script prints how long it took
#
#   ZENDAL_FUZZ_CPUS=LIST   run everything pinned to these cores (taskset -c LIST)
#
# A long run grows the target's persistent corpus in fuzz/corpus/TARGET,
# starting from the seeds in fuzz/seeds/TARGET; a smoke run works on a
# temporary copy of the seeds. A finding (crash, leak, timeout, out of
# memory, a failed property of fuzz/check.hpp) is saved in
# fuzz/artifacts/TARGET/ and makes the script exit with status 1. Logs of a
# long run go to fuzz/artifacts/TARGET/log.N, one per process. Replay a
# finding with
#   build/fuzz/fuzz/TARGET_fuzz fuzz/artifacts/TARGET/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(source description literal wire string_literal)
mode=long
seconds=3600
jobs=2
first=0
targets=()
while (($#)); do
  case $1 in
    --smoke) mode=smoke; seconds=10 ;;
    --time) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --first) first=1 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
((${#targets[@]})) || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $target "* ]] || { echo "no fuzz target named $target (${all_targets[*]})" >&2; exit 2; }
done

pin=()
[[ -n ${ZENDAL_FUZZ_CPUS:-} ]] && pin=(taskset -c "$ZENDAL_FUZZ_CPUS")
cmake --preset fuzz >/dev/null
"${pin[@]}" cmake --build --preset fuzz

# The longest input of each target: room for descriptions nested to the
# limit (12 bytes a level) where text is read; structured inputs need less.
declare -A max_len=([source]=8192 [description]=8192 [literal]=1024 [wire]=4096 [string_literal]=512)

# The options every run shares: its dictionary, where findings go, a time
# limit per input that catches hangs, and the longest input.
options() {
  local target=$1
  local -a out=(-artifact_prefix="fuzz/artifacts/$target/" -timeout=10 -max_len="${max_len[$target]}"
                -print_final_stats=1)
  [[ -f fuzz/dict/$target.dict ]] && out+=(-dict="fuzz/dict/$target.dict")
  printf '%s\n' "${out[@]}"
}

status=0
if [[ $mode == smoke ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-fuzz.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  for target in "${targets[@]}"; do
    mkdir -p "fuzz/artifacts/$target" "$work/$target"
    mapfile -t flags < <(options "$target")
    echo "== $target: ${seconds} s"
    if ! "${pin[@]}" "build/fuzz/fuzz/${target}_fuzz" "${flags[@]}" -max_total_time="$seconds" \
        "$work/$target" "fuzz/seeds/$target" >"$work/$target.log" 2>&1; then
      status=1
      tail -n 60 "$work/$target.log"
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units' "$work/$target.log" || true
  done
  exit $status
fi

# Each worker is a libFuzzer process of its own on the shared corpus, which
# every process rereads now and then for what the others found.
pids=()
names=()
started=$(date +%s.%N)
stamp=$(mktemp "${TMPDIR:-/tmp}/zendal-fuzz-start.XXXXXX")
trap 'rm -f "$stamp"' EXIT
for target in "${targets[@]}"; do
  mkdir -p "fuzz/artifacts/$target" "fuzz/corpus/$target"
  mapfile -t flags < <(options "$target")
  echo "== $target: ${seconds} s in $jobs workers, logs fuzz/artifacts/$target/log.N"
  for ((worker = 1; worker <= jobs; ++worker)); do
    "${pin[@]}" "build/fuzz/fuzz/${target}_fuzz" "${flags[@]}" -max_total_time="$seconds" \
      "fuzz/corpus/$target" "fuzz/seeds/$target" >"fuzz/artifacts/$target/log.$worker" 2>&1 &
    pids+=($!)
    names+=("$target")
  done
done
# With --first: the first finding of any worker ends every worker.
any_running() {
  local pid
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && return 0; done
  return 1
}
if ((first)); then
  while :; do
    finding=$(find "${targets[@]/#/fuzz/artifacts/}" -type f -newer "$stamp" \
                \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | head -n 1)
    if [[ -n $finding ]]; then
      awk -v a="$started" -v b="$(date +%s.%N)" -v f="$finding" 'BEGIN { printf "first finding after %.1f s: %s\n", b - a, f }'
      kill "${pids[@]}" 2>/dev/null || true
      break
    fi
    any_running || break
    sleep 0.5
  done
fi
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "== ${names[$i]}: finding, see fuzz/artifacts/${names[$i]}/"
  fi
done
# Per target: executions of all workers, and the last coverage line of each.
for target in "${targets[@]}"; do
  runs=$(cat "fuzz/artifacts/$target"/log.* | awk '/stat::number_of_executed_units/ { n += $2 } END { print n + 0 }')
  echo "$target: $runs executions"
  for log in "fuzz/artifacts/$target"/log.*; do
    grep -E '^#[0-9]+' "$log" | tail -n 1 | sed "s|^|  ${log##*/}: |" || true
  done
done
exit $status
