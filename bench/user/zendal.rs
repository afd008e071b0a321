// A user's binary: twenty invocations of the six macros, through the
// runtime's re-exports as users write them.
use zendal::macros::{date, datetime, format_description, offset, time, utc_datetime};

const DATES: [zendal::Date; 5] =
    [date!(2024-02-29), date!(2024-060), date!(2024-W 09-4), date!(+12345-01-01), date!(-0044-03-15)];
const TIMES: [zendal::Time; 4] = [time!(12:30), time!(23:59:59.5), time!(1:30 pm), time!(12 am)];
const OFFSETS: [zendal::UtcOffset; 3] = [offset!(UTC), offset!(+05:30), offset!(-01:02:03)];
const LOCAL: [zendal::PrimitiveDateTime; 2] = [datetime!(2024-02-29 12:00), datetime!(2000-01-01 0:00)];
const ZONED: [zendal::OffsetDateTime; 2] = [datetime!(2024-02-29 12:00 +01:00), datetime!(2024-02-29 12:00 UTC)];
const UTC: [zendal::UtcDateTime; 2] = [utc_datetime!(2024-02-29 12:00), utc_datetime!(1970-01-01 0:00)];
const ISO: &[zendal::format_description::BorrowedFormatItem<'_>] = format_description!("[year]-[month]-[day]");
const CLOCK: &[zendal::format_description::BorrowedFormatItem<'_>] =
    format_description!("[hour]:[minute][optional [:[second]]]");

fn main() {
    println!("{DATES:?}\n{TIMES:?}\n{OFFSETS:?}\n{LOCAL:?}\n{ZONED:?}\n{UTC:?}\n{ISO:?}\n{CLOCK:?}");
}
