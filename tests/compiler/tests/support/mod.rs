//! Scratch crates outside the repository, compiled by the real compiler
//! against `zendal` by path: their diagnostics are read from the compiler's
//! JSON output and compared with the expected message and underlined text,
//! and with what `zendal-expand --json` reports for the same file.
#![allow(dead_code)]

#[path = "../../../../cli/src/json.rs"]
pub mod json;

use std::fmt::Write as _;
use std::path::{Path, PathBuf};
use std::process::Command;

use json::Json;

/// A macro invocation that must fail with `message`, underlining `underlined`.
pub struct ErrorCase {
    pub invocation: &'static str,
    pub message: &'static str,
    pub underlined: &'static str,
}

/// A row of an error table.
pub const fn case(invocation: &'static str, message: &'static str, underlined: &'static str) -> ErrorCase {
    ErrorCase { invocation, message, underlined }
}

/// One error of the compiler: its message, its primary span as a byte range
/// of src/main.rs, and the text under it.
#[derive(Debug, Clone, PartialEq)]
pub struct Diagnostic {
    pub message: String,
    pub line: usize,
    pub byte_start: usize,
    pub byte_end: usize,
}

pub struct Build {
    pub success: bool,
    /// The errors, each at its primary span.
    pub diagnostics: Vec<Diagnostic>,
    /// The warnings, the same way.
    pub warnings: Vec<Diagnostic>,
    pub stderr: String,
}

pub fn workspace_root() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("../..").canonicalize().expect("workspace root")
}

/// Where scratch crates build: one shared target directory, so the runtime
/// and the macros are compiled once for all of them.
pub fn scratch_target_dir() -> PathBuf {
    let base = std::env::var_os("CARGO_TARGET_DIR")
        .map(PathBuf::from)
        .unwrap_or_else(|| workspace_root().join("target"));
    base.join("scratch")
}

/// Writes a binary crate named `name` outside the repository, depending on
/// `zendal` by path, with `main_rs` as its only source file.
pub fn scratch_crate(name: &str, main_rs: &str) -> PathBuf {
    scratch_crate_in_edition(name, "2021", main_rs)
}

/// `scratch_crate` for a crate of the given Rust edition.
pub fn scratch_crate_in_edition(name: &str, edition: &str, main_rs: &str) -> PathBuf {
    let dependencies = format!("zendal = {{ path = {} }}", zendal_path());
    scratch_package(name, edition, &dependencies, "src/main.rs", main_rs)
}

/// The stand-in runtime's directory as a manifest string, for the
/// `[dependencies]` of a scratch crate.
pub fn zendal_path() -> String {
    format!("{:?}", workspace_root().join("zendal").display().to_string())
}

/// Writes a package named `name` outside the repository with the given
/// `[dependencies]` lines and one source file, `source` (`src/main.rs` for a
/// binary, `src/lib.rs` for a library), and returns its directory.
pub fn scratch_package(name: &str, edition: &str, dependencies: &str, source: &str, text: &str) -> PathBuf {
    let dir = std::env::temp_dir().join(format!("zendal-scratch-{}-{name}", std::process::id()));
    std::fs::create_dir_all(dir.join("src")).expect("scratch crate directory");
    let manifest = format!(
        "[package]\nname = \"{name}\"\nversion = \"0.0.0\"\nedition = \"{edition}\"\npublish = false\n\n\
         [dependencies]\n{dependencies}\n\n[workspace]\n"
    );
    std::fs::write(dir.join("Cargo.toml"), manifest).expect("scratch manifest");
    std::fs::write(dir.join(source), text).expect("scratch source");
    dir
}

fn cargo(dir: &Path, subcommand: &str) -> Command {
    cargo_in(dir, subcommand, &scratch_target_dir())
}

fn cargo_in(dir: &Path, subcommand: &str, target_dir: &Path) -> Command {
    let mut command = Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()));
    command
        .arg(subcommand)
        .arg("--offline")
        .arg("--quiet")
        .arg("--message-format=json")
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", target_dir)
        .env_remove("RUSTFLAGS");
    command
}

