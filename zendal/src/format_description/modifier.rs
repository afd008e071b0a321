//! The modifier records of the components and the enumerations they use.
//!
//! An expansion builds a record from its `default()` and assigns only the
//! fields that differ, in a constant context:
//! `{ let mut value = Day::default(); value.padding = Padding::Space; value }`.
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
    Day { padding: Padding = Padding::Zero }

    /// Month of the year.
    Month {
        padding: Padding = Padding::Zero,
        repr: MonthRepr = MonthRepr::Numerical,
        case_sensitive: bool = true,
    }

    /// Day of the year.
    Ordinal { padding: Padding = Padding::Zero }

    /// Day of the week.
    Weekday {
        repr: WeekdayRepr = WeekdayRepr::Long,
        /// Whether numerical forms start at 1 rather than 0.
        one_indexed: bool = true,
        case_sensitive: bool = true,
    }

    /// Week of the year.
    WeekNumber {
        padding: Padding = Padding::Zero,
        repr: WeekNumberRepr = WeekNumberRepr::Iso,
    }

    /// Year, calendar or ISO week based.
    Year {
        padding: Padding = Padding::Zero,
        repr: YearRepr = YearRepr::Full,
        range: YearRange = YearRange::Extended,
        iso_week_based: bool = false,
        sign_is_mandatory: bool = false,
    }

    /// Hour of the day.
    Hour {
        padding: Padding = Padding::Zero,
        is_12_hour_clock: bool = false,
    }

    /// Minute of the hour.
    Minute { padding: Padding = Padding::Zero }

    /// AM or PM.
    Period {
        is_uppercase: bool = true,
        case_sensitive: bool = true,
    }

    /// Second of the minute.
    Second { padding: Padding = Padding::Zero }

    /// Fraction of the second.
    Subsecond { digits: SubsecondDigits = SubsecondDigits::OneOrMore }

    /// Hours of the UTC offset; the sign comes before the padding.
    OffsetHour {
        sign_is_mandatory: bool = false,
        padding: Padding = Padding::Zero,
    }

    /// Minutes of the UTC offset.
    OffsetMinute { padding: Padding = Padding::Zero }

    /// Seconds of the UTC offset.
    OffsetSecond { padding: Padding = Padding::Zero }

    /// Seconds (or a finer unit) since the Unix epoch.
    UnixTimestamp {
        precision: UnixTimestampPrecision = UnixTimestampPrecision::Second,
        sign_is_mandatory: bool = false,
    }

    /// End of the input.
    End {}
}

/// A number of bytes to skip. It has no default: the count is always written.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub struct Ignore {
    pub count: NonZero<u16>,
}

impl Ignore {
    pub const fn count(count: NonZero<u16>) -> Ignore {
        Ignore { count }
    }
}

/// How a number is padded to its width.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum Padding {
    Space,
    Zero,
    None,
}

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum YearRepr {
    Full,
    Century,
    LastTwo,
}

/// Whether years beyond four digits are allowed.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum YearRange {
    Standard,
    Extended,
}

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum MonthRepr {
    Numerical,
    Long,
    Short,
}

/// Weekday as a name, or as a number counted from Sunday or Monday.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum WeekdayRepr {
    Short,
    Long,
    Sunday,
    Monday,
}

/// ISO week, or week counted from the first Sunday or Monday.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum WeekNumberRepr {
    Iso,
    Sunday,
    Monday,
}

/// A fixed number of fraction digits, or as many as needed.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum SubsecondDigits {
    One,
    Two,
    Three,
    Four,
    Five,
    Six,
    Seven,
    Eight,
    Nine,
    OneOrMore,
}

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum UnixTimestampPrecision {
    Second,
    Millisecond,
    Microsecond,
    Nanosecond,
}
