//! The macros in crates as users write them: items of their own whose names
//! an expansion uses, `macro_rules!` wrappers around the macros, and crates
//! of the 2015 edition.

mod support;

use support::{case, check_error_cases_in, ErrorCrate};
use zendal::format_description::modifier::{Day, Ignore, Month, MonthRepr, Padding};
use zendal::format_description::{BorrowedFormatItem as Item, Component};
use zendal::macros::{date, datetime, format_description, offset, time};

const SPACE_PADDED_DAY: Item = Item::Component(Component::Day(Day { padding: Padding::Space }));
const SHORT_MONTH: Item = Item::Component(Component::Month(Month { repr: MonthRepr::Short, ..Month::default() }));

// A modifier block binds a local; an item named like it in the user's scope
// must neither capture nor break it.
#[allow(non_upper_case_globals, dead_code)]
mod item_named_value_is_a_const {
    const value: i32 = 1;
    pub const TABLE: &[super::Item] = zendal::macros::format_description!("[day padding:space]");
}

#[allow(non_upper_case_globals, dead_code)]
mod item_named_value_is_a_static {
    static value: i32 = 1;
    pub const TABLE: &[super::Item] = zendal::macros::format_description!("[month repr:short]");
}

#[allow(non_camel_case_types, dead_code)]
mod item_named_value_is_a_unit_struct {
    struct value;
    pub const TABLE: &[super::Item] = zendal::macros::format_description!("[day padding:space][month repr:short]");
}

// The count of `ignore` names the primitive `u16` by its absolute path, so a
// type of the user's named `u16` in scope changes nothing.
#[allow(non_camel_case_types, dead_code)]
mod type_named_u16 {
    struct u16;
    pub const TABLE: &[super::Item] = zendal::macros::format_description!("[ignore count:3]");
}

#[test]
fn items_named_like_the_emitted_local_change_nothing() {
    assert_eq!(item_named_value_is_a_const::TABLE, &[SPACE_PADDED_DAY]);
    assert_eq!(item_named_value_is_a_static::TABLE, &[SHORT_MONTH]);
    assert_eq!(item_named_value_is_a_unit_struct::TABLE, &[SPACE_PADDED_DAY, SHORT_MONTH]);
    let three = core::num::NonZero::new(3).unwrap();
    assert_eq!(type_named_u16::TABLE, &[Item::Component(Component::Ignore(Ignore::count(three)))]);
}

// The compiler hands `literal` and `expr` fragments over inside invisible
// groups, `tt` fragments as they are.
macro_rules! ymd_literals {
    ($y:literal, $m:literal, $d:literal) => {
        date!($y-$m-$d)
    };
}
macro_rules! hm_exprs {
    ($h:expr, $m:expr) => {
        time!($h:$m)
    };
}
macro_rules! description_literal {
    ($s:literal) => {
        format_description!($s)
    };
}
macro_rules! description_expr {
    ($v:expr, $s:expr) => {
        format_description!(version = $v, $s)
    };
}
macro_rules! date_tts {
    ($($t:tt)*) => {
        date!($($t)*)
    };
}
// Fragments passed on through a second wrapper arrive inside nested groups.
macro_rules! offset_twice_wrapped {
    ($sign:tt $h:literal) => {
        offset_wrapped!($sign $h)
    };
}
macro_rules! offset_wrapped {
    ($sign:tt $h:expr) => {
        offset!($sign $h)
    };
}
macro_rules! datetime_literal_parts {
    ($y:literal, $time:tt, $offset:literal) => {
        datetime!($y-01-01 $time:00 +$offset)
    };
}

#[test]
fn macros_read_fragments_of_every_kind() {
    assert_eq!(ymd_literals!(2024, 02, 29), date!(2024-02-29));
    assert_eq!(ymd_literals!(-2024, 02, 29), date!(-2024-02-29));
    assert_eq!(hm_exprs!(13, 30), time!(13:30));
    assert_eq!(description_literal!("[day padding:space]"), &[SPACE_PADDED_DAY]);
    assert_eq!(description_expr!(2, "[month repr:short]"), &[SHORT_MONTH]);
    assert_eq!(date_tts!(2024-060), date!(2024-02-29));
    assert_eq!(offset_twice_wrapped!(- 5), offset!(-5));
    assert_eq!(datetime_literal_parts!(2024, 12, 1), datetime!(2024-01-01 12:00 +1));
}

