//! `cargo zendal-expand`: cargo runs this with `zendal-expand` as the first
//! argument; `--check` or `--json` without paths then checks the crates cargo
//! would build from the current directory.
fn main() {
    zendal_expand::cargo_main()
}
