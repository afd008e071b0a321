//! Compiling C++ sources into a static library from a build script, by the
//! conventions of the cc crate, without depending on it.
//!
//! A build script includes this file with `#[path]` and calls [`build`] with
//! its [`Library`]: the unity units to compile, read from their lists.
//! Everything that depends only on the environment and the target (which
//! variables are read, the compiler and its family, every command line) is a
//! pure function of an [`Env`], so it is unit-tested for every compiler family,
//! MSVC's included, on any machine (`tests/build_support`). [`build`] is the
//! only part that runs anything.
//!
//! Every command runs in the library's root with paths relative to it, and
//! a unit is its sources named on the command line rather than a file
//! written for it, so the command lines and what they read are the same
//! wherever the package is checked out and wherever its target directory
//! is: a compiler cache hits across both.
//!
//! Environment, each variable looked up as the cc crate does (see [`Env::var`]):
//!
//! - `CXX`: the compiler, optionally behind a wrapper (`ccache g++`) and with
//!   leading arguments (`clang++ -stdlib=libc++`); default `c++`, or `cl.exe`
//!   for an MSVC target, taken from the newest Visual Studio when it is not
//!   on `PATH` (`msvc`).
//! - `RUSTC_WRAPPER`: the compiler's wrapper too when it is sccache or
//!   cachepot and `CXX` names none.
//! - `CXXFLAGS`: extra flags, split on whitespace, after ours so they win;
//!   every form found is appended, the most specific last.
//! - `CRATE_CC_NO_DEFAULTS`: set, only the flags the library needs are given
//!   (see [`compile_flags`]).
//! - `AR`: the archiver, taken whole; default `ar`, or `lib.exe` (`llvm-lib`
//!   with clang-cl).
//! - `CXXSTDLIB`: the C++ standard library to link; empty links none. Default
//!   `c++` on Apple and the BSDs, none with MSVC, else `stdc++`.
//! - From cargo: `TARGET`, `HOST`, `OPT_LEVEL`, `DEBUG`, `CARGO_MAKEFLAGS`
//!   (its jobserver), `NUM_JOBS`, `CARGO_CFG_TARGET_*`, `OUT_DIR`.

#[path = "cxx/jobserver.rs"]
pub(crate) mod jobserver;
// cl's dialect (cl and clang-cl) makes objects only a Windows host links, and
// a build script runs on the host it was built for, so only Windows compiles
// it: each `#[cfg(any(windows, test))]` below marks a part of it. The tests
// compile it on every host, so every family's command lines are tested
// anywhere.
// Visual Studio is looked for on Windows only, so only Windows compiles
// the search (a build script elsewhere compiles faster); its tests include
// the file themselves.
#[cfg(windows)]
#[path = "cxx/msvc.rs"]
mod msvc;

use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::{Command, Output, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread::Thread;

/// The build environment: a lookup of variables, so that tests can pass a table.
pub(crate) struct Env<'a> {
    vars: &'a dyn Fn(&str) -> Option<String>,
}

impl<'a> Env<'a> {
    pub(crate) fn new(vars: &'a dyn Fn(&str) -> Option<String>) -> Self {
        Env { vars }
    }

    fn get(&self, name: &str) -> Option<String> {
        (self.vars)(name)
    }

    /// The names under which the cc crate looks for `base`, most specific
    /// first: `base_<target>`, `base_<target_with_underscores>`, `HOST_base`
    /// (or `TARGET_base` when cross-compiling), `base`. A proc macro is
    /// always built for the host, so its build script reads `HOST_base`.
    pub(crate) fn names(&self, base: &str) -> [String; 4] {
        let target = self.get("TARGET").unwrap_or_default();
        let kind = if self.get("HOST") == self.get("TARGET") { "HOST" } else { "TARGET" };
        [
            concat(&[base, "_", &target]),
            concat(&[base, "_", &underscored(&target)]),
            concat(&[kind, "_", base]),
            base.to_string(),
        ]
    }

    /// The first of `names(base)` that is set.
    pub(crate) fn var(&self, base: &str) -> Option<String> {
        // Each loop over the names borrows them: an array iterated by value
        // compiles an iterator (and its drop) of its own.
        for name in &self.names(base) {
            if let Some(value) = self.get(name) {
                return Some(value);
            }
        }
        None
    }

    /// Every one of `names(base)` that is set, split on whitespace and
    /// appended, the most specific last (as the cc crate reads flags).
    pub(crate) fn flags(&self, base: &str) -> Vec<String> {
        let names = self.names(base);
        let mut flags = Vec::new();
        let mut at = names.len();
        while at > 0 {
            at -= 1;
            if let Some(value) = self.get(&names[at]) {
                flags.append(&mut words(&value));
            }
        }
        flags
    }
}

// The driver's loops are written out where an iterator chain would do: each
// chain is generic code compiled anew into the build script, whose compile
// time every user's first build waits for. Text is searched byte by byte
// for the same reason (a `&str` or several-`char` pattern compiles a
// searcher of its own).

/// What lies between `open` and `close`, when `text` starts with the one
/// and ends with the other.
pub(crate) fn enclosed(text: &str, open: char, close: char) -> Option<&str> {
    match text.strip_prefix(open) {
        Some(rest) => rest.strip_suffix(close),
        None => None,
    }
}

/// `text` with every `-` an `_`.
fn underscored(text: &str) -> String {
    let mut bytes = text.as_bytes().to_vec();
    for byte in &mut bytes {
        if *byte == b'-' {
            *byte = b'_';
        }
    }
    // An ASCII byte replaced by another leaves the text UTF-8.
    String::from_utf8(bytes).unwrap_or_default()
}

/// Where `needle` first starts in `haystack`.
pub(crate) fn find(haystack: &[u8], needle: &[u8]) -> Option<usize> {
    let mut start = 0;
    while start + needle.len() <= haystack.len() {
        if haystack[start..].starts_with(needle) {
            return Some(start);
        }
        start += 1;
    }
    None
}

fn words(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    let mut rest = text;
    while let Some((word, after)) = jobserver::next_word(rest) {
        words.push(word.to_string());
        rest = after;
    }
    words
}