#[test]
fn errors_in_fragments_point_at_the_users_tokens() {
    const PRELUDE: &str = "#![allow(unused)]\nuse zendal::macros::*;\nfn main() {}\n\
        macro_rules! ymd { ($y:literal, $m:literal, $d:literal) => { date!($y-$m-$d) } }\n\
        macro_rules! hms { ($h:expr, $m:expr, $s:expr) => { time!($h:$m:$s) } }\n\
        macro_rules! fd { ($s:literal) => { format_description!($s) } }\n\
        macro_rules! fd_tt { ($($t:tt)*) => { format_description!($($t)*) } }\n";
    let setup = ErrorCrate { prelude: PRELUDE, compare_with_expand: false, ..ErrorCrate::default() };
    check_error_cases_in(
        "fragment_errors",
        &setup,
        &[
            case("ymd!(2023, 02, 29)", "invalid component: day was 29", "29"),
            case("ymd!(-1000000, 01, 01)", "invalid component: year was -1000000", "-1000000"),
            case("ymd!(2023, 13, 01)", "invalid component: month was 13", "13"),
            case("hms!(12, 30, 60.5)", "invalid component: second was 60.5", "60.5"),
            case("hms!(12, 30, x)", "unexpected token: x", "x"),
            case("fd!(\"[yaer]\")", "invalid component", "\"[yaer]\""),
            case("fd!(b\"[day\")", "unclosed bracket", "b\"[day\""),
            case("fd_tt!(version = 3, \"\")", "invalid format description version", "3"),
        ],
    );
}

/// In a 2015 crate, `::core` names the crate root; the errors' own path must
/// still reach the core library, with or without a `mod core` of the user's.
const EDITION_2015_PRELUDE: &str = "#![allow(unused)]\nextern crate zendal;\nuse zendal::macros::*;\nfn main() {}\n";
const EDITION_2015_WITH_CORE: &str =
    "#![allow(unused)]\nextern crate zendal;\nuse zendal::macros::*;\nfn main() {}\nmod core {}\n";

#[test]
fn errors_in_a_2015_crate_keep_their_message() {
    let cases = [
        case("date!(2023-02-29)", "invalid component: day was 29", "29"),
        case("time!(12:60)", "invalid component: minute was 60", "60"),
        case("offset!(+26)", "invalid component: hour was 26", "26"),
        case("date!(2021)", "unexpected end of input", "date!(2021)"),
        case("datetime!(2024-01-01 0:00 Z)", "unexpected token: Z", "Z"),
        case("format_description!(\"[yaer]\")", "invalid component", "\"[yaer]\""),
        case("format_description!(x)", "expected string literal", "x"),
    ];
    for (name, prelude) in [("edition_2015", EDITION_2015_PRELUDE), ("edition_2015_mod_core", EDITION_2015_WITH_CORE)] {
        let setup = ErrorCrate { edition: "2015", prelude, ..ErrorCrate::default() };
        check_error_cases_in(name, &setup, &cases);
    }
}

#[test]
fn expansions_compile_in_a_2015_crate() {
    let program = format!(
        "{}mod core {{}}\nfn show() {{\n    println!(\"{{:?}} {{:?}} {{:?}}\", date!(2024-02-29), datetime!(2024-01-01 0:00 UTC).offset(), \
         format_description!(\"[day padding:space]\"));\n}}\n",
        EDITION_2015_PRELUDE.replace("fn main() {}", "fn main() { show() }")
    );
    let dir = support::scratch_crate_in_edition("edition_2015_values", "2015", &program);
    let printed = support::run(&dir, "edition_2015_values");
    assert_eq!(
        printed,
        "Date { year: 2024, ordinal: 60 } UtcOffset { hours: 0, minutes: 0, seconds: 0 } \
         [Component(Day(Day { padding: Space }))]\n"
    );
    let _ = std::fs::remove_dir_all(dir);
}

