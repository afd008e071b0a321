//! The runtime's module shape that every `format_description!` table relies
//! on: the table brings in `::zendal::format_description::{*, modifier::*}`,
//! so no name may be exported by both modules. A name in both is only a
//! warning for now and would become an error in users' crates later; here it
//! is an error already. (The values of real expansions are checked by the
//! compiler tests.)
#![deny(ambiguous_glob_imports)]

#[test]
fn every_emitted_name_resolves_through_the_tables_glob_import() {
    use ::zendal::format_description::{modifier::*, *};
    let table: &[BorrowedFormatItem<'_>] = &[
        BorrowedFormatItem::Component { 0: Component::Day(Day::default()) },
        BorrowedFormatItem::Component { 0: Component::Month(Month::default()) },
        BorrowedFormatItem::Component { 0: Component::Ordinal(Ordinal::default()) },
        BorrowedFormatItem::Component { 0: Component::Weekday(Weekday::default()) },
        BorrowedFormatItem::Component { 0: Component::WeekNumber(WeekNumber::default()) },
        BorrowedFormatItem::Component { 0: Component::Year(Year::default()) },
        BorrowedFormatItem::Component { 0: Component::Hour(Hour::default()) },
        BorrowedFormatItem::Component { 0: Component::Minute(Minute::default()) },
        BorrowedFormatItem::Component { 0: Component::Period(Period::default()) },
        BorrowedFormatItem::Component { 0: Component::Second(Second::default()) },
        BorrowedFormatItem::Component { 0: Component::Subsecond(Subsecond::default()) },
        BorrowedFormatItem::Component { 0: Component::OffsetHour(OffsetHour::default()) },
        BorrowedFormatItem::Component { 0: Component::OffsetMinute(OffsetMinute::default()) },
        BorrowedFormatItem::Component { 0: Component::OffsetSecond(OffsetSecond::default()) },
        BorrowedFormatItem::Component { 0: Component::UnixTimestamp(UnixTimestamp::default()) },
        BorrowedFormatItem::Component { 0: Component::End(End::default()) },
        BorrowedFormatItem::Component { 0: Component::Ignore(Ignore::count(::core::num::NonZero::<u16>::MIN)) },
        BorrowedFormatItem::Literal(b"-"),
        BorrowedFormatItem::Optional { 0: &BorrowedFormatItem::Compound { 0: &[] } },
        BorrowedFormatItem::First { 0: &[] },
    ];
    assert_eq!(table.len(), 20);
    // Every enumeration the tables name.
    let _ = (
        Padding::Zero,
        MonthRepr::Short,
        WeekdayRepr::Long,
        WeekNumberRepr::Iso,
        YearRepr::Full,
        YearRange::Standard,
        SubsecondDigits::Nine,
        UnixTimestampPrecision::Second,
    );
}
