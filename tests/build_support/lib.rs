//! `build_support/cxx.rs`, the C++ driver that build scripts include, and
//! `build_support/boundary.rs`, the reader of the C boundary's values, as a
//! library of their own: cargo never runs a build script's tests, so their
//! pure functions (variables, tools, command lines for every compiler
//! family; the header's values as Rust) are tested here.

#[path = "../../build_support/boundary.rs"]
pub mod boundary;
#[path = "../../build_support/cxx.rs"]
pub mod cxx;

#[cfg(test)]
mod boundary_tests;
#[cfg(test)]
mod tests;

#[cfg(test)]
mod package;
