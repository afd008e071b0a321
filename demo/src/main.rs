//! Every macro once, each value read back through the runtime's accessors.

use zendal::format_description::BorrowedFormatItem;
use zendal::macros::{date, datetime, format_description, offset, time, utc_datetime};
use zendal::{Date, OffsetDateTime, PrimitiveDateTime, Time, UtcDateTime, UtcOffset};

const LEAP_DAY: Date = date!(2024-02-29);
const WEEK_DATE: Date = date!(2020-W 53-5);
const AFTERNOON: Time = time!(1:30:15.25 pm);
const INDIA: UtcOffset = offset!(+05:30);
const DUBLIN_MEAN_TIME: UtcOffset = offset!(-00:25:21);
const MEETING: PrimitiveDateTime = datetime!(2024-02-29 12:00);
const LANDING: OffsetDateTime = datetime!(1969-07-20 20:17 -05:00);
const LAUNCH: UtcDateTime = utc_datetime!(2026-12-20 23:59:59.5);
const ISO_DATE: &[BorrowedFormatItem<'_>] = format_description!("[year]-[month]-[day]");
const LOG_LINE: &[BorrowedFormatItem<'_>] =
    format_description!(version = 2, "[hour repr:12]:[minute] [period case:lower][optional [ \\[[offset_hour]\\]]]");

fn show_date(date: Date) -> String {
    format!("year {} day {}", date.year(), date.ordinal())
}

fn show_time(time: Time) -> String {
    format!("{:02}:{:02}:{:02}.{:09}", time.hour(), time.minute(), time.second(), time.nanosecond())
}

/// One sign for the whole offset: -00:30 is (0, -30, 0).
fn show_offset(offset: UtcOffset) -> String {
    let (hours, minutes, seconds) = offset.as_hms();
    let sign = if hours < 0 || minutes < 0 || seconds < 0 { '-' } else { '+' };
    format!("{sign}{:02}:{:02}:{:02}", hours.abs(), minutes.abs(), seconds.abs())
}

/// A format item as a reader would describe it: literal bytes as text,
/// components and nested items by their debug form.
fn show_item(item: &BorrowedFormatItem<'_>) -> String {
    match item {
        BorrowedFormatItem::Literal(bytes) => format!("literal {:?}", String::from_utf8_lossy(bytes)),
        BorrowedFormatItem::Component(component) => format!("{component:?}"),
        BorrowedFormatItem::Optional(inner) => format!("optional {}", show_item(inner)),
        BorrowedFormatItem::Compound(items) | BorrowedFormatItem::First(items) => {
            let kind = if matches!(item, BorrowedFormatItem::First(_)) { "first of" } else { "all of" };
            let parts: Vec<String> = items.iter().map(show_item).collect();
            format!("{kind} [{}]", parts.join(", "))
        }
    }
}

/// One line of the report: the invocation, then what it gave.
fn report(invocation: &str, value: String) {
    println!("{invocation:<38} {value}");
}

fn main() {
    report("date!(2024-02-29)", show_date(LEAP_DAY));
    report("date!(2020-W 53-5)", show_date(WEEK_DATE));
    report("time!(1:30:15.25 pm)", show_time(AFTERNOON));
    report("offset!(+05:30)", show_offset(INDIA));
    report("offset!(-00:25:21)", show_offset(DUBLIN_MEAN_TIME));
    report(
        "datetime!(2024-02-29 12:00)",
        format!("{} {}", show_date(MEETING.date()), show_time(MEETING.time())),
    );
    report(
        "datetime!(1969-07-20 20:17 -05:00)",
        format!(
            "{} {} {}",
            show_date(LANDING.date()),
            show_time(LANDING.time()),
            show_offset(LANDING.offset())
        ),
    );
    report(
        "utc_datetime!(2026-12-20 23:59:59.5)",
        format!("{} {}", show_date(LAUNCH.date()), show_time(LAUNCH.time())),
    );
    println!("format_description!(\"[year]-[month]-[day]\"):");
    for item in ISO_DATE {
        println!("    {}", show_item(item));
    }
    println!("format_description!(version = 2, \"[hour repr:12]:[minute] ...\"):");
    for item in LOG_LINE {
        println!("    {}", show_item(item));
    }
}