/// Appends `items` to `flags`.
fn push_all(flags: &mut Vec<String>, items: &[&str]) {
    for item in items {
        flags.push(item.to_string());
    }
}

/// Appends a copy of each of `items` to `list`: what cloning or extending
/// a `Vec<String>` does, as one loop (the standard clone of a vector
/// compiles an enumerating iterator into the build script).
fn push_clones(list: &mut Vec<String>, items: &[String]) {
    for item in items {
        list.push(item.clone());
    }
}

/// `parts` one after the other: what `format!` makes of text, in less of
/// the build script's compile time (each `format!` and `println!` compiles
/// the formatting of its arguments on its own; the driver's three dozen
/// cost some 1% of it). Numbers, paths and errors are given as their
/// `to_string()`.
pub(crate) fn concat(parts: &[&str]) -> String {
    let mut text = String::new();
    for part in parts {
        text.push_str(part);
    }
    text
}

/// Tells cargo `cargo:` and `parts` on a line of its own: the build
/// script's one `println!`.
fn say(parts: &[&str]) {
    println!("cargo:{}", concat(parts));
}

/// `parts` with `separator` between them: what `[String]::join` gives, in
/// less of the build script's compile time (the standard one is generic
/// over separators of every length).
fn joined(parts: &[String], separator: &str) -> String {
    let mut text = String::new();
    let mut first = true;
    for part in parts {
        if !first {
            text.push_str(separator);
        }
        text.push_str(part);
        first = false;
    }
    text
}

/// What the target asks of the build, read from cargo's variables.
///
/// The driver's types derive what the build script uses of them, and the
/// tests' comparisons and messages under `cfg(test)` only: each derive is
/// code the build script would compile for nothing.
#[cfg_attr(test, derive(Debug, Clone, PartialEq, Eq))]
pub(crate) struct Target {
    /// Read by the Visual Studio search, on Windows.
    #[cfg_attr(not(windows), allow(dead_code))]
    pub(crate) triple: String,
    pub(crate) msvc: bool,
    pub(crate) windows: bool,
    /// The C++ standard library cc links by default on this OS is libc++.
    pub(crate) libcxx: bool,
    /// The C runtime is linked statically: which one cl is told to use.
    #[cfg(any(windows, test))]
    pub(crate) crt_static: bool,
}

impl Target {
    pub(crate) fn from_env(env: &Env<'_>) -> Target {
        let get = |name: &str| env.get(name).unwrap_or_default();
        let os = get("CARGO_CFG_TARGET_OS");
        Target {
            triple: get("TARGET"),
            msvc: get("CARGO_CFG_TARGET_ENV") == "msvc",
            windows: os == "windows",
            libcxx: matches!(os.as_str(), "macos" | "ios" | "tvos" | "watchos" | "visionos" | "freebsd" | "openbsd"),
            #[cfg(any(windows, test))]
            crt_static: has_word(&get("CARGO_CFG_TARGET_FEATURE"), "crt-static"),
        }
    }
}

/// Whether `word` is one of the comma-separated words of `list`.
#[cfg(any(windows, test))]
fn has_word(list: &str, word: &str) -> bool {
    for item in list.split(',') {
        if item == word {
            return true;
        }
    }
    false
}

/// A program to run: an optional wrapper (a compiler cache), the program,
/// and arguments that come with it.
#[cfg_attr(test, derive(Debug, Clone, PartialEq, Eq))]
pub(crate) struct Tool {
    pub(crate) wrapper: Option<String>,
    pub(crate) program: String,
    pub(crate) args: Vec<String>,
}

impl Tool {
    /// Reads a variable's value as the cc crate does: an existing path as a
    /// whole (it may hold spaces), otherwise words, the first one a wrapper
    /// when it names a known compiler cache.
    pub(crate) fn parse(value: &str, exists: &dyn Fn(&str) -> bool) -> Option<Tool> {
        let value = value.trim();
        if value.is_empty() {
            return None;
        }
        if exists(value) {
            return Some(Tool { wrapper: None, program: value.to_string(), args: Vec::new() });
        }
        let mut args = words(value);
        let first = args.remove(0);
        let known_wrapper = matches!(stem(&first).as_str(), "ccache" | "distcc" | "sccache" | "icecc" | "cachepot" | "buildcache");
        if known_wrapper && !args.is_empty() {
            let program = args.remove(0);
            return Some(Tool { wrapper: Some(first), program, args });
        }
        Some(Tool { wrapper: None, program: first, args })
    }

    fn named(program: &str) -> Tool {
        Tool { wrapper: None, program: program.to_string(), args: Vec::new() }
    }

    /// The command line: wrapper, program, its own arguments, then `args`.
    pub(crate) fn command_line(&self, args: &[String]) -> Vec<String> {
        let mut line = Vec::new();
        if let Some(wrapper) = &self.wrapper {
            line.push(wrapper.clone());
        }
        line.push(self.program.clone());
        push_clones(&mut line, &self.args);
        push_clones(&mut line, args);
        line
    }
}

/// A program's file name without directory or extension, lower-cased:
/// `C:\VC\bin\CL.EXE` is `cl`.
fn stem(program: &str) -> String {
    let bytes = program.as_bytes();
    let mut start = bytes.len();
    while start > 0 && bytes[start - 1] != b'/' && bytes[start - 1] != b'\\' {
        start -= 1;
    }
    let name = &program[start..];
    let name = name.strip_suffix(".exe").or_else(|| name.strip_suffix(".EXE")).unwrap_or(name);
    name.to_ascii_lowercase()
}

/// The first of `base`'s forms that names a tool, and that form's name.
fn tool_var(env: &Env<'_>, base: &str, exists: &dyn Fn(&str) -> bool) -> Option<(Tool, String)> {
    for name in &env.names(base) {
        if let Some(value) = env.get(name) {
            if let Some(tool) = Tool::parse(&value, exists) {
                return Some((tool, name.clone()));
            }
        }
    }
    None
}

