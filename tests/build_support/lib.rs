//! `build_support/cxx.rs`, the C++ driver that build scripts include, and
//! `build_support/boundary.rs`, the reader of the C boundary's values, as a
//! library of their own: cargo never runs a build script's tests, so their
//! pure functions (variables, tools, command lines for every compiler
//! family; the header's values as Rust) are tested here.

#[path = "../../build_support/boundary.rs"]
pub mod boundary;
#[path = "../../build_support/cxx.rs"]
pub mod cxx;

// The driver compiles the Visual Studio discovery on Windows only; it is
// tested everywhere.
#[path = "../../build_support/cxx/msvc.rs"]
pub mod msvc;

#[cfg(test)]
mod boundary_tests;
#[cfg(test)]
mod tests;

#[cfg(test)]
mod package;

#[cfg(test)]
mod jobserver;

#[cfg(test)]
mod msvc_tests;

#[cfg(test)]
mod cargo_builds;
