#!/usr/bin/env bash
# zendal-expand built with clang and libc++ (the standard library of Apple's
# toolchain) must answer exactly as a libstdc++ build does. libc++ lacks parts
# of C++20 that libstdc++ has (floating-point std::from_chars before LLVM 20,
# some std::ranges algorithms), and the library falls back to other code
# there; this compares the two builds' `--json` output, byte for byte, over
# generated invocations of all six macros.
#
#   tools/libcxx_check.sh [REFERENCE [N [SEED]]]
#       REFERENCE  a libstdc++ build of zendal-expand (default build/debug/zendal-expand)
#       N, SEED    how many invocations, and the generator's seed (default 5000, 1)
#
# Exits 0 when the outputs agree, 1 when they differ, 2 when the libc++ build
# cannot be made (no clang++, no libc++).
set -euo pipefail
cd "$(dirname "$0")/.."
reference=${1:-build/debug/zendal-expand}
count=${2:-5000}
seed=${3:-1}
[[ -x $reference ]] || { echo "missing $reference: cmake --workflow --preset test builds it" >&2; exit 2; }

libcxx_links() {
  echo 'int main() {}' | clang++ -x c++ -std=c++20 -stdlib=libc++ - -o /dev/null 2>/dev/null
}
if ! command -v clang++ >/dev/null || ! libcxx_links; then
  echo "clang++ with libc++ is not available" >&2
  exit 2
fi
cmake --preset libcxx >/dev/null
cmake --build --preset libcxx >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-libcxx.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 tools/gen_invocations.py "$count" "$work/invocations.rs" --seed "$seed"
# Both exit 1 when an invocation is an error; what they print is compared:
# expansions on standard output, diagnostics on standard error.
"$reference" --json "$work/invocations.rs" >"$work/libstdcxx.out" 2>"$work/libstdcxx.err" || true
build/libcxx/zendal-expand --json "$work/invocations.rs" >"$work/libcxx.out" 2>"$work/libcxx.err" || true
[[ -s $work/libstdcxx.out ]] || { echo "$reference wrote nothing" >&2; exit 1; }
for stream in out err; do
  if ! cmp -s "$work/libstdcxx.$stream" "$work/libcxx.$stream"; then
    echo "libc++ and libstdc++ builds of zendal-expand disagree (std$stream):" >&2
    diff "$work/libstdcxx.$stream" "$work/libcxx.$stream" | head -n 20 >&2
    exit 1
  fi
done
echo "libc++ build agrees with $reference over $count invocations"
