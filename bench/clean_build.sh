#!/usr/bin/env bash
# Clean-build benchmark: how long `cargo build -p zendal-macros` takes from an
# empty target directory, next to a minimal syn-based proc-macro crate (syn
# with "full", quote, proc-macro2) built the same way.
#
# Usage: bench/clean_build.sh [RUNS]        (default RUNS=3)
#
#   ZENDAL_REPO=DIR   measure the repository at DIR instead of the one this
#                     script lives in (e.g. a clone at a fixed commit)
#
# Both sides are built RUNS times, alternating, each time into a fresh
# temporary CARGO_TARGET_DIR, pinned to cores 0 and 1 (taskset) with
# CARGO_BUILD_JOBS=2, with cargo's default dev profile. The peer's crates are
# Debian's packaged sources (librust-syn-dev and friends), used as a cargo
# directory source; missing packages are installed with apt-get. Run by hand;
# it takes a few minutes.
set -euo pipefail

runs=${1:-3}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [RUNS]" >&2
    exit 2
fi

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "${ZENDAL_REPO:-$script_dir/..}" && pwd)
if [[ ! -f $repo/Cargo.toml || ! -f $repo/build.rs ]]; then
    echo "$repo does not look like the zendal-macros repository" >&2
    exit 1
fi

cores=0,1
export CARGO_BUILD_JOBS=2
# A compiler cache would turn a clean build into a cache lookup.
unset RUSTC_WRAPPER CARGO_BUILD_RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER

# --- the peer's sources: Debian's packaged crates -------------------------

debian_packages=(librust-syn-dev librust-quote-dev librust-proc-macro2-dev librust-unicode-ident-dev)
missing=()
for package in "${debian_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "installing ${missing[*]} ..."
    sudo_cmd=()
    ((EUID == 0)) || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The directory that holds syn-1.x.y/, quote-1.x.y/, ... as installed.
syn_dir=$(dpkg -L librust-syn-dev | grep -E '/syn-[0-9][^/]*$' | head -n 1)
registry=$(dirname "$syn_dir")
registry_config=(--config 'source.crates-io.replace-with="debian"' --config "source.debian.directory=\"$registry\"")

crate_version() { # NAME: the version of the packaged crate NAME in $registry
    local dir
    dir=$(find "$registry" -maxdepth 1 -name "$1-[0-9]*" | sort -V | tail -n 1)
    echo "${dir##*/$1-}"
}

# --- workspace for this run ------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/zendal-clean-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

peer=$work/peer
mkdir -p "$peer/src"
cat >"$peer/Cargo.toml" <<'EOF'
[package]
name = "syn-peer-macros"
version = "0.1.0"
edition = "2021"
publish = false

[lib]
proc-macro = true

[dependencies]
proc-macro2 = "1"
quote = "1"
syn = { version = "1", features = ["full"] }

[workspace]
EOF
# A small macro of the usual shape: an expression literal that checks its
# argument and quotes a const block back, and a derive that reads a struct.
cat >"$peer/src/lib.rs" <<'EOF'
use proc_macro::TokenStream;
use proc_macro2::Span;
use quote::quote;
use syn::spanned::Spanned;
use syn::{parse_macro_input, Data, DeriveInput, Expr, ExprLit, Fields, Lit};

/// `positive!(EXPR)`: an integer literal is checked now, anything else in a
/// const block; the value comes back as a `u64` constant.
#[proc_macro]
pub fn positive(input: TokenStream) -> TokenStream {
    let expr = parse_macro_input!(input as Expr);
    if let Expr::Lit(ExprLit { lit: Lit::Int(int), .. }) = &expr {
        return match int.base10_parse::<u64>() {
            Ok(0) => syn::Error::new(int.span(), "expected a positive value").to_compile_error().into(),
            Ok(value) => quote!(#value).into(),
            Err(error) => error.to_compile_error().into(),
        };
    }
    let span = expr.span();
    quote::quote_spanned! {span=>
        const {
            let value: u64 = #expr;
            assert!(value > 0, "expected a positive value");
            value
        }
    }
    .into()
}

/// `#[derive(FieldNames)]`: `const FIELD_NAMES: &[&str]` with the names of
/// a struct's named fields.
#[proc_macro_derive(FieldNames)]
pub fn field_names(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let fields = match &input.data {
        Data::Struct(data) => match &data.fields {
            Fields::Named(named) => named.named.iter().map(|f| f.ident.clone().unwrap()).collect::<Vec<_>>(),
            _ => Vec::new(),
        },
        _ => {
            return syn::Error::new(Span::call_site(), "FieldNames needs a struct")
                .to_compile_error()
                .into()
        }
    };
    let names = fields.iter().map(|f| f.to_string());
    let name = &input.ident;
    let (impl_generics, type_generics, where_clause) = input.generics.split_for_impl();
    quote! {
        impl #impl_generics #name #type_generics #where_clause {
            pub const FIELD_NAMES: &'static [&'static str] = &[#(#names),*];
        }
    }
    .into()
}
EOF
# Resolved once, untimed, as the repository's Cargo.lock is.
(cd "$peer" && cargo generate-lockfile --offline "${registry_config[@]}" -q)

