//! zendal-expand checks an invocation only where the compiler expands it as
//! one of the six: names resolved as the compiler resolves them (the user's
//! own `macro_rules!`, renamed, glob and path imports, raw identifiers) and
//! `#[cfg]` evaluated as the compiler evaluates it on this host. `--check`
//! prints exactly what `cargo build` prints for each crate here, but where
//! the text cannot decide, and says so in a note.

mod support;

use std::path::Path;
use std::process::Command;

/// Names the compiler resolves to one of ours, and names it does not; items
/// that `#[cfg]` and `#[cfg_attr]` remove on this host or keep.
const RESOLVED: &str = r#"#![allow(unused)]
extern crate zendal as z;
use zendal::macros::{date, offset as off};
use local::*;

mod local {
    pub use zendal::macros::utc_datetime as when;
}

mod timing {
    use zendal::macros::time;
    // Before the user's `time!` is defined, `time` is the imported one.
    pub fn before() {
        let _ = time!(25:00);
    }
    macro_rules! time {
        ($e:expr) => {{ let value = $e; value }};
    }
    pub fn after() -> u32 {
        time!(work())
    }
    fn work() -> u32 { 1 }
}

mod not_imported {
    fn f() {
        // No import here: the compiler finds no `date` and says so; it is no error of ours.
        let _ = date!(2023-02-29);
    }
}

#[cfg(any())]
const A: zendal::Date = date!(2023-02-29);
#[cfg(windows)]
const B: zendal::Date = date!(2023-02-29);
#[cfg_attr(unix, cfg(any()))]
const C: zendal::Date = date!(2023-02-29);
#[cfg(not(windows))]
const D: zendal::Date = date!(2023-02-30);
#[cfg(unix)]
mod on_unix {
    pub const E: zendal::Date = zendal::macros::date!(2023-06-31);
}

