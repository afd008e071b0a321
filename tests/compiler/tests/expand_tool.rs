//! zendal-expand's default and --check modes against the real compiler: the
//! expanded text compiles to the same program, and diagnostics come in the
//! compiler's layout.

mod support;

use std::process::Command;

const PROGRAM: &str = r#"use zendal::macros::{date, datetime, format_description, offset, time, utc_datetime};

// A template: nothing in it is expanded until it is used.
macro_rules! new_year {
    ($year:tt) => {
        date!($year-01-01)
    };
}

fn main() {
    let date = zendal::macros::date!(2024-02-29);
    let time = time!(1:30:15.25 pm);
    let offset = offset!(-05:30);
    let local = datetime!(2020-W 53-5 12:00);
    let fixed = datetime!(2024-01-01 0:00 UTC);
    let utc = utc_datetime!(2024-366 23:59:59.999999999);
    let table = format_description!(version = 2, "[year]-[month repr:short] [optional [\\[[hour]\\]]] [ignore count:3]");
    let nested = [format_description!("[first [a] [b[day]]]"), format_description!("")];
    println!("{date:?} {time:?} {offset:?}");
    println!("{local:?} {fixed:?} {utc:?}");
    println!("{table:?} {nested:?}");
    println!("{:?}", new_year!(2025));
}
"#;

#[test]
fn expanded_text_compiles_to_the_same_program() {
    let Some(tool) = support::zendal_expand() else { return };
    let original = support::scratch_crate("expand_original", PROGRAM);
    let expected = support::run(&original, "expand_original");
    // A crate outside the repository gets the right constants in the first place.
    let literals = concat!(
        "Date { year: 2024, ordinal: 60 } ",
        "Time { hour: 13, minute: 30, second: 15, nanosecond: 250000000 } ",
        "UtcOffset { hours: -5, minutes: -30, seconds: 0 }\n",
        "PrimitiveDateTime { date: Date { year: 2021, ordinal: 1 }, time: Time { hour: 12, minute: 0, second: 0, nanosecond: 0 } } ",
        "OffsetDateTime { date: Date { year: 2024, ordinal: 1 }, time: Time { hour: 0, minute: 0, second: 0, nanosecond: 0 }, ",
        "offset: UtcOffset { hours: 0, minutes: 0, seconds: 0 } } ",
        "UtcDateTime { date: Date { year: 2024, ordinal: 366 }, time: Time { hour: 23, minute: 59, second: 59, nanosecond: 999999999 } }\n",
    );
    assert!(expected.starts_with(literals), "{expected}");

    let output = Command::new(&tool).arg(original.join("src/main.rs")).output().expect("zendal-expand runs");
    assert!(output.status.success(), "{}", String::from_utf8_lossy(&output.stderr));
    let expanded_source = String::from_utf8(output.stdout).expect("UTF-8");
    let unexpanded = ["date!(2024", "time!(1", "offset!(", "datetime!(", "format_description!(\""];
    assert!(
        unexpanded.iter().all(|call| !expanded_source.contains(call)),
        "every invocation outside the template is expanded:\n{expanded_source}"
    );
    // In the compiler's layout, which rustfmt on PATH does not reformat.
    let output = Command::new(&tool).arg("--no-format").arg(original.join("src/main.rs")).output().expect("zendal-expand runs");
    let as_written = String::from_utf8(output.stdout).expect("UTF-8");
    assert!(as_written.contains("date!($year-01-01)"), "the template is left as written:\n{as_written}");
    let expanded = support::scratch_crate("expand_expanded", &expanded_source);
    assert_eq!(support::run(&expanded, "expand_expanded"), expected);
    let _ = std::fs::remove_dir_all(original);
    let _ = std::fs::remove_dir_all(expanded);
}

/// Errors after wide characters (2 columns), emoji, combining marks and
/// other zero-width characters, tabs (4) and control characters, over
/// several lines (starting their line or not, with lines between left out)
/// and at the invocation itself, on deeply indented and long lines: each
/// laid out by the compiler in its own way. No error inside a format
/// description: zendal-expand adds to those (see below).
fn failing() -> String {
    [
        "use zendal::macros::*;",
        "fn main() {",
        "\tlet _ = date!(2023-02-29);",
        "    let _ = \"日本語🎉\"; let _ = date!(2023-02-29);",
        // combining marks, an emoji ZWJ sequence, a flag, conjoining jamo
        "    let _ = \"e\u{301}\u{301} 👨\u{200d}👩\u{200d}👧 🇫🇷 \u{1112}\u{1161}\u{11ab}\"; let _ = time!(25:00);",
        "\t\tlet _ = \"\t\u{1}\"; let _ = offset!(+26);",
        "    let _ = date!(é 2023-02-29);",
        "    let _ = time!(13 pm);",
        "    let _ = time!(13\n pm);",
        "    let _ = time!(\n        13\n        pm);",
        "    let _ = date!(2021);",
        "    let _ = zendal::macros::format_description!();",
        "    let _ = time!(13\n\n\n\n\n pm);",
        "    let _ = time!(13\n/* 1 */\n/* 2 */\n/* 3 */\n/* 4 */\n/* 5 */\n/* 6 */\n\t\t pm);",
        "                                  let _ = date!(2023-02-29);",
        &format!("    let _ = \"{}\"; let _ = date!(2023-02-29); let _ = \"{}\";", "a".repeat(150), "日本".repeat(50)),
        "}",
        "",
    ]
    .join("\n")
}

