//! zendal-expand, the tool: its logic is the C++ CLI (tools/zendal_expand.cpp),
//! compiled by build.rs; both binaries hand it their arguments. As the cargo
//! subcommand it first asks cargo which crates to check (`cargo metadata`)
//! and the compiler what this host's configuration is (`rustc --print cfg`),
//! which is portable to do here and not in C++, and hands the C++ the crate
//! roots and their configuration as arguments.

mod cargo;
mod json;

use std::ffi::{c_char, c_int, CString, OsString};

extern "C" {
    fn zendal_expand_main(argc: c_int, argv: *const *const c_char, version: *const c_char) -> c_int;
}

/// Runs zendal-expand with this process's arguments and exits with its status:
/// 0 when clean, 1 after any diagnostic, 2 on a usage or I/O error.
pub fn main() -> ! {
    let arguments: Vec<OsString> = std::env::args_os().collect();
    std::process::exit(run_cpp(&arguments))
}

/// `cargo zendal-expand`: with `--check` or `--json` and no file, checks the
/// crates cargo would build (see `cargo.rs`); otherwise as `zendal-expand`.
/// Exits with the same statuses.
pub fn cargo_main() -> ! {
    let mut arguments: Vec<OsString> = std::env::args_os().skip(1).collect();
    // Cargo runs `cargo-zendal-expand zendal-expand ARGS`; run by hand, the name may be missing.
    if arguments.first().is_some_and(|first| first == "zendal-expand") {
        let _ = arguments.remove(0);
    }
    std::process::exit(cargo::run(arguments))
}

/// Runs the C++ tool over `arguments` (the program name first); its status.
fn run_cpp(arguments: &[OsString]) -> i32 {
    let arguments: Vec<CString> = arguments.iter().map(|argument| c_string(argument)).collect();
    let pointers: Vec<*const c_char> = arguments.iter().map(|argument| argument.as_ptr()).collect();
    let version = CString::new(env!("CARGO_PKG_VERSION")).expect("no NUL in a version");
    let count = c_int::try_from(pointers.len()).expect("fewer arguments than c_int holds");
    // SAFETY: `pointers` holds `count` NUL-terminated strings that outlive the
    // call, as does `version`; the C++ side never unwinds.
    unsafe { zendal_expand_main(count, pointers.as_ptr(), version.as_ptr()) }
}

/// An argument as the C++ side reads it: its bytes on Unix, its UTF-8 text
/// elsewhere. An argument holds no NUL, which the OS cannot pass.
fn c_string(argument: &std::ffi::OsStr) -> CString {
    #[cfg(unix)]
    let bytes = std::os::unix::ffi::OsStrExt::as_bytes(argument).to_vec();
    #[cfg(not(unix))]
    let bytes = argument.to_string_lossy().into_owned().into_bytes();
    CString::new(bytes).expect("an argument holds no NUL")
}
