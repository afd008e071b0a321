//! Hand-written expansions in the exact shape the macros emit: absolute paths,
//! trailing commas, `const` blocks, the glob `use` of the format-description
//! table, braced positional variants and field assignment in const context.
//! Each must compile here, and the values must read back as intended.

// The emitted code has braces, braced positional variants and an unchecked
// non-zero constructor that lints would flag in hand-written code; the
// compiler does not lint them in macro output.
#![allow(unused_braces)]
#![allow(clippy::init_numbered_fields, clippy::useless_nonzero_new_unchecked)]
// A name exported both by `format_description` and by `modifier` is only a
// warning for now, and would become an error in users' crates later.
#![deny(ambiguous_glob_imports)]

use zendal::format_description::modifier::{
    Day, End, Hour, Ignore, Minute, Month, MonthRepr, OffsetHour, OffsetMinute, OffsetSecond,
    Ordinal, Padding, Period, Second, Subsecond, SubsecondDigits, UnixTimestamp,
    UnixTimestampPrecision, WeekNumber, WeekNumberRepr, Weekday, WeekdayRepr, Year, YearRange,
    YearRepr,
};
use zendal::format_description::{BorrowedFormatItem, Component};
use zendal::{Date, OffsetDateTime, PrimitiveDateTime, Time, UtcDateTime, UtcOffset};

#[test]
#[rustfmt::skip]
fn literal_expansions_accept_the_boundaries_of_their_ranges() {
    // Leap years for the last ordinal: every fourth year, centuries only when
    // divisible by 400, year 0 and negative years included.
    const DATES: [(Date, i32, u16); 8] = [
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 366,) } }, 2024, 366),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2000, 366,) } }, 2000, 366),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(0, 366,) } }, 0, 366),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(-4, 366,) } }, -4, 366),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(-400, 366,) } }, -400, 366),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(1900, 365,) } }, 1900, 365),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(999999, 365,) } }, 999_999, 365),
        (const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(-999999, 1,) } }, -999_999, 1),
    ];
    for (date, year, ordinal) in DATES {
        assert_eq!((date.year(), date.ordinal()), (year, ordinal));
    }

    const TIMES: [(Time, (u8, u8, u8, u32)); 2] = [
        (const { unsafe { ::zendal::Time::__from_hms_nanos_unchecked(0, 0, 0, 0,) } }, (0, 0, 0, 0)),
        (const { unsafe { ::zendal::Time::__from_hms_nanos_unchecked(23, 59, 59, 999999999,) } }, (23, 59, 59, 999_999_999)),
    ];
    for (time, hms) in TIMES {
        assert_eq!(
            (time.hour(), time.minute(), time.second(), time.nanosecond()),
            hms
        );
    }

    // A zero field goes with either sign.
    const OFFSETS: [(UtcOffset, (i8, i8, i8)); 5] = [
        (const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(0, 0, 0,) } }, (0, 0, 0)),
        (const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(25, 59, 59,) } }, (25, 59, 59)),
        (const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(-25, -59, -59,) } }, (-25, -59, -59)),
        (const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(0, -30, 0,) } }, (0, -30, 0)),
        (const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(5, 0, 30,) } }, (5, 0, 30)),
    ];
    for (offset, hms) in OFFSETS {
        assert_eq!(offset.as_hms(), hms);
    }
}

#[test]
#[rustfmt::skip]
fn date_time_expansions_keep_their_parts() {
    const LOCAL: PrimitiveDateTime = const {
        ::zendal::PrimitiveDateTime::new(
            unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60,) },
            unsafe { ::zendal::Time::__from_hms_nanos_unchecked(12, 0, 0, 0,) },
        )
    };
    const AT_OFFSET: OffsetDateTime = const {
        ::zendal::PrimitiveDateTime::new(
            unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60,) },
            unsafe { ::zendal::Time::__from_hms_nanos_unchecked(12, 0, 0, 0,) },
        )
        .assume_offset(unsafe { ::zendal::UtcOffset::__from_hms_unchecked(-5, -30, 0,) })
    };
    const UTC: UtcDateTime = const {
        ::zendal::UtcDateTime::new(
            unsafe { ::zendal::Date::__from_ordinal_date_unchecked(-12345, 158,) },
            unsafe { ::zendal::Time::__from_hms_nanos_unchecked(13, 30, 15, 500000000,) },
        )
    };

    assert_eq!((LOCAL.date().year(), LOCAL.date().ordinal()), (2024, 60));
    assert_eq!(LOCAL.time().hour(), 12);
    assert_eq!(
        (AT_OFFSET.date(), AT_OFFSET.time()),
        (LOCAL.date(), LOCAL.time())
    );
    assert_eq!(AT_OFFSET.offset().as_hms(), (-5, -30, 0));
    assert_eq!((UTC.date().year(), UTC.date().ordinal()), (-12345, 158));
    assert_eq!(
        (UTC.time().second(), UTC.time().nanosecond()),
        (15, 500_000_000)
    );
}

