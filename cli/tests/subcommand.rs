//! `cargo zendal-expand` against cargo itself: the crates it finds from any
//! directory of a workspace, with `-p`, `--manifest-path` and features, and
//! what it prints, compared with what `cargo build` prints for the same
//! crates, in the human layout and in the compiler's JSON.

#[path = "../src/json.rs"]
mod json;

use std::collections::BTreeSet;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};

use json::Json;

fn workspace_root() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("..").canonicalize().expect("workspace root")
}

/// A directory of scratch files outside the repository; `{zendal}` in a
/// file stands for a dependency on the runtime stand-in.
fn scratch(name: &str, files: &[(&str, &str)]) -> PathBuf {
    let dir = std::env::temp_dir().join(format!("zendal-subcommand-{}-{name}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    let zendal = format!("zendal = {{ path = {:?} }}", workspace_root().join("zendal").display().to_string());
    for (path, text) in files {
        let path = dir.join(path);
        std::fs::create_dir_all(path.parent().expect("a file in a folder")).expect("scratch folder");
        std::fs::write(path, text.replace("{zendal}", &zendal)).expect("scratch file");
    }
    dir
}

/// Shared with the compiler tests', so the runtime and the macros build once.
fn scratch_target_dir() -> PathBuf {
    let base = std::env::var_os("CARGO_TARGET_DIR").map_or_else(|| workspace_root().join("target"), PathBuf::from);
    base.join("scratch")
}

fn cargo(dir: &Path, arguments: &[&str]) -> Output {
    Command::new(std::env::var("CARGO").unwrap_or_else(|_| "cargo".into()))
        .args(arguments)
        .args(["--offline", "--quiet", "--keep-going", "-j1"])
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", scratch_target_dir())
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_TERM_COLOR")
        .output()
        .expect("cargo runs")
}

/// What `cargo ARGUMENTS` prints of the compiler's errors, for each crate
/// that fails: its stderr without warnings, cut at cargo's own "could not
/// compile" lines.
fn cargo_errors_by_crate(dir: &Path, arguments: &[&str]) -> Vec<String> {
    let mut with_colour = vec!["--color=never"];
    with_colour.extend(arguments);
    let stderr = String::from_utf8(cargo(dir, &with_colour).stderr).expect("UTF-8");
    let mut crates = vec![String::new()];
    for line in stderr.split_inclusive('\n') {
        if line.starts_with("error: could not compile") {
            crates.push(String::new());
        } else if !line.starts_with("warning: build failed") {
            crates.last_mut().expect("one at least").push_str(line);
        }
    }
    let errors = |text: &String| text.split_inclusive("\n\n").filter(|block| !block.starts_with("warning")).collect();
    crates.iter().map(errors).filter(|text: &String| !text.is_empty()).collect()
}

fn cargo_errors(dir: &Path, arguments: &[&str]) -> String {
    cargo_errors_by_crate(dir, arguments).concat()
}

/// Whether `ours` is what cargo printed for each crate, in some order of
/// the crates (cargo builds independent crates in an order of its choosing).
fn same_up_to_crate_order(cargo: &[String], ours: &str) -> bool {
    let mut rest = ours.to_string();
    for text in cargo {
        let Some(at) = rest.find(text.as_str()) else { return false };
        rest.replace_range(at..at + text.len(), "");
    }
    rest.is_empty()
}

fn subcommand(dir: &Path, arguments: &[&str]) -> Output {
    // As cargo runs a subcommand: its name first.
    Command::new(env!("CARGO_BIN_EXE_cargo-zendal-expand"))
        .arg("zendal-expand")
        .args(arguments)
        .current_dir(dir)
        .env_remove("CARGO_TERM_COLOR")
        .env_remove("RUSTFLAGS")
        .env("NO_COLOR", "1")
        .output()
        .expect("cargo-zendal-expand runs")
}

/// A workspace of two packages with what the tool must get right to agree
/// with cargo: a user macro named like ours, items `#[cfg]` removes, renamed
/// and glob imports, a lexical error among macro errors, a message over two
/// lines, module files (one by `#[path]`), features that enable features,
/// and files under target/ that nothing compiles.
const WORKSPACE: &[(&str, &str)] = &[
    ("Cargo.toml", "[workspace]\nmembers = [\"app\", \"lib\"]\nresolver = \"2\"\n"),
    ("app/Cargo.toml", "[package]\nname = \"app\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n[dependencies]\n{zendal}\n"),
    (
        "app/src/main.rs",
        r#"use zendal::macros::*;
use zendal::macros::offset as off;
mod util;
#[path = "elsewhere/placed.rs"]
mod placed;
#[cfg(windows)]
mod never;
macro_rules! time {
    ($e:expr) => {{ $e }};
}
#[cfg(any())]
const NEVER: zendal::Date = date!(2023-02-29);
fn main() {
    let _ = time!(1 + 1);
    let _ = date!(2023-02-29);
    let _ = "\[";
    let _ = off!(+26);
    let _ = date!(2023-01-01 "a
b");
    util::f();
    placed::g();
}
"#,
    ),
    ("app/src/util.rs", "pub fn f() {\n    let _ = zendal::macros::time!(25:00);\n}\n"),
    ("app/src/elsewhere/placed.rs", "pub fn g() {\n    let _ = zendal::macros::date!(2023-04-31);\n}\n"),
    ("app/src/never.rs", "const X: zendal::Date = zendal::macros::date!(2023-02-30);\n"),
    ("app/target/stray.rs", "const X: zendal::Date = zendal::macros::date!(2023-02-30);\n"),
    ("target/stray.rs", "const X: zendal::Date = zendal::macros::date!(2023-02-30);\n"),
    (
        "lib/Cargo.toml",
        "[package]\nname = \"lib\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n[dependencies]\n{zendal}\n\n\
         [features]\ndefault = [\"std\"]\nstd = []\nextra = [\"more\"]\nmore = []\n",
    ),
    (
        "lib/src/lib.rs",
        "#[cfg(feature = \"std\")]\npub const A: zendal::Date = zendal::macros::date!(2023-06-31);\n\
         #[cfg(feature = \"more\")]\npub const B: zendal::Date = zendal::macros::date!(2023-09-31);\n\
         #[cfg(not(feature = \"std\"))]\npub const C: zendal::Date = zendal::macros::date!(2023-11-31);\n",
    ),
];

#[test]
fn check_prints_what_cargo_build_prints_wherever_it_runs() {
    let dir = scratch("workspace", WORKSPACE);
    let elsewhere = dir.parent().expect("the temporary folder").to_path_buf();
    let app_manifest = dir.join("app/Cargo.toml").display().to_string();
    let runs: &[(&Path, &[&str])] = &[
        (&dir, &[]),
        (&dir.join("app"), &[]),
        (&dir.join("app/src"), &[]),
        (&dir, &["-p", "lib"]),
        (&dir, &["-p", "lib", "-p", "app"]),
        (&dir, &["-p", "lib", "--features", "extra"]),
        (&dir.join("lib"), &["--features", "lib/more"]),
        (&dir.join("lib"), &["--no-default-features"]),
        (&dir.join("lib"), &["--all-features"]),
        (&elsewhere, &["--manifest-path", &app_manifest]),
    ];
    let mut problems = String::new();
    for (at, arguments) in runs {
        let mut build = vec!["build"];
        build.extend(*arguments);
        let expected = cargo_errors_by_crate(at, &build);
        let mut check = vec!["--check"];
        check.extend(*arguments);
        let output = subcommand(at, &check);
        let got = String::from_utf8_lossy(&output.stderr);
        let status = if expected.is_empty() { 0 } else { 1 };
        if !same_up_to_crate_order(&expected, &got) || output.status.code() != Some(status) {
            let expected = expected.concat();
            problems += &format!("in {} with {arguments:?}:\n--- cargo build\n{expected}--- ours ({:?})\n{got}\n", at.display(), output.status);
        }
    }
    assert!(cargo_errors(&dir, &["build"]).contains("unknown character escape"), "the fixture has a lexical error");
    let _ = std::fs::remove_dir_all(&dir);
    assert!(problems.is_empty(), "{problems}");
}

/// The errors of the compiler's JSON messages: (file, line, message).
fn errors_in(messages: &[Json]) -> BTreeSet<(String, usize, String)> {
    let mut errors = BTreeSet::new();
    for message in messages.iter().filter(|m| m.get("level").and_then(Json::as_str) == Some("error")) {
        let spans = message.get("spans").map(Json::as_array).unwrap_or_default();
        let Some(span) = spans.iter().find(|span| span.get("is_primary").and_then(Json::as_bool) == Some(true)) else {
            continue; // "aborting due to ..."
        };
        let file = span.get("file_name").and_then(Json::as_str).unwrap_or_default().to_string();
        let line = span.get("line_start").and_then(Json::as_usize).unwrap_or_default();
        let _ = errors.insert((file, line, message.get("message").and_then(Json::as_str).unwrap_or_default().into()));
    }
    errors
}

/// The compiler's diagnostics in cargo's JSON output.
fn compiler_messages(stdout: &[u8]) -> Vec<Json> {
    let stdout = String::from_utf8_lossy(stdout);
    let records = stdout.lines().filter_map(|line| json::parse(line).ok());
    let messages = records.filter(|record| record.get("reason").and_then(Json::as_str) == Some("compiler-message"));
    messages.filter_map(|record| record.get("message").cloned()).collect()
}

/// Each line of `--message-format=json`, which must all be the compiler's diagnostics.
fn our_messages(stdout: &[u8]) -> Vec<Json> {
    let stdout = String::from_utf8_lossy(stdout);
    let parsed = stdout.lines().map(|line| json::parse(line).unwrap_or_else(|e| panic!("not JSON ({e}): {line}")));
    let messages: Vec<Json> = parsed.collect();
    for message in &messages {
        assert_eq!(message.get("$message_type").and_then(Json::as_str), Some("diagnostic"), "{message:?}");
    }
    messages
}

/// `cargo test` and `cargo bench` compile tests/ and benches/ with `test`,
/// libraries and binaries both ways (their `#[cfg(test)]` module files
/// too), examples without: what the tool checks is what any of them reports.
#[test]
fn test_targets_and_items_are_checked_as_cargo_builds_them() {
    let dir = scratch(
        "targets",
        &[
            ("Cargo.toml", "[package]\nname = \"targets\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n[dependencies]\n{zendal}\n\n[workspace]\n"),
            // The other targets build only on a library that builds.
            ("src/lib.rs", "#[cfg(test)]\nmod tests;\n#[cfg(not(test))]\npub const A: zendal::Date = zendal::macros::date!(2024-02-29);\n"),
            ("src/tests.rs", "const B: zendal::Date = zendal::macros::date!(2023-02-30);\n"),
            ("src/bin/tool.rs", "fn main() {\n    let _ = zendal::macros::time!(24:00);\n}\n"),
            ("tests/t.rs", "#[cfg(test)]\nconst C: zendal::Time = zendal::macros::time!(25:00);\n#[cfg(not(test))]\nconst D: zendal::Time = zendal::macros::time!(26:00);\n"),
            ("examples/e.rs", "#[cfg(test)]\nconst E: zendal::Time = zendal::macros::time!(27:00);\nfn main() {\n    let _ = zendal::macros::offset!(+26);\n}\n"),
            ("benches/b.rs", "#[cfg(test)]\nconst F: zendal::Time = zendal::macros::time!(28:00);\n"),
        ],
    );
    let built = cargo(&dir, &["build", "--all-targets", "--message-format=json"]);
    let expected = errors_in(&compiler_messages(&built.stdout));
    let output = subcommand(&dir, &["--check", "--message-format=json"]);
    assert_eq!(output.status.code(), Some(1), "{}", String::from_utf8_lossy(&output.stderr));
    assert!(output.stderr.is_empty(), "{}", String::from_utf8_lossy(&output.stderr));
    let ours = errors_in(&our_messages(&output.stdout));
    let messages: Vec<&str> = ours.iter().map(|(_, _, message)| message.as_str()).collect();
    assert_eq!(messages.len(), 5, "{messages:?}");
    assert_eq!(ours, expected);
    let _ = std::fs::remove_dir_all(&dir);
}

/// Drops what the tool cannot know or says differently: where the proc
/// macro is defined, and the compiler's closing "aborting" message.
fn comparable(messages: Vec<Json>) -> Vec<Json> {
    fn without_definition(value: Json) -> Json {
        match value {
            Json::Object(fields) => Json::Object(
                fields.into_iter().filter(|(key, _)| key != "def_site_span").map(|(k, v)| (k, without_definition(v))).collect(),
            ),
            Json::Array(items) => Json::Array(items.into_iter().map(without_definition).collect()),
            other => other,
        }
    }
    let aborting = |m: &Json| m.get("message").and_then(Json::as_str).is_some_and(|text| text.starts_with("aborting due to"));
    messages.into_iter().filter(|m| !aborting(m)).map(without_definition).collect()
}

/// Field by field, `--message-format=json` is what the compiler writes for
/// the same errors: message, code, level, every span (bytes, lines, columns
/// in characters, the text lines, labels, replacements, the expansion),
/// children, and the rendered text.
#[test]
fn json_diagnostics_are_the_compilers() {
    let main = r#"use zendal::macros::{date, time as t};
fn main() {
    let _ = zendal::macros::date!(2023-02-29);
    let _ = t!(25:00);
    let _ = "\[";
    let _ = "é日"; let _ = date!(2023-01-01 "a
b");
    let _ = ::zendal::macros::offset!();
}
"#;
    let dir = scratch(
        "json",
        &[
            ("Cargo.toml", "[package]\nname = \"json\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n[dependencies]\n{zendal}\n\n[workspace]\n"),
            ("src/main.rs", main),
        ],
    );
    let compiler = comparable(compiler_messages(&cargo(&dir, &["build", "--message-format=json"]).stdout));
    let output = subcommand(&dir, &["--check", "--message-format=json"]);
    assert_eq!(output.status.code(), Some(1));
    let ours = comparable(our_messages(&output.stdout));
    assert_eq!(ours.len(), 5, "{ours:#?}");
    for (compiler, ours) in compiler.iter().zip(&ours) {
        assert_eq!(ours, compiler);
    }
    assert_eq!(ours.len(), compiler.len(), "{compiler:#?}");
    let _ = std::fs::remove_dir_all(&dir);
}

/// Cargo's precedence: `--color` over CARGO_TERM_COLOR over the terminal;
/// NO_COLOR only where nothing else decides.
#[test]
fn colour_follows_cargo() {
    let dir = scratch(
        "colour",
        &[
            ("Cargo.toml", "[package]\nname = \"colour\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n[dependencies]\n{zendal}\n\n[workspace]\n"),
            ("src/main.rs", "fn main() {\n    let _ = zendal::macros::date!(2023-02-29);\n}\n"),
        ],
    );
    let cases: &[(&[&str], Option<&str>, bool)] = &[
        (&[], None, false),
        (&[], Some("always"), true),
        (&["--color=never"], Some("always"), false),
        (&["--color", "always"], Some("never"), true),
    ];
    for (arguments, variable, coloured) in cases {
        let mut command = Command::new(env!("CARGO_BIN_EXE_cargo-zendal-expand"));
        let _ = command.args(["zendal-expand", "--check"]).args(*arguments).current_dir(&dir).env("NO_COLOR", "1");
        let _ = match variable {
            Some(value) => command.env("CARGO_TERM_COLOR", value),
            None => command.env_remove("CARGO_TERM_COLOR"),
        };
        let output = command.output().expect("cargo-zendal-expand runs");
        let stderr = String::from_utf8_lossy(&output.stderr);
        assert_eq!(stderr.contains("\x1b["), *coloured, "{arguments:?} CARGO_TERM_COLOR={variable:?}: {stderr}");
        assert!(stderr.contains("day was 29"), "{stderr}");
    }
    let output = subcommand(&dir, &["--check"]);
    let compiler = cargo_errors(&dir, &["build"]);
    assert_eq!(String::from_utf8_lossy(&output.stderr), compiler);
    let _ = std::fs::remove_dir_all(&dir);
}