/// Checks that a build failed with `count` errors, each the compiler's
/// failure to find the crate `zendal`.
fn assert_zendal_not_found(built: &support::Build, count: usize) {
    assert!(!built.success, "the crate built without a dependency named `zendal`");
    assert_eq!(built.diagnostics.len(), count, "{:#?}\n{}", built.diagnostics, built.stderr);
    for diagnostic in &built.diagnostics {
        assert!(diagnostic.message.contains("`zendal`"), "not a missing `zendal`: {diagnostic:#?}");
    }
}

// Expansions name the runtime as `::zendal`, so the crate that invokes a
// macro needs a dependency of that name: a renamed dependency works once
// `extern crate` gives it that name, and not before.
#[test]
fn a_renamed_dependency_needs_extern_crate_as_zendal() {
    let dependencies = format!("dates = {{ package = \"zendal\", path = {} }}", support::zendal_path());
    let program = "const LEAP_DAY: dates::Date = dates::macros::date!(2024-02-29);\n\
                   fn main() { println!(\"{LEAP_DAY:?}\"); }\n";
    let dir = support::scratch_package("renamed_dependency", "2021", &dependencies, "src/main.rs", program);
    assert_zendal_not_found(&support::build(&dir), 1);

    let fixed = format!("extern crate dates as zendal;\n{program}");
    let dir = support::scratch_package("renamed_dependency", "2021", &dependencies, "src/main.rs", &fixed);
    assert_eq!(support::run(&dir, "renamed_dependency"), "Date { year: 2024, ordinal: 60 }\n");
    let _ = std::fs::remove_dir_all(dir);
}

// A crate that re-exports the macros, or wraps them, uses them as it likes;
// a crate that uses them through it needs `zendal` among its own dependencies.
#[test]
fn users_of_a_crate_that_reexports_the_macros_depend_on_zendal() {
    let library = support::scratch_package(
        "reexporter",
        "2021",
        &format!("zendal = {{ path = {} }}", support::zendal_path()),
        "src/lib.rs",
        "pub use zendal::macros::date;\n\
         pub use zendal::Date;\n\
         pub const OWN: Date = date!(2024-02-29);\n\
         #[macro_export]\n\
         macro_rules! leap_day { () => { $crate::date!(2024-02-29) } }\n",
    );
    let program = "const REEXPORTED: reexporter::Date = reexporter::date!(2024-02-29);\n\
                   const WRAPPED: reexporter::Date = reexporter::leap_day!();\n\
                   fn main() { println!(\"{:?}\", [REEXPORTED, WRAPPED, reexporter::OWN]); }\n";
    let reexporter = format!("reexporter = {{ path = {:?} }}", library.display().to_string());
    let dir = support::scratch_package("reexport_user", "2021", &reexporter, "src/main.rs", program);
    assert_zendal_not_found(&support::build(&dir), 2);

    let both = format!("{reexporter}\nzendal = {{ path = {} }}", support::zendal_path());
    let dir = support::scratch_package("reexport_user", "2021", &both, "src/main.rs", program);
    assert_eq!(support::run(&dir, "reexport_user"), format!("[{0}, {0}, {0}]\n", "Date { year: 2024, ordinal: 60 }"));
    let _ = std::fs::remove_dir_all(dir);
    let _ = std::fs::remove_dir_all(library);
}

// An expansion is a `const` block, and the compiler warns (as it is phasing
// the form out) when one stands in an array length inside a generic
// function; a named constant, as the docs advise, gives no warning.
#[test]
fn an_array_length_in_a_generic_function_takes_a_named_constant() {
    let program = "use zendal::macros::date;\n\
                   const LEAP_DAY: zendal::Date = date!(2024-02-29);\n\
                   fn inline<T>() -> usize { [0u8; date!(2024-02-29).ordinal() as usize].len() }\n\
                   fn named<T>() -> usize { [0u8; LEAP_DAY.ordinal() as usize].len() }\n\
                   fn main() { println!(\"{} {}\", inline::<u8>(), named::<u8>()); }\n";
    let dir = support::scratch_crate("array_length", program);
    let built = support::build(&dir);
    assert!(built.success, "{:#?}\n{}", built.diagnostics, built.stderr);
    let warnings: Vec<(usize, &str)> = built.warnings.iter().map(|w| (w.line, w.message.as_str())).collect();
    assert_eq!(warnings, [(3, "cannot use constants which depend on generic parameters in types")]);
    let _ = std::fs::remove_dir_all(dir);
}
