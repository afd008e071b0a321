#!/usr/bin/env bash
# Expansion benchmark: what the macros add to the compile of a crate that
# uses them. For each N, a library of N mixed invocations (mostly date! and
# time!, some offset!, datetime!, utc_datetime! and format_description!) is
# compiled in three variants, each a crate of its own that depends on the
# repository's `zendal` crate by path:
#
#   macros        the invocations as written;
#   pre-expanded  the same file passed through zendal-expand (no macro runs);
#   identity      every invocation replaced by `id!(<its expansion>)`, where
#                 `id` is a proc macro that returns its input: the floor of
#                 any proc macro producing the same code.
#
# Only the final crate's own compile is timed: the dependencies are built
# first, then the crate's source is touched and `cargo build -p CRATE` timed,
# RUNS times per variant, alternating, on the core set. Incremental
# compilation is off (CARGO_INCREMENTAL=0, unless set), so every run compiles
# the whole crate.
#
# Usage: bench/expansion.sh [RUNS [N ...]]     (default: 7 runs, N = 1000 4000)
#
#   ZENDAL_BENCH_CPUS=LIST  the cores (see bench/common.sh); default all
#   ZENDAL_REPO=DIR     measure the repository at DIR instead of the one this
#                       script lives in (e.g. a clone at a fixed commit)
#   ZENDAL_EXPAND=FILE  use this zendal-expand binary instead of building one
#                       from the repository into a temporary directory
set -euo pipefail

runs=${1:-7}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 4000)
for value in "$runs" "${sizes[@]}"; do
    if ! [[ $value =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: $0 [RUNS [N ...]]" >&2
        exit 2
    fi
done

# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
generator=$bench_dir/gen_expansion_crate.py
export CARGO_INCREMENTAL=${CARGO_INCREMENTAL:-0}

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-expansion.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== expansion: compile of a crate of N invocations, macros vs pre-expanded vs identity macro =="
echo "repository:   $repo ($(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo 'not a git checkout'))"
echo "toolchain:    $(rustc --version), dev profile, CARGO_INCREMENTAL=$CARGO_INCREMENTAL"
echo "each build:   the final crate only (dependencies warm), taskset -c $cores, $runs runs per variant, alternating"

# --- zendal-expand -----------------------------------------------------------

if [[ -n ${ZENDAL_EXPAND:-} ]]; then
    expand=$ZENDAL_EXPAND
else
    echo "building zendal-expand from $repo ..."
    cmake -S "$repo" -B "$work/expand-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DZENDAL_BENCHMARKS=OFF >"$work/cmake.log" 2>&1 &&
        cmake --build "$work/expand-build" --target zendal-expand >>"$work/cmake.log" 2>&1 || {
        cat "$work/cmake.log" >&2
        exit 1
    }
    expand=$work/expand-build/zendal-expand
fi
echo "zendal-expand: $expand"

# --- the crates ----------------------------------------------------------------

ws=$work/ws
mkdir -p "$ws/id/src"
cat >"$ws/id/Cargo.toml" <<'EOF'
[package]
name = "bench-id"
version = "0.1.0"
edition = "2021"
publish = false

[lib]
proc-macro = true
EOF
cat >"$ws/id/src/lib.rs" <<'EOF'
use proc_macro::TokenStream;

/// Returns its input unchanged.
#[proc_macro]
pub fn id(input: TokenStream) -> TokenStream {
    input
}
EOF

variants=(macros expanded identity)
members=('"id"')
for n in "${sizes[@]}"; do
    for variant in "${variants[@]}"; do
        dir=$ws/n$n-$variant
        mkdir -p "$dir/src"
        {
            printf '[package]\nname = "bench-n%s-%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n' "$n" "$variant"
            printf '[dependencies]\nzendal = { path = "%s/zendal" }\n' "$repo"
            if [[ $variant == identity ]]; then
                printf 'bench-id = { path = "../id" }\n'
            fi
        } >"$dir/Cargo.toml"
        members+=("\"n$n-$variant\"")
    done
    python3 "$generator" source "$n" "$ws/n$n-macros/src/lib.rs"
    "$expand" "$ws/n$n-macros/src/lib.rs" >"$ws/n$n-expanded/src/lib.rs"
    "$expand" --json "$ws/n$n-macros/src/lib.rs" >"$work/n$n.jsonl"
    python3 "$generator" identity "$ws/n$n-macros/src/lib.rs" "$work/n$n.jsonl" \
        "$ws/n$n-identity/src/lib.rs" ::bench_id::id
done
(
    IFS=,
    printf '[workspace]\nmembers = [%s]\nresolver = "2"\n' "${members[*]}"
) >"$ws/Cargo.toml"

export CARGO_TARGET_DIR=$work/target
echo "building the dependencies and every variant once (untimed) ..."
if ! (cd "$ws" && cargo build --offline --workspace >"$work/warm.log" 2>&1); then
    cat "$work/warm.log" >&2
    exit 1
fi
echo

# --- timing --------------------------------------------------------------------

# timed_build CRATE-DIR: touches the crate's source, builds it; prints wall
# seconds and user+sys seconds.
timed_build() {
    local dir=$1 name log=$work/build.log times=$work/times
    name=$(basename "$dir")
    touch "$dir/src/lib.rs"
    if ! { TIMEFORMAT='%R %U %S'; time (cd "$ws" && taskset -c "$cores" cargo build --offline -p "bench-$name" >"$log" 2>&1); } 2>"$times"; then
        echo "build of bench-$name failed:" >&2
        cat "$log" >&2
        exit 1
    fi
    if ! grep -q "Compiling bench-$name" "$log"; then
        echo "bench-$name was not recompiled:" >&2
        cat "$log" >&2
        exit 1
    fi
    local wall user sys
    read -r wall user sys <"$times"
    awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { printf "%s %.2f\n", w, u + s }'
}

summary=()
for n in "${sizes[@]}"; do
    echo "-- N = $n"
    for variant in "${variants[@]}"; do
        printf '   %-13s source %8d bytes\n' "$variant" "$(wc -c <"$ws/n$n-$variant/src/lib.rs")"
    done
    declare -A walls=() cpus=()
    for ((run = 1; run <= runs; run++)); do
        for variant in "${variants[@]}"; do
            read -r wall cpu < <(timed_build "$ws/n$n-$variant")
            walls[$variant]+="$wall "
            cpus[$variant]+="$cpu "
            printf '   %-13s run %d: wall %6.2f s   cpu %6.2f s\n' "$variant" "$run" "$wall" "$cpu"
        done
    done
    declare -A med=()
    for variant in "${variants[@]}"; do
        # shellcheck disable=SC2086 # the lists are space-separated numbers
        med[$variant]=$(median ${walls[$variant]})
        # shellcheck disable=SC2086
        printf '   median %-13s wall %6.2f s   cpu %6.2f s\n' "$variant" "${med[$variant]}" "$(median ${cpus[$variant]})"
    done
    line=$(awk -v n="$n" -v m="${med[macros]}" -v e="${med[expanded]}" -v i="${med[identity]}" \
        'BEGIN { printf "N = %5d   macros / pre-expanded %.2f   identity / pre-expanded %.2f", n, m / e, i / e }')
    echo "   $line"
    summary+=("$line")
    unset walls cpus med
    echo
done

echo "ratios of median wall times:"
printf '  %s\n' "${summary[@]}"
