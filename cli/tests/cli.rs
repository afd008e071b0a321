//! The binaries `cargo install --path cli` installs: the same tool as the
//! CMake build's, with the workspace's version, and the conventions of the
//! ecosystem's tools (usage errors, `--`, what goes to which stream). What
//! the subcommand finds and prints is compared with cargo in subcommand.rs.

use std::path::{Path, PathBuf};
use std::process::{Command, Output};

fn scratch(name: &str, files: &[(&str, &str)]) -> PathBuf {
    let dir = std::env::temp_dir().join(format!("zendal-cli-{}-{name}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    for (path, text) in files {
        let path = dir.join(path);
        std::fs::create_dir_all(path.parent().expect("a file in a folder")).expect("scratch folder");
        std::fs::write(path, text).expect("scratch file");
    }
    dir
}

#[test]
fn version_is_the_workspaces() {
    for binary in [env!("CARGO_BIN_EXE_zendal-expand"), env!("CARGO_BIN_EXE_cargo-zendal-expand")] {
        let output = Command::new(binary).arg("--version").output().expect("the binary runs");
        assert!(output.status.success());
        assert_eq!(String::from_utf8_lossy(&output.stdout), format!("zendal-expand {}\n", env!("CARGO_PKG_VERSION")));
    }
}

fn tool(dir: &Path, arguments: &[&str]) -> Output {
    Command::new(env!("CARGO_BIN_EXE_zendal-expand"))
        .args(arguments)
        .current_dir(dir)
        .env("NO_COLOR", "1")
        .output()
        .expect("zendal-expand runs")
}

/// `--check DIR` searches the folder as the compiler would name its files
/// (`src/main.rs` under `.`), leaving out build output and hidden folders.
#[test]
fn check_of_a_folder_names_files_as_cargo_and_skips_build_output() {
    let bad = "const D: zendal::Date = zendal::macros::date!(2023-02-29);\n";
    let dir = scratch(
        "folder",
        &[
            ("src/main.rs", "fn main() { let _ = zendal::macros::date!(2023-02-29); }\n"),
            ("target/debug/build/out.rs", bad),
            (".git/hooks/x.rs", bad),
            (".hidden/y.rs", bad),
            ("src/target/z.rs", bad),
        ],
    );
    let output = tool(&dir, &["--check", "."]);
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert_eq!(output.status.code(), Some(1), "{stderr}");
    assert!(stderr.contains("error: invalid component: day was 29\n --> src/main.rs:1:51\n"), "{stderr}");
    assert_eq!(stderr.matches("error:").count(), 1, "{stderr}");
    let _ = std::fs::remove_dir_all(dir);
}

/// A usage error is one line in clap's form, then where to read more; the
/// help is never printed with it; exit status 2; nothing on stdout.
#[test]
fn usage_errors_are_one_line() {
    let dir = scratch("usage", &[("src/main.rs", "fn main() {}\n")]);
    let cases: &[(&str, &[&str], &str)] = &[
        (env!("CARGO_BIN_EXE_zendal-expand"), &["--frobnicate"], "unexpected argument '--frobnicate' found"),
        (env!("CARGO_BIN_EXE_zendal-expand"), &["--json", "--check"], "the argument '--check' cannot be used with '--json'"),
        (
            env!("CARGO_BIN_EXE_zendal-expand"),
            &["--message-format=json", "--json"],
            "the argument '--json' cannot be used with '--message-format <FMT>'",
        ),
        (env!("CARGO_BIN_EXE_zendal-expand"), &["--check", "--color"], "a value is required for '--color <WHEN>' but none was supplied"),
        (
            env!("CARGO_BIN_EXE_zendal-expand"),
            &["--color=sometimes"],
            "invalid value 'sometimes' for '--color <WHEN>' (possible values: auto, always, never)",
        ),
        (
            env!("CARGO_BIN_EXE_zendal-expand"),
            &["--message-format", "xml"],
            "invalid value 'xml' for '--message-format <FMT>' (possible values: human, json)",
        ),
        (env!("CARGO_BIN_EXE_zendal-expand"), &["--cfg", "a b"], "invalid value 'a b' for '--cfg <SPEC>': NAME or NAME=\"VALUE\""),
        (
            env!("CARGO_BIN_EXE_zendal-expand"),
            &["--crate", "src/main.rs"],
            "invalid value 'src/main.rs' for '--crate <KIND>:<FILE>' (KIND is lib, bin, test, bench or example)",
        ),
        (
            env!("CARGO_BIN_EXE_cargo-zendal-expand"),
            &["zendal-expand", "--check", "-p", "x", "src/main.rs"],
            "the argument '--package <SPEC>' cannot be used with '[FILE]...'",
        ),
        (
            env!("CARGO_BIN_EXE_cargo-zendal-expand"),
            &["zendal-expand", "--features", "a"],
            "the argument '--features <FEATURES>' requires '--check' or '--json'",
        ),
        (env!("CARGO_BIN_EXE_cargo-zendal-expand"), &["zendal-expand", "--check", "--manifest-path"], "a value is required for '--manifest-path <PATH>' but none was supplied"),
        (env!("CARGO_BIN_EXE_cargo-zendal-expand"), &["zendal-expand", "--bogus"], "unexpected argument '--bogus' found"),
    ];
    for (binary, arguments, message) in cases {
        let output = Command::new(binary).args(*arguments).current_dir(&dir).env_remove("CARGO_TERM_COLOR").output().expect("runs");
        let command = if binary.ends_with("cargo-zendal-expand") { "cargo zendal-expand" } else { "zendal-expand" };
        let expected = format!(
            "error: {message}\n\nUsage: {command} [MODE] [OPTIONS] [FILE ...]\n\nFor more information, try '--help'.\n"
        );
        assert_eq!(String::from_utf8_lossy(&output.stderr), expected, "{arguments:?}");
        assert_eq!(output.status.code(), Some(2), "{arguments:?}");
        assert!(output.stdout.is_empty(), "{arguments:?}");
    }
    let _ = std::fs::remove_dir_all(dir);
}

/// `--` ends the options: what follows is a file, even if it starts with `-`.
#[test]
fn double_dash_ends_the_options() {
    let dir = scratch("dashes", &[("-odd.rs", "const D: zendal::Date = zendal::macros::date!(2023-02-29);\n")]);
    let output = tool(&dir, &["--check", "--", "-odd.rs"]);
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert_eq!(output.status.code(), Some(1), "{stderr}");
    assert!(stderr.contains(" --> -odd.rs:1:55\n"), "{stderr}");
    let output = tool(&dir, &["--check", "--", "--json"]);
    assert_eq!(String::from_utf8_lossy(&output.stderr), "zendal-expand: cannot read --json: No such file or directory\n");
    assert_eq!(output.status.code(), Some(2));
    let _ = std::fs::remove_dir_all(dir);
}

/// `--json` writes its lines and nothing else: no human diagnostics, for
/// the macros' errors or the lexer's.
#[test]
fn json_mode_writes_only_json() {
    let source = "fn main() {\n    let _ = \"\\[\";\n    let _ = zendal::macros::date!(2023-02-29);\n}\n";
    let dir = scratch("json-only", &[("src/main.rs", source)]);
    let output = tool(&dir, &["--json", "src/main.rs"]);
    assert_eq!(output.status.code(), Some(1));
    assert!(output.stderr.is_empty(), "{}", String::from_utf8_lossy(&output.stderr));
    let stdout = String::from_utf8(output.stdout).expect("UTF-8");
    assert_eq!(stdout.lines().count(), 1, "{stdout}");
    assert!(stdout.starts_with("{\"file\": \"src/main.rs\", \"macro\": \"date\"") && stdout.contains("\"error\""), "{stdout}");
    let _ = std::fs::remove_dir_all(dir);
}

/// Outside any package the subcommand says what cargo says.
#[test]
fn the_subcommand_outside_a_package_says_what_cargo_says() {
    let dir = scratch("nowhere", &[("README", "no manifest\n")]);
    let output = Command::new(env!("CARGO_BIN_EXE_cargo-zendal-expand"))
        .args(["zendal-expand", "--check"])
        .current_dir(&dir)
        .output()
        .expect("runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert_eq!(output.status.code(), Some(2));
    assert!(stderr.starts_with("error: could not find `Cargo.toml` in `"), "{stderr}");
    assert_eq!(stderr.lines().count(), 1, "{stderr}");
    let _ = std::fs::remove_dir_all(dir);
}
