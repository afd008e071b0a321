//! `build_support/cxx.rs`, the C++ driver that build scripts include, as a
//! library of its own: cargo never runs a build script's tests, so its pure
//! functions (variables, tools, command lines for every compiler family) are
//! tested here.

#[path = "../../build_support/cxx.rs"]
pub mod cxx;

// The driver compiles the Visual Studio discovery on Windows only; it is
// tested everywhere.
#[path = "../../build_support/cxx/msvc.rs"]
pub mod msvc;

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
