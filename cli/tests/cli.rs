//! The binaries `cargo install --path cli` installs: the same tool as the
//! CMake build's, with the workspace's version, and the cargo subcommand
//! checking the crate it is run in.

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

fn subcommand(dir: &Path, arguments: &[&str]) -> Output {
    // As cargo runs a subcommand: its name first.
    Command::new(env!("CARGO_BIN_EXE_cargo-zendal-expand"))
        .arg("zendal-expand")
        .args(arguments)
        .current_dir(dir)
        .env("NO_COLOR", "1")
        .output()
        .expect("cargo-zendal-expand runs")
}

#[test]
fn version_is_the_workspaces() {
    for binary in [env!("CARGO_BIN_EXE_zendal-expand"), env!("CARGO_BIN_EXE_cargo-zendal-expand")] {
        let output = Command::new(binary).arg("--version").output().expect("the binary runs");
        assert!(output.status.success());
        assert_eq!(String::from_utf8_lossy(&output.stdout), format!("zendal-expand {}\n", env!("CARGO_PKG_VERSION")));
    }
}

#[test]
fn the_subcommand_checks_the_crate_it_runs_in() {
    let dir = scratch(
        "failing",
        &[
            ("src/main.rs", "fn main() { let _ = zendal::macros::date!(2023-02-29); }\n"),
            ("tests/times.rs", "const T: zendal::Time = zendal::macros::time!(25:00);\n"),
            ("examples/fine.rs", "const D: zendal::Date = zendal::macros::date!(2024-02-29);\n"),
            ("target/ignored.rs", "const D: zendal::Date = zendal::macros::date!(2023-02-29);\n"),
        ],
    );
    let output = subcommand(&dir, &["--check"]);
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert_eq!(output.status.code(), Some(1), "{stderr}");
    assert!(output.stdout.is_empty());
    assert!(stderr.contains("error: invalid component: day was 29\n --> src/main.rs:1:51\n"), "{stderr}");
    assert!(stderr.contains("error: invalid component: hour was 25\n --> tests/times.rs:1:47\n"), "{stderr}");
    assert_eq!(stderr.matches("error:").count(), 2, "{stderr}");

    let clean = scratch("clean", &[("src/lib.rs", "pub const D: zendal::Date = zendal::macros::date!(2024-02-29);\n")]);
    let output = subcommand(&clean, &["--check"]);
    assert_eq!(output.status.code(), Some(0), "{}", String::from_utf8_lossy(&output.stderr));
    assert!(output.stdout.is_empty() && output.stderr.is_empty());

    let empty = scratch("empty", &[("README", "no sources\n")]);
    assert_eq!(subcommand(&empty, &["--check"]).status.code(), Some(2));
    for dir in [dir, clean, empty] {
        let _ = std::fs::remove_dir_all(dir);
    }
}
