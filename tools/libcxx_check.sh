#!/usr/bin/env bash
# zendal-expand built with clang and libc++ (the standard library of Apple's
# toolchain) must answer exactly as a libstdc++ build does. libc++ lacks parts
# of C++20 that libstdc++ has (floating-point std::from_chars before LLVM 20,
# some std::ranges algorithms), and the library falls back to other code
# there; this compares the two builds' `--json` output, byte for byte, over
# generated invocations of all six macros, and the two builds'
# zendal_float_check output: decimal floats read as the time literal reads
# them (by the C library in the libc++ build), each build also under locales
# whose decimal point is not '.' and while another thread switches locales.
#
#   tools/libcxx_check.sh [REFERENCE [N [SEED]]]
#       REFERENCE  a libstdc++ build of zendal-expand (default build/debug/zendal-expand),
#                  its zendal_float_check beside it
#       N, SEED    how many invocations, and the generators' seed (default 5000, 1)
#
# Exits 0 when the outputs agree, 1 when they differ, 2 when the libc++ build
# cannot be made (no clang++, no libc++).
set -euo pipefail
cd "$(dirname "$0")/.."
reference=${1:-build/debug/zendal-expand}
count=${2:-5000}
seed=${3:-1}
float_reference=$(dirname "$reference")/zendal_float_check
for program in "$reference" "$float_reference"; do
  [[ -x $program ]] || { echo "missing $program: cmake --workflow --preset test builds it" >&2; exit 2; }
done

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

# The floats, 20000 of them besides the hand-picked ones. A locale that is not
# installed is named on standard error, and only its passes are left out.
float_count=20000
if ! "$float_reference" "$float_count" "$seed" >"$work/floats.libstdcxx" 2>"$work/floats.libstdcxx.err"; then
  echo "$float_reference reads floats otherwise under other locales:" >&2
  cat "$work/floats.libstdcxx.err" >&2
  exit 1
fi
if ! build/libcxx/zendal_float_check "$float_count" "$seed" >"$work/floats.libcxx" 2>"$work/floats.libcxx.err"; then
  echo "the libc++ build reads floats otherwise under other locales:" >&2
  cat "$work/floats.libcxx.err" >&2
  exit 1
fi
sed 's/^zendal_float_check: /libc++ build: /' "$work/floats.libcxx.err"
if ! cmp -s "$work/floats.libstdcxx" "$work/floats.libcxx"; then
  echo "libc++ and libstdc++ builds read decimal floats otherwise:" >&2
  diff "$work/floats.libstdcxx" "$work/floats.libcxx" | cut -c1-200 | head -n 20 >&2
  exit 1
fi
echo "libc++ build reads the decimal floats as $float_reference does"
