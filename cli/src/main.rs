//! `zendal-expand`: the zendal macros run over Rust text without the compiler.

fn main() {
    zendal_expand::main()
}
