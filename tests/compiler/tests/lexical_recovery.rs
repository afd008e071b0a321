//! Lexical errors mixed with the macros' own errors: zendal-expand --check
//! goes on after them as the compiler does, and prints exactly what
//! `cargo build` prints, in both colour modes.

mod support;

use std::process::Command;

/// The compiler goes on: a bad escape, a bare CR, bad `\u` escapes (whose
/// literals the macros then reject too), a skipped character, a binary
/// literal with a bad digit, an unknown prefix, an identifier with an emoji
/// and a lifetime starting with a digit (both reported after the macros),
/// messages over several lines (a doc comment and a string inside a
/// group), and invocations that expand between them.
const GOES_ON: &str = concat!(
    "use zendal::macros::{date, format_description, offset, time};\n",
    "\n",
    "fn main() {\n",
    "    let _ = \"\\[\";\n",
    "    let _ = date!(2023-02-29);\n",
    "    let _ = time!(\"\\[\");\n",
    "    let _ = offset!(+26);\n",
    "    let _ = \"bare\rCR\";\n",
    "    let _ = time!(12:00 \"\\u{110000}\" \"\\u{D800}\");\n",
    "    let _ = format_description!(\"[year] \\u12 [month]\");\n",
    "    let _ = date!(2024-01-01 \u{a7} 2);\n",
    "    let _ = time!(0b102);\n",
    "    let _ = time!(a\u{1f980}b);\n",
    "    let _ = time!('1a);\n",
    "    let _ = offset!(x\"y\");\n",
    "    let _ = time!((/** a\n",
    "    b */ 1));\n",
    "    let _ = date!(\"x\n",
    "  y\");\n",
    "    let _: zendal::Date = date!(2024-366);\n",
    "}\n",
);

/// The compiler stops at an unterminated string: the errors before it, then
/// it, then the lifetime it kept for the end; no macro runs.
const STOPS: &str = concat!(
    "use zendal::macros::{date, time};\n",
    "fn main() {\n",
    "    let _ = \"\\[\";\n",
    "    let _ = date!(2023-02-29);\n",
    "    let _ = time!('1a);\n",
    "    let _ = \"unterminated;\n",
    "}\n",
);

/// Delimiters that do not match stop the compiler after lexing the whole
/// file: its other lexical errors first.
const UNBALANCED: &str = concat!(
    "use zendal::macros::date;\n",
    "fn main() {\n",
    "    let _ = date!(2023-02-29);\n",
    "    let _ = [date!(2024-01-01);\n",
    "    let _ = \"\\q\";\n",
    "}\n",
);

#[test]
fn check_prints_what_the_compiler_prints_after_lexical_errors() {
    let Some(tool) = support::zendal_expand() else { return };
    for (name, source) in [("lexical_goes_on", GOES_ON), ("lexical_stops", STOPS), ("lexical_unbalanced", UNBALANCED)] {
        let dir = support::scratch_crate(name, source);
        for color in ["never", "always"] {
            let compiler = support::human_diagnostics(&dir, color);
            let output = Command::new(&tool)
                .args(["--check", &format!("--color={color}"), "src/main.rs"])
                .current_dir(&dir)
                .output()
                .expect("zendal-expand runs");
            assert_eq!(output.status.code(), Some(1), "{name}");
            assert!(output.stdout.is_empty(), "{name}");
            assert_eq!(String::from_utf8_lossy(&output.stderr), compiler, "{name}, --color={color}");
        }
        let _ = std::fs::remove_dir_all(dir);
    }
}

/// After errors the compiler goes on from, every invocation is still
/// expanded and listed; after one it stops at, none is.
#[test]
fn invocations_after_lexical_errors_are_expanded() {
    let Some(tool) = support::zendal_expand() else { return };
    let dir = std::env::temp_dir().join(format!("zendal-expand-recovery-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    std::fs::write(dir.join("goes_on.rs"), GOES_ON).unwrap();
    std::fs::write(dir.join("stops.rs"), STOPS).unwrap();
    let run = |arguments: &[&str]| {
        let output = Command::new(&tool).args(arguments).current_dir(&dir).output().expect("zendal-expand runs");
        assert_eq!(output.status.code(), Some(1), "{arguments:?}");
        String::from_utf8(output.stdout).expect("UTF-8")
    };
    assert_eq!(run(&["--json", "goes_on.rs"]).lines().count(), 13);
    let expanded = run(&["goes_on.rs"]);
    assert!(!expanded.contains("date!(2024-366)"), "{expanded}");
    assert!(expanded.contains("__from_ordinal_date_unchecked(2024, 366,)"), "{expanded}");
    assert!(expanded.contains("let _ = \"\\[\";"), "the text around invocations is kept");
    assert_eq!(run(&["--json", "stops.rs"]), "");
    assert_eq!(run(&["stops.rs"]), STOPS);
    let _ = std::fs::remove_dir_all(dir);
}
