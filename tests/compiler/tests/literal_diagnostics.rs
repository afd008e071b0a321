//! Compile errors of the literal macros in the real compiler: the message and
//! the exact text it underlines, and zendal-expand's agreement with both.

mod support;

use support::{case, check_error_cases};

#[test]
fn literal_errors() {
    check_error_cases(
        "literal_errors",
        &[
            // the entry frame
            case("date!(2024-01-01 x)", "unexpected token: x", "x"),
            case("date!(2024-01-01 x y)", "unexpected token: x", "x"),
            case("date!(2024-01-01,)", "unexpected token: ,", ","),
            case("offset!(UTC extra)", "unexpected token: extra", "extra"),
            case("date!(2021-01-01 12:00)", "unexpected token: 12", "12"),
            case("date!(2024-01-01 (01))", "unexpected token: (01)", "(01)"),
            case("date!(2024-01-01 [a, b])", "unexpected token: [a, b]", "[a, b]"),
            case("date!(2024-01-01 [a,b])", "unexpected token: [a,b]", "[a,b]"),
            case("date!(2024-01-01 {a  b})", "unexpected token: { a b }", "{a  b}"),
            case("date!(2024-01-01 (+05))", "unexpected token: (+05)", "(+05)"),
            case("date!(2024-01-01 (a.. b, {x}))", "unexpected token: (a.. b, {x})", "(a.. b, {x})"),
            case("date!(2024-01-01 (f (x) /* c */ ::y))", "unexpected token: (f(x) ::y)", "(f (x) /* c */ ::y)"),
            // dates
            case("date!(2023-02-29)", "invalid component: day was 29", "29"),
            case("date!(2023-366)", "invalid component: ordinal was 366", "366"),
            case("date!(2023-000)", "invalid component: ordinal was 0", "000"),
            case("date!(2021-W 53-1)", "invalid component: week was 53", "W 53"),
            case("date!(2021-W 00-1)", "invalid component: week was 0", "W 00"),
            case("date!(2021-W 01-8)", "invalid component: day was 8", "8"),
            case("date!(2019-W01-2)", "unexpected token: W01", "W01"),
            case("date!(+999999-W 52-6)", "invalid component: week was 52", "W 52"),
            case("date!(10000-01-01)", "years with more than four digits must have an explicit sign", "10000"),
            case("date!(010000-01-01)", "years with more than four digits must have an explicit sign", "010000"),
            case("date!(+1000000-01-01)", "invalid component: year was 1000000", "+1000000"),
            case("date!(-1000000-01-01)", "invalid component: year was -1000000", "-1000000"),
            case("date!(2021-13-01)", "invalid component: month was 13", "13"),
            case("date!(2021-13-300)", "invalid component: day was 300", "300"),
            case("date!(2021)", "unexpected end of input", "date!(2021)"),
            case("date!(2021-)", "unexpected end of input", "date!(2021-)"),
            case("zendal::macros::date!(2021)", "unexpected end of input", "zendal::macros::date!(2021)"),
            case("date!(2021-02-30u8)", "invalid component: day was 30u8", "30u8"),
            case("date!(x-01-01)", "unexpected token: x", "x"),
            case("date!(\"2021\"-01-01)", "invalid component: year was \"2021\"", "\"2021\""),
            // times
            case("time!(0 am)", "invalid component: hour was 0", "0 am"),
            case("time!(13 pm)", "invalid component: hour was 25", "13 pm"),
            case("time!(250 pm)", "invalid component: hour was 262", "250 pm"),
            case("time!(24:00)", "invalid component: hour was 24", "24"),
            case("time!(12:60)", "invalid component: minute was 60", "60"),
            case("time!(12:30:60)", "invalid component: second was 60", "60"),
            case("time!(12:30:60.5)", "invalid component: second was 60.5", "60.5"),
            case("time!(25:61:61)", "invalid component: hour was 25", "25"),
            case("time!(1:30 Pm)", "unexpected token: Pm", "Pm"),
            case("time!(12)", "unexpected end of input", "time!(12)"),
            case("time!(12:)", "unexpected end of input", "time!(12:)"),
            case("time!(12:30:)", "unexpected end of input", "time!(12:30:)"),
            case("time!(12:30pm)", "invalid component: minute was 30pm", "30pm"),
            case("time!(12:30:15.5f64)", "invalid component: second was 15.5f64", "15.5f64"),
            case("time!(12:30:1e400)", "invalid component: second was inf", "1e400"),
            // a rejected second reads as the compiler writes that f64
            case("time!(0:0:45053761388739346472)", "invalid component: second was 45053761388739350000", "45053761388739346472"),
            case("time!(0:0:1e300)", concat!("invalid component: second was 1", "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"), "1e300"),
            case("time!(0x0C:00)", "invalid component: hour was 0x0C", "0x0C"),
            case("time!(12 x)", "unexpected token: x", "x"),
            // offsets
            case("offset!(Utc)", "unexpected token: Utc", "Utc"),
            case("offset!(+26)", "invalid component: hour was 26", "26"),
            case("offset!(+026)", "invalid component: hour was 26", "026"),
            case("offset!(+05:60)", "invalid component: minute was 60", "60"),
            case("offset!(+26:60)", "invalid component: hour was 26", "26"),
            case("offset!(+01:02:75)", "invalid component: second was 75", "75"),
            case("offset!(+200)", "invalid component: hour was 200", "200"),
            case("offset!(+5:)", "unexpected end of input", "offset!(+5:)"),
            case("offset!()", "missing component: sign", "offset!()"),
            case("offset!(05:00)", "unexpected token: 05", "05"),
            // date-times
            case("datetime!(2024-01-01 0:00 Z)", "unexpected token: Z", "Z"),
            case("datetime!(2024-01-01 0:00 +26)", "invalid component: hour was 26", "26"),
            case("datetime!(2024-01-01 0:00 +05:30 extra)", "unexpected token: extra", "extra"),
            case("datetime!(2023-02-29 0:00 Z)", "invalid component: day was 29", "29"),
            case("datetime!(2024-01-01 24:00 +26)", "invalid component: hour was 24", "24"),
            case("datetime!(2024-01-01)", "unexpected end of input", "datetime!(2024-01-01)"),
            // an offset cut short is an error, as in offset!, never a dropped offset
            case("datetime!(2024-01-01 0:00 +)", "unexpected end of input", "datetime!(2024-01-01 0:00 +)"),
            case("datetime!(2024-01-01 0:00 -05:)", "unexpected end of input", "datetime!(2024-01-01 0:00 -05:)"),
            case("datetime!(2024-01-01 0:00 -05:30:)", "unexpected end of input", "datetime!(2024-01-01 0:00 -05:30:)"),
            case("datetime!(2024-01-01 0:00 +26:)", "unexpected end of input", "datetime!(2024-01-01 0:00 +26:)"),
            case("utc_datetime!(2024-01-01 0:00 UTC)", "unexpected token: UTC", "UTC"),
            case("utc_datetime!(2024-01-01 0:00 +00:00)", "unexpected token: +", "+"),
        ],
    );
}
