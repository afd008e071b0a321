#!/usr/bin/env bash
# What users build is quiet: the crates they depend on or install (the
# proc macro, the runtime stand-in, zendal-expand, the demo) build with no
# warning at all, the C++ compiler's included (they come through as cargo
# warnings), under -D warnings and the lints users commonly add to RUSTFLAGS;
# zendal-expand also as `cargo install` builds it, optimised; and every crate
# of the workspace, tests included, under -D warnings alone.
#
#   tools/quiet_check.sh [TARGET_DIR]     default build/quiet
set -euo pipefail
cd "$(dirname "$0")/.."
target_dir=${1:-build/quiet}

export RUSTFLAGS="-D warnings -W unused_qualifications -W rust_2018_idioms -W unreachable_pub -W unused_results -W missing_docs"
crates=(-p zendal-macros -p zendal -p zendal-expand -p zendal-demo)
status=0
run() {
  local output
  if ! output=$("$@" 2>&1); then
    echo "$output"
    echo "failed: $*" >&2
    status=1
  elif grep -q '^warning' <<<"$output"; then
    echo "$output"
    echo "warnings from: $*" >&2
    status=1
  fi
}
run cargo build --offline --all-targets "${crates[@]}" --target-dir "$target_dir"
run cargo build --offline --release -p zendal-expand --target-dir "$target_dir"
RUSTFLAGS="-D warnings" run cargo build --offline --workspace --all-targets --target-dir "$target_dir/workspace"
[ $status -eq 0 ] && echo "quiet: ${crates[*]} under $RUSTFLAGS"
exit $status