/// The compiler's messages of `level` ("error", "warning") in cargo's JSON.
fn diagnostics_of(stdout: &str, level: &str) -> Vec<Diagnostic> {
    let mut diagnostics = Vec::new();
    for line in stdout.lines().filter(|line| line.starts_with('{')) {
        let Ok(record) = json::parse(line) else { continue };
        if record.get("reason").and_then(Json::as_str) != Some("compiler-message") {
            continue;
        }
        let Some(message) = record.get("message") else { continue };
        if message.get("level").and_then(Json::as_str) != Some(level) {
            continue;
        }
        let text = message.get("message").and_then(Json::as_str).unwrap_or_default().to_string();
        let primary = message
            .get("spans")
            .map(Json::as_array)
            .unwrap_or_default()
            .iter()
            .find(|span| span.get("is_primary").and_then(Json::as_bool) == Some(true))
            .cloned();
        let Some(span) = primary else { continue }; // "aborting due to ..." has no span
        let field = |key: &str| span.get(key).and_then(Json::as_usize).unwrap_or_default();
        diagnostics.push(Diagnostic {
            message: text,
            line: field("line_start"),
            byte_start: field("byte_start"),
            byte_end: field("byte_end"),
        });
    }
    diagnostics
}

pub fn build(dir: &Path) -> Build {
    finished(cargo(dir, "build"))
}

fn finished(mut command: Command) -> Build {
    let output = command.output().expect("cargo runs");
    let stdout = String::from_utf8_lossy(&output.stdout);
    Build {
        success: output.status.success(),
        diagnostics: diagnostics_of(&stdout, "error"),
        warnings: diagnostics_of(&stdout, "warning"),
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
    }
}

/// The compiler's own rendering of the errors of a scratch crate, as a
/// terminal would show them (`color` is cargo's `--color`), up to cargo's
/// closing "could not compile" line.
pub fn human_diagnostics(dir: &Path, color: &str) -> String {
    let output = Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()))
        .args(["build", "--offline", "--quiet", &format!("--color={color}")])
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", scratch_target_dir())
        .env_remove("RUSTFLAGS")
        .output()
        .expect("cargo runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    let end = stderr.find("could not compile").map_or(stderr.len(), |at| stderr[..at].rfind('\n').map_or(0, |n| n + 1));
    stderr[..end].to_string()
}

/// The version every crate of the workspace has: `[workspace.package]`'s.
pub fn workspace_version() -> String {
    let manifest = std::fs::read_to_string(workspace_root().join("Cargo.toml")).expect("workspace manifest");
    let section = manifest.split("[workspace.package]").nth(1).expect("a [workspace.package] section");
    let line = section.lines().find(|line| line.starts_with("version")).expect("a version in [workspace.package]");
    line.split('"').nth(1).expect("a quoted version").to_string()
}

/// Builds and runs the scratch crate `name` made by `scratch_crate`; panics
/// with the compiler's errors if it does not build, and returns what the
/// program printed.
pub fn run(dir: &Path, name: &str) -> String {
    run_in(dir, name, &scratch_target_dir(), &[])
}

/// `run` with a target directory of its own and more environment, for a
/// build of the macros that the shared one must not replace.
pub fn run_in(dir: &Path, name: &str, target_dir: &Path, env: &[(&str, &str)]) -> String {
    let mut command = cargo_in(dir, "build", target_dir);
    command.envs(env.iter().copied());
    let built = finished(command);
    assert!(built.success, "scratch crate failed to build:\n{:#?}\n{}", built.diagnostics, built.stderr);
    let binary = target_dir.join("debug").join(name);
    let output = Command::new(&binary).output().unwrap_or_else(|e| panic!("cannot run {}: {e}", binary.display()));
    assert!(output.status.success(), "scratch program failed:\n{}", String::from_utf8_lossy(&output.stderr));
    String::from_utf8_lossy(&output.stdout).into_owned()
}

/// zendal-expand, when the test run names it: the CMake test run passes the
/// binary it just built in ZENDAL_EXPAND. A plain `cargo test` skips the
/// comparisons (saying so) rather than trust a binary of unknown age; under
/// CI a missing tool is a failure, never a skip.
pub fn zendal_expand() -> Option<PathBuf> {
    match std::env::var_os("ZENDAL_EXPAND") {
        Some(path) => Some(PathBuf::from(path)),
        None if std::env::var_os("CI").is_some() => {
            panic!("CI is set but ZENDAL_EXPAND does not name zendal-expand; run the tests through ctest")
        }
        None => {
            eprintln!("note: zendal-expand not built; skipping");
            None
        }
    }
}

