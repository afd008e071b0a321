//! `format_description!` in the real compiler: each emitted table compared
//! with the table written out by hand from the runtime's types.

use core::num::NonZero;

use zendal::format_description::modifier::*;
use zendal::format_description::{BorrowedFormatItem as Item, Component as C};
use zendal::macros::format_description;

type Table = &'static [Item<'static>];

/// `(invocation text, emitted table, expected table)` for each input.
macro_rules! cases {
    ($( ($($input:tt)*) => $expected:expr ),* $(,)?) => {
        &[$( (stringify!($($input)*), format_description!($($input)*), $expected) ),*]
    };
}

fn check(cases: &[(&str, Table, Table)]) {
    let mut failures = String::new();
    for &(input, got, expected) in cases {
        if got != expected {
            failures += &format!("format_description!({input})\n  expected {expected:?}\n  got      {got:?}\n");
        }
    }
    assert!(failures.is_empty(), "{failures}");
}

const fn lit(bytes: &'static [u8]) -> Item<'static> {
    Item::Literal(bytes)
}

const fn comp(component: C) -> Item<'static> {
    Item::Component(component)
}

const fn ignore(count: u16) -> Item<'static> {
    match NonZero::new(count) {
        Some(count) => comp(C::Ignore(Ignore::count(count))),
        None => panic!("a count is never zero"),
    }
}

const fn subsecond(digits: SubsecondDigits) -> Item<'static> {
    comp(C::Subsecond(Subsecond { digits }))
}

const fn offset_hour(sign_is_mandatory: bool, padding: Padding) -> Item<'static> {
    comp(C::OffsetHour(OffsetHour { sign_is_mandatory, padding }))
}

const DAY: Item = comp(C::Day(Day::default()));
const YEAR: Item = comp(C::Year(Year::default()));
const SECOND: Item = comp(C::Second(Second::default()));
const SHORT_MONTH: Item = comp(C::Month(Month { repr: MonthRepr::Short, ..Month::default() }));

