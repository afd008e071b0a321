//! zendal-expand's layouts of the expanded text: through rustfmt when it is
//! on PATH, its own readable layout otherwise, the compiler's with
//! `--no-format`. Each compiles to the same program; the built-in layout is
//! rustfmt's, and keeps the user's text as it stands.

mod support;

use std::path::{Path, PathBuf};
use std::process::{Command, Output};

/// Every macro, errors aside, in text that rustfmt leaves as it is, with a
/// comment after an invocation.
const PROGRAM: &str = r#"use zendal::macros::{date, datetime, format_description, offset, time, utc_datetime};

fn main() {
    let date = date!(2024-02-29); // the leap day
    let time = time!(1:30:15.25 pm);
    let offset = offset!(-05:30);
    let local = datetime!(2020-W 53-5 12:00);
    let fixed = datetime!(2024-01-01 0:00 UTC);
    let utc = utc_datetime!(2024-366 23:59:59.999999999);
    let table = format_description!(
        version = 2,
        "[year]-[month repr:short] [optional [\\[[hour]\\]]] [ignore count:3] [first [a] [b[day]]]"
    );
    let single = format_description!("[weekday repr:short case_sensitive:false]");
    println!("{date:?} {time:?} {offset:?}");
    println!("{local:?} {fixed:?} {utc:?}");
    println!("{table:?} {single:?}");
}
"#;