/// The compiler: `CXX` in any of its forms, else the target's default.
/// Returns the tool and the variable it came from (for messages). A wrapper
/// named in `CXX` wins; else `RUSTC_WRAPPER` wraps the compiler too when it
/// is sccache or cachepot, the wrappers that cache C++ as well, as the cc
/// crate does.
pub(crate) fn compiler(env: &Env<'_>, target: &Target, exists: &dyn Fn(&str) -> bool) -> (Tool, String) {
    let (mut tool, var) = match tool_var(env, "CXX", exists) {
        Some(found) => found,
        None => (Tool::named(if target.msvc { "cl.exe" } else { "c++" }), "CXX".to_string()),
    };
    if tool.wrapper.is_none() {
        if let Some(wrapper) = env.get("RUSTC_WRAPPER") {
            if matches!(stem(&wrapper).as_str(), "sccache" | "cachepot") {
                tool.wrapper = Some(wrapper);
            }
        }
    }
    (tool, var)
}

/// The two command-line dialects: gcc's (gcc, clang, Apple clang) and cl's.
#[derive(Clone, Copy)]
#[cfg_attr(test, derive(Debug, PartialEq, Eq))]
pub(crate) enum Dialect {
    Gnu,
    #[cfg(any(windows, test))]
    Msvc,
}

impl Dialect {
    /// The dialect a compiler speaks, from its name: `cl` and `clang-cl`
    /// speak cl's, anything else gcc's.
    #[cfg(any(windows, test))]
    pub(crate) fn of(tool: &Tool) -> Dialect {
        let name = stem(&tool.program);
        if name == "cl" || name.ends_with("clang-cl") || name.starts_with("clang-cl-") {
            Dialect::Msvc
        } else {
            Dialect::Gnu
        }
    }

    /// Elsewhere every compiler is asked in gcc's dialect.
    #[cfg(not(any(windows, test)))]
    pub(crate) fn of(_: &Tool) -> Dialect {
        Dialect::Gnu
    }
}

#[derive(Clone, Copy)]
#[cfg_attr(test, derive(Debug, PartialEq, Eq))]
pub(crate) enum Family {
    Gcc,
    Clang,
    AppleClang,
    #[cfg(any(windows, test))]
    Msvc,
    #[cfg(any(windows, test))]
    ClangCl,
}

impl Family {
    pub(crate) fn dialect(self) -> Dialect {
        match self {
            #[cfg(any(windows, test))]
            Family::Msvc | Family::ClangCl => Dialect::Msvc,
            _ => Dialect::Gnu,
        }
    }
}

/// A file that, preprocessed in C++20 mode, names the compiler family and
/// whether C++20 is on: one `zendal-probe FAMILY CPLUSPLUS` line.
pub(crate) const PROBE_SOURCE: &str = "\
#if defined(_MSC_VER) && defined(__clang__)
zendal-probe clang-cl _MSVC_LANG
#elif defined(_MSC_VER)
zendal-probe msvc _MSVC_LANG
#elif defined(__clang__) && defined(__apple_build_version__)
zendal-probe apple-clang __cplusplus
#elif defined(__clang__)
zendal-probe clang __cplusplus
#elif defined(__GNUC__)
zendal-probe gcc __cplusplus
#else
zendal-probe unknown __cplusplus
#endif
";

/// The arguments that preprocess `probe` to standard output with C++20 on.
pub(crate) fn probe_args(dialect: Dialect, probe: &Path) -> Vec<String> {
    let probe = probe.display().to_string();
    match dialect {
        Dialect::Gnu => vec!["-std=c++20".into(), "-E".into(), probe],
        #[cfg(any(windows, test))]
        Dialect::Msvc => vec!["/nologo".into(), "/std:c++20".into(), "/EP".into(), probe],
    }
}

/// Why a compiler cannot build the library, read from the probe.
#[cfg_attr(test, derive(Debug, Clone, PartialEq, Eq))]
pub(crate) enum ProbeError {
    /// The probe did not print its line (the compiler rejected the flags).
    NoAnswer,
    Unknown,
    /// Preprocessed with C++20 requested, the language version was older.
    NotCxx20(u64),
}

/// Reads the probe's output.
pub(crate) fn parse_probe(output: &str) -> Result<Family, ProbeError> {
    let mut answer = None;
    let mut rest = output;
    while let Some((line, after)) = jobserver::next_line(rest) {
        rest = after;
        answer = answer.or(line.trim().strip_prefix("zendal-probe "));
    }
    let (family, rest) = jobserver::next_word(answer.ok_or(ProbeError::NoAnswer)?).unwrap_or(("", ""));
    let family = match family {
        "gcc" => Family::Gcc,
        "clang" => Family::Clang,
        "apple-clang" => Family::AppleClang,
        #[cfg(any(windows, test))]
        "msvc" => Family::Msvc,
        #[cfg(any(windows, test))]
        "clang-cl" => Family::ClangCl,
        _ => return Err(ProbeError::Unknown),
    };
    let version = jobserver::parse_u64(jobserver::next_word(rest).unwrap_or(("", "")).0.trim_end_matches('L'), 10).ok_or(ProbeError::NoAnswer)?;
    // gcc 10 gives 201709 with -std=c++20; anything past C++17 is C++20 mode.
    if version <= 201703 {
        return Err(ProbeError::NotCxx20(version));
    }
    Ok(family)
}

/// How the library is compiled, from cargo's profile variables.
#[cfg_attr(test, derive(Debug, Clone, PartialEq, Eq))]
pub(crate) struct Profile {
    /// `OPT_LEVEL`: 0, 1, 2, 3, s or z.
    pub(crate) opt_level: String,
    /// `DEBUG`: whether the profile has debug information.
    pub(crate) debug: bool,
    /// The flags that the cc crate leaves out when `CRATE_CC_NO_DEFAULTS` is
    /// set (to any value, as cc reads it) are given.
    pub(crate) defaults: bool,
}

impl Profile {
    pub(crate) fn from_env(env: &Env<'_>) -> Profile {
        Profile {
            opt_level: env.get("OPT_LEVEL").unwrap_or("0".into()),
            debug: match env.get("DEBUG") {
                Some(d) => d != "false" && d != "0" && d != "none",
                None => false,
            },
            defaults: env.get("CRATE_CC_NO_DEFAULTS").is_none(),
        }
    }
}

