//! `cargo zendal-expand`: cargo runs this with `zendal-expand` as the first
//! argument; `--check` without paths then checks the crate at the current
//! directory.
fn main() {
    zendal_expand::main()
}
