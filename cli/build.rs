//! Compiles the C++ library and zendal-expand's own C++ (the source backend
//! and tools/) for the host, with the proc macro's build driver
//! (`build_support/cxx.rs`): the library's units, then the tool's.

#[path = "../build_support/cxx.rs"]
mod cxx;

use std::path::PathBuf;

fn main() {
    let manifest_dir = PathBuf::from(std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    let root = manifest_dir.parent().expect("cli/ lies in the workspace").to_path_buf();
    let lists = ["build_support/macros_units.txt", "build_support/expand_units.txt"];
    let inputs = ["bridge/c_abi.cpp", "bridge/c_abi.hpp", "proc_macro", "src", "source", "tools"];
    cxx::build(&cxx::Library::from_lists("zendal_expand_cpp", root, &lists, &inputs));
}