/// The flags every unit is compiled with, before `CXXFLAGS`; paths are
/// relative to `root`, where the compiler runs.
///
/// What the library needs is always given: the language version, the
/// exception model and source encoding (cl), the include directory (the
/// root), its warnings, hidden symbols and, with Apple clang, the standard
/// library that is linked. What the cc crate gives by default is left out
/// with `CRATE_CC_NO_DEFAULTS`: the optimisation level, debug information,
/// position-independent code, function and data sections, and cl's C
/// runtime (`/MD`, `/MT`). `/nologo` stays: without it cl's banner would
/// come out as a warning.
pub(crate) fn compile_flags(family: Family, target: &Target, profile: &Profile, root: &Path) -> Vec<String> {
    let mut flags: Vec<String> = Vec::new();
    let defaults = profile.defaults;
    match family.dialect() {
        Dialect::Gnu => {
            push_all(&mut flags, &["-std=c++20", "-Wall", "-Wextra"]);
            if defaults {
                push_all(&mut flags, &["-ffunction-sections", "-fdata-sections"]);
            }
            if !target.windows {
                if defaults {
                    flags.push("-fPIC".into());
                }
                flags.push("-fvisibility=hidden".into());
            }
            if matches!(family, Family::AppleClang) {
                flags.push("-stdlib=libc++".into());
            }
            if defaults {
                flags.append(&mut gnu_profile_flags(family, profile, root));
            }
            flags.push("-I.".into());
        }
        #[cfg(any(windows, test))]
        Dialect::Msvc => {
            push_all(&mut flags, &["/nologo", "/std:c++20", "/EHsc", "/utf-8", "/W3"]);
            if defaults {
                // Rust links the C runtime dynamically unless crt-static is
                // on; both sides must agree.
                flags.push(if target.crt_static { "/MT" } else { "/MD" }.into());
                flags.push(
                    match profile.opt_level.as_str() {
                        "0" => "/Od",
                        "1" | "s" | "z" => "/O1",
                        _ => "/O2",
                    }
                    .into(),
                );
                if profile.debug {
                    flags.push("/Z7".into());
                }
            }
            flags.push("/I.".into());
        }
    }
    flags
}

/// gcc's and clang's optimisation level and debug information for `profile`.
fn gnu_profile_flags(family: Family, profile: &Profile, root: &Path) -> Vec<String> {
    let mut flags = vec![match profile.opt_level.as_str() {
        // Without debug information (a dependency's build, by default) gcc's
        // -Og compiles this library no slower than -O0, and its code expands
        // a crate's invocations markedly faster (README, "Benchmarks"). With
        // -g it costs more than -O0 does, and clang's -Og is -O1, at nearly
        // three times -O0's compile time: both keep -O0.
        "0" if matches!(family, Family::Gcc) && !profile.debug => "-Og".into(),
        "0" => "-O0".into(),
        "s" => "-Os".into(),
        // gcc has no -Oz before gcc 12; -Os is its smallest.
        "z" if matches!(family, Family::Gcc) => "-Os".into(),
        level => concat(&["-O", level]),
    }];
    if profile.debug {
        flags.push("-g".into());
        // The only absolute path debug information would hold is the
        // directory the compiler ran in. clang is told to write `.`; gcc
        // has no such flag and maps the root to `.` instead, which ccache
        // reads (it hits across checkouts) but sccache hashes as written.
        flags.push(match family {
            Family::Gcc => concat(&["-fdebug-prefix-map=", &root.display().to_string(), "=."]),
            _ => "-fdebug-compilation-dir=.".into(),
        });
    }
    flags
}

/// Every flag a unit is compiled with after the compiler's own arguments:
/// ours, then `CXXFLAGS` in all its forms, then what must follow the user's
/// flags for the proc macro to load.
pub(crate) fn unit_flags(env: &Env<'_>, cxx: &Tool, family: Family, target: &Target, root: &Path) -> Vec<String> {
    let mut flags = compile_flags(family, target, &Profile::from_env(env), root);
    flags.append(&mut env.flags("CXXFLAGS"));
    let mut given = Vec::new();
    push_clones(&mut given, &cxx.args);
    push_clones(&mut given, &flags);
    if let Some(off) = lto_off(family, &given) {
        flags.push(off);
    }
    flags
}

/// The flag that turns link-time optimisation off again when the flags so
/// far turn it on (the last of `-flto`, `-flto=...` and `-fno-lto` wins, or
/// of `/GL` and `/GL-`). The proc macro is linked by rustc, which never runs
/// the C++ compiler's link-time optimiser: an LTO object holds compiler IR
/// (gcc's slim objects, clang's bitcode, MSVC's `/GL` objects) instead of
/// machine code, and a proc macro linked from it cannot load.
pub(crate) fn lto_off(family: Family, flags: &[String]) -> Option<String> {
    match family {
        Family::Gcc | Family::Clang | Family::AppleClang if last_lto(flags, gnu_lto) => Some("-fno-lto".into()),
        #[cfg(any(windows, test))]
        Family::ClangCl if last_lto(flags, gnu_lto) || last_lto(flags, cl_lto) => Some("-fno-lto".into()),
        #[cfg(any(windows, test))]
        Family::Msvc if last_lto(flags, cl_lto) => Some("/GL-".into()),
        _ => None,
    }
}

/// Whether the last of `flags` that `lto` reads turns link-time
/// optimisation on (none: off).
fn last_lto(flags: &[String], lto: fn(&str) -> Option<bool>) -> bool {
    let mut at = flags.len();
    while at > 0 {
        at -= 1;
        if let Some(on) = lto(&flags[at]) {
            return on;
        }
    }
    false
}

/// gcc's and clang's: `-flto`, `-flto=...` on, `-fno-lto` off.
fn gnu_lto(flag: &str) -> Option<bool> {
    match flag {
        "-fno-lto" => Some(false),
        _ if flag == "-flto" || flag.starts_with("-flto=") => Some(true),
        _ => None,
    }
}

/// cl's: `/GL` on, `/GL-` off.
#[cfg(any(windows, test))]
fn cl_lto(flag: &str) -> Option<bool> {
    match flag {
        "/GL" | "-GL" => Some(true),
        "/GL-" | "-GL-" => Some(false),
        _ => None,
    }
}