/// Error outcomes that zendal-expand --json reports for `file`: (message, byte_start, byte_end).
pub fn expand_errors(tool: &Path, file: &Path) -> Vec<(String, usize, usize)> {
    let output = Command::new(tool).arg("--json").arg(file).output().expect("zendal-expand runs");
    let mut errors = Vec::new();
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let record = json::parse(line).unwrap_or_else(|e| panic!("zendal-expand printed bad JSON ({e}): {line}"));
        if let Some(panic) = record.get("panic") {
            panic!("zendal-expand panicked: {panic:?}");
        }
        if let Some(error) = record.get("error") {
            let span = error.get("span").map(Json::as_array).unwrap_or_default();
            errors.push((
                error.get("message").and_then(Json::as_str).unwrap_or_default().to_string(),
                span.first().and_then(Json::as_usize).unwrap_or_default(),
                span.get(1).and_then(Json::as_usize).unwrap_or_default(),
            ));
        }
    }
    errors
}

const PRELUDE: &str = "#![allow(unused)]\nuse zendal::macros::*;\nfn main() {}\n";

/// The crate that error cases are compiled in.
pub struct ErrorCrate<'a> {
    pub edition: &'a str,
    /// The text before the cases: attributes, imports, `fn main`, helpers.
    pub prelude: &'a str,
    /// Whether zendal-expand sees the same invocations as the compiler (not
    /// when the cases call the macros through `macro_rules!` wrappers).
    pub compare_with_expand: bool,
}

impl Default for ErrorCrate<'_> {
    fn default() -> Self {
        ErrorCrate { edition: "2021", prelude: PRELUDE, compare_with_expand: true }
    }
}

/// Compiles every case in one scratch crate, one invocation per line, and
/// checks that each fails with exactly its message over exactly its text;
/// then that zendal-expand reports the same message and byte range. All
/// mismatches are reported together.
pub fn check_error_cases(name: &str, cases: &[ErrorCase]) {
    check_error_cases_in(name, &ErrorCrate::default(), cases);
}

/// `check_error_cases` in a crate of one's own making.
pub fn check_error_cases_in(name: &str, setup: &ErrorCrate, cases: &[ErrorCase]) {
    let mut source = setup.prelude.to_string();
    let first_line = source.lines().count() + 1;
    for case in cases {
        writeln!(source, "const _: () = {{ let _ = {}; }};", case.invocation).unwrap();
    }
    let dir = scratch_crate_in_edition(name, setup.edition, &source);
    let built = build(&dir);
    assert!(!built.success, "every case must fail to compile");

    let mut problems = String::new();
    for (index, case) in cases.iter().enumerate() {
        let line = first_line + index;
        let errors: Vec<&Diagnostic> = built.diagnostics.iter().filter(|d| d.line == line).collect();
        let [error] = errors.as_slice() else {
            writeln!(problems, "{}: expected one error, got {errors:#?}", case.invocation).unwrap();
            continue;
        };
        let underlined = &source[error.byte_start..error.byte_end];
        if error.message != case.message || underlined != case.underlined {
            writeln!(
                problems,
                "{}:\n  expected {:?} over {:?}\n  got      {:?} over {:?}",
                case.invocation, case.message, case.underlined, error.message, underlined
            )
            .unwrap();
        }
    }

    match zendal_expand().filter(|_| setup.compare_with_expand) {
        Some(tool) => {
            let mut compiler: Vec<(String, usize, usize)> =
                built.diagnostics.iter().map(|d| (d.message.clone(), d.byte_start, d.byte_end)).collect();
            let mut expanded = expand_errors(&tool, &dir.join("src/main.rs"));
            compiler.sort_by_key(|e| e.1);
            expanded.sort_by_key(|e| e.1);
            if compiler != expanded {
                writeln!(problems, "zendal-expand and the compiler disagree:").unwrap();
                for (c, e) in compiler.iter().zip(expanded.iter()).filter(|(c, e)| c != e) {
                    writeln!(problems, "  compiler {c:?}\n  expand   {e:?}").unwrap();
                }
                if compiler.len() != expanded.len() {
                    writeln!(problems, "  {} compiler errors, {} from zendal-expand", compiler.len(), expanded.len()).unwrap();
                }
            }
        }
        None if !setup.compare_with_expand => {}
        None => eprintln!("note: zendal-expand not built; skipping the comparison with the compiler"),
    }
    let _ = std::fs::remove_dir_all(&dir);
    assert!(problems.is_empty(), "{problems}");
}
