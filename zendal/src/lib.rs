//! A stand-in for the `zendal` date-time runtime.
//!
//! The macros of `zendal-macros` expand to constant expressions that name
//! items of a runtime library called `zendal`. The real library lives outside
//! this repository; this crate provides exactly the items that the expansions
//! name, plus accessors so that tests can read the values back:
//!
//! - [`Date`], [`Time`] and [`UtcOffset`] with their unchecked constructors,
//!   [`PrimitiveDateTime`], [`OffsetDateTime`] and [`UtcDateTime`];
//! - [`format_description`] with [`BorrowedFormatItem`](format_description::BorrowedFormatItem),
//!   [`Component`](format_description::Component) and the
//!   [`modifier`](format_description::modifier) records and enumerations;
//! - [`macros`], re-exporting the six macros.
//!
//! The unchecked constructors assert the ranges that the macros promise, so
//! an out-of-range value in an expansion stops the build instead of producing
//! a nonsensical constant.
//!
//! ```
//! const DATE: zendal::Date = unsafe { zendal::Date::__from_ordinal_date_unchecked(2024, 60) };
//! assert_eq!((DATE.year(), DATE.ordinal()), (2024, 60));
//! ```

#![cfg_attr(not(test), no_std)]

pub mod format_description;

/// The six literal macros of `zendal-macros`, each documented with its
/// grammar, examples and typical mistakes. Their expansions name this crate
/// by the absolute path `::zendal`: a crate that renames its dependency on
/// it needs `extern crate <its name> as zendal;`.
pub mod macros {
    // Listed as re-exports, so that each macro's page is the proc-macro
    // crate's own: rustdoc does not resolve the links of a proc macro's docs
    // where they are inlined into another crate.
    #[doc(no_inline)]
    pub use zendal_macros::{date, datetime, format_description, offset, time, utc_datetime};
}

/// Proleptic Gregorian leap year; `%` keeps the sign of the dividend, so this
/// holds for negative years as well (−4 and −400 are leap years, −100 is not).
const fn is_leap_year(year: i32) -> bool {
    year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)
}

/// A calendar date, stored as a year and the day of that year.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct Date {
    year: i32,
    ordinal: u16,
}

impl Date {
    /// Builds a date from a year and an ordinal day (1 is the first of January).
    ///
    /// # Safety
    ///
    /// `year` must lie within −999999..=999999 and `ordinal` within 1..=365,
    /// or 1..=366 in a leap year. This stand-in asserts both, so a constant
    /// that breaks them fails to compile.
    ///
    /// ```compile_fail,E0080
    /// // 2023 is not a leap year.
    /// const D: zendal::Date = unsafe { zendal::Date::__from_ordinal_date_unchecked(2023, 366) };
    /// ```
    ///
    /// ```compile_fail,E0080
    /// // Neither is −100: a century year needs to be divisible by 400.
    /// const D: zendal::Date = unsafe { zendal::Date::__from_ordinal_date_unchecked(-100, 366) };
    /// ```
    ///
    /// ```compile_fail,E0080
    /// const D: zendal::Date = unsafe { zendal::Date::__from_ordinal_date_unchecked(2024, 0) };
    /// ```
    ///
    /// ```compile_fail,E0080
    /// const D: zendal::Date = unsafe { zendal::Date::__from_ordinal_date_unchecked(1_000_000, 1) };
    /// ```
    #[doc(hidden)]
    pub const unsafe fn __from_ordinal_date_unchecked(year: i32, ordinal: u16) -> Self {
        assert!(year >= -999_999 && year <= 999_999, "year out of range");
        let days = if is_leap_year(year) { 366 } else { 365 };
        assert!(
            ordinal >= 1 && ordinal <= days,
            "ordinal out of range for the year"
        );
        Self { year, ordinal }
    }

    /// The year, from -999999 to 999999.
    pub const fn year(self) -> i32 {
        self.year
    }

    /// The day of the year, starting at 1.
    pub const fn ordinal(self) -> u16 {
        self.ordinal
    }
}

/// A time of day with nanosecond precision.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct Time {
    hour: u8,
    minute: u8,
    second: u8,
    nanosecond: u32,
}