/// What an object holds instead of machine code, if it is an LTO object:
/// LLVM bitcode (plain or wrapped), gcc's slim LTO objects (which define
/// `__gnu_lto_slim`), or MSVC's `/GL` objects (an anonymous object header).
pub(crate) fn lto_only_object(bytes: &[u8]) -> Option<&'static str> {
    if bytes.starts_with(b"BC\xC0\xDE") || bytes.starts_with(&[0xDE, 0xC0, 0x17, 0x0B]) {
        return Some("LLVM bitcode");
    }
    if bytes.starts_with(&[0, 0, 0xFF, 0xFF]) {
        return Some("MSVC link-time code generation data");
    }
    if find(bytes, b"__gnu_lto_slim").is_some() {
        return Some("GCC's link-time optimisation data");
    }
    None
}

/// The arguments that compile a unit of `sources` (not empty) into
/// `object`, after the flags: every source but the last included before the
/// last (`-include`, `/FI`), which is what a unity file of them would
/// compile, in the same order, without a file whose path would differ from
/// one target directory to the next.
pub(crate) fn compile_args(dialect: Dialect, sources: &[PathBuf], object: &Path) -> Vec<String> {
    let (last, first) = sources.split_last().expect("a unit has sources");
    let mut args = Vec::new();
    for source in first {
        match dialect {
            Dialect::Gnu => {
                args.push("-include".into());
                args.push(source.display().to_string());
            }
            #[cfg(any(windows, test))]
            Dialect::Msvc => args.push(concat(&["/FI", &source.display().to_string()])),
        }
    }
    let (compile, output) = match dialect {
        Dialect::Gnu => ("-c", "-o"),
        #[cfg(any(windows, test))]
        Dialect::Msvc => ("/c", "/Fo"),
    };
    args.push(compile.into());
    args.push(last.display().to_string());
    // cl takes the object's name in the same argument as its flag.
    match dialect {
        Dialect::Gnu => {
            args.push(output.into());
            args.push(object.display().to_string());
        }
        #[cfg(any(windows, test))]
        Dialect::Msvc => args.push(concat(&[output, &object.display().to_string()])),
    }
    args
}

/// The archiver: the first form of `AR` that is not blank, taken whole as
/// the cc crate takes it (no wrapper, no arguments), else the family's.
pub(crate) fn archiver(env: &Env<'_>, family: Family) -> Tool {
    for name in &env.names("AR") {
        match env.get(name) {
            Some(value) if !value.trim().is_empty() => return Tool::named(&value),
            _ => {}
        }
    }
    Tool::named(match family {
        #[cfg(any(windows, test))]
        Family::Msvc => "lib.exe",
        #[cfg(any(windows, test))]
        Family::ClangCl => "llvm-lib",
        _ => "ar",
    })
}

/// The arguments that archive `objects` into `archive`.
pub(crate) fn archive_args(dialect: Dialect, archive: &Path, objects: &[PathBuf]) -> Vec<String> {
    let mut args = match dialect {
        Dialect::Gnu => vec!["crs".to_string(), archive.display().to_string()],
        #[cfg(any(windows, test))]
        Dialect::Msvc => vec!["/nologo".to_string(), concat(&["/OUT:", &archive.display().to_string()])],
    };
    for object in objects {
        args.push(object.display().to_string());
    }
    args
}

/// The file names of an object and of the archive named `name`.
pub(crate) fn object_file(dialect: Dialect, unit: &str) -> String {
    match dialect {
        Dialect::Gnu => concat(&[unit, ".o"]),
        #[cfg(any(windows, test))]
        Dialect::Msvc => concat(&[unit, ".obj"]),
    }
}

pub(crate) fn archive_file(dialect: Dialect, name: &str) -> String {
    match dialect {
        Dialect::Gnu => concat(&["lib", name, ".a"]),
        #[cfg(any(windows, test))]
        Dialect::Msvc => concat(&[name, ".lib"]),
    }
}

/// The C++ standard library to link, if any: `CXXSTDLIB` (empty for none),
/// else none with MSVC (its runtime brings it), libc++ where the platform's
/// compiler uses it, libstdc++ elsewhere.
pub(crate) fn stdlib(env: &Env<'_>, target: &Target) -> Option<String> {
    if let Some(value) = env.var("CXXSTDLIB") {
        let value = value.trim();
        return if value.is_empty() { None } else { Some(value.to_string()) };
    }
    if target.msvc {
        None
    } else if target.libcxx {
        Some("c++".into())
    } else {
        Some("stdc++".into())
    }
}

/// How many compilers may run at once without a jobserver: `NUM_JOBS`, at
/// least one. (Read as u64, the one integer type the build script parses,
/// and capped to usize by a cast where `usize::try_from` compiled a module.)
pub(crate) fn jobs(env: &Env<'_>) -> usize {
    let jobs = match env.get("NUM_JOBS") {
        Some(n) => jobserver::parse_u64(&n, 10).unwrap_or(1).max(1),
        None => 1,
    };
    jobs.min(usize::MAX as u64) as usize
}

/// A unity unit: one translation unit of `sources`, in order, relative to
/// the library's root.
pub(crate) struct Unit {
    pub(crate) name: String,
    pub(crate) sources: Vec<PathBuf>,
}

/// What to build: `lib<name>.a` (or `<name>.lib`) from `units`, compiled in
/// `root`; a change to `inputs` (files or folders under `root`) builds it
/// again.
pub(crate) struct Library {
    pub(crate) name: String,
    pub(crate) root: PathBuf,
    pub(crate) units: Vec<Unit>,
    pub(crate) inputs: Vec<PathBuf>,
}

