//! Compiles the C++ library and zendal-expand's own C++ (the source backend
//! and tools/) for the host, with the proc macro's build driver
//! (`build_support/cxx.rs`): the library's units, then the tool's.

#[path = "../build_support/cxx.rs"]
mod cxx;

use std::path::PathBuf;

const UNIT_LISTS: [&str; 2] = ["build_support/macros_units.txt", "build_support/expand_units.txt"];

fn main() {
    let manifest_dir = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let root = manifest_dir.parent().expect("cli/ lies in the workspace").to_path_buf();
    for path in ["proc_macro", "src", "tools", "bridge/c_abi.cpp", "bridge/c_abi.hpp"].iter().chain(&UNIT_LISTS) {
        println!("cargo:rerun-if-changed={}", root.join(path).display());
    }
    let mut units = Vec::new();
    for list in UNIT_LISTS {
        let text = std::fs::read_to_string(root.join(list)).unwrap_or_else(|e| panic!("cannot read {list}: {e}"));
        units.extend(cxx::read_units(&text, &root).unwrap_or_else(|e| panic!("{list}: {e}")));
    }
    cxx::build(&cxx::Library { name: "zendal_expand_cpp".into(), units, include_dirs: vec![root] });
}
