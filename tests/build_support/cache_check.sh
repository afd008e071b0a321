#!/usr/bin/env bash
# Compiler caches hit for every C++ unit of the proc macro wherever the
# package is checked out and wherever its target directory is. The packaged
# crate is unpacked in two folders, a/ and b/, and built three times with the
# cache as the compiler's wrapper: from a/ into a target directory, from a/
# into a fresh one, from b/ into a third. The second and third builds must
# hit the cache for every unit and miss none, and no object may hold the
# folder's path. Each cache that is installed is checked: ccache (with and
# without debug information) and sccache (without, and with clang's debug
# information; gcc's names the checkout in a flag, which sccache hashes).
#
#   tests/build_support/cache_check.sh     (part of .ci/run when ccache is installed)
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
sccache_port=$((20000 + $$ % 20000))
cleanup() {
  if command -v sccache >/dev/null; then
    SCCACHE_SERVER_PORT=$sccache_port sccache --stop-server >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
unset CXXFLAGS RUSTC_WRAPPER CRATE_CC_NO_DEFAULTS HOST_CXX CCACHE_NOHASHDIR
export CARGO_BUILD_JOBS=4

cargo package -p zendal-macros --offline --allow-dirty --no-verify --target-dir "$work/package" >/dev/null 2>&1
for copy in a b; do
  mkdir -p "$work/$copy"
  tar xzf "$work"/package/package/zendal-macros-*.crate -C "$work/$copy"
done

# build COPY TARGET: the packaged crate in COPY, into the target directory TARGET.
build() {
  CARGO_TARGET_DIR="$work/$2" cargo build --offline --quiet --manifest-path "$work/$1"/zendal-macros-*/Cargo.toml
}

# objects_clean TARGET: no object in TARGET holds the path of the scratch folder.
objects_clean() {
  local leaked
  leaked=$(grep -l -a -F "$work" "$work/$1"/debug/build/zendal-macros-*/out/*.o || true)
  if [ -n "$leaked" ]; then
    echo "FAIL: objects hold the checkout's path: $leaked" >&2
    return 1
  fi
}

# expect WHAT HITS MISSES: the counts of the build just run.
expect() {
  if [ "$2" != "$units" ] || [ "$3" != 0 ]; then
    echo "FAIL: $1: $2 hits and $3 misses, where every one of the $units units should hit" >&2
    return 1
  fi
  echo "ok: $1: $2 of $units units from the cache"
}

# round NAME CXX DEBUG ZERO STATS: the three builds with the cache in CXX;
# ZERO clears the cache's counts, STATS prints "HITS MISSES".
round() {
  local name=$1 debug=$3 zero=$4 stats=$5
  # The crate built alone is the root, built with the dev profile itself;
  # as a dependency it is built with the build-override profile.
  export CXX=$2 CARGO_PROFILE_DEV_DEBUG=$debug CARGO_PROFILE_DEV_BUILD_OVERRIDE_DEBUG=$debug
  build a "$name-1"
  # As many units as the driver made of the pieces for CARGO_BUILD_JOBS.
  units=$(find "$work/$name-1"/debug/build/zendal-macros-*/out -name '*.o' | wc -l)
  $zero
  build a "$name-2"
  expect "$name, a fresh target directory" $($stats)
  $zero
  build b "$name-3"
  expect "$name, another checkout" $($stats)
  objects_clean "$name-3"
}

ran=0
if command -v ccache >/dev/null && command -v g++ >/dev/null; then
  export CCACHE_DIR="$work/ccache" CCACHE_BASEDIR="$work"
  ccache_zero() { ccache -z >/dev/null; }
  ccache_stats() {
    ccache --print-stats | awk -F'\t' '
      $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
      $1 == "cache_miss" { misses += $2 }
      END { print hits + 0, misses + 0 }'
  }
  round "ccache g++, debug information" "ccache g++" true ccache_zero ccache_stats
  round "ccache g++" "ccache g++" false ccache_zero ccache_stats
  ran=1
fi

if command -v sccache >/dev/null && command -v g++ >/dev/null; then
  export SCCACHE_DIR="$work/sccache" SCCACHE_SERVER_PORT=$sccache_port SCCACHE_IDLE_TIMEOUT=0
  sccache --start-server >/dev/null
  sccache_zero() { sccache --zero-stats >/dev/null; }
  sccache_stats() {
    sccache --show-stats | awk '
      /^Cache hits \(C\/C\+\+\)/ { hits = $NF }
      /^Cache misses \(C\/C\+\+\)/ { misses = $NF }
      END { print hits + 0, misses + 0 }'
  }
  round "sccache g++" "sccache g++" false sccache_zero sccache_stats
  if command -v clang++ >/dev/null; then
    round "sccache clang++, debug information" "sccache clang++" true sccache_zero sccache_stats
  fi
  ran=1
fi

if [ "$ran" = 0 ]; then
  echo "neither ccache nor sccache (with g++) is installed: the cache check is skipped"
fi