impl Library {
    /// The library of the units that the lists at `unit_lists` (relative to
    /// `root`) name, each list's pieces grouped for cargo's job limit
    /// (`NUM_JOBS`, see [`group_units`]), with the lists themselves among its
    /// inputs. A list that cannot be read ends the build.
    pub(crate) fn from_lists(name: &str, root: PathBuf, unit_lists: &[&str], inputs: &[&str]) -> Library {
        let jobs = jobs(&Env::new(&process_var));
        let mut units = Vec::new();
        let mut watched = Vec::new();
        for input in inputs {
            watched.push(PathBuf::from(input));
        }
        let sources_in = |folder: &str| sources_in(&root, folder);
        for list in unit_lists {
            let text = read_text(&root, list);
            let pieces = match read_units(&text, &sources_in) {
                Ok(pieces) => pieces,
                Err(e) => fail(&concat(&[list, ": ", &e])),
            };
            units.append(&mut group_units(pieces, jobs));
            watched.push(PathBuf::from(list));
        }
        Library { name: name.to_string(), root, units, inputs: watched }
    }
}

/// Groups `pieces` (a list's units, in order) into units of consecutive
/// pieces for a build that runs at most `jobs` compilers at once: as few
/// units as keep the largest one as small as `jobs` units can, so that
/// every unit compiles at once and none pays the headers for nothing (eight
/// pieces on six jobs make four units of two, not two of one beside four of
/// two). The grouping depends on the list and `jobs` alone, so the same
/// build elsewhere compiles the same units and a compiler cache hits; a
/// unit of several pieces is named for its first and last.
pub(crate) fn group_units(pieces: Vec<Unit>, jobs: usize) -> Vec<Unit> {
    let per_unit = pieces.len().div_ceil(jobs.max(1)).max(1);
    let mut units: Vec<Unit> = Vec::new();
    let mut first = String::new();
    let mut count = 0;
    for mut piece in pieces {
        if count % per_unit == 0 {
            first = piece.name.clone();
            units.push(piece);
        } else if let Some(unit) = units.last_mut() {
            unit.sources.append(&mut piece.sources);
            unit.name = concat(&[&first, "-", &piece.name]);
        }
        count += 1;
    }
    units
}

/// Reads unity units from `manifest`: a `[name]` line starts a unit, every
/// other non-empty line not starting with `#` is a source path relative to
/// the library's root, or a folder (ending in `/`) standing for every `.cpp`
/// file directly in it, as `sources_in` lists them. No source is in two units.
pub(crate) fn read_units(
    manifest: &str,
    sources_in: &dyn Fn(&str) -> Result<Vec<PathBuf>, String>,
) -> Result<Vec<Unit>, String> {
    let mut units: Vec<Unit> = Vec::new();
    let mut rest = manifest;
    while let Some((line, after)) = jobserver::next_line(rest) {
        rest = after;
        let line = line.trim();
        if line.is_empty() || line.starts_with('#') {
            continue;
        }
        if let Some(name) = enclosed(line, '[', ']') {
            last_has_sources(&units)?;
            units.push(Unit { name: name.to_string(), sources: Vec::new() });
            continue;
        }
        let Some(unit) = units.last_mut() else { return Err(concat(&["`", line, "` comes before any [unit]"])) };
        if line.ends_with('/') {
            unit.sources.append(&mut sources_in(line)?);
        } else {
            unit.sources.push(PathBuf::from(line));
        }
    }
    last_has_sources(&units)?;
    // A few dozen sources: comparing each with those before it compiles to
    // less of the build script than a set would. Paths are compared with
    // `cmp`, which is equal exactly when `==` is (component by component),
    // where `==` would compile a reversed-iterator comparison of its own.
    let mut seen: Vec<&PathBuf> = Vec::new();
    for unit in &units {
        for source in &unit.sources {
            for earlier in &seen {
                if matches!(source.cmp(earlier), std::cmp::Ordering::Equal) {
                    return Err(concat(&[&source.display().to_string(), " is in two units"]));
                }
            }
            seen.push(source);
        }
    }
    Ok(units)
}

/// The last unit read so far, if any, names a source.
fn last_has_sources(units: &[Unit]) -> Result<(), String> {
    match units.last() {
        Some(unit) if unit.sources.is_empty() => Err(concat(&["[", &unit.name, "] names no source"])),
        _ => Ok(()),
    }
}

/// Every `.cpp` file directly in `folder` (relative to `root`), relative to
/// `root`, in the order of their names: a unit names each folder it takes.
pub(crate) fn sources_in(root: &Path, folder: &str) -> Result<Vec<PathBuf>, String> {
    let cannot = |e: std::io::Error| concat(&["cannot list ", folder, ": ", &e.to_string()]);
    let entries = match std::fs::read_dir(root.join(folder)) {
        Ok(entries) => entries,
        Err(e) => return Err(cannot(e)),
    };
    let mut found: Vec<PathBuf> = Vec::new();
    for entry in entries {
        let name = match entry {
            Ok(entry) => entry.file_name().to_string_lossy().into_owned(),
            Err(e) => return Err(cannot(e)),
        };
        // Forward slashes, the same on every host, so the command lines are too.
        if name.ends_with(".cpp") && root.join(folder).join(&name).is_file() {
            // Kept in order as found: a dozen names, where a sort would
            // compile a sorting algorithm into the build script.
            let path = PathBuf::from(concat(&[folder, &name]));
            let mut at = found.len();
            while at > 0 && found[at - 1] >= path {
                at -= 1;
            }
            found.insert(at, path);
        }
    }
    Ok(found)
}

/// The variables whose change builds the library again: every form of the
/// ones this driver reads, and `CRATE_CC_NO_DEFAULTS`.
fn tracked_vars(env: &Env<'_>) -> Vec<String> {
    let mut names = vec!["CRATE_CC_NO_DEFAULTS".to_string()];
    for base in &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        for name in &env.names(base) {
            names.push(name.clone());
        }
    }
    names
}

/// A variable of this process's environment (one that is not Unicode is
/// not set).
fn process_var(name: &str) -> Option<String> {
    std::env::var(name).ok()
}