#[test]
fn literals() {
    const CASES: &[(&str, Table, Table)] = cases![
        ("") => &[],
        ("x") => &[lit(b"x")],
        ("a b\tc") => &[lit(b"a b\tc")],
        ("é") => &[lit("é".as_bytes())],
        // `]` outside brackets is text, up to the next `[`
        ("a]b") => &[lit(b"a]b")],
        ("a][day]]") => &[lit(b"a]"), DAY, lit(b"]")],
        // version 1: `[[` is a literal `[`, never merged with the text around it
        ("[[") => &[lit(b"[")],
        (version = 1, "[[") => &[lit(b"[")],
        ("a[[b") => &[lit(b"a"), lit(b"["), lit(b"b")],
        ("[[[year]") => &[lit(b"["), YEAR],
        ("[[]") => &[lit(b"["), lit(b"]")],
        // version 1 has no escapes: a backslash is text and ends no run
        (r"a\b") => &[lit(br"a\b")],
        (r"a\[day]\") => &[lit(br"a\"), DAY, lit(br"\")],
        // version 2: `\[`, `\]` and `\\`, each its own literal
        (version = 2, "\\[") => &[lit(b"[")],
        (version = 2, r"a\[b\]c\\d") => &[lit(b"a"), lit(b"["), lit(b"b"), lit(b"]"), lit(b"c"), lit(br"\"), lit(b"d")],
        (version = 2, r"\\\\") => &[lit(br"\"), lit(br"\")],
        (version = 2, "a]b") => &[lit(b"a]b")],
        // every string form
        (b"[year]") => &[YEAR],
        (b"\xFF[day]\x00") => &[lit(b"\xFF"), DAY, lit(b"\x00")],
        (r#"a"b[day]"#) => &[lit(b"a\"b"), DAY],
        (br#"x"[day]"#) => &[lit(b"x\""), DAY],
        (r"[year]") => &[YEAR],
        ("[year]\
            -[day]") => &[YEAR, lit(b"-"), DAY],
        ("[day]"suffix) => &[DAY],
        ("\u{5B}\u{5b}\x5b\x5B") => &[lit(b"["), lit(b"[")],
    ];
    check(CASES);
}

#[test]
fn components() {
    const CASES: &[(&str, Table, Table)] = cases![
        ("[day]") => &[DAY],
        ("[day padding:space]") => &[comp(C::Day(Day { padding: Padding::Space }))],
        ("[day padding:none]") => &[comp(C::Day(Day { padding: Padding::None }))],
        ("[day padding:zero]") => &[DAY],
        ("[month]") => &[comp(C::Month(Month::default()))],
        ("[month padding:space repr:long case_sensitive:false]") => &[comp(C::Month(Month {
            padding: Padding::Space,
            repr: MonthRepr::Long,
            case_sensitive: false,
        }))],
        ("[month repr:short]") => &[SHORT_MONTH],
        ("[month repr:numerical case_sensitive:true]") => &[comp(C::Month(Month::default()))],
        ("[ordinal]") => &[comp(C::Ordinal(Ordinal::default()))],
        ("[ordinal padding:none]") => &[comp(C::Ordinal(Ordinal { padding: Padding::None }))],
        ("[weekday]") => &[comp(C::Weekday(Weekday::default()))],
        ("[weekday repr:short]") => &[comp(C::Weekday(Weekday { repr: WeekdayRepr::Short, ..Weekday::default() }))],
        ("[weekday repr:sunday one_indexed:false]") => &[comp(C::Weekday(Weekday {
            repr: WeekdayRepr::Sunday,
            one_indexed: false,
            case_sensitive: true,
        }))],
        ("[weekday repr:monday case_sensitive:false]") => &[comp(C::Weekday(Weekday {
            repr: WeekdayRepr::Monday,
            one_indexed: true,
            case_sensitive: false,
        }))],
        ("[weekday repr:long one_indexed:true case_sensitive:true]") => &[comp(C::Weekday(Weekday::default()))],
        ("[week_number]") => &[comp(C::WeekNumber(WeekNumber::default()))],
        ("[week_number padding:space repr:sunday]") => &[comp(C::WeekNumber(WeekNumber {
            padding: Padding::Space,
            repr: WeekNumberRepr::Sunday,
        }))],
        ("[week_number repr:monday]") => &[comp(C::WeekNumber(WeekNumber {
            repr: WeekNumberRepr::Monday,
            ..WeekNumber::default()
        }))],
        ("[year]") => &[YEAR],
        ("[year padding:none repr:last_two range:standard base:iso_week sign:mandatory]") => &[comp(C::Year(Year {
            padding: Padding::None,
            repr: YearRepr::LastTwo,
            range: YearRange::Standard,
            iso_week_based: true,
            sign_is_mandatory: true,
        }))],
        ("[year repr:century base:calendar sign:automatic range:extended]") => &[comp(C::Year(Year {
            repr: YearRepr::Century,
            ..Year::default()
        }))],
        ("[hour]") => &[comp(C::Hour(Hour::default()))],
        ("[hour repr:12]") => &[comp(C::Hour(Hour { padding: Padding::Zero, is_12_hour_clock: true }))],
        ("[hour padding:space repr:24]") => &[comp(C::Hour(Hour { padding: Padding::Space, is_12_hour_clock: false }))],
        ("[minute]") => &[comp(C::Minute(Minute::default()))],
        ("[minute padding:none]") => &[comp(C::Minute(Minute { padding: Padding::None }))],
        ("[period]") => &[comp(C::Period(Period::default()))],
        ("[period case:lower case_sensitive:false]") => &[comp(C::Period(Period { is_uppercase: false, case_sensitive: false }))],
        ("[period case:upper]") => &[comp(C::Period(Period::default()))],
        ("[second]") => &[SECOND],
        ("[second padding:space]") => &[comp(C::Second(Second { padding: Padding::Space }))],
        ("[subsecond]") => &[subsecond(SubsecondDigits::OneOrMore)],
        ("[subsecond digits:1+]") => &[subsecond(SubsecondDigits::OneOrMore)],
        ("[subsecond digits:1][subsecond digits:2][subsecond digits:3]") => &[
            subsecond(SubsecondDigits::One),
            subsecond(SubsecondDigits::Two),
            subsecond(SubsecondDigits::Three),
        ],
        ("[subsecond digits:4][subsecond digits:5][subsecond digits:6]") => &[
            subsecond(SubsecondDigits::Four),
            subsecond(SubsecondDigits::Five),
            subsecond(SubsecondDigits::Six),
        ],
        ("[subsecond digits:7][subsecond digits:8][subsecond digits:9]") => &[
            subsecond(SubsecondDigits::Seven),
            subsecond(SubsecondDigits::Eight),
            subsecond(SubsecondDigits::Nine),
        ],
        // the record keeps the sign before the padding, whatever the written order
        ("[offset_hour]") => &[offset_hour(false, Padding::Zero)],
        ("[offset_hour padding:space sign:mandatory]") => &[offset_hour(true, Padding::Space)],
        ("[offset_hour sign:mandatory padding:none]") => &[offset_hour(true, Padding::None)],
        ("[offset_hour padding:space]") => &[offset_hour(false, Padding::Space)],
        ("[offset_hour sign:automatic]") => &[offset_hour(false, Padding::Zero)],
        ("[offset_minute]") => &[comp(C::OffsetMinute(OffsetMinute::default()))],
        ("[offset_minute padding:none]") => &[comp(C::OffsetMinute(OffsetMinute { padding: Padding::None }))],
        ("[offset_second]") => &[comp(C::OffsetSecond(OffsetSecond::default()))],
        ("[offset_second padding:space]") => &[comp(C::OffsetSecond(OffsetSecond { padding: Padding::Space }))],
        ("[ignore count:1]") => &[ignore(1)],
        ("[ignore count:65535]") => &[ignore(65535)],
        ("[ignore count:+7]") => &[ignore(7)],
        ("[ignore count:00065535]") => &[ignore(65535)],
        ("[ignore count:1 count:2]") => &[ignore(2)],
        ("[unix_timestamp]") => &[comp(C::UnixTimestamp(UnixTimestamp::default()))],
        ("[unix_timestamp precision:nanosecond]") => &[comp(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Nanosecond,
            sign_is_mandatory: false,
        }))],
        ("[unix_timestamp precision:millisecond sign:mandatory]") => &[comp(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Millisecond,
            sign_is_mandatory: true,
        }))],
        ("[unix_timestamp precision:microsecond]") => &[comp(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Microsecond,
            sign_is_mandatory: false,
        }))],
        ("[end]") => &[comp(C::End(End::default()))],
        // names, keys and values are compared without regard to ASCII case
        ("[YEAR Repr:Last_Two]") => &[comp(C::Year(Year { repr: YearRepr::LastTwo, ..Year::default() }))],
        ("[daY PADDING:Space]") => &[comp(C::Day(Day { padding: Padding::Space }))],
        ("[month repr:SHORT]") => &[SHORT_MONTH],
        ("[Hour Repr:12]") => &[comp(C::Hour(Hour { padding: Padding::Zero, is_12_hour_clock: true }))],
        ("[PERIOD CASE:LOWER]") => &[comp(C::Period(Period { is_uppercase: false, case_sensitive: true }))],
        ("[SubSecond DIGITS:1+]") => &[subsecond(SubsecondDigits::OneOrMore)],
        ("[Unix_Timestamp Precision:NanoSecond]") => &[comp(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Nanosecond,
            sign_is_mandatory: false,
        }))],
        ("[IGNORE Count:3]") => &[ignore(3)],
        ("[End]") => &[comp(C::End(End::default()))],
        // the last of a repeated key wins; whitespace around and between modifiers
        ("[day padding:space padding:zero]") => &[DAY],
        ("[ year  padding:none\trepr:century ]") => &[comp(C::Year(Year {
            padding: Padding::None,
            repr: YearRepr::Century,
            ..Year::default()
        }))],
        ("[year]-[month repr:short]-[day]") => &[YEAR, lit(b"-"), SHORT_MONTH, lit(b"-"), DAY],
    ];
    check(CASES);
}

