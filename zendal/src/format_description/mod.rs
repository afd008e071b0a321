//! Format descriptions as constant tables of items.
//!
//! `format_description!` expands to a `&[BorrowedFormatItem]` built in a
//! constant context. The expansion imports this module and [`modifier`] with
//! globs and names everything bare, so no item here shares a name with an
//! item of [`modifier`]: the seventeen components are reached only as
//! variants, through `Component::`, and their records through the glob.

pub mod modifier;

/// One item of a format description, borrowing its nested items and bytes.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum BorrowedFormatItem<'a> {
    /// Bytes written out as they are.
    Literal(&'a [u8]),
    /// A date, time or offset component with its modifiers.
    Component(Component),
    /// Several items in sequence.
    Compound(&'a [BorrowedFormatItem<'a>]),
    /// An item that may be absent.
    Optional(&'a BorrowedFormatItem<'a>),
    /// Alternatives, the first that applies wins.
    First(&'a [BorrowedFormatItem<'a>]),
}

/// A component, each carrying the modifier record of the same name.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum Component {
    /// The day of the month.
    Day(modifier::Day),
    /// The month.
    Month(modifier::Month),
    /// The day of the year.
    Ordinal(modifier::Ordinal),
    /// The day of the week.
    Weekday(modifier::Weekday),
    /// The week of the year.
    WeekNumber(modifier::WeekNumber),
    /// The year.
    Year(modifier::Year),
    /// The hour.
    Hour(modifier::Hour),
    /// The minute.
    Minute(modifier::Minute),
    /// AM or PM.
    Period(modifier::Period),
    /// The second.
    Second(modifier::Second),
    /// The fraction of the second.
    Subsecond(modifier::Subsecond),
    /// The hours of the offset from UTC.
    OffsetHour(modifier::OffsetHour),
    /// The minutes of the offset from UTC.
    OffsetMinute(modifier::OffsetMinute),
    /// The seconds of the offset from UTC.
    OffsetSecond(modifier::OffsetSecond),
    /// A number of bytes, skipped when parsing.
    Ignore(modifier::Ignore),
    /// The seconds (or a finer unit) since 1970-01-01 00:00 UTC.
    UnixTimestamp(modifier::UnixTimestamp),
    /// The end of the input.
    End(modifier::End),
}
