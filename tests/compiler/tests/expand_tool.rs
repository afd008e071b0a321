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
    let Some(tool) = support::zendal_expand() else {
        eprintln!("note: zendal-expand not built; skipping");
        return;
    };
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
    assert!(expanded_source.contains("date!($year-01-01)"), "the template is left as written");
    let expanded = support::scratch_crate("expand_expanded", &expanded_source);
    assert_eq!(support::run(&expanded, "expand_expanded"), expected);
    let _ = std::fs::remove_dir_all(original);
    let _ = std::fs::remove_dir_all(expanded);
}

/// Errors with tabs, non-ASCII text, ranges over several lines and errors at
/// the invocation itself, each laid out by the compiler in its own way.
const FAILING: &str = "use zendal::macros::*;\nfn main() {\n\tlet _ = date!(2023-02-29);\n    \
let _ = format_description!(\"[yea\n  ]\");\n    let _ = date!(é 2023-02-29);\n    let _ = time!(13 pm);\n    \
let _ = date!(2021);\n    let _ = zendal::macros::format_description!();\n    \
let _ = format_description!(\"[year] [hour\n\t\t ] [x]\");\n}\n";

#[test]
fn check_prints_what_the_compiler_prints() {
    let Some(tool) = support::zendal_expand() else {
        eprintln!("note: zendal-expand not built; skipping");
        return;
    };
    let dir = support::scratch_crate("expand_check", FAILING);
    std::fs::write(dir.join("src/fine.rs"), "const T: zendal::Time = zendal::macros::time!(12:00);\n").unwrap();

    let compiler = support::human_diagnostics(&dir);
    let output = Command::new(&tool).arg("--check").arg("src").current_dir(&dir).output().expect("zendal-expand runs");
    assert_eq!(output.status.code(), Some(1));
    assert!(output.stdout.is_empty());
    assert_eq!(String::from_utf8_lossy(&output.stderr), compiler);
    let _ = std::fs::remove_dir_all(dir);
}