#[test]
fn check_prints_what_the_compiler_prints() {
    let Some(tool) = support::zendal_expand() else { return };
    let dir = support::scratch_crate("expand_check", &failing());
    std::fs::write(dir.join("src/fine.rs"), "const T: zendal::Time = zendal::macros::time!(12:00);\n").unwrap();

    for color in ["never", "always"] {
        let compiler = support::human_diagnostics(&dir, color);
        let output = Command::new(&tool)
            .args(["--check", &format!("--color={color}"), "src"])
            .current_dir(&dir)
            .output()
            .expect("zendal-expand runs");
        assert_eq!(output.status.code(), Some(1));
        assert!(output.stdout.is_empty());
        assert_eq!(String::from_utf8_lossy(&output.stderr), compiler, "--color={color}");
    }
    let _ = std::fs::remove_dir_all(dir);
}

/// For an error inside a format description, zendal-expand adds to the
/// compiler's diagnostic, whose message and location stay the compiler's: a
/// label under the offending bytes, or which item they are in when escapes
/// keep them from being pointed at, and the nearest valid spelling.
#[test]
fn check_points_into_format_descriptions() {
    let Some(tool) = support::zendal_expand() else { return };
    let source = concat!(
        "use zendal::macros::*;\n",
        "fn main() {\n",
        "    let _ = format_description!(\"[year]-[yaer]\");\n",
        "    let _ = format_description!(\"[year]\\\\t[mnth]\");\n",
        "    let _ = format_description!(version = 2, r\"[month repr:shrot] [x]\");\n",
        "    let _ = format_description!(\"日本 [hour\n\t\tpadin:zero]\");\n",
        "}\n",
    );
    let dir = support::scratch_crate("expand_check_descriptions", source);
    let output = Command::new(&tool).args(["--check", "src/main.rs"]).current_dir(&dir).output().expect("zendal-expand runs");
    assert_eq!(output.status.code(), Some(1));
    let ours = String::from_utf8_lossy(&output.stderr).into_owned();
    let note = "  = note: this error originates in the macro `format_description` \
                (in Nightly builds, run with -Z macro-backtrace for more info)\n\n";
    let expected = [
        "error: invalid component\n",
        " --> src/main.rs:3:33\n",
        "  |\n",
        "3 |     let _ = format_description!(\"[year]-[yaer]\");\n",
        "  |                                 ^^^^^^^^^----^^\n",
        "  |                                          |\n",
        "  |                                          invalid component\n",
        "  |\n",
        "  = help: did you mean `year`?\n",
        note,
        "error: invalid component\n",
        " --> src/main.rs:4:33\n",
        "  |\n",
        "4 |     let _ = format_description!(\"[year]\\\\t[mnth]\");\n",
        "  |                                 ^^^^^^^^^^^^^^^^^\n",
        "  |\n",
        "  = note: in item 3 of the description, at `mnth`\n",
        "  = help: did you mean `month`?\n",
        note,
        "error: invalid modifier value\n",
        " --> src/main.rs:5:46\n",
        "  |\n",
        "5 |     let _ = format_description!(version = 2, r\"[month repr:shrot] [x]\");\n",
        "  |                                              ^^^^^^^^^^^^^^-----^^^^^^\n",
        "  |                                                            |\n",
        "  |                                                            invalid modifier value\n",
        "  |\n",
        "  = help: did you mean `short`?\n",
        note,
        "error: invalid modifier key\n",
        " --> src/main.rs:6:33\n",
        "  |\n",
        "6 |       let _ = format_description!(\"日本 [hour\n",
        "  |  _________________________________^\n",
        "7 | |         padin:zero]\");\n",
        "  | |_________-----______^\n",
        "  |           |\n",
        "  |           invalid modifier key\n",
        "  |\n",
        "  = help: did you mean `padding`?\n",
        note,
    ]
    .concat();
    assert_eq!(ours, expected);

    // The compiler's message and location, line for line.
    let headers = |text: &str| -> Vec<String> {
        text.lines().filter(|line| line.starts_with("error") || line.trim_start().starts_with("--> ")).map(String::from).collect()
    };
    assert_eq!(headers(&ours), headers(&support::human_diagnostics(&dir, "never")));
    let _ = std::fs::remove_dir_all(dir);
}

#[test]
fn prints_the_workspace_version() {
    let Some(tool) = support::zendal_expand() else { return };
    let output = Command::new(&tool).arg("--version").output().expect("zendal-expand runs");
    assert!(output.status.success());
    assert_eq!(String::from_utf8_lossy(&output.stdout), format!("zendal-expand {}\n", support::workspace_version()));
}

