#!/usr/bin/env bash
# A user's first build: a small binary crate with twenty invocations of the
# macros (bench/user/zendal.rs), depending on `zendal` by path or from git,
# built clean (`cargo build`, dev and release, and `cargo check`), alternating
# with its twin on a proc macro built with syn "full", quote and proc-macro2
# (bench/user/peer.rs on bench/peer/), whose sources are Debian's packaged
# crates. Everything the build compiles is timed: for zendal the build
# script, the C++ library, the proc macro, the runtime and the user's crate.
#
# Usage: bench/user_build.sh [RUNS]           (default RUNS=5)
#
#   ZENDAL_BENCH_CPUS=LIST    the cores (see bench/common.sh); default all
#   ZENDAL_BENCH_BUILDS=LIST  which builds, default
#                             "path:dev path:release path:check git:dev git:release git:check"
#   ZENDAL_REPO=DIR           measure another checkout; its git builds take
#                             its HEAD commit
#   ZENDAL_BENCH_BEFORE=DIR   also measure the checkout at DIR (an older
#                             commit, say) as a third side, "before", in
#                             turn with the other two
#
# Each build runs into a fresh target directory, RUNS times per side,
# alternating, after one untimed build of each side; cargo's home is a
# folder of the run's own (the git checkouts are made once, untimed).
# Prints each side's median wall and CPU seconds, and the median of its
# ratios to the peer run by run (which holds when the machine's speed
# drifts between runs, as a ratio of the medians does not).
set -euo pipefail

runs=${1:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [RUNS]" >&2
    exit 2
fi
# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
read -r -a builds <<<"${ZENDAL_BENCH_BUILDS:-path:dev path:release path:check git:dev git:release git:check}"
for build in "${builds[@]}"; do
    if ! [[ $build =~ ^(path|git):(dev|release|check)$ ]]; then
        echo "ZENDAL_BENCH_BUILDS: \`$build\` is not SOURCE:KIND (path or git, dev, release or check)" >&2
        exit 2
    fi
done
peer_registry
sides=(zendal)
if [[ -n ${ZENDAL_BENCH_BEFORE:-} ]]; then
    before=$(checkout "$ZENDAL_BENCH_BEFORE")
    sides+=(before)
fi
sides+=(peer)

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-user-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
export CARGO_HOME=$work/cargo-home
mkdir -p "$CARGO_HOME"
printf '[source.crates-io]\nreplace-with = "debian"\n[source.debian]\ndirectory = "%s"\n' "$peer_registry_dir" >"$CARGO_HOME/config.toml"

# --- the dependencies, as paths and as git repositories -----------------------

cp -r "$bench_dir/peer" "$work/peer"
git -C "$work/peer" init -q
git -C "$work/peer" add .
git -C "$work/peer" -c user.name=bench -c user.email=bench@localhost commit -q -m peer
# bare_clone SIDE DIR: a bare clone of the checkout DIR for SIDE's git
# builds; notes uncommitted changes, which they leave out.
bare_clone() {
    git clone -q --bare "$2" "$work/$1.git"
    if [[ -n $(git -C "$2" status --porcelain --untracked-files=no) ]]; then
        echo "note: $2 has uncommitted changes, which its git builds leave out"
    fi
}
bare_clone zendal "$repo"
[[ -z ${before:-} ]] || bare_clone before "$before"

# user_crate SIDE SOURCE: writes the user crate of SIDE (zendal, before,
# peer) with its dependency from SOURCE (path, git) and resolves it, untimed.
user_crate() {
    local side=$1 source=$2 dir=$work/user-$1-$2 dependency checkout=$repo
    [[ $side != before ]] || checkout=$before
    case $side:$source in
        peer:path) dependency="syn-peer = { path = \"$work/peer/runtime\" }" ;;
        peer:git) dependency="syn-peer = { git = \"file://$work/peer\" }" ;;
        *:path) dependency="zendal = { path = \"$checkout/zendal\" }" ;;
        *:git) dependency="zendal = { git = \"file://$work/$side.git\", rev = \"$(git -C "$checkout" rev-parse HEAD)\" }" ;;
    esac
    mkdir -p "$dir/src"
    printf '[package]\nname = "user-%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n[dependencies]\n%s\n\n[workspace]\n' \
        "$side" "$dependency" >"$dir/Cargo.toml"
    # Both checkouts of zendal build the same user crate.
    cp "$bench_dir/user/${side/before/zendal}.rs" "$dir/src/main.rs"
    # The git repositories are local: fetching them reaches no network.
    if ! (cd "$dir" && cargo fetch -q >"$work/fetch.log" 2>&1); then
        cat "$work/fetch.log" >&2
        exit 1
    fi
}

