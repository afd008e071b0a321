//! Compiles the C++ library for the host and links it, with the C++
//! standard library, into this proc-macro crate. The compiling is
//! `build_support/cxx.rs` (compiler, flags and environment as the cc crate
//! reads them); what is compiled is `build_support/macros_units.txt`.

#[path = "build_support/cxx.rs"]
mod cxx;

fn main() {
    let root = std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo").into();
    let inputs = ["proc_macro", "src", "bridge/c_abi.cpp", "bridge/c_abi.hpp"];
    cxx::build(&cxx::Library::from_lists("zendal_macros_cpp", root, &["build_support/macros_units.txt"], &inputs));
}
