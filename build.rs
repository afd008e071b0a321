//! Compiles the C++ library for the host and links it, with the C++
//! standard library, into this proc-macro crate. The compiling is
//! `build_support/cxx.rs` (compiler, flags and environment as the cc crate
//! reads them); what is compiled is `build_support/macros_units.txt`.
//! Before that, it writes the Rust side of every value that crosses the C
//! boundary from the header that numbers them (`build_support/boundary.rs`).

#[path = "build_support/boundary.rs"]
mod boundary;
#[path = "build_support/cxx.rs"]
mod cxx;

use std::path::{Path, PathBuf};

const BOUNDARY: &str = "proc_macro/boundary.hpp";

fn main() {
    let root: PathBuf = std::env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo").into();
    write_boundary(&root);
    let inputs = ["proc_macro", "src", "bridge/c_abi.cpp", "bridge/c_abi.hpp"];
    cxx::build(&cxx::Library::from_lists("zendal_macros_cpp", root, &["build_support/macros_units.txt"], &inputs));
}

/// Writes `OUT_DIR/boundary.rs`, which bridge/lib.rs includes. A header that
/// does not parse ends the build with one line naming the line at fault.
fn write_boundary(root: &Path) {
    let header = cxx::read_text(root, BOUNDARY);
    let constants = match boundary::rust_constants(&header) {
        Ok(constants) => constants,
        Err(e) => cxx::fail(&cxx::concat(&[BOUNDARY, ":", &e])),
    };
    let out_dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("set by cargo"));
    cxx::write_if_changed(&out_dir.join("boundary.rs"), &constants);
}