/// The table for
/// `[day][month][weekday][week_number][year][hour][period][subsecond][offset_hour][offset_second]`
/// `[unix_timestamp][day padding:space]-[month repr:short][ordinal][weekday repr:sunday one_indexed:false]`
/// `[week_number repr:monday][year repr:last_two base:iso_week sign:mandatory][year range:standard]`
/// `[hour repr:12][minute][period case:lower case_sensitive:false][second][subsecond digits:9]`
/// `[offset_hour padding:space sign:mandatory][offset_minute][offset_second padding:none]`
/// `[ignore count:3][unix_timestamp precision:nanosecond][end]`
/// `[optional [:[second]]][optional [x]][optional []][first [a] [b[day]]]`,
/// written token for token as `format_description!` emits it.
///
/// Kept in a module of its own, away from this file's imports, so that the
/// names resolve only through the `use` inside the block, as in a user's crate.
mod expansion {
    #[rustfmt::skip]
    pub fn emitted_table() -> &'static [::zendal::format_description::BorrowedFormatItem<'static>] {
        const {
            use ::zendal::format_description::{*, modifier::*};
            &[
                BorrowedFormatItem::Component { 0: Component::Day(Day::default()) },
                BorrowedFormatItem::Component { 0: Component::Month(Month::default()) },
                BorrowedFormatItem::Component { 0: Component::Weekday(Weekday::default()) },
                BorrowedFormatItem::Component { 0: Component::WeekNumber(WeekNumber::default()) },
                BorrowedFormatItem::Component { 0: Component::Year(Year::default()) },
                BorrowedFormatItem::Component { 0: Component::Hour(Hour::default()) },
                BorrowedFormatItem::Component { 0: Component::Period(Period::default()) },
                BorrowedFormatItem::Component { 0: Component::Subsecond(Subsecond::default()) },
                BorrowedFormatItem::Component { 0: Component::OffsetHour(OffsetHour::default()) },
                BorrowedFormatItem::Component { 0: Component::OffsetSecond(OffsetSecond::default()) },
                BorrowedFormatItem::Component { 0: Component::UnixTimestamp(UnixTimestamp::default()) },
                BorrowedFormatItem::Component { 0: Component::Day({ let mut value = Day::default(); value.padding = Padding::Space; value }) },
                BorrowedFormatItem::Literal(b"-"),
                BorrowedFormatItem::Component { 0: Component::Month({ let mut value = Month::default(); value.repr = MonthRepr::Short; value }) },
                BorrowedFormatItem::Component { 0: Component::Ordinal(Ordinal::default()) },
                BorrowedFormatItem::Component { 0: Component::Weekday({ let mut value = Weekday::default(); value.repr = WeekdayRepr::Sunday; value.one_indexed = false; value }) },
                BorrowedFormatItem::Component { 0: Component::WeekNumber({ let mut value = WeekNumber::default(); value.repr = WeekNumberRepr::Monday; value }) },
                BorrowedFormatItem::Component { 0: Component::Year({ let mut value = Year::default(); value.repr = YearRepr::LastTwo; value.iso_week_based = true; value.sign_is_mandatory = true; value }) },
                BorrowedFormatItem::Component { 0: Component::Year({ let mut value = Year::default(); value.range = YearRange::Standard; value }) },
                BorrowedFormatItem::Component { 0: Component::Hour({ let mut value = Hour::default(); value.is_12_hour_clock = true; value }) },
                BorrowedFormatItem::Component { 0: Component::Minute(Minute::default()) },
                BorrowedFormatItem::Component { 0: Component::Period({ let mut value = Period::default(); value.is_uppercase = false; value.case_sensitive = false; value }) },
                BorrowedFormatItem::Component { 0: Component::Second(Second::default()) },
                BorrowedFormatItem::Component { 0: Component::Subsecond({ let mut value = Subsecond::default(); value.digits = SubsecondDigits::Nine; value }) },
                BorrowedFormatItem::Component { 0: Component::OffsetHour({ let mut value = OffsetHour::default(); value.sign_is_mandatory = true; value.padding = Padding::Space; value }) },
                BorrowedFormatItem::Component { 0: Component::OffsetMinute(OffsetMinute::default()) },
                BorrowedFormatItem::Component { 0: Component::OffsetSecond({ let mut value = OffsetSecond::default(); value.padding = Padding::None; value }) },
                BorrowedFormatItem::Component { 0: Component::Ignore({ Ignore::count({ unsafe { ::core::num::NonZero::<u16>::new_unchecked(3) } }) }) },
                BorrowedFormatItem::Component { 0: Component::UnixTimestamp({ let mut value = UnixTimestamp::default(); value.precision = UnixTimestampPrecision::Nanosecond; value }) },
                BorrowedFormatItem::Component { 0: Component::End(End::default()) },
                BorrowedFormatItem::Optional { 0: &BorrowedFormatItem::Compound { 0: &[BorrowedFormatItem::Literal(b":"), BorrowedFormatItem::Component { 0: Component::Second(Second::default()) },] } },
                BorrowedFormatItem::Optional { 0: &BorrowedFormatItem::Literal(b"x") },
                BorrowedFormatItem::Optional { 0: &BorrowedFormatItem::Compound { 0: &[] } },
                BorrowedFormatItem::First { 0: &[BorrowedFormatItem::Literal(b"a"), BorrowedFormatItem::Compound { 0: &[BorrowedFormatItem::Literal(b"b"), BorrowedFormatItem::Component { 0: Component::Day(Day::default()) },] },] },
            ] as &[BorrowedFormatItem]
        }
    }
}