impl Time {
    /// Builds a time of day.
    ///
    /// # Safety
    ///
    /// `hour` must be below 24, `minute` and `second` below 60 and
    /// `nanosecond` below 1 000 000 000. This stand-in asserts all four.
    ///
    /// ```compile_fail,E0080
    /// const T: zendal::Time = unsafe { zendal::Time::__from_hms_nanos_unchecked(24, 0, 0, 0) };
    /// ```
    ///
    /// ```compile_fail,E0080
    /// const T: zendal::Time = unsafe { zendal::Time::__from_hms_nanos_unchecked(0, 0, 0, 1_000_000_000) };
    /// ```
    #[doc(hidden)]
    pub const unsafe fn __from_hms_nanos_unchecked(
        hour: u8,
        minute: u8,
        second: u8,
        nanosecond: u32,
    ) -> Self {
        assert!(hour < 24, "hour out of range");
        assert!(minute < 60, "minute out of range");
        assert!(second < 60, "second out of range");
        assert!(nanosecond < 1_000_000_000, "nanosecond out of range");
        Self {
            hour,
            minute,
            second,
            nanosecond,
        }
    }

    /// The hour, 0 to 23.
    pub const fn hour(self) -> u8 {
        self.hour
    }

    /// The minute, 0 to 59.
    pub const fn minute(self) -> u8 {
        self.minute
    }

    /// The second, 0 to 59.
    pub const fn second(self) -> u8 {
        self.second
    }

    /// The nanosecond within the second, 0 to 999999999.
    pub const fn nanosecond(self) -> u32 {
        self.nanosecond
    }
}

/// An offset from UTC, as signed hours, minutes and seconds.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct UtcOffset {
    hours: i8,
    minutes: i8,
    seconds: i8,
}

impl UtcOffset {
    /// Builds an offset; west of UTC every non-zero field is negative.
    ///
    /// # Safety
    ///
    /// `hours` must lie within −25..=25 and `minutes` and `seconds` within
    /// −59..=59, and no two fields may have opposite signs. This stand-in
    /// asserts all of it.
    ///
    /// ```compile_fail,E0080
    /// const O: zendal::UtcOffset = unsafe { zendal::UtcOffset::__from_hms_unchecked(26, 0, 0) };
    /// ```
    ///
    /// ```compile_fail,E0080
    /// // One sign for the whole offset: −1:30 is (-1, -30, 0).
    /// const O: zendal::UtcOffset = unsafe { zendal::UtcOffset::__from_hms_unchecked(-1, 30, 0) };
    /// ```
    ///
    /// ```compile_fail,E0080
    /// const O: zendal::UtcOffset = unsafe { zendal::UtcOffset::__from_hms_unchecked(0, 30, -15) };
    /// ```
    #[doc(hidden)]
    pub const unsafe fn __from_hms_unchecked(hours: i8, minutes: i8, seconds: i8) -> Self {
        assert!(hours >= -25 && hours <= 25, "offset hours out of range");
        assert!(
            minutes >= -59 && minutes <= 59,
            "offset minutes out of range"
        );
        assert!(
            seconds >= -59 && seconds <= 59,
            "offset seconds out of range"
        );
        let any_positive = hours > 0 || minutes > 0 || seconds > 0;
        let any_negative = hours < 0 || minutes < 0 || seconds < 0;
        assert!(
            !(any_positive && any_negative),
            "offset fields of different signs"
        );
        Self {
            hours,
            minutes,
            seconds,
        }
    }

    /// The hours, minutes and seconds, all of one sign.
    pub const fn as_hms(self) -> (i8, i8, i8) {
        (self.hours, self.minutes, self.seconds)
    }
}

/// A date and a time without an offset.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct PrimitiveDateTime {
    date: Date,
    time: Time,
}

impl PrimitiveDateTime {
    /// The date and time together.
    pub const fn new(date: Date, time: Time) -> Self {
        Self { date, time }
    }

    /// The date.
    pub const fn date(self) -> Date {
        self.date
    }

    /// The time of day.
    pub const fn time(self) -> Time {
        self.time
    }

    /// The same date and time, read as local time at `offset`.
    pub const fn assume_offset(self, offset: UtcOffset) -> OffsetDateTime {
        OffsetDateTime {
            date: self.date,
            time: self.time,
            offset,
        }
    }
}

/// A date and a time at a given offset from UTC.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct OffsetDateTime {
    date: Date,
    time: Time,
    offset: UtcOffset,
}

impl OffsetDateTime {
    /// The date.
    pub const fn date(self) -> Date {
        self.date
    }

    /// The time of day.
    pub const fn time(self) -> Time {
        self.time
    }

    /// The offset from UTC.
    pub const fn offset(self) -> UtcOffset {
        self.offset
    }
}

/// A date and a time in UTC.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct UtcDateTime {
    date: Date,
    time: Time,
}

impl UtcDateTime {
    /// The date and time together.
    pub const fn new(date: Date, time: Time) -> Self {
        Self { date, time }
    }

    /// The date.
    pub const fn date(self) -> Date {
        self.date
    }

    /// The time of day.
    pub const fn time(self) -> Time {
        self.time
    }
}