fn main() {
    let _ = off!(+26);
    let _ = r#date!(2023-02-31);
    let _ = zendal::macros::r#date!(2023-04-31);
    let _ = ::zendal::macros::time!(24:00);
    let _ = z::macros::date!(2023-09-31);
    let _ = when!(2023-11-31 0:00);
    let _ = [#[cfg(any())] date!(2023-02-29), date!(2023-13-01)];
    match 1 {
        #[cfg(windows)]
        1 => {
            let _ = date!(2023-02-29);
        }
        _ => {}
    }
    use zendal::macros as m;
    let _ = m::time!(1:60);
}
"#;

#[test]
fn check_prints_what_the_compiler_prints() {
    let Some(tool) = support::zendal_expand() else { return };
    let dir = support::scratch_crate("expand_names_check", RESOLVED);
    for color in ["never", "always"] {
        let compiler = support::human_diagnostics(&dir, color);
        assert!(compiler.contains("cannot find macro `date` in this scope"), "{compiler}");
        // What is not ours is not the tool's to report.
        let compiler = without_diagnostic(&compiler, "cannot find macro");
        let output = check(&tool, &dir, &["--check", &format!("--color={color}"), "src/main.rs"]);
        assert_eq!(output.status.code(), Some(1));
        assert_eq!(String::from_utf8_lossy(&output.stderr), compiler, "--color={color}");
    }
    let _ = std::fs::remove_dir_all(dir);
}

/// The default mode rewrites only what the compiler expands as ours: the
/// user's `time!` and what `#[cfg]` removes stay as written.
#[test]
fn expansion_leaves_the_users_macros_and_removed_items() {
    let Some(tool) = support::zendal_expand() else { return };
    let source = r#"use zendal::macros::*;
macro_rules! time {
    ($e:expr) => {{ let value = $e; value }};
}
#[cfg(windows)]
const D: zendal::Date = date!(2023-02-29);
fn main() {
    let t = time!(40 + 2);
    let d = date!(2024-02-29);
    println!("{t} {d:?}");
}
"#;
    let original = support::scratch_crate("expand_names_original", source);
    let expected = support::run(&original, "expand_names_original");
    // In the compiler's layout: rustfmt, when on PATH, would lay out the
    // invocations left as written too (`date!(2023 - 02 - 29)`).
    let output = check(&tool, &original, &["--no-format", "src/main.rs"]);
    assert!(output.status.success(), "{}", String::from_utf8_lossy(&output.stderr));
    let expanded_source = String::from_utf8(output.stdout).expect("UTF-8");
    for kept in ["time!(40 + 2)", "date!(2023-02-29)"] {
        assert!(expanded_source.contains(kept), "{kept} is left as written:\n{expanded_source}");
    }
    assert!(!expanded_source.contains("date!(2024"), "{expanded_source}");
    let expanded = support::scratch_crate("expand_names_expanded", &expanded_source);
    assert_eq!(support::run(&expanded, "expand_names_expanded"), expected);
    let _ = std::fs::remove_dir_all(original);
    let _ = std::fs::remove_dir_all(expanded);
}

/// A glob from another crate may bring our macros (here it does); the tool
/// cannot see it, checks nothing it may bring, and says so.
#[test]
fn a_glob_from_another_crate_is_noted() {
    let Some(tool) = support::zendal_expand() else { return };
    let other = support::scratch_package(
        "expand_names_other",
        "2021",
        &format!("zendal = {{ path = {} }}", support::zendal_path()),
        "src/lib.rs",
        "pub use zendal::macros::*;\n",
    );
    let source = "use other::*;\n\nfn main() {\n    let _ = date!(2023-02-29);\n    let _ = time!(25:00);\n    let _ = zendal::macros::offset!(+26);\n}\n";
    let dependencies = format!(
        "zendal = {{ path = {} }}\nother = {{ package = \"expand_names_other\", path = {:?} }}",
        support::zendal_path(),
        other.display().to_string()
    );
    let dir = support::scratch_package("expand_names_glob", "2021", &dependencies, "src/main.rs", source);
    let compiler = support::human_diagnostics(&dir, "never");
    assert_eq!(compiler.matches("invalid component").count(), 3, "{compiler}");

    let output = check(&tool, &dir, &["--check", "src/main.rs"]);
    assert_eq!(output.status.code(), Some(1));
    let offset_error = only_diagnostic(&compiler, "hour was 26");
    let note = "note: 2 invocations of `date!` and `time!` in src/main.rs (the first on line 4) are not checked: \
                `use other::*;` (line 1) may bring macros of those names, and zendal-expand does not see what it brings\n\n";
    assert_eq!(String::from_utf8_lossy(&output.stderr), offset_error + note);
    let _ = std::fs::remove_dir_all(dir);
    let _ = std::fs::remove_dir_all(other);
}

/// A file that is a module: its parent, which the tool does not see when
/// given the file alone, may define or import what it uses.
#[test]
fn a_module_file_names_what_its_parent_may_bring() {
    let Some(tool) = support::zendal_expand() else { return };
    let main = "macro_rules! date {\n    ($($t:tt)*) => { 0 };\n}\nmod util;\nfn main() {\n    util::f();\n}\n";
    let dir = support::scratch_crate("expand_names_module", main);
    std::fs::write(dir.join("src/util.rs"), "pub fn f() {\n    let _ = date!(2023-02-29);\n}\n").unwrap();
    let built = support::build(&dir);
    assert!(built.success, "{}", built.stderr);
    let output = check(&tool, &dir, &["--check", "src/util.rs"]);
    assert_eq!(output.status.code(), Some(0));
    assert_eq!(
        String::from_utf8_lossy(&output.stderr),
        "note: `date!` on line 2 of src/util.rs is not checked: nothing in this file imports that name, \
         and the module's parent, which zendal-expand does not see, may bring it\n\n"
    );
    let _ = std::fs::remove_dir_all(dir);
}

/// `cargo build` compiles src/ without `test`, `cargo test` with it, and
/// tests/ only with it: what the tool checks is what either reports.
#[test]
fn test_items_are_checked_as_cargo_test_builds_them() {
    let Some(tool) = support::zendal_expand() else { return };
    let source = concat!(
        "use zendal::macros::*;\n",
        "#[cfg(not(test))]\n",
        "const BUILD: zendal::Date = date!(2023-02-29);\n",
        "fn main() {}\n",
        "#[cfg(test)]\n",
        "mod tests {\n",
        "    use super::*;\n",
        "    #[test]\n",
        "    fn t() { let _ = time!(25:00); }\n",
        "}\n",
    );
    let dir = support::scratch_crate("expand_names_test", source);
    std::fs::create_dir_all(dir.join("tests")).unwrap();
    let test_file = "use zendal::macros::*;\n#[cfg(not(test))]\nconst NEVER: zendal::Date = date!(2023-02-30);\n#[test]\nfn t() { let _ = offset!(+26); }\n";
    std::fs::write(dir.join("tests/t.rs"), test_file).unwrap();

    let mut compiler = compiler_errors(&dir, &["build", "--keep-going"]);
    compiler.extend(compiler_errors(&dir, &["test", "--no-run", "--no-fail-fast"]));
    compiler.sort();
    compiler.dedup();
    let mut ours = Vec::new();
    for file in ["src/main.rs", "tests/t.rs"] {
        for (message, start, end) in support::expand_errors(&tool, &dir.join(file)) {
            ours.push((file.to_string(), message, start, end));
        }
    }
    ours.sort();
    let messages: Vec<&str> = ours.iter().map(|error| error.1.as_str()).collect();
    assert_eq!(messages, ["invalid component: day was 29", "invalid component: hour was 25", "invalid component: hour was 26"]);
    assert_eq!(ours, compiler);
    let _ = std::fs::remove_dir_all(dir);
}

/// The configuration built in for this host is what `rustc --print cfg`
/// prints here, as `--host-cfg` hands it over; `--cfg` adds to it as rustc's
/// does, and features come as cargo passes them.
#[test]
fn the_host_configuration_is_the_compilers() {
    let Some(tool) = support::zendal_expand() else { return };
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".into());
    let printed = Command::new(rustc).args(["--print", "cfg"]).output().expect("rustc runs");
    let lines: Vec<String> = String::from_utf8_lossy(&printed.stdout).lines().map(String::from).collect();
    assert!(lines.iter().any(|line| line.starts_with("target_os=")), "{lines:?}");
    let mut source = String::from("#![allow(unexpected_cfgs)]\n");
    for (day, line) in (1..).zip(&lines) {
        source += &format!("#[cfg({line})] const _: zendal::Date = zendal::macros::date!(2023-01-{day}x);\n");
        source += &format!("#[cfg(not({line}))] const _: zendal::Date = zendal::macros::date!(2023-02-{day}x);\n");
    }
    source += "#[cfg(feature = \"extra\")] const _: zendal::Date = zendal::macros::date!(2023-03-01x);\n";
    source += "#[cfg(any(windows, unix))] const _: zendal::Date = zendal::macros::date!(2023-03-02x);\n";
    source += "fn main() {}\n";
    let dir = support::scratch_crate("expand_names_host", &source);
    let manifest = std::fs::read_to_string(dir.join("Cargo.toml")).unwrap();
    std::fs::write(dir.join("Cargo.toml"), manifest + "\n[features]\nextra = []\n").unwrap();

    let compiler = support::human_diagnostics(&dir, "never");
    assert_eq!(compiler.matches("error: invalid component").count(), lines.len() + 1, "{compiler}");
    let ours = String::from_utf8_lossy(&check(&tool, &dir, &["--check", "src/main.rs"]).stderr).into_owned();
    assert_eq!(ours, compiler);
    let mut handed_over = vec!["--check".to_string()];
    for line in &lines {
        handed_over.extend(["--host-cfg".to_string(), line.clone()]);
    }
    handed_over.push("src/main.rs".into());
    let handed_over: Vec<&str> = handed_over.iter().map(String::as_str).collect();
    assert_eq!(String::from_utf8_lossy(&check(&tool, &dir, &handed_over).stderr), compiler);

    let with_feature = human_diagnostics_with(&dir, &["--features", "extra"]);
    let ours = check(&tool, &dir, &["--check", "--cfg", "feature=\"extra\"", "src/main.rs"]);
    assert_eq!(String::from_utf8_lossy(&ours.stderr), with_feature);
    let _ = std::fs::remove_dir_all(dir);
}

fn check(tool: &Path, dir: &Path, arguments: &[&str]) -> std::process::Output {
    Command::new(tool).args(arguments).current_dir(dir).output().expect("zendal-expand runs")
}

/// The compiler's rendered diagnostics, one per block that ends with an empty line.
fn diagnostics(rendered: &str) -> Vec<String> {
    rendered.split_inclusive("\n\n").map(String::from).collect()
}

fn without_diagnostic(rendered: &str, containing: &str) -> String {
    diagnostics(rendered).into_iter().filter(|d| !d.contains(containing)).collect()
}

fn only_diagnostic(rendered: &str, containing: &str) -> String {
    diagnostics(rendered).into_iter().filter(|d| d.contains(containing)).collect()
}

/// `cargo build` with more arguments, its diagnostics rendered without colour.
fn human_diagnostics_with(dir: &Path, arguments: &[&str]) -> String {
    let output = Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()))
        .args(["build", "--offline", "--quiet", "--color=never"])
        .args(arguments)
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", support::scratch_target_dir())
        .env_remove("RUSTFLAGS")
        .output()
        .expect("cargo runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    let end = stderr.find("error: could not compile").unwrap_or(stderr.len());
    stderr[..end].to_string()
}

