//! The macros in crates as users write them: items of their own whose names
//! an expansion uses, `macro_rules!` wrappers around the macros, and crates
//! of the 2015 edition.

mod support;

use support::{case, check_error_cases_in, ErrorCrate};
use zendal::format_description::modifier::{Day, Month, MonthRepr, Padding};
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

#[test]
fn items_named_like_the_emitted_local_change_nothing() {
    assert_eq!(item_named_value_is_a_const::TABLE, &[SPACE_PADDED_DAY]);
    assert_eq!(item_named_value_is_a_static::TABLE, &[SHORT_MONTH]);
    assert_eq!(item_named_value_is_a_unit_struct::TABLE, &[SPACE_PADDED_DAY, SHORT_MONTH]);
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