#[test]
fn optional_and_first() {
    const CASES: &[(&str, Table, Table)] = cases![
        // one nested item stands alone, none or several make a Compound
        ("[optional [x]]") => &[Item::Optional(&lit(b"x"))],
        ("[optional []]") => &[Item::Optional(&Item::Compound(&[]))],
        ("[optional [:[second]]]") => &[Item::Optional(&Item::Compound(&[lit(b":"), SECOND]))],
        (version = 2, "[optional [[day]]]") => &[Item::Optional(&DAY)],
        ("[optional [a]   ]") => &[Item::Optional(&lit(b"a"))],
        // text inside a nested description is literal, spaces included, one item per run
        ("[optional [ a ]]") => &[Item::Optional(&Item::Compound(&[lit(b" "), lit(b"a"), lit(b" ")]))],
        ("[first ]") => &[Item::First(&[])],
        ("[first [a]]") => &[Item::First(&[lit(b"a")])],
        ("[first [a] [b[day]]]") => &[Item::First(&[lit(b"a"), Item::Compound(&[lit(b"b"), DAY])])],
        ("[first [a]  [b] [] ]") => &[Item::First(&[lit(b"a"), lit(b"b"), Item::Compound(&[])])],
        // groups nest
        ("[optional [x[first [a] [b[optional [c]]]]]]") => &[Item::Optional(&Item::Compound(&[
            lit(b"x"),
            Item::First(&[lit(b"a"), Item::Compound(&[lit(b"b"), Item::Optional(&lit(b"c"))])]),
        ]))],
        (version = 2, "[optional [[first [a] [b]]]]") => &[Item::Optional(&Item::First(&[lit(b"a"), lit(b"b")]))],
        (version = 2, "[optional [[optional [x]]]]") => &[Item::Optional(&Item::Optional(&lit(b"x")))],
        (version = 2, "[first [[day]] [[optional [[year]]]]]") => &[Item::First(&[DAY, Item::Optional(&YEAR)])],
        // version 1's `[[` after text inside a nested description is an escaped bracket
        ("[optional [a[[b]]") => &[Item::Optional(&Item::Compound(&[lit(b"a"), lit(b"["), lit(b"b")]))],
        // version 2's escapes inside nested descriptions
        (version = 2, r"[optional [\]\[]]") => &[Item::Optional(&Item::Compound(&[lit(b"]"), lit(b"[")]))],
        (version = 2, r"[first [\\] [\]]]") => &[Item::First(&[lit(br"\"), lit(b"]")])],
        ("[year]-[month repr:short][optional [-[day]]]") => &[
            YEAR,
            lit(b"-"),
            SHORT_MONTH,
            Item::Optional(&Item::Compound(&[lit(b"-"), DAY])),
        ],
    ];
    check(CASES);
}

/// Each description as no prefix, `version = 1,` and `version = 2,` would write it.
macro_rules! in_every_version {
    ($($description:tt),* $(,)?) => {
        &[$((
            stringify!($description),
            format_description!($description),
            format_description!(version = 1, $description),
            format_description!(version = 2, $description),
        )),*]
    };
}

#[test]
fn versions_agree_where_they_read_alike() {
    const CASES: &[(&str, Table, Table, Table)] = in_every_version![
        "",
        "x",
        "a]b",
        "[year]-[month repr:short]-[day padding:space]",
        "[hour repr:12]:[minute] [period case:lower]",
        "[optional [:[second]]]",
        "[optional []]",
        "[first [a] [b[day]]]",
        "[first ]",
        "[ignore count:2][end]",
        r#"a"b"#,
        b"\xFE[day]",
    ];
    for &(description, none, one, two) in CASES {
        assert_eq!(none, one, "no prefix and version 1 differ for {description}");
        assert_eq!(none, two, "no prefix and version 2 differ for {description}");
    }
    // spacing between the prefix tokens does not matter
    assert_eq!(format_description!(version=2,"[day]"), &[DAY]);
    assert_eq!(format_description!(version =1 , "[day]"), &[DAY]);
}

/// Every record with no modifier written, against its defaults written out
/// field by field. An expansion leaves out each field at the default the
/// C++ tables give it and relies on the runtime's `default()` for it, so this
/// is where the two sides disagreeing about a default shows.
#[test]
fn defaults_written_out() {
    const CASES: &[(&str, Table, Table)] = cases![
        ("[day]") => &[comp(C::Day(Day { padding: Padding::Zero }))],
        ("[month]") => &[comp(C::Month(Month { padding: Padding::Zero, repr: MonthRepr::Numerical, case_sensitive: true }))],
        ("[ordinal]") => &[comp(C::Ordinal(Ordinal { padding: Padding::Zero }))],
        ("[weekday]") => &[comp(C::Weekday(Weekday { repr: WeekdayRepr::Long, one_indexed: true, case_sensitive: true }))],
        ("[week_number]") => &[comp(C::WeekNumber(WeekNumber { padding: Padding::Zero, repr: WeekNumberRepr::Iso }))],
        ("[year]") => &[comp(C::Year(Year {
            padding: Padding::Zero,
            repr: YearRepr::Full,
            range: YearRange::Extended,
            iso_week_based: false,
            sign_is_mandatory: false,
        }))],
        ("[hour]") => &[comp(C::Hour(Hour { padding: Padding::Zero, is_12_hour_clock: false }))],
        ("[minute]") => &[comp(C::Minute(Minute { padding: Padding::Zero }))],
        ("[period]") => &[comp(C::Period(Period { is_uppercase: true, case_sensitive: true }))],
        ("[second]") => &[comp(C::Second(Second { padding: Padding::Zero }))],
        ("[subsecond]") => &[comp(C::Subsecond(Subsecond { digits: SubsecondDigits::OneOrMore }))],
        ("[offset_hour]") => &[comp(C::OffsetHour(OffsetHour { sign_is_mandatory: false, padding: Padding::Zero }))],
        ("[offset_minute]") => &[comp(C::OffsetMinute(OffsetMinute { padding: Padding::Zero }))],
        ("[offset_second]") => &[comp(C::OffsetSecond(OffsetSecond { padding: Padding::Zero }))],
        ("[unix_timestamp]") => &[comp(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Second,
            sign_is_mandatory: false,
        }))],
        ("[end]") => &[comp(C::End(End {}))],
    ];
    check(CASES);
}
