//! The literal macros in the real compiler: each constant read back through
//! the runtime's accessors.

use zendal::macros::{date, datetime, offset, time, utc_datetime};
use zendal::{Date, OffsetDateTime, PrimitiveDateTime, Time, UtcDateTime, UtcOffset};

fn ymd(date: Date) -> (i32, u16) {
    (date.year(), date.ordinal())
}

fn hmsn(time: Time) -> (u8, u8, u8, u32) {
    (time.hour(), time.minute(), time.second(), time.nanosecond())
}

#[test]
fn dates() {
    let cases: &[(Date, (i32, u16))] = &[
        (date!(2024-02-29), (2024, 60)),
        (date!(2023-03-01), (2023, 60)),
        (date!(2024-366), (2024, 366)),
        // the last day of leap years and of a century that is not one
        (date!(2000-366), (2000, 366)),
        (date!(0-366), (0, 366)),
        (date!(-4-366), (-4, 366)),
        (date!(-400-366), (-400, 366)),
        (date!(1900-365), (1900, 365)),
        (date!(2021-1-1), (2021, 1)),
        (date!(2019-W 01-1), (2018, 365)),
        (date!(2019-W 01-2), (2019, 1)),
        (date!(2020-W 53-5), (2021, 1)),
        (date!(-0044-03-15), (-44, 75)), // -44 is a leap year
        (date!(9999-12-31), (9999, 365)),
        (date!(+10000-01-01), (10000, 1)),
        (date!(-999999-01-01), (-999999, 1)),
        (date!(+999999-12-31), (999999, 365)),
        (date!(09999-01-01), (9999, 1)),
        (date!(0-02-29), (0, 60)),
        (date!(2_024-0_2-2_9), (2024, 60)),
    ];
    for (i, &(date, expected)) in cases.iter().enumerate() {
        assert_eq!(ymd(date), expected, "case {i}");
    }
}

#[test]
fn times() {
    let cases: &[(Time, (u8, u8, u8, u32))] = &[
        (time!(0:00), (0, 0, 0, 0)),
        (time!(23:59:59.999999999), (23, 59, 59, 999_999_999)),
        (time!(12 am), (0, 0, 0, 0)),
        (time!(12 pm), (12, 0, 0, 0)),
        (time!(1 am), (1, 0, 0, 0)),
        (time!(1 PM), (13, 0, 0, 0)),
        (time!(11:59 PM), (23, 59, 0, 0)),
        (time!(13 am), (13, 0, 0, 0)),
        (time!(1:30:15.5 pm), (13, 30, 15, 500_000_000)),
        (time!(12:30:1_5.2_5), (12, 30, 15, 250_000_000)),
        (time!(12:30:15), (12, 30, 15, 0)),
        (time!(12:30:1.5e1), (12, 30, 15, 0)),
        (time!(12:30:15.1234567894), (12, 30, 15, 123_456_789)),
        (time!(12:30:15.1234567896), (12, 30, 15, 123_456_790)),
        // A fraction within half a nanosecond of the next second keeps the written second.
        (time!(23:59:59.9999999996), (23, 59, 59, 999_999_999)),
    ];
    for (i, &(time, expected)) in cases.iter().enumerate() {
        assert_eq!(hmsn(time), expected, "case {i}");
    }
}

#[test]
fn offsets() {
    let cases: &[(UtcOffset, (i8, i8, i8))] = &[
        (offset!(UTC), (0, 0, 0)),
        (offset!(utc), (0, 0, 0)),
        (offset!(+25:59:59), (25, 59, 59)),
        (offset!(-25:59:59), (-25, -59, -59)),
        // a zero field goes with either sign
        (offset!(+05:00:30), (5, 0, 30)),
        (offset!(-00:30), (0, -30, 0)),
        (offset!(+5), (5, 0, 0)),
        (offset!(+5:30), (5, 30, 0)),
        (offset!(-01:02:03), (-1, -2, -3)),
    ];
    for (i, &(offset, expected)) in cases.iter().enumerate() {
        assert_eq!(offset.as_hms(), expected, "case {i}");
    }
}

#[test]
fn date_times() {
    const PLAIN: PrimitiveDateTime = datetime!(2024-01-01 0:00);
    assert_eq!((ymd(PLAIN.date()), hmsn(PLAIN.time())), ((2024, 1), (0, 0, 0, 0)));

    let with_offset: &[(OffsetDateTime, (i8, i8, i8))] = &[
        (datetime!(2024-01-01 0:00 UTC), (0, 0, 0)),
        (datetime!(2024-01-01 0:00 +00:00), (0, 0, 0)),
        (datetime!(2024-02-29 12:00 +01:00), (1, 0, 0)),
        (datetime!(1969-07-20 20:17:40.5 -05:30), (-5, -30, 0)),
    ];
    for (i, &(value, expected)) in with_offset.iter().enumerate() {
        assert_eq!(value.offset().as_hms(), expected, "case {i}");
    }
    const LANDING: OffsetDateTime = datetime!(1969-07-20 20:17:40.5 -05:30);
    assert_eq!((ymd(LANDING.date()), hmsn(LANDING.time())), ((1969, 201), (20, 17, 40, 500_000_000)));

    const UTC: UtcDateTime = utc_datetime!(2024-02-29 23:59:59.5);
    assert_eq!((ymd(UTC.date()), hmsn(UTC.time())), ((2024, 60), (23, 59, 59, 500_000_000)));
}

#[test]
fn usable_behind_a_path_and_in_expressions() {
    // The expansion is a `const` block, so it stands wherever a constant expression can.
    const FULL_PATH: Date = zendal::macros::date!(2024-02-29);
    assert_eq!(FULL_PATH, date!(2024-060));
    let in_array = [time!(1:00), time!(2:00)];
    assert_eq!(in_array[1].hour(), 2);
}
