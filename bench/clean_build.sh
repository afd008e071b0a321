#!/usr/bin/env bash
# Clean-build benchmark: how long `cargo build -p zendal-macros` takes from an
# empty target directory, inside this workspace (so with this crate's own dev
# profile: debug information, and the C++ at -O0 -g), next to the syn-based
# proc-macro crate of bench/peer/macros built the same way. What a user's
# build of the macros costs is bench/user_build.sh.
#
# Usage: bench/clean_build.sh [RUNS]        (default RUNS=3)
#
#   ZENDAL_BENCH_CPUS=LIST   the cores (see bench/common.sh); default all
#   ZENDAL_REPO=DIR          measure another checkout
#
# Both sides are built RUNS times, alternating, each time into a fresh
# temporary CARGO_TARGET_DIR, on the core set, with cargo's default dev
# profile. The peer's crates are Debian's packaged sources (librust-syn-dev
# and friends), used as a cargo directory source; missing packages are
# installed with apt-get. Run by hand; it takes a few minutes.
set -euo pipefail

runs=${1:-3}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [RUNS]" >&2
    exit 2
fi
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
peer_registry

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-clean-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
peer=$work/peer
cp -r "$bench_dir/peer/macros" "$peer"
# Resolved once, untimed, as the repository's Cargo.lock is.
(cd "$peer" && cargo generate-lockfile --offline "${peer_config[@]}" -q)

zendal_wall=() zendal_cpu=() peer_wall=() peer_cpu=()

# timed_build SIDE DIR CARGO-ARGS...: one build into a fresh target directory;
# prints the run and appends wall and user+sys seconds to SIDE's arrays.
timed_build() {
    local side=$1 dir=$2 target wall cpu
    shift 2
    target=$(mktemp -d "$work/target.XXXXXX")
    read -r wall cpu < <(CARGO_TARGET_DIR=$target timed "$dir" "$work/build.log" "$@")
    if [[ $side == zendal-macros ]] && ! compgen -G "$target/debug/build/zendal-macros-*/out/*.o" >/dev/null; then
        echo "zendal-macros built without compiling its C++ objects into $target" >&2
        exit 1
    fi
    printf '  %-14s run %d: wall %7.2f s   cpu %7.2f s\n' "$side" "$run" "$wall" "$cpu"
    if [[ $side == zendal-macros ]]; then
        zendal_wall+=("$wall") zendal_cpu+=("$cpu")
    else
        peer_wall+=("$wall") peer_cpu+=("$cpu")
    fi
    rm -rf "$target"
}

echo "== clean build: zendal-macros vs a minimal syn proc-macro crate =="
print_setup
echo "each build:   empty CARGO_TARGET_DIR, dev profile, $runs runs per side, alternating"
echo

for ((run = 1; run <= runs; run++)); do
    timed_build zendal-macros "$repo" build --offline -p zendal-macros
    timed_build syn-peer "$peer" build --offline "${peer_config[@]}"
done

zw=$(median "${zendal_wall[@]}") zc=$(median "${zendal_cpu[@]}")
pw=$(median "${peer_wall[@]}") pc=$(median "${peer_cpu[@]}")
echo
printf 'median  zendal-macros: wall %7.2f s   cpu %7.2f s\n' "$zw" "$zc"
printf 'median  syn-peer:      wall %7.2f s   cpu %7.2f s\n' "$pw" "$pc"
awk -v zw="$zw" -v pw="$pw" -v zc="$zc" -v pc="$pc" \
    'BEGIN { printf "ratio   zendal-macros / syn-peer: wall %.2f   cpu %.2f\n", zw / pw, zc / pc }'
