//! zendal-expand, the tool: its logic is the C++ CLI (tools/zendal_expand.cpp),
//! compiled by build.rs; both binaries hand it their arguments.

use std::ffi::{c_char, c_int, CString};

extern "C" {
    fn zendal_expand_main(argc: c_int, argv: *const *const c_char, version: *const c_char) -> c_int;
}

/// Runs zendal-expand with this process's arguments and exits with its status:
/// 0 when clean, 1 after any diagnostic, 2 on a usage or I/O error.
pub fn main() -> ! {
    let arguments: Vec<CString> = std::env::args_os().map(|argument| c_string(&argument)).collect();
    let pointers: Vec<*const c_char> = arguments.iter().map(|argument| argument.as_ptr()).collect();
    let version = CString::new(env!("CARGO_PKG_VERSION")).expect("no NUL in a version");
    let count = c_int::try_from(pointers.len()).expect("fewer arguments than c_int holds");
    // SAFETY: `pointers` holds `count` NUL-terminated strings that outlive the
    // call, as does `version`; the C++ side never unwinds.
    let status = unsafe { zendal_expand_main(count, pointers.as_ptr(), version.as_ptr()) };
    std::process::exit(status)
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