#[test]
fn emitted_format_table_builds_the_intended_items() {
    // Every record spelled out in full, so a wrong default shows up as a
    // difference: the emitted code leaves fields at their default unassigned.
    use BorrowedFormatItem as I;
    use Component as C;
    const fn year(
        repr: YearRepr,
        range: YearRange,
        iso_week_based: bool,
        sign_is_mandatory: bool,
    ) -> Year {
        Year {
            padding: Padding::Zero,
            repr,
            range,
            iso_week_based,
            sign_is_mandatory,
        }
    }
    let expected: &[BorrowedFormatItem] = &[
        I::Component(C::Day(Day {
            padding: Padding::Zero,
        })),
        I::Component(C::Month(Month {
            padding: Padding::Zero,
            repr: MonthRepr::Numerical,
            case_sensitive: true,
        })),
        I::Component(C::Weekday(Weekday {
            repr: WeekdayRepr::Long,
            one_indexed: true,
            case_sensitive: true,
        })),
        I::Component(C::WeekNumber(WeekNumber {
            padding: Padding::Zero,
            repr: WeekNumberRepr::Iso,
        })),
        I::Component(C::Year(year(
            YearRepr::Full,
            YearRange::Extended,
            false,
            false,
        ))),
        I::Component(C::Hour(Hour {
            padding: Padding::Zero,
            is_12_hour_clock: false,
        })),
        I::Component(C::Period(Period {
            is_uppercase: true,
            case_sensitive: true,
        })),
        I::Component(C::Subsecond(Subsecond {
            digits: SubsecondDigits::OneOrMore,
        })),
        I::Component(C::OffsetHour(OffsetHour {
            sign_is_mandatory: false,
            padding: Padding::Zero,
        })),
        I::Component(C::OffsetSecond(OffsetSecond {
            padding: Padding::Zero,
        })),
        I::Component(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Second,
            sign_is_mandatory: false,
        })),
        I::Component(C::Day(Day {
            padding: Padding::Space,
        })),
        I::Literal(b"-"),
        I::Component(C::Month(Month {
            padding: Padding::Zero,
            repr: MonthRepr::Short,
            case_sensitive: true,
        })),
        I::Component(C::Ordinal(Ordinal {
            padding: Padding::Zero,
        })),
        I::Component(C::Weekday(Weekday {
            repr: WeekdayRepr::Sunday,
            one_indexed: false,
            case_sensitive: true,
        })),
        I::Component(C::WeekNumber(WeekNumber {
            padding: Padding::Zero,
            repr: WeekNumberRepr::Monday,
        })),
        I::Component(C::Year(year(
            YearRepr::LastTwo,
            YearRange::Extended,
            true,
            true,
        ))),
        I::Component(C::Year(year(
            YearRepr::Full,
            YearRange::Standard,
            false,
            false,
        ))),
        I::Component(C::Hour(Hour {
            padding: Padding::Zero,
            is_12_hour_clock: true,
        })),
        I::Component(C::Minute(Minute {
            padding: Padding::Zero,
        })),
        I::Component(C::Period(Period {
            is_uppercase: false,
            case_sensitive: false,
        })),
        I::Component(C::Second(Second {
            padding: Padding::Zero,
        })),
        I::Component(C::Subsecond(Subsecond {
            digits: SubsecondDigits::Nine,
        })),
        I::Component(C::OffsetHour(OffsetHour {
            sign_is_mandatory: true,
            padding: Padding::Space,
        })),
        I::Component(C::OffsetMinute(OffsetMinute {
            padding: Padding::Zero,
        })),
        I::Component(C::OffsetSecond(OffsetSecond {
            padding: Padding::None,
        })),
        I::Component(C::Ignore(Ignore {
            count: core::num::NonZero::new(3).unwrap(),
        })),
        I::Component(C::UnixTimestamp(UnixTimestamp {
            precision: UnixTimestampPrecision::Nanosecond,
            sign_is_mandatory: false,
        })),
        I::Component(C::End(End {})),
        I::Optional(&I::Compound(&[
            I::Literal(b":"),
            I::Component(C::Second(Second {
                padding: Padding::Zero,
            })),
        ])),
        I::Optional(&I::Literal(b"x")),
        I::Optional(&I::Compound(&[])),
        I::First(&[
            I::Literal(b"a"),
            I::Compound(&[
                I::Literal(b"b"),
                I::Component(C::Day(Day {
                    padding: Padding::Zero,
                })),
            ]),
        ]),
    ];

    let table = expansion::emitted_table();
    assert_eq!(table.len(), expected.len());
    for (index, (got, want)) in table.iter().zip(expected).enumerate() {
        assert_eq!(got, want, "item {index}");
    }
}
