// The same user's binary on the peer: twenty invocations, expressions
// checked at compile time and derives, through the runtime's re-exports.
use syn_peer::macros::{positive, FieldNames};

const LITERALS: [u64; 12] = [
    positive!(1),
    positive!(2),
    positive!(3),
    positive!(5),
    positive!(8),
    positive!(13),
    positive!(21),
    positive!(34),
    positive!(55),
    positive!(89),
    positive!(144),
    positive!(233),
];
const EXPRESSIONS: [u64; 4] = [positive!(LITERALS[0] + 1), positive!(2 * 3), positive!(1 << 10), positive!(u8::MAX as u64)];

#[derive(FieldNames)]
struct Date {
    year: i32,
    ordinal: u16,
}
#[derive(FieldNames)]
struct Time {
    hour: u8,
    minute: u8,
    second: u8,
    nanosecond: u32,
}
#[derive(FieldNames)]
struct Offset {
    hours: i8,
    minutes: i8,
    seconds: i8,
}
#[derive(FieldNames)]
struct DateTime {
    date: Date,
    time: Time,
    offset: Offset,
}

fn main() {
    let value = DateTime {
        date: Date { year: 2024, ordinal: 60 },
        time: Time { hour: 12, minute: 30, second: 0, nanosecond: 0 },
        offset: Offset { hours: 1, minutes: 0, seconds: 0 },
    };
    let hms = (value.time.hour, value.time.minute, value.time.second, value.time.nanosecond);
    let offset = (value.offset.hours, value.offset.minutes, value.offset.seconds);
    println!("{LITERALS:?}\n{EXPRESSIONS:?}\n{} {} {hms:?} {offset:?}", value.date.year, value.date.ordinal);
    println!("{:?} {:?} {:?} {:?}", Date::FIELD_NAMES, Time::FIELD_NAMES, Offset::FIELD_NAMES, DateTime::FIELD_NAMES);
}