/// 0 when every invocation expands, 1 after any diagnostic, 2 on a usage or
/// I/O error; colour only when asked for or on a terminal without NO_COLOR.
#[test]
fn exit_status_and_colour() {
    let Some(tool) = support::zendal_expand() else { return };
    let dir = std::env::temp_dir().join(format!("zendal-expand-status-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    std::fs::write(dir.join("fine.rs"), "const T: zendal::Time = zendal::macros::time!(12:00);\n").unwrap();
    std::fs::write(dir.join("bad.rs"), "const D: zendal::Date = zendal::macros::date!(2023-02-29);\n").unwrap();
    std::fs::write(dir.join("unlexable.rs"), "const S: &str = \"unterminated;\n").unwrap();

    let cases: &[(&[&str], i32)] = &[
        (&["fine.rs"], 0),
        (&["--json", "fine.rs"], 0),
        (&["--check", "."], 1),
        (&["bad.rs"], 1),
        (&["--check", "unlexable.rs"], 1),
        (&["--check", "missing.rs"], 2),
        (&["--check", "fine.rs", "missing.rs", "bad.rs"], 2),
        (&["."], 2), // a directory, outside --check
        (&["--frobnicate", "fine.rs"], 2),
        (&["--color=sometimes", "fine.rs"], 2),
        (&["--color"], 2),
        (&["--cfg", "feature=\"x\"", "--host-cfg=unix", "fine.rs"], 0),
        (&["--cfg", "not a cfg", "fine.rs"], 2),
        (&["--cfg"], 2),
    ];
    for (arguments, status) in cases {
        let output = Command::new(&tool).args(*arguments).current_dir(&dir).output().expect("zendal-expand runs");
        assert_eq!(output.status.code(), Some(*status), "{arguments:?}: {}", String::from_utf8_lossy(&output.stderr));
    }

    let stderr = |arguments: &[&str], no_color: bool| {
        let mut command = Command::new(&tool);
        command.args(arguments).current_dir(&dir);
        if no_color {
            command.env("NO_COLOR", "1");
        } else {
            command.env_remove("NO_COLOR");
        }
        String::from_utf8(command.output().expect("zendal-expand runs").stderr).unwrap()
    };
    // Standard error is a pipe here.
    assert!(!stderr(&["--check", "bad.rs"], false).contains('\x1b'));
    assert!(!stderr(&["--check", "--color=auto", "bad.rs"], false).contains('\x1b'));
    assert!(stderr(&["--check", "--color=always", "bad.rs"], true).contains("\x1b[1m\x1b[91merror"));
    assert!(!stderr(&["--check", "--color", "never", "bad.rs"], false).contains('\x1b'));
    let _ = std::fs::remove_dir_all(dir);
}

/// The crate roots the cargo subcommand hands over (`--crate KIND:FILE`)
/// are checked with the module files their `mod` items reach, each after
/// the invocations before its `mod`, and nothing else: not target/. (What
/// the subcommand finds, and that it agrees with cargo, is tested in cli/.)
#[test]
fn crate_roots_are_checked_with_their_module_files() {
    let Some(tool) = support::zendal_expand() else { return };
    let main = "fn main() { let _ = zendal::macros::date!(2023-02-29); }\nmod m;\n#[cfg(windows)]\nmod w;\n";
    let dir = support::scratch_crate("expand_crate_roots", main);
    let files = [
        ("src/m.rs", "const T: zendal::Time = zendal::macros::time!(23:60);\n"),
        ("src/w.rs", "const T: zendal::Time = zendal::macros::time!(23:61);\n"),
        ("tests/t.rs", "const T: zendal::Time = zendal::macros::time!(25:00);\n"),
        ("benches/t.rs", "const T: zendal::Time = zendal::macros::time!(27:00);\n"),
        ("target/ignored.rs", "const T: zendal::Time = zendal::macros::time!(26:00);\n"),
    ];
    for (path, text) in files {
        std::fs::create_dir_all(dir.join(path).parent().unwrap()).unwrap();
        std::fs::write(dir.join(path), text).unwrap();
    }
    let arguments = ["--check", "--crate", "bin:src/main.rs", "--crate", "test:tests/t.rs", "--crate", "bench:benches/t.rs"];
    let output = Command::new(&tool).args(arguments).current_dir(&dir).output().expect("zendal-expand runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    let files: Vec<&str> = stderr
        .lines()
        .filter_map(|line| line.trim_start().strip_prefix("--> "))
        .map(|location| location.split(':').next().unwrap())
        .collect();
    assert_eq!(output.status.code(), Some(1), "{stderr}");
    assert_eq!(files, ["src/main.rs", "src/m.rs", "tests/t.rs", "benches/t.rs"], "{stderr}");
    let _ = std::fs::remove_dir_all(dir);
}