# --- timing ---------------------------------------------------------------------

# build_once SIDE BUILD: one clean build; prints wall and CPU seconds.
build_once() {
    local side=$1 source=${2%%:*} kind=${2##*:} target args
    target=$(mktemp -d "$work/target.XXXXXX")
    case $kind in
        dev) args=(build) ;;
        release) args=(build --release) ;;
        check) args=(check) ;;
    esac
    CARGO_TARGET_DIR=$target timed "$work/user-$side-$source" "$work/build.log" "${args[@]}" --offline
    if [[ $side != peer ]] && ! compgen -G "$target/*/build/zendal-macros-*/out/*.o" >/dev/null; then
        echo "zendal-macros built without compiling its C++ objects into $target" >&2
        exit 1
    fi
    rm -rf "$target"
}

echo "== a user's first build: a crate of twenty invocations, zendal vs a syn-based proc macro =="
print_setup
[[ -z ${before:-} ]] || echo "before:       $before ($(git -C "$before" rev-parse --short HEAD))"
echo "builds:       ${builds[*]}; $runs runs per side (${sides[*]}), in turn, each into an empty target directory"
echo

for build in "${builds[@]}"; do
    for side in "${sides[@]}"; do
        [[ -d $work/user-$side-${build%%:*} ]] || user_crate "$side" "${build%%:*}"
    done
done
for side in "${sides[@]}"; do
    build_once "$side" "${builds[0]}" >/dev/null
done

# ratio A B: A / B to three places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# range VALUES...: the smallest and the largest, as `lo-hi`.
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }

summary=()
# Each side's figures of the runs so far, and its wall and CPU time over the
# peer's run by run, as words.
declare -A wall cpu ratios cpu_ratios last_wall last_cpu
for build in "${builds[@]}"; do
    echo "-- $build"
    wall=() cpu=() ratios=() cpu_ratios=()
    for ((run = 1; run <= runs; run++)); do
        line="   run $run:"
        for side in "${sides[@]}"; do
            read -r w c < <(build_once "$side" "$build")
            wall[$side]+=" $w" cpu[$side]+=" $c"
            line+=$(printf '  %s wall %6.2f s cpu %6.2f s' "$side" "$w" "$c")
            last_wall[$side]=$w last_cpu[$side]=$c
        done
        for side in "${sides[@]}"; do
            ratios[$side]+=" $(ratio "${last_wall[$side]}" "${last_wall[peer]}")"
            cpu_ratios[$side]+=" $(ratio "${last_cpu[$side]}" "${last_cpu[peer]}")"
        done
        echo "$line"
    done
    # shellcheck disable=SC2086 # the figures, one word each
    for side in "${sides[@]}"; do
        [[ $side != peer ]] || continue
        summary+=("$(awk -v b="$build $side" -v zw="$(median ${wall[$side]})" -v zc="$(median ${cpu[$side]})" \
            -v pw="$(median ${wall[peer]})" -v pc="$(median ${cpu[peer]})" -v each="$(range ${ratios[$side]})" \
            -v rw="$(median ${ratios[$side]})" -v rc="$(median ${cpu_ratios[$side]})" \
            'BEGIN { printf "%-20s %6.2f %6.2f   %6.2f %6.2f   %5.2f (%s)  %5.2f", b, zw, zc, pw, pc, rw, each, rc }')")
    done
done

echo
echo "medians (s)              zendal          peer        zendal / peer, median of the runs'"
echo "build                  wall    cpu     wall    cpu   wall (range)       cpu"
printf '%s\n' "${summary[@]}"
