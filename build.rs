//! Compiles the C++ library for the host and links it, with the C++
//! standard library, into this proc-macro crate. The compiling is
//! `build_support/cxx.rs` (compiler, flags and environment as the cc crate
//! reads them); what is compiled is `build_support/macros_units.txt`.

#[path = "build_support/cxx.rs"]
mod cxx;

use std::path::PathBuf;

const UNITS: &str = "build_support/macros_units.txt";

fn main() {
    let root = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    for path in ["proc_macro", "src", "bridge/c_abi.cpp", "bridge/c_abi.hpp", UNITS] {
        println!("cargo:rerun-if-changed={path}");
    }
    let manifest = std::fs::read_to_string(root.join(UNITS)).unwrap_or_else(|e| panic!("cannot read {UNITS}: {e}"));
    let units = cxx::read_units(&manifest, &root).unwrap_or_else(|e| panic!("{UNITS}: {e}"));
    cxx::build(&cxx::Library { name: "zendal_macros_cpp".into(), units, include_dirs: vec![root] });
}