/// A directory for PATH that holds no rustfmt, or one that is this script.
fn path_dir(name: &str, rustfmt_script: Option<&str>) -> PathBuf {
    let dir = std::env::temp_dir().join(format!("zendal-expand-layout-{name}-{}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    std::fs::create_dir_all(&dir).unwrap();
    if let Some(script) = rustfmt_script {
        let rustfmt = dir.join("rustfmt");
        std::fs::write(&rustfmt, format!("#!/bin/sh\n{script}\n")).unwrap();
        #[cfg(unix)]
        std::fs::set_permissions(&rustfmt, std::os::unix::fs::PermissionsExt::from_mode(0o755)).unwrap();
    }
    dir
}

/// The directory of the rustfmt on PATH, if there is one.
fn rustfmt_dir() -> Option<PathBuf> {
    let path = std::env::var_os("PATH")?;
    std::env::split_paths(&path).find(|dir| dir.join("rustfmt").is_file())
}

fn expand(tool: &Path, args: &[&str], path: &Path, file: &Path) -> Output {
    let output = Command::new(tool).args(args).arg(file).env("PATH", path).output().expect("zendal-expand runs");
    assert!(output.status.success(), "{}", String::from_utf8_lossy(&output.stderr));
    output
}

fn text(output: &Output) -> String {
    String::from_utf8(output.stdout.clone()).expect("UTF-8")
}

#[test]
fn every_layout_compiles_to_the_same_program() {
    let Some(tool) = support::zendal_expand() else { return };
    let original = support::scratch_crate("layout_original", PROGRAM);
    let expected = support::run(&original, "layout_original");
    let file = original.join("src/main.rs");
    let no_rustfmt = path_dir("none", None);

    let built_in = text(&expand(&tool, &[], &no_rustfmt, &file));
    let compiler = text(&expand(&tool, &["--no-format"], &no_rustfmt, &file));
    let mut layouts = vec![("built_in", built_in.clone()), ("compiler", compiler)];
    match rustfmt_dir() {
        Some(dir) => {
            let formatted = text(&expand(&tool, &[], &dir, &file));
            assert_eq!(formatted, built_in, "the built-in layout is rustfmt's");
            layouts.push(("rustfmt", formatted));
        }
        None => eprintln!("note: no rustfmt on PATH; its layout is not compared"),
    }
    for (name, source) in layouts {
        let crate_name = format!("layout_{name}");
        let expanded = support::scratch_crate(&crate_name, &source);
        assert_eq!(support::run(&expanded, &crate_name), expected, "{name}:\n{source}");
        let _ = std::fs::remove_dir_all(expanded);
    }

    // The user's own text stays where it stood, comments and all.
    assert!(built_in.contains("    let date = const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60) } }; // the leap day\n"));
    let _ = std::fs::remove_dir_all(original);
    let _ = std::fs::remove_dir_all(no_rustfmt);
}

#[test]
fn a_failing_rustfmt_leaves_the_built_in_layout_and_says_so_once() {
    let Some(tool) = support::zendal_expand() else { return };
    let dir = std::env::temp_dir().join(format!("zendal-expand-layout-files-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let (a, b) = (dir.join("a.rs"), dir.join("b.rs"));
    // Odd layout of the user's own, which the built-in layout keeps.
    std::fs::write(&a, "fn  main( ) {\n  let d=zendal::macros::date!(2024-02-29);\n}\n").unwrap();
    std::fs::write(&b, "const T: zendal::Time = zendal::macros::time!(12:00);\n").unwrap();
    let no_rustfmt = path_dir("none-files", None);
    let failing = path_dir("failing", Some("echo 'error: this is no rustfmt' >&2; exit 1"));

    let built_in = expand(&tool, &["--color=never"], &no_rustfmt, &a);
    assert_eq!(
        text(&built_in),
        "fn  main( ) {\n  let d=const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60) } };\n}\n"
    );
    assert!(built_in.stderr.is_empty(), "no rustfmt is nothing to say");

    let output = Command::new(&tool).arg(&a).arg(&b).env("PATH", &failing).output().expect("zendal-expand runs");
    assert!(output.status.success());
    let both = text(&expand(&tool, &[], &no_rustfmt, &a)) + &text(&expand(&tool, &[], &no_rustfmt, &b));
    assert_eq!(text(&output), both);
    assert_eq!(
        String::from_utf8_lossy(&output.stderr),
        format!(
            "zendal-expand: note: rustfmt exited with status 1 for {}; its expansions are laid out by zendal-expand's own printer\n",
            a.display()
        )
    );
    for dir in [dir, no_rustfmt, failing] {
        let _ = std::fs::remove_dir_all(dir);
    }
}

#[test]
fn rustfmt_is_given_only_files_it_can_read_and_the_tool_can_hold() {
    let Some(tool) = support::zendal_expand() else { return };
    let dir = std::env::temp_dir().join(format!("zendal-expand-layout-limits-{}", std::process::id()));
    std::fs::create_dir_all(&dir).unwrap();
    let marker = path_dir("marker", Some("cat >/dev/null; echo '// formatted'"));
    let invocation = "const D: zendal::Date = zendal::macros::date!(2024-02-29);\n";
    let long = invocation.repeat(256 * 1024 / invocation.len() + 1);
    let too_long = format!("too long to hand to rustfmt (over 256 KiB) for {}", dir.join("long.rs").display());
    // (file, text, whether rustfmt lays it out, what stderr holds)
    let cases: [(&str, String, bool, &str); 3] = [
        ("clean.rs", invocation.to_string(), true, ""),
        ("lexical.rs", format!("{invocation}const S: &str = \"\\q\";\n"), false, "unknown character escape"),
        ("long.rs", long, false, &too_long),
    ];
    for (name, source, formatted, stderr) in cases {
        let file = dir.join(name);
        std::fs::write(&file, &source).unwrap();
        let output = Command::new(&tool).arg(&file).env("PATH", &marker).output().expect("zendal-expand runs");
        let stdout = text(&output);
        assert_eq!(stdout == "// formatted\n", formatted, "{name}: {}", &stdout[..stdout.len().min(200)]);
        if !formatted {
            let expansion = "const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60) } };\n";
            assert!(stdout.contains(expansion), "{name}: the built-in layout");
        }
        let errors = String::from_utf8_lossy(&output.stderr);
        assert!(errors.contains(stderr) && (stderr.is_empty() == errors.is_empty()), "{name}: {errors}");
    }
    for dir in [dir, marker] {
        let _ = std::fs::remove_dir_all(dir);
    }
}