/// Compiles and archives `library` into `OUT_DIR` and tells cargo to link it
/// and the C++ standard library. Failures end the build script with a
/// message, and nothing is printed before it; warnings become
/// `cargo:warning=` lines; what cargo is to watch comes last.
pub(crate) fn build(library: &Library) {
    let env = Env::new(&process_var);
    let exists = |path: &str| Path::new(path).is_file();
    let target = Target::from_env(&env);
    let out_dir = PathBuf::from(env.get("OUT_DIR").expect("OUT_DIR is set by cargo"));

    let (mut cxx, cxx_var) = compiler(&env, &target, &exists);
    let mut runner = Runner { dir: library.root.clone(), env: Vec::new() };
    let visual_studio = use_visual_studio(&env, &target, &mut cxx, &mut runner);
    let family = detect(&runner, &cxx, &cxx_var, &out_dir, visual_studio.as_ref().err());
    let dialect = family.dialect();
    let flags = unit_flags(&env, &cxx, family, &target, &library.root);

    let mut commands = Vec::new();
    let mut objects = Vec::new();
    for unit in &library.units {
        let object = out_dir.join(object_file(dialect, &unit.name));
        let mut args = Vec::new();
        push_clones(&mut args, &flags);
        args.append(&mut compile_args(dialect, &unit.sources, &object));
        commands.push(cxx.command_line(&args));
        objects.push(object);
    }
    run_all(&runner, &commands, Slots::from_env(&env));
    for object in &objects {
        check_machine_code(object);
    }

    let archive = out_dir.join(archive_file(dialect, &library.name));
    let _ = std::fs::remove_file(&archive);
    let mut ar = archiver(&env, family);
    if let (Ok(Some(lib)), "lib.exe") = (visual_studio, ar.program.as_str()) {
        ar.program = lib;
    }
    if let Err(failure) = runner.run(&ar.command_line(&archive_args(dialect, &archive, &objects))) {
        fail(&failure);
    }

    say(&["rustc-link-search=native=", &out_dir.display().to_string()]);
    say(&["rustc-link-lib=static=", &library.name]);
    if let Some(lib) = stdlib(&env, &target) {
        say(&["rustc-link-lib=dylib=", &lib]);
    }
    for input in &library.inputs {
        say(&["rerun-if-changed=", &library.root.join(input).display().to_string()]);
    }
    for name in tracked_vars(&env) {
        say(&["rerun-if-env-changed=", &name]);
    }
}

/// Outside a developer prompt (the compiler `cl.exe`, and not on `PATH`),
/// runs the newest Visual Studio's compiler, with the environment it needs;
/// returns its archiver, or why there is none.
#[cfg(windows)]
fn use_visual_studio(env: &Env<'_>, target: &Target, cxx: &mut Tool, runner: &mut Runner) -> Result<Option<String>, String> {
    if !target.msvc || cxx.program != "cl.exe" || msvc::on_path(std::env::var_os("PATH").as_deref(), "cl.exe") {
        return Ok(None);
    }
    let toolchain = msvc::discover(&|name| env.get(name), &env.get("HOST").unwrap_or_default(), &target.triple)?;
    runner.env = toolchain.env(&|name| std::env::var_os(name));
    cxx.program = toolchain.cl.display().to_string();
    Ok(Some(toolchain.lib.display().to_string()))
}

/// Elsewhere an MSVC target is built only from a prompt that set it up.
#[cfg(not(windows))]
fn use_visual_studio(_: &Env<'_>, _: &Target, _: &mut Tool, _: &mut Runner) -> Result<Option<String>, String> {
    Ok(None)
}

/// Runs the probe; a compiler that is missing, fails, or lacks C++20 ends
/// the build with one line that names the variable to set (and, for `cl.exe`
/// outside a developer prompt, why no Visual Studio toolchain was found).
fn detect(runner: &Runner, cxx: &Tool, var: &str, out_dir: &Path, no_msvc: Option<&String>) -> Family {
    let probe = out_dir.join("zendal_probe.cpp");
    write_if_changed(&probe, PROBE_SOURCE);
    let line = cxx.command_line(&probe_args(Dialect::of(cxx), &probe));
    let from = concat(&["from ", var, "=\"", &joined(&cxx.command_line(&[]), " "), "\""]);
    let install = "install a C++20 compiler (on Debian or Ubuntu `apt install g++`, on macOS `xcode-select --install`, \
                   on Windows Visual Studio's C++ build tools) or set CXX to one";
    let output = match runner.output(&line) {
        Ok(output) => output,
        Err(e) if e.kind() == std::io::ErrorKind::NotFound => {
            let msvc = match no_msvc {
                Some(why) => concat(&[", nor found in Visual Studio: ", why]),
                None => String::new(),
            };
            fail(&concat(&["C++ compiler `", &line[0], "` not found (", &from, ")", &msvc, "; ", install]))
        }
        Err(e) => fail(&concat(&["C++ compiler `", &line[0], "` cannot be run (", &from, "): ", &e.to_string(), "; ", install])),
    };
    match parse_probe(&String::from_utf8_lossy(&output.stdout)) {
        Ok(family) => family,
        Err(ProbeError::NotCxx20(version)) => fail(&concat(&[
            "C++ compiler `",
            &cxx.program,
            "` (",
            &from,
            ") compiles C++ only up to ",
            &version.to_string(),
            ", and this crate needs C++20; ",
            install,
        ])),
        Err(_) => fail(&concat(&[
            "C++ compiler `",
            &cxx.program,
            "` (",
            &from,
            ") cannot compile C++20: ",
            &first_line(&output),
            "; ",
            install,
        ])),
    }
}

/// Ends the build when an object holds no machine code: the proc macro would
/// link without the library and fail to load, where rustc says only that it
/// cannot find the crate.
fn check_machine_code(object: &Path) {
    let bytes = match std::fs::read(object) {
        Ok(bytes) => bytes,
        Err(e) => fail(&concat(&["cannot read ", &object.display().to_string(), ": ", &e.to_string()])),
    };
    if let Some(what) = lto_only_object(&bytes) {
        fail(&concat(&[
            "`",
            &object.display().to_string(),
            "` holds ",
            what,
            " instead of machine code, and a proc macro linked from it would not load: \
             link-time optimisation (`-flto`, `/GL`) is on after the flags this build adds, from the compiler \
             or a wrapper of it; turn it off for this crate",
        ]));
    }
}