/// The compiler's errors for `cargo ARGUMENTS`: (file, message, byte start, byte end).
fn compiler_errors(dir: &Path, arguments: &[&str]) -> Vec<(String, String, usize, usize)> {
    let output = Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()))
        .args(arguments)
        .args(["--offline", "--quiet", "--message-format=json"])
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", support::scratch_target_dir())
        .env_remove("RUSTFLAGS")
        .output()
        .expect("cargo runs");
    let mut errors = Vec::new();
    for line in String::from_utf8_lossy(&output.stdout).lines().filter(|line| line.starts_with('{')) {
        let Ok(record) = support::json::parse(line) else { continue };
        let Some(message) = record.get("message") else { continue };
        if message.get("level").and_then(support::json::Json::as_str) != Some("error") {
            continue;
        }
        let spans = message.get("spans").map(support::json::Json::as_array).unwrap_or_default();
        let Some(span) = spans.iter().find(|s| s.get("is_primary").and_then(support::json::Json::as_bool) == Some(true))
        else {
            continue;
        };
        let field = |key: &str| span.get(key).and_then(support::json::Json::as_usize).unwrap_or_default();
        errors.push((
            span.get("file_name").and_then(support::json::Json::as_str).unwrap_or_default().to_string(),
            message.get("message").and_then(support::json::Json::as_str).unwrap_or_default().to_string(),
            field("byte_start"),
            field("byte_end"),
        ));
    }
    errors
}
