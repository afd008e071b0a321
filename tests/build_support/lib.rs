//! `build_support/cxx.rs`, the C++ driver that build scripts include, and
//! `build_support/boundary.rs`, the reader of the C boundary's values, as a
//! crate of their own: cargo never runs a build script's tests, so their
//! pure functions (variables, tools, command lines for every compiler
//! family; the header's values as Rust) are tested here. The modules are
//! the build scripts' own, items `pub(crate)`, so they exist only for the
//! tests.
#![cfg(test)]

#[path = "../../build_support/boundary.rs"]
mod boundary;
// The half that runs compilers is the build scripts', not tested here.
#[allow(dead_code)]
#[path = "../../build_support/cxx.rs"]
mod cxx;

// The driver compiles the Visual Studio discovery on Windows only; it is
// tested everywhere.
#[allow(dead_code)]
#[path = "../../build_support/cxx/msvc.rs"]
mod msvc;

mod boundary_tests;
mod cargo_builds;
mod jobserver;
mod msvc_tests;
mod package;
mod tests;
