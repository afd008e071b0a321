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
    Day(modifier::Day),
    Month(modifier::Month),
    Ordinal(modifier::Ordinal),
    Weekday(modifier::Weekday),
    WeekNumber(modifier::WeekNumber),
    Year(modifier::Year),
    Hour(modifier::Hour),
    Minute(modifier::Minute),
    Period(modifier::Period),
    Second(modifier::Second),
    Subsecond(modifier::Subsecond),
    OffsetHour(modifier::OffsetHour),
    OffsetMinute(modifier::OffsetMinute),
    OffsetSecond(modifier::OffsetSecond),
    Ignore(modifier::Ignore),
    UnixTimestamp(modifier::UnixTimestamp),
    End(modifier::End),
}
