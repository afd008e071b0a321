# What the clean-build benchmarks share; sourced by bench/clean_build.sh and
# bench/user_build.sh (and the core set by bench/expansion.sh).
#
#   ZENDAL_BENCH_CPUS=LIST   the cores every timed build runs on, as taskset
#                            takes them (`0-3`, `11,12`); default: every core
#                            this shell may run on. Cargo runs as many jobs as
#                            there are cores in it (CARGO_BUILD_JOBS).
#   ZENDAL_REPO=DIR          measure the repository at DIR instead of the one
#                            these scripts live in (e.g. a clone at a fixed
#                            commit)

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# checkout DIR: DIR as an absolute path, or the end of the run when it is not
# a checkout of this repository.
checkout() {
    local dir
    dir=$(cd "$1" && pwd) || exit 1
    if [[ ! -f $dir/Cargo.toml || ! -f $dir/build.rs || ! -f $dir/zendal/Cargo.toml ]]; then
        echo "$dir does not look like the zendal-macros repository" >&2
        exit 1
    fi
    echo "$dir"
}
repo=$(checkout "${ZENDAL_REPO:-$bench_dir/..}")

# A compiler cache would turn a clean build into a cache lookup.
unset RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER CARGO_TARGET_DIR

# cpu_count LIST: the number of cores in a taskset list such as 0-3,8.
cpu_count() {
    local count=0 range
    local IFS=,
    for range in $1; do
        if [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
            count=$((count + BASH_REMATCH[2] - BASH_REMATCH[1] + 1))
        elif [[ $range =~ ^[0-9]+$ ]]; then
            count=$((count + 1))
        else
            echo "ZENDAL_BENCH_CPUS: \`$1\` is not a list of cores such as 0-3,8" >&2
            exit 2
        fi
    done
    echo "$count"
}

cores=${ZENDAL_BENCH_CPUS:-$(taskset -pc $$ | sed 's/.*: *//')}
jobs=$(cpu_count "$cores")
export CARGO_BUILD_JOBS=$jobs

median() { # VALUES...
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# timed DIR LOG CARGO-ARGS...: `cargo CARGO-ARGS` in DIR on the core set,
# output to LOG; prints its wall and CPU (user + sys) seconds, or fails with
# the log. A build that fails is run again, up to three times, ten seconds
# apart (on a busy shared machine cargo's first rustc probe has failed now
# and then, for a while, reading garbage where its input was empty), and
# each failure is printed.
timed() {
    local dir=$1 log=$2 times attempt
    shift 2
    times=$log.times
    for attempt in 1 2 3; do
        if { TIMEFORMAT='%R %U %S'; time (cd "$dir" && taskset -c "$cores" cargo "$@" >"$log" 2>&1); } 2>"$times"; then
            awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$times"
            return
        fi
        echo "cargo $* in $dir failed (attempt $attempt):" >&2
        head -n 40 "$log" >&2
        sleep 10
    done
    exit 1
}

# --- the syn peer: Debian's packaged crates ----------------------------------

# peer_registry: installs Debian's packages of syn, quote, proc-macro2 and
# unicode-ident when missing, and sets peer_registry_dir to the directory
# that holds their sources (syn-1.x.y/, ...) and peer_config to the cargo
# arguments that make it the crates-io source.
peer_registry() {
    local packages=(librust-syn-dev librust-quote-dev librust-proc-macro2-dev librust-unicode-ident-dev)
    local missing=() package
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]})); then
        echo "installing ${missing[*]} ..."
        local sudo_cmd=()
        ((EUID == 0)) || sudo_cmd=(sudo)
        "${sudo_cmd[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    local syn_dir
    syn_dir=$(dpkg -L librust-syn-dev | grep -E '/syn-[0-9][^/]*$' | head -n 1)
    peer_registry_dir=$(dirname "$syn_dir")
    peer_config=(--config 'source.crates-io.replace-with="debian"' --config "source.debian.directory=\"$peer_registry_dir\"")
}

crate_version() { # NAME: the version of the packaged crate NAME
    local dir
    dir=$(find "$peer_registry_dir" -maxdepth 1 -name "$1-[0-9]*" | sort -V | tail -n 1)
    echo "${dir##*/$1-}"
}

# print_setup: what is measured with what, before the runs.
print_setup() {
    echo "repository:   $repo ($(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo 'not a git checkout'))"
    echo "toolchain:    $(rustc --version), $(cargo --version)"
    echo "C++ compiler: ${CXX:-c++} ($("${CXX:-c++}" --version | head -n 1))"
    echo "peer crates:  syn $(crate_version syn) (features full), quote $(crate_version quote), proc-macro2 $(crate_version proc-macro2), unicode-ident $(crate_version unicode-ident)"
    echo "              from $peer_registry_dir (Debian: librust-syn-dev $(dpkg-query -W -f='${Version}' librust-syn-dev))"
    echo "cores:        taskset -c $cores, CARGO_BUILD_JOBS=$CARGO_BUILD_JOBS"
}