# --- timing ------------------------------------------------------------------

zendal_wall=() zendal_cpu=() peer_wall=() peer_cpu=()

# timed_build SIDE DIR CARGO-ARGS...: one build into a fresh target directory;
# prints the run and appends wall and user+sys seconds to SIDE's arrays.
timed_build() {
    local side=$1 dir=$2
    shift 2
    local target log times
    target=$(mktemp -d "$work/target.XXXXXX")
    log=$work/build.log
    times=$work/times
    if ! { TIMEFORMAT='%R %U %S'; time (cd "$dir" && CARGO_TARGET_DIR=$target taskset -c "$cores" cargo "$@" >"$log" 2>&1); } 2>"$times"; then
        echo "build of $side failed:" >&2
        cat "$log" >&2
        exit 1
    fi
    if [[ $side == zendal-macros ]] && ! compgen -G "$target/debug/build/zendal-macros-*/out/*.o" >/dev/null; then
        echo "zendal-macros built without compiling its C++ objects into $target" >&2
        exit 1
    fi
    local wall user sys cpu
    read -r wall user sys <"$times"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    printf '  %-14s run %d: wall %7.2f s   cpu %7.2f s (user %.2f, sys %.2f)\n' "$side" "$run" "$wall" "$cpu" "$user" "$sys"
    if [[ $side == zendal-macros ]]; then
        zendal_wall+=("$wall") zendal_cpu+=("$cpu")
    else
        peer_wall+=("$wall") peer_cpu+=("$cpu")
    fi
    rm -rf "$target"
}

median() { # VALUES...
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "== clean build: zendal-macros vs a minimal syn proc-macro crate =="
echo "repository:   $repo ($(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo 'not a git checkout'))"
echo "toolchain:    $(rustc --version), $(cargo --version)"
echo "C++ compiler: ${CXX:-c++} ($("${CXX:-c++}" --version | head -n 1))"
echo "peer crates:  syn $(crate_version syn) (features full), quote $(crate_version quote), proc-macro2 $(crate_version proc-macro2), unicode-ident $(crate_version unicode-ident)"
echo "              from $registry (Debian: librust-syn-dev $(dpkg-query -W -f='${Version}' librust-syn-dev))"
echo "each build:   empty CARGO_TARGET_DIR, dev profile, taskset -c $cores, CARGO_BUILD_JOBS=$CARGO_BUILD_JOBS, $runs runs per side, alternating"
echo

for ((run = 1; run <= runs; run++)); do
    timed_build zendal-macros "$repo" build --offline -p zendal-macros
    timed_build syn-peer "$peer" build --offline "${registry_config[@]}"
done

zw=$(median "${zendal_wall[@]}") zc=$(median "${zendal_cpu[@]}")
pw=$(median "${peer_wall[@]}") pc=$(median "${peer_cpu[@]}")
echo
printf 'median  zendal-macros: wall %7.2f s   cpu %7.2f s\n' "$zw" "$zc"
printf 'median  syn-peer:      wall %7.2f s   cpu %7.2f s\n' "$pw" "$pc"
awk -v zw="$zw" -v pw="$pw" -v zc="$zc" -v pc="$pc" \
    'BEGIN { printf "ratio   zendal-macros / syn-peer: wall %.2f   cpu %.2f\n", zw / pw, zc / pc }'
