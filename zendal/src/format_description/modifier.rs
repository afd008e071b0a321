//! The modifier records of the components and the enumerations they use.
//!
//! An expansion builds a record from its `default()` and assigns only the
//! fields that differ, in a constant context:
//! `{ let mut __zendal_value = Day::default(); __zendal_value.padding = Padding::Space; __zendal_value }`.
//! So `default()` must give exactly the defaults listed here, and every field
//! is public.

use core::num::NonZero;

/// Declares a record with public fields, a `const fn default()` with the
/// given defaults, and `Default` delegating to it.
macro_rules! records {
    ($(
        $(#[$attr:meta])*
        $name:ident { $($(#[$field_attr:meta])* $field:ident: $ty:ty = $default:expr),* $(,)? }
    )*) => {$(
        $(#[$attr])*
        #[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
        pub struct $name {
            $($(#[$field_attr])* pub $field: $ty,)*
        }

        impl $name {
            /// The record with every field at its default.
            pub const fn default() -> Self {
                Self { $($field: $default,)* }
            }
        }

        impl Default for $name {
            fn default() -> Self {
                Self::default()
            }
        }
    )*};
}

records! {
    /// Day of the month.
    Day {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
    }

    /// Month of the year.
    Month {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
        /// A number or a name.
        repr: MonthRepr = MonthRepr::Numerical,
        /// Whether a name must be written in its case when parsing.
        case_sensitive: bool = true,
    }

    /// Day of the year.
    Ordinal {
        /// How the number is padded to three digits.
        padding: Padding = Padding::Zero,
    }

    /// Day of the week.
    Weekday {
        /// A name, or a number counted from Sunday or Monday.
        repr: WeekdayRepr = WeekdayRepr::Long,
        /// Whether numerical forms start at 1 rather than 0.
        one_indexed: bool = true,
        /// Whether a name must be written in its case when parsing.
        case_sensitive: bool = true,
    }

    /// Week of the year.
    WeekNumber {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
        /// Which week counting.
        repr: WeekNumberRepr = WeekNumberRepr::Iso,
    }

    /// Year, calendar or ISO week based.
    Year {
        /// How the number is padded to four digits.
        padding: Padding = Padding::Zero,
        /// The whole year or a part of it.
        repr: YearRepr = YearRepr::Full,
        /// Whether years beyond four digits are allowed.
        range: YearRange = YearRange::Extended,
        /// Whether the year is the ISO week-numbering year.
        iso_week_based: bool = false,
        /// Whether a `+` is written for positive years too.
        sign_is_mandatory: bool = false,
    }

    /// Hour of the day.
    Hour {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
        /// Whether the hour is on the 12-hour clock.
        is_12_hour_clock: bool = false,
    }

    /// Minute of the hour.
    Minute {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
    }

    /// AM or PM.
    Period {
        /// `AM` and `PM` rather than `am` and `pm`.
        is_uppercase: bool = true,
        /// Whether the period must be written in its case when parsing.
        case_sensitive: bool = true,
    }

    /// Second of the minute.
    Second {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
    }

    /// Fraction of the second.
    Subsecond {
        /// How many digits of the fraction.
        digits: SubsecondDigits = SubsecondDigits::OneOrMore,
    }

    /// Hours of the UTC offset; the sign comes before the padding.
    OffsetHour {
        /// Whether a `+` is written for positive offsets too.
        sign_is_mandatory: bool = false,
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
    }

    /// Minutes of the UTC offset.
    OffsetMinute {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
    }

    /// Seconds of the UTC offset.
    OffsetSecond {
        /// How the number is padded to two digits.
        padding: Padding = Padding::Zero,
    }

    /// Seconds (or a finer unit) since the Unix epoch.
    UnixTimestamp {
        /// The unit counted.
        precision: UnixTimestampPrecision = UnixTimestampPrecision::Second,
        /// Whether a `+` is written for positive timestamps too.
        sign_is_mandatory: bool = false,
    }

    /// End of the input.
    End {}
}

/// A number of bytes to skip. It has no default: the count is always written.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct Ignore {
    /// How many bytes.
    pub count: NonZero<u16>,
}

impl Ignore {
    /// Skips `count` bytes.
    pub const fn count(count: NonZero<u16>) -> Ignore {
        Ignore { count }
    }
}

/// How a number is padded to its width.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum Padding {
    /// Spaces before the number.
    Space,
    /// Zeros before the number.
    Zero,
    /// No padding.
    None,
}

/// The whole year or a part of it.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum YearRepr {
    /// Every digit.
    Full,
    /// The year divided by 100.
    Century,
    /// The last two digits.
    LastTwo,
}

/// Whether years beyond four digits are allowed.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum YearRange {
    /// Up to four digits.
    Standard,
    /// Up to six digits, with a sign beyond four.
    Extended,
}

/// A month as a number or a name.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum MonthRepr {
    /// 1 to 12.
    Numerical,
    /// The full name.
    Long,
    /// The first three letters.
    Short,
}

/// Weekday as a name, or as a number counted from Sunday or Monday.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum WeekdayRepr {
    /// The first three letters.
    Short,
    /// The full name.
    Long,
    /// A number counted from Sunday.
    Sunday,
    /// A number counted from Monday.
    Monday,
}

/// ISO week, or week counted from the first Sunday or Monday.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum WeekNumberRepr {
    /// The ISO week.
    Iso,
    /// Weeks starting on Sunday.
    Sunday,
    /// Weeks starting on Monday.
    Monday,
}

/// A fixed number of fraction digits, or as many as needed.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum SubsecondDigits {
    /// One digit.
    One,
    /// Two digits.
    Two,
    /// Three digits.
    Three,
    /// Four digits.
    Four,
    /// Five digits.
    Five,
    /// Six digits.
    Six,
    /// Seven digits.
    Seven,
    /// Eight digits.
    Eight,
    /// Nine digits.
    Nine,
    /// As many digits as needed.
    OneOrMore,
}

/// The unit a Unix timestamp counts.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum UnixTimestampPrecision {
    /// Seconds.
    Second,
    /// Milliseconds.
    Millisecond,
    /// Microseconds.
    Microsecond,
    /// Nanoseconds.
    Nanosecond,
}