fn first_line(output: &Output) -> String {
    let stderr = String::from_utf8_lossy(&output.stderr);
    let mut rest: &str = &stderr;
    while let Some((line, after)) = jobserver::next_line(rest) {
        rest = after;
        if !line.trim().is_empty() {
            return line.trim().to_string();
        }
    }
    "no output".to_string()
}

/// The slots compilers run in: cargo's jobserver when `CARGO_MAKEFLAGS`
/// names one that opens, else `NUM_JOBS` of this process's own. Either is a
/// pool of tokens, one taken for each running compiler, this build script
/// holding one as a running job.
///
/// Only the thread that made the slots takes tokens: the compilers' threads
/// give them back. Its own slots are therefore a count that only it lowers,
/// and it parks while the count is zero, woken by each token given back (a
/// wake that comes before it parks is kept, so none is missed). An atomic
/// and a park compile to less of the build script than a mutex and a
/// condition variable.
pub(crate) enum Slots {
    Jobserver(jobserver::Client),
    Own { free: AtomicUsize, taker: Thread },
}

impl Slots {
    pub(crate) fn from_env(env: &Env<'_>) -> Slots {
        let makeflags = env.get("CARGO_MAKEFLAGS").unwrap_or_default();
        if let Some(auth) = jobserver::parse_auth(&makeflags, cfg!(windows)) {
            if let Some(client) = jobserver::Client::open(&auth) {
                return Slots::Jobserver(client);
            }
        }
        Slots::Own { free: AtomicUsize::new(jobs(env) - 1), taker: std::thread::current() }
    }

    /// Waits for a token and returns it.
    pub(crate) fn acquire(&self) -> std::io::Result<u8> {
        match self {
            Slots::Jobserver(client) => client.acquire(),
            Slots::Own { free, .. } => {
                while free.load(Ordering::SeqCst) == 0 {
                    std::thread::park();
                }
                let _ = free.fetch_sub(1, Ordering::SeqCst);
                Ok(b'+')
            }
        }
    }

    pub(crate) fn release(&self, token: u8) -> std::io::Result<()> {
        match self {
            Slots::Jobserver(client) => client.release(token),
            Slots::Own { free, taker } => {
                let _ = free.fetch_add(1, Ordering::SeqCst);
                taker.unpark();
                Ok(())
            }
        }
    }
}

/// Runs the compile commands, each on a token, given back when it ends;
/// reports every failure together.
///
/// The token this build script holds as a running job goes back to the pool
/// first and is taken again at the end, so that every compiler, the first
/// too, runs on a token from the pool: this thread then waits for a token
/// only while a command waits to run, never once all have started (a
/// blocking read of cargo's pipe cannot be called off, and under `-j1` no
/// token would ever come). A pool that fails leaves the rest to run one at
/// a time, on this script's own share.
fn run_all(runner: &Runner, commands: &[Vec<String>], slots: Slots) {
    let failures = Mutex::new(Vec::new());
    let record = |result: Result<(), String>| {
        if let Err(failure) = result {
            failures.lock().unwrap().push(failure);
        }
    };
    let pool_works = slots.release(b'+').is_ok();
    let mut started = 0;
    std::thread::scope(|scope| {
        while let (true, Some(line)) = (pool_works, commands.get(started)) {
            let Ok(token) = slots.acquire() else { break };
            started += 1;
            let (slots, record) = (&slots, &record);
            let _ = scope.spawn(move || {
                record(runner.run(line));
                let _ = slots.release(token);
            });
        }
    });
    for line in &commands[started..] {
        record(runner.run(line));
    }
    if pool_works && started == commands.len() {
        let _ = slots.acquire();
    }
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        fail(&joined(&failures, "\n"));
    }
}

/// How commands run: in the library's root (so that the paths on their
/// command lines are relative), with what a found toolchain adds to the
/// environment.
struct Runner {
    dir: PathBuf,
    env: Vec<(String, OsString)>,
}

impl Runner {
    fn output(&self, line: &[String]) -> std::io::Result<Output> {
        // Never dropped: a command's drop glue (its environment is a map)
        // would be compiled into the build script for the few bytes this
        // short-lived process would free.
        let mut command = std::mem::ManuallyDrop::new(Command::new(line[0].as_str()));
        for arg in &line[1..] {
            let _ = command.arg(arg.as_str());
        }
        let _ = command.current_dir(self.dir.as_path()).stdin(Stdio::null());
        for (name, value) in &self.env {
            let _ = command.env(name.as_str(), value.as_os_str());
        }
        command.output()
    }

    /// Runs one command. On success its diagnostics become cargo warnings;
    /// on failure they are the error.
    fn run(&self, line: &[String]) -> Result<(), String> {
        let output = match self.output(line) {
            Ok(output) => output,
            Err(e) => return Err(concat(&["cannot run `", &line[0], "`: ", &e.to_string()])),
        };
        let text = String::from_utf8_lossy(&output.stderr).into_owned() + &String::from_utf8_lossy(&output.stdout);
        if !output.status.success() {
            return Err(concat(&["`", &joined(line, " "), "` failed (", &output.status.to_string(), "):\n", &text]));
        }
        // cl prints the name of each file it compiles; that is not a warning.
        let mut rest = text.as_str();
        while let Some((diagnostic, after)) = jobserver::next_line(rest) {
            rest = after;
            if !diagnostic.trim().is_empty() && !diagnostic.trim().ends_with(".cpp") {
                say(&["warning=", diagnostic]);
            }
        }
        Ok(())
    }
}

/// The text of `name` (relative to `root`); one that cannot be read ends the
/// build.
pub(crate) fn read_text(root: &Path, name: &str) -> String {
    match std::fs::read_to_string(root.join(name)) {
        Ok(text) => text,
        Err(e) => fail(&concat(&["cannot read ", name, ": ", &e.to_string()])),
    }
}

pub(crate) fn write_if_changed(path: &Path, text: &str) {
    // Rewritten only when changed, so the compiler's inputs keep their times.
    if std::fs::read_to_string(path).ok().as_deref() != Some(text) {
        if let Err(e) = std::fs::write(path, text) {
            fail(&concat(&["cannot write ", &path.display().to_string(), ": ", &e.to_string()]));
        }
    }
}

/// Ends the build script with `message` as its error.
pub(crate) fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}
