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
#
# Each build runs into a fresh target directory, RUNS times per side,
# alternating, after one untimed build of each side; cargo's home is a
# folder of the run's own (the git checkouts are made once, untimed).
# Prints each side's median wall and CPU seconds and their ratios.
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
git clone -q --bare "$repo" "$work/zendal.git"
zendal_rev=$(git -C "$repo" rev-parse HEAD)
if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
    echo "note: $repo has uncommitted changes, which its git builds leave out"
fi

# user_crate SIDE SOURCE: writes the user crate of SIDE (zendal, peer) with
# its dependency from SOURCE (path, git) and resolves it, untimed.
user_crate() {
    local side=$1 source=$2 dir=$work/user-$1-$2 dependency
    case $side:$source in
        zendal:path) dependency="zendal = { path = \"$repo/zendal\" }" ;;
        zendal:git) dependency="zendal = { git = \"file://$work/zendal.git\", rev = \"$zendal_rev\" }" ;;
        peer:path) dependency="syn-peer = { path = \"$work/peer/runtime\" }" ;;
        peer:git) dependency="syn-peer = { git = \"file://$work/peer\" }" ;;
    esac
    mkdir -p "$dir/src"
    printf '[package]\nname = "user-%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n[dependencies]\n%s\n\n[workspace]\n' \
        "$side" "$dependency" >"$dir/Cargo.toml"
    cp "$bench_dir/user/$side.rs" "$dir/src/main.rs"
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
    if [[ $side == zendal ]] && ! compgen -G "$target/*/build/zendal-macros-*/out/*.o" >/dev/null; then
        echo "zendal-macros built without compiling its C++ objects into $target" >&2
        exit 1
    fi
    rm -rf "$target"
}

echo "== a user's first build: a crate of twenty invocations, zendal vs a syn-based proc macro =="
print_setup
echo "builds:       ${builds[*]}; $runs runs per side, alternating, each into an empty target directory"
echo

for build in "${builds[@]}"; do
    for side in zendal peer; do
        [[ -d $work/user-$side-${build%%:*} ]] || user_crate "$side" "${build%%:*}"
    done
done
for side in zendal peer; do
    build_once "$side" "${builds[0]}" >/dev/null
done

summary=()
for build in "${builds[@]}"; do
    echo "-- $build"
    zw=() zc=() pw=() pc=() pairs=()
    for ((run = 1; run <= runs; run++)); do
        read -r wall cpu < <(build_once zendal "$build")
        zw+=("$wall") zc+=("$cpu")
        read -r peer_wall peer_cpu < <(build_once peer "$build")
        pw+=("$peer_wall") pc+=("$peer_cpu")
        pairs+=("$(awk -v a="$wall" -v b="$peer_wall" 'BEGIN { printf "%.3f", a / b }')")
        printf '   run %d: zendal wall %6.2f s cpu %6.2f s   peer wall %6.2f s cpu %6.2f s\n' \
            "$run" "$wall" "$cpu" "$peer_wall" "$peer_cpu"
    done
    line=$(awk -v b="$build" -v zw="$(median "${zw[@]}")" -v zc="$(median "${zc[@]}")" \
        -v pw="$(median "${pw[@]}")" -v pc="$(median "${pc[@]}")" \
        -v lo="$(printf '%s\n' "${pairs[@]}" | sort -g | head -n 1)" \
        -v hi="$(printf '%s\n' "${pairs[@]}" | sort -g | tail -n 1)" \
        'BEGIN { printf "%-13s %6.2f %6.2f   %6.2f %6.2f   %5.2f (%.2f-%.2f)  %5.2f", b, zw, zc, pw, pc, zw / pw, lo, hi, zc / pc }')
    summary+=("$line")
done

echo
echo "medians (s)       zendal          peer        zendal / peer"
echo "build           wall    cpu     wall    cpu   wall (each pair)   cpu"
printf '%s\n' "${summary[@]}"
