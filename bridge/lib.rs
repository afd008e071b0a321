//! Compile-time date, time, offset and format-description literals for the
//! `zendal` date-time library.
//!
//! Each macro reads a literal written as Rust tokens, checks it while your
//! crate compiles and expands to a constant of a `zendal` type, or to one
//! compile error over the offending tokens. Nothing is parsed at run time.
//!
//! | macro | accepts | yields |
//! |---|---|---|
//! | [`date!`](date) | `2024-02-29`, `2024-060`, `2024-W 09-4`, `+12345-01-01` | `zendal::Date` |
//! | [`time!`](time) | `12:30`, `23:59:59.5`, `1:30 pm`, `12 am` | `zendal::Time` |
//! | [`offset!`](offset) | `UTC`, `+05:30`, `-01:02:03` | `zendal::UtcOffset` |
//! | [`datetime!`](datetime) | `2024-02-29 12:00` | `zendal::PrimitiveDateTime` |
//! | [`datetime!`](datetime) | `2024-02-29 12:00 +01:00` | `zendal::OffsetDateTime` |
//! | [`utc_datetime!`](utc_datetime) | `2024-02-29 12:00` | `zendal::UtcDateTime` |
//! | [`format_description!`](format_description) | `"[year]-[month]-[day]"`, `version = 2, "..."` | `&[zendal::format_description::BorrowedFormatItem]` |
//!
//! # Quick start
//!
//! Depend on `zendal`, which re-exports these macros as `zendal::macros`
//! (nothing is published yet, so by path or git):
//!
//! ```toml
//! [dependencies]
//! zendal = { path = "../zendal-macros/zendal" }
//! ```
//!
//! and write the literals where you would write constants:
//!
//! ```
//! use zendal::format_description::BorrowedFormatItem;
//! use zendal::macros::{date, datetime, format_description, offset, time, utc_datetime};
//!
//! const LEAP_DAY: zendal::Date = date!(2024-02-29);
//! const LUNCH: zendal::Time = time!(12:30);
//! const INDIA: zendal::UtcOffset = offset!(+05:30);
//! const MEETING: zendal::OffsetDateTime = datetime!(2024-02-29 12:00 +01:00);
//! const LAUNCH: zendal::UtcDateTime = utc_datetime!(2024-02-29 12:00);
//! const ISO_DATE: &[BorrowedFormatItem<'_>] = format_description!("[year]-[month]-[day]");
//!
//! assert_eq!((LEAP_DAY.year(), LEAP_DAY.ordinal()), (2024, 60));
//! assert_eq!((LUNCH.hour(), LUNCH.minute()), (12, 30));
//! assert_eq!(INDIA.as_hms(), (5, 30, 0));
//! assert_eq!((MEETING.date(), MEETING.time(), MEETING.offset()), (LEAP_DAY, time!(12:00), offset!(+1)));
//! assert_eq!(LAUNCH.date(), LEAP_DAY);
//! assert_eq!(ISO_DATE.len(), 5); // year, "-", month, "-", day
//! ```
//!
//! An invalid literal does not compile: the error says what is wrong and is
//! underlined at the offending tokens:
//!
//! ```text
//! error: invalid component: day was 29
//!  --> src/main.rs:1:41
//!   |
//! 1 | const BAD: zendal::Date = date!(2023-02-29);
//!   |                                         ^^
//! ```
//!
//! Each macro's page gives its grammar, what it yields, and the typical
//! mistakes with the messages they get. The comment `// error: ...` in an
//! example that does not compile is the message the compiler prints for that
//! line.
//!
//! # Limits
//!
//! ## The expansions name the runtime crate `::zendal`
//!
//! An expansion refers to the runtime's items by absolute path, such as
//! `::zendal::Date`, so the crate that invokes a macro must have a
//! dependency called `zendal` itself:
//!
//! - **A renamed dependency** (`dates = { package = "zendal", ... }`) needs
//!   `extern crate dates as zendal;` at the root of the crate; without it,
//!   every invocation fails with "cannot find `zendal` in the crate root".
//!   For example, with this manifest:
//!
//!   ```toml
//!   [dependencies]
//!   dates = { package = "zendal", path = "../zendal-macros/zendal" }
//!   ```
//!
//!   ```ignore
//!   // src/main.rs: the name the expansions look for, given to the renamed dependency.
//!   extern crate dates as zendal;
//!
//!   const LEAP_DAY: dates::Date = dates::macros::date!(2024-02-29);
//!   ```
//!
//!   (Not a doctest, since a doctest cannot rename its dependencies; the
//!   compiler tests build such a crate, with and without the line.)
//! - **A crate that re-exports the macros** (`pub use zendal::macros::date;`),
//!   or wraps them in `macro_rules!` macros of its own, works for its own
//!   code, but its users must depend on `zendal` too (the same version), or
//!   their invocations fail with the same error.
//!
//! ## An invocation is not a pattern
//!
//! Every macro expands to an inline `const { ... }` block, which the
//! compiler does not accept as a `match` pattern:
//!
//! ```compile_fail
//! use zendal::macros::date;
//!
//! fn is_leap_day(date: zendal::Date) -> bool {
//!     match date {
//!         date!(2024-02-29) => true, // error: const blocks cannot be used as patterns
//!         _ => false,
//!     }
//! }
//! ```
//!
//! Bind the value to a named `const` first and match on that:
//!
//! ```
//! use zendal::macros::date;
//!
//! const LEAP_DAY: zendal::Date = date!(2024-02-29);
//!
//! fn is_leap_day(date: zendal::Date) -> bool {
//!     match date {
//!         LEAP_DAY => true,
//!         _ => false,
//!     }
//! }
//! assert!(is_leap_day(date!(2024-060)));
//! assert!(!is_leap_day(date!(2023-03-01)));
//! ```
//!
//! # How it works
//!
//! The macros' logic is a C++20 library, compiled by this crate's `build.rs`
//! (so building it needs a C++20 compiler: g++ or clang 10 or later, Xcode's
//! command-line tools, or Visual Studio's MSVC; the README says how to choose
//! one) and called through a small C interface. This crate converts the
//! compiler's tokens to and from that library's wire format and hands back
//! what the library returns.

extern crate proc_macro;

use proc_macro::{Span, TokenStream};

mod wire;

/// Every value that crosses the C boundary (the statuses, and the wire's
/// magic, version, tags, delimiters, group text flags, spacings, literal
/// kinds and span values), generated by build.rs from proc_macro/boundary.hpp,
/// where each has its number. The asserts check here what the header's
/// `static_assert`s check there.
mod boundary {
    include!(concat!(env!("OUT_DIR"), "/boundary.rs"));

    /// Whether no two of `values` are equal.
    const fn distinct(values: &[i64]) -> bool {
        let mut i = 0;
        while i < values.len() {
            let mut j = i + 1;
            while j < values.len() {
                if values[i] == values[j] {
                    return false;
                }
                j += 1;
            }
            i += 1;
        }
        true
    }

    /// The members of one field must be told apart.
    macro_rules! assert_distinct {
        ($($value:expr),+) => {
            assert!(distinct(&[$($value as i64),+]))
        };
    }

    const _: () = {
        assert_distinct!(STATUS_OK, STATUS_PANIC, STATUS_OUT_OF_MEMORY, STATUS_NULL_OUTPUT);
        assert_distinct!(TAG_GROUP, TAG_IDENT, TAG_PUNCT, TAG_LITERAL);
        assert_distinct!(DELIMITER_PARENTHESIS, DELIMITER_BRACE, DELIMITER_BRACKET, DELIMITER_NONE);
        assert_distinct!(GROUP_TEXT_ABSENT, GROUP_TEXT_PRESENT);
        assert_distinct!(SPACING_JOINT, SPACING_ALONE);
        assert_distinct!(LITERAL_INTEGER, LITERAL_OTHER);
        // The fixed spans lie below the table, and the resolution bit above
        // every fixed value and the first index.
        assert_distinct!(SPAN_CALL_SITE, SPAN_MIXED_SITE);
        assert!(SPAN_CALL_SITE < SPAN_FIRST_INDEX && SPAN_MIXED_SITE < SPAN_FIRST_INDEX);
        assert!(SPAN_MIXED_SITE_AT_BIT.is_power_of_two() && SPAN_MIXED_SITE_AT_BIT > SPAN_FIRST_INDEX);
    };
}

/// The C boundary, as bridge/c_abi.hpp declares it; the asserts below and the
/// header's `static_assert`s hold both sides to the same layout.
mod ffi {
    #[repr(C)]
    pub struct Buffer {
        pub data: *mut u8,
        pub length: usize,
    }

    const _: () = {
        assert!(std::mem::size_of::<Buffer>() == 2 * std::mem::size_of::<*mut u8>());
        assert!(std::mem::offset_of!(Buffer, data) == 0);
        assert!(std::mem::offset_of!(Buffer, length) == std::mem::size_of::<*mut u8>());
        assert!(std::mem::size_of::<usize>() == std::mem::size_of::<*mut u8>());
    };

    extern "C" {
        pub fn zendal_macros_v1_expand(
            name: *const u8,
            name_length: usize,
            input: *const u8,
            input_length: usize,
            output: *mut Buffer,
        ) -> i32;
        pub fn zendal_macros_v1_free_buffer(buffer: Buffer);
    }
}

/// A buffer the C++ side allocated, freed by it when dropped.
struct Output(ffi::Buffer);

impl Output {
    fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() {
            &[]
        } else {
            // SAFETY: the C++ side returned `length` initialised bytes at `data`,
            // which stay valid until the buffer is freed in `drop`.
            unsafe { std::slice::from_raw_parts(self.0.data, self.0.length) }
        }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        let buffer = ffi::Buffer { data: self.0.data, length: self.0.length };
        // SAFETY: the buffer came from `zendal_macros_v1_expand` and is freed once.
        unsafe { ffi::zendal_macros_v1_free_buffer(buffer) }
    }
}

/// Calls the C entry for the macro `name` on encoded `input`: its status and
/// the buffer it returned.
fn call(name: &str, input: &[u8]) -> (i32, Output) {
    let mut buffer = ffi::Buffer { data: std::ptr::null_mut(), length: 0 };
    // SAFETY: every pointer is valid for its length for the whole call, and
    // the C++ side never unwinds.
    let status = unsafe {
        ffi::zendal_macros_v1_expand(name.as_ptr(), name.len(), input.as_ptr(), input.len(), &mut buffer)
    };
    (status, Output(buffer))
}

/// What a status and its output mean: the encoded expansion, or the message
/// to panic with.
fn answer(status: i32, output: &[u8]) -> Result<&[u8], String> {
    match status {
        boundary::STATUS_OK => Ok(output),
        boundary::STATUS_PANIC => Err(String::from_utf8_lossy(output).into_owned()),
        boundary::STATUS_OUT_OF_MEMORY => Err("out of memory".into()),
        boundary::STATUS_NULL_OUTPUT => {
            Err("internal error: entered unreachable code: the output pointer is never null".into())
        }
        other => Err(format!("internal error: unknown status {other} from the macro library")),
    }
}

/// Hands one invocation to the C++ library and returns its expansion. A panic
/// status (an internal error) becomes a panic here, which the compiler
/// reports as "proc macro panicked" with the message.
fn expand(name: &str, input: TokenStream) -> TokenStream {
    let mut spans: Vec<Span> = Vec::new();
    let bytes = wire::encode(input, &mut spans);
    let (status, output) = call(name, &bytes);
    let expansion = answer(status, output.bytes()).and_then(|expansion| {
        wire::decode(expansion, &spans).map_err(|reason| format!("internal error: malformed macro output: {reason}"))
    });
    expansion.unwrap_or_else(|message| panic!("{message}"))
}

/// A calendar date, as a constant `zendal::Date`.
///
/// ```text
/// date    = sign? year "-" ( month "-" day | ordinal | "W" week "-" weekday )
/// sign    = "+" | "-"
/// ```
///
/// | form | example | range |
/// |---|---|---|
/// | calendar date | `2024-02-29` | month 1 to 12, day within the month |
/// | ordinal date | `2024-060` | day of the year, 1 to 365, or 366 in a leap year |
/// | ISO week date | `2024-W 09-4` | week 1 to the year's 52 or 53, weekday 1 (Monday) to 7 (Sunday) |
///
/// Each number is an integer literal; leading zeros are allowed. Years run
/// from -999999 to 999999 on the proleptic Gregorian calendar (year 0 exists
/// and is a leap year); a year of more than four digits needs an explicit
/// sign (`+12345-01-01`). In a week date, `W` must be a token of its own:
/// write a space after it.
///
/// The expansion is `const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60,) } }`
/// for `2024-02-29`: the date as a year and a day of that year, checked here,
/// so the unchecked constructor is sound. See the [crate's limits](crate#limits)
/// for where such a block may stand.
///
/// # Examples
///
/// ```
/// use zendal::macros::date;
///
/// const LEAP_DAY: zendal::Date = date!(2024-02-29);
/// assert_eq!((LEAP_DAY.year(), LEAP_DAY.ordinal()), (2024, 60));
/// assert_eq!(date!(2024-060), LEAP_DAY);
/// assert_eq!(date!(2024-W 09-4), LEAP_DAY);
///
/// // Week 1 of 2019 starts on Monday, 31 December 2018.
/// assert_eq!(date!(2019-W 01-1), date!(2018-12-31));
/// assert_eq!(date!(-0044-03-15).year(), -44);
/// assert_eq!(date!(+12345-01-01).year(), 12345);
/// ```
///
/// # Errors
///
/// A day that the month does not have (2023 is no leap year):
///
/// ```compile_fail
/// # use zendal::macros::date;
/// const D: zendal::Date = date!(2023-02-29); // error: invalid component: day was 29
/// ```
///
/// A week date without the space after `W`, which the compiler then reads as
/// the one identifier `W01`:
///
/// ```compile_fail
/// # use zendal::macros::date;
/// const D: zendal::Date = date!(2019-W01-2); // error: unexpected token: W01
/// ```
///
/// A five-digit year without its sign (write `+10000-01-01`):
///
/// ```compile_fail
/// # use zendal::macros::date;
/// const D: zendal::Date = date!(10000-01-01); // error: years with more than four digits must have an explicit sign
/// ```
#[proc_macro]
pub fn date(input: TokenStream) -> TokenStream {
    expand("date", input)
}

/// A date and a time, and optionally a UTC offset: a constant
/// `zendal::PrimitiveDateTime`, or with an offset a `zendal::OffsetDateTime`.
///
/// ```text
/// datetime = date time offset?
/// ```
///
/// `date`, `time` and `offset` are the grammars of [`date!`](date),
/// [`time!`](time) and [`offset!`](offset), separated by whitespace:
///
/// | invocation | yields |
/// |---|---|
/// | `datetime!(2024-02-29 12:00)` | `PrimitiveDateTime` |
/// | `datetime!(2024-02-29 1:30:15.5 pm)` | `PrimitiveDateTime` |
/// | `datetime!(2024-02-29 12:00 +01:00)`, `datetime!(2024-02-29 12:00 UTC)` | `OffsetDateTime` |
///
/// The expansion is `const { ::zendal::PrimitiveDateTime::new(D, T,) }`, with
/// `.assume_offset(O)` after it when an offset is written (`D`, `T` and `O`
/// the expansions of the three parts). An offset that is cut off (`12:00 +`,
/// `12:00 -05:`) is an error, not a date-time without an offset.
///
/// # Examples
///
/// ```
/// use zendal::macros::{date, datetime, offset, time};
///
/// const MEETING: zendal::PrimitiveDateTime = datetime!(2024-02-29 12:00);
/// assert_eq!((MEETING.date(), MEETING.time()), (date!(2024-02-29), time!(12:00)));
///
/// const LANDING: zendal::OffsetDateTime = datetime!(1969-07-20 20:17 -05:00);
/// assert_eq!(LANDING.date(), date!(1969-07-20));
/// assert_eq!(LANDING.time(), time!(8:17 pm));
/// assert_eq!(LANDING.offset(), offset!(-5));
/// assert_eq!(datetime!(2024-01-01 0:00 UTC).offset(), offset!(+00:00));
/// ```
///
/// # Errors
///
/// A `T` between the date and the time, as ISO 8601 writes it: the compiler
/// reads `29T12` as one number with the suffix `T12` (write a space instead):
///
/// ```compile_fail
/// # use zendal::macros::datetime;
/// const D: zendal::PrimitiveDateTime = datetime!(2024-02-29T12:00); // error: invalid component: day was 29T12
/// ```
///
/// `Z` for UTC (write `UTC` or `+00:00`):
///
/// ```compile_fail
/// # use zendal::macros::datetime;
/// const D: zendal::OffsetDateTime = datetime!(2024-02-29 12:00 Z); // error: unexpected token: Z
/// ```
///
/// An offset makes the value an `OffsetDateTime`, so it does not fit a
/// `PrimitiveDateTime`:
///
/// ```compile_fail,E0308
/// # use zendal::macros::datetime;
/// const D: zendal::PrimitiveDateTime = datetime!(2024-02-29 12:00 UTC); // error: mismatched types
/// ```
#[proc_macro]
pub fn datetime(input: TokenStream) -> TokenStream {
    expand("datetime", input)
}

/// A date and a time in UTC, as a constant `zendal::UtcDateTime`.
///
/// ```text
/// utc_datetime = date time
/// ```
///
/// `date` and `time` are the grammars of [`date!`](date) and [`time!`](time),
/// separated by whitespace: `utc_datetime!(2024-02-29 12:00)`,
/// `utc_datetime!(2024-02-29 11:59:59.5 pm)`. No offset is written: the value
/// is in UTC. The expansion is `const { ::zendal::UtcDateTime::new(D, T,) }`.
///
/// # Examples
///
/// ```
/// use zendal::macros::{date, time, utc_datetime};
///
/// const LAUNCH: zendal::UtcDateTime = utc_datetime!(2026-12-20 23:59:59.5);
/// assert_eq!(LAUNCH.date(), date!(2026-12-20));
/// assert_eq!(LAUNCH.time(), time!(11:59:59.5 pm));
/// assert_eq!(LAUNCH.time().nanosecond(), 500_000_000);
/// ```
///
/// # Errors
///
/// An offset, even `UTC` (use [`datetime!`](datetime) for a date-time at an
/// offset):
///
/// ```compile_fail
/// # use zendal::macros::utc_datetime;
/// const D: zendal::UtcDateTime = utc_datetime!(2024-02-29 12:00 UTC); // error: unexpected token: UTC
/// ```
#[proc_macro]
pub fn utc_datetime(input: TokenStream) -> TokenStream {
    expand("utc_datetime", input)
}

/// A UTC offset, as a constant `zendal::UtcOffset`.
///
/// ```text
/// offset = "UTC" | "utc" | sign hours ( ":" minutes ( ":" seconds )? )?
/// sign   = "+" | "-"
/// ```
///
/// Hours run from 0 to 25, minutes and seconds from 0 to 59, each an integer
/// literal. The sign is required (also for `+00:00`) and applies to every
/// field, so `-00:30` is 0 hours and -30 minutes. `UTC` and `utc` are the
/// only spellings of a zero offset.
///
/// The expansion is `const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(-5, -30, 0,) } }`
/// for `-05:30`.
///
/// # Examples
///
/// ```
/// use zendal::macros::offset;
///
/// const INDIA: zendal::UtcOffset = offset!(+05:30);
/// assert_eq!(INDIA.as_hms(), (5, 30, 0));
/// assert_eq!(offset!(UTC).as_hms(), (0, 0, 0));
/// assert_eq!(offset!(-00:30).as_hms(), (0, -30, 0));
/// assert_eq!(offset!(-01:02:03).as_hms(), (-1, -2, -3));
/// assert_eq!(offset!(+5), offset!(+05:00));
/// ```
///
/// # Errors
///
/// No sign:
///
/// ```compile_fail
/// # use zendal::macros::offset;
/// const O: zendal::UtcOffset = offset!(05:30); // error: unexpected token: 05
/// ```
///
/// `Z` for UTC (write `UTC`):
///
/// ```compile_fail
/// # use zendal::macros::offset;
/// const O: zendal::UtcOffset = offset!(Z); // error: unexpected token: Z
/// ```
///
/// More than 25 hours:
///
/// ```compile_fail
/// # use zendal::macros::offset;
/// const O: zendal::UtcOffset = offset!(+26); // error: invalid component: hour was 26
/// ```
#[proc_macro]
pub fn offset(input: TokenStream) -> TokenStream {
    expand("offset", input)
}

/// A time of day, as a constant `zendal::Time`.
///
/// ```text
/// time   = hour period | hour ":" minute ( ":" second )? period?
/// period = "am" | "AM" | "pm" | "PM"
/// ```
///
/// | form | examples | range |
/// |---|---|---|
/// | 24-hour clock | `0:00`, `12:30`, `23:59:59.5` | hour 0 to 23 |
/// | 12-hour clock | `12 am`, `1:30 pm`, `11:59:59 PM` | hour 1 to 12; `12 am` is 0:00 |
///
/// Minutes and seconds run from 0 to 59. Hour and minute are integer
/// literals; the second may be an integer or a float literal (`15`, `15.5`,
/// `1.5e1`), whose fraction is rounded to the nearest nanosecond within the
/// written second (never carried into the next one). The period is a word of
/// its own, after a space.
///
/// The expansion is `const { unsafe { ::zendal::Time::__from_hms_nanos_unchecked(13, 30, 15, 500000000,) } }`
/// for `1:30:15.5 pm`.
///
/// # Examples
///
/// ```
/// use zendal::macros::time;
///
/// const AFTERNOON: zendal::Time = time!(1:30:15.25 pm);
/// assert_eq!(
///     (AFTERNOON.hour(), AFTERNOON.minute(), AFTERNOON.second(), AFTERNOON.nanosecond()),
///     (13, 30, 15, 250_000_000)
/// );
/// assert_eq!(time!(12 am), time!(0:00));
/// assert_eq!(time!(12 pm), time!(12:00));
/// assert_eq!(time!(23:59:59.999999999).nanosecond(), 999_999_999);
/// ```
///
/// # Errors
///
/// 24:00 (the day ends before it; write `0:00`):
///
/// ```compile_fail
/// # use zendal::macros::time;
/// const T: zendal::Time = time!(24:00); // error: invalid component: hour was 24
/// ```
///
/// A period without its space: the compiler reads `30pm` as one number with
/// the suffix `pm`:
///
/// ```compile_fail
/// # use zendal::macros::time;
/// const T: zendal::Time = time!(12:30pm); // error: invalid component: minute was 30pm
/// ```
///
/// Hour 0 on the 12-hour clock, which runs from 12 to 11 (write `12 am`):
///
/// ```compile_fail
/// # use zendal::macros::time;
/// const T: zendal::Time = time!(0 am); // error: invalid component: hour was 0
/// ```
#[proc_macro]
pub fn time(input: TokenStream) -> TokenStream {
    expand("time", input)
}

/// A format description, compiled into a constant table of
/// `zendal::format_description::BorrowedFormatItem`s.
///
/// ```text
/// invocation  = ( "version" "=" ( "1" | "2" ) "," )? string-literal
/// description = ( text | component | optional | first )*
/// component   = "[" ws? name ( ws key ":" value )* ws? "]"
/// optional    = "[" ws? "optional" ws nested "]"
/// first       = "[" ws? "first" ws nested* "]"
/// nested      = "[" description "]" ws?
/// ```
///
/// The description is any string literal: plain, raw, byte or raw byte
/// (`"..."`, `r"..."`, `b"..."`, `br"..."`), read as its value. Without a
/// `version` prefix it is read as version 1. `ws` is ASCII whitespace
/// (space, tab, line feed, form feed, carriage return); `name`, `key` and
/// `value` are runs of other bytes without brackets, and `key` ends at the
/// first `:`. Text outside brackets
/// is literal, `]` included, and so is text inside a nested description,
/// spaces included. The two versions differ only in how they write a literal
/// bracket or backslash:
///
/// | | version 1 | version 2 |
/// |---|---|---|
/// | literal `[` | `[[` | `\[` |
/// | literal `]` | `]` outside brackets | `]` outside brackets, or `\]` anywhere |
/// | literal `\` | `\` | `\\`; any other byte after `\` is an error |
///
/// In a plain Rust string a version 2 escape needs its backslash doubled
/// (`"\\["`); a raw string reads as written (`r"\["`).
///
/// Component names, modifier keys and values are compared ignoring ASCII case
/// (`[Year Repr:Last_Two]` is `[year repr:last_two]`); `optional` and `first`
/// are keywords in lower case only. A key written twice takes its last value.
/// Each component accepts these modifiers, the default value first:
///
/// | component | modifiers |
/// |---|---|
/// | `day`, `minute`, `second`, `ordinal`, `offset_minute`, `offset_second` | `padding:zero\|space\|none` |
/// | `month` | `padding`, `repr:numerical\|long\|short`, `case_sensitive:true\|false` |
/// | `weekday` | `repr:long\|short\|sunday\|monday`, `one_indexed:true\|false`, `case_sensitive:true\|false` |
/// | `week_number` | `padding`, `repr:iso\|sunday\|monday` |
/// | `year` | `padding`, `repr:full\|century\|last_two`, `range:extended\|standard`, `base:calendar\|iso_week`, `sign:automatic\|mandatory` |
/// | `hour` | `padding`, `repr:24\|12` |
/// | `period` | `case:upper\|lower`, `case_sensitive:true\|false` |
/// | `subsecond` | `digits:1+\|1\|2\|3\|4\|5\|6\|7\|8\|9` |
/// | `offset_hour` | `sign:automatic\|mandatory`, `padding` |
/// | `unix_timestamp` | `precision:second\|millisecond\|microsecond\|nanosecond`, `sign:automatic\|mandatory` |
/// | `ignore` | `count:N`, required, N from 1 to 65535 |
/// | `end` | none |
///
/// `[optional [...]]` makes a nested description optional; `[first [...] [...]]`
/// takes the first of its alternatives that applies. Brackets nest up to 512
/// levels.
///
/// The expansion is
/// `const { use ::zendal::format_description::{*, modifier::*}; &[...] as &[BorrowedFormatItem] }`,
/// one item per element of the description, in order:
///
/// | written | item |
/// |---|---|
/// | a run of text, an escaped bracket | `Literal(bytes)`; runs are not merged |
/// | `[name ...]` | `Component(Component::Name(modifier::Name { ... }))`, the modifiers left out at their defaults |
/// | `[optional [...]]` | `Optional(&item)`: the nested description's one item, or a `Compound(&[...])` of none or several |
/// | `[first [...] ...]` | `First(&[...])`: one item per alternative, each as for `optional` |
///
/// Most modifiers are the record's field of the same name; these become
/// `bool` fields: `repr` of `hour` is `is_12_hour_clock` (true for `12`),
/// `base` is `iso_week_based` (true for `iso_week`), `sign` is
/// `sign_is_mandatory` (true for `mandatory`) and `case` is `is_uppercase`
/// (true for `upper`).
///
/// # Examples
///
/// ```
/// use zendal::format_description::modifier::{Day, Hour, Minute, Month, MonthRepr, Padding, Second, Year};
/// use zendal::format_description::{BorrowedFormatItem as Item, Component};
/// use zendal::macros::format_description;
///
/// const ISO_DATE: &[Item<'_>] = format_description!("[year]-[month repr:short]-[day padding:space]");
/// assert_eq!(
///     ISO_DATE,
///     &[
///         Item::Component(Component::Year(Year::default())),
///         Item::Literal(b"-"),
///         Item::Component(Component::Month(Month { repr: MonthRepr::Short, ..Month::default() })),
///         Item::Literal(b"-"),
///         Item::Component(Component::Day(Day { padding: Padding::Space })),
///     ]
/// );
///
/// // Optional seconds; a literal `[` and `]` around the clock, escaped as version 2 writes them.
/// const CLOCK: &[Item<'_>] = format_description!(version = 2, r"\[[hour repr:12]:[minute][optional [:[second]]]\]");
/// assert_eq!(
///     CLOCK,
///     &[
///         Item::Literal(b"["),
///         Item::Component(Component::Hour(Hour { padding: Padding::Zero, is_12_hour_clock: true })),
///         Item::Literal(b":"),
///         Item::Component(Component::Minute(Minute::default())),
///         Item::Optional(&Item::Compound(&[Item::Literal(b":"), Item::Component(Component::Second(Second::default()))])),
///         Item::Literal(b"]"),
///     ]
/// );
///
/// // The same brackets in version 1.
/// assert_eq!(format_description!("[[[hour repr:12]:[minute][optional [:[second]]]]"), CLOCK);
///
/// // A month by its long name, or else by its short one.
/// const MONTH_NAME: &[Item<'_>] = format_description!(version = 2, "[first [[month repr:long]] [[month repr:short]]]");
/// assert_eq!(
///     MONTH_NAME,
///     &[Item::First(&[
///         Item::Component(Component::Month(Month { repr: MonthRepr::Long, ..Month::default() })),
///         Item::Component(Component::Month(Month { repr: MonthRepr::Short, ..Month::default() })),
///     ])]
/// );
/// ```
///
/// # Errors
///
/// An error inside the description is underlined over the whole string
/// literal. The messages are "invalid component", "invalid modifier key",
/// "invalid modifier value" and "missing required modifier" for names, keys
/// and values; "unclosed bracket", "expected component name", "modifier must
/// be of the form `key:value`", "expected modifier key", "expected modifier
/// value", "expected whitespace after `optional`" (or `first`) and "expected
/// opening bracket" for the brackets' syntax; "invalid escape sequence" and
/// "unexpected end of input" for version 2's backslashes; "brackets nested
/// too deeply (the limit is 512 levels)". Outside the string:
/// "expected string literal", "invalid format description version", "expected
/// `=`" and "expected 1 or 2".
///
/// A misspelt component:
///
/// ```compile_fail
/// # use zendal::macros::format_description;
/// # use zendal::format_description::BorrowedFormatItem as Item;
/// const F: &[Item<'_>] = format_description!("[yaer]"); // error: invalid component
/// ```
///
/// A value of another component's modifier (`full` is a `repr` of `year`):
///
/// ```compile_fail
/// # use zendal::macros::format_description;
/// # use zendal::format_description::BorrowedFormatItem as Item;
/// const F: &[Item<'_>] = format_description!("[month repr:full]"); // error: invalid modifier value
/// ```
///
/// `ignore` without its count:
///
/// ```compile_fail
/// # use zendal::macros::format_description;
/// # use zendal::format_description::BorrowedFormatItem as Item;
/// const F: &[Item<'_>] = format_description!("[ignore]"); // error: missing required modifier
/// ```
///
/// A version 2 escape other than `\[`, `\]` and `\\`:
///
/// ```compile_fail
/// # use zendal::macros::format_description;
/// # use zendal::format_description::BorrowedFormatItem as Item;
/// const F: &[Item<'_>] = format_description!(version = 2, r"[hour]\h"); // error: invalid escape sequence
/// ```
///
/// A nested description that starts with a component, in version 1, which
/// reads the `[[` as a literal bracket (write it in version 2, or put text
/// before the component):
///
/// ```compile_fail
/// # use zendal::macros::format_description;
/// # use zendal::format_description::BorrowedFormatItem as Item;
/// const F: &[Item<'_>] = format_description!("[optional [[year]]]"); // error: brackets do not balance: version 1 reads `[[` as an escaped bracket
/// ```
///
/// A version other than 1 or 2, underlined at the number:
///
/// ```compile_fail
/// # use zendal::macros::format_description;
/// # use zendal::format_description::BorrowedFormatItem as Item;
/// const F: &[Item<'_>] = format_description!(version = 3, "[year]"); // error: invalid format description version
/// ```
#[proc_macro]
pub fn format_description(input: TokenStream) -> TokenStream {
    expand("format_description", input)
}

#[cfg(test)]
mod tests {
    use super::boundary::*;
    use super::{answer, call};

    #[test]
    fn each_status_is_an_expansion_or_the_message_to_panic_with() {
        let unreachable = "internal error: entered unreachable code: the output pointer is never null";
        let cases: &[(i32, &[u8], Result<&[u8], &str>)] = &[
            (STATUS_OK, b"the expansion's bytes", Ok(b"the expansion's bytes")),
            (STATUS_PANIC, b"internal error: no macro named `x`", Err("internal error: no macro named `x`")),
            // Read lossily: a message that is not UTF-8 must not panic a second time.
            (STATUS_PANIC, b"bad \xFF", Err("bad \u{FFFD}")),
            (STATUS_OUT_OF_MEMORY, b"", Err("out of memory")),
            (STATUS_NULL_OUTPUT, b"", Err(unreachable)),
            (99, b"ignored", Err("internal error: unknown status 99 from the macro library")),
            (-1, b"", Err("internal error: unknown status -1 from the macro library")),
        ];
        for &(status, output, expected) in cases {
            assert_eq!(answer(status, output), expected.map_err(String::from), "status {status}");
        }
    }

    /// A wire buffer of `trees`, each already encoded, after `version`.
    fn buffer(version: u8, trees: &[&[u8]]) -> Vec<u8> {
        let count = u32::try_from(trees.len()).unwrap().to_le_bytes();
        [&WIRE_MAGIC[..], &[version], &count, &trees.concat()].concat()
    }

    /// Checks the C entry against the values generated here: it reads a
    /// buffer written with them and answers in them, with each status.
    #[test]
    fn the_c_entry_speaks_the_generated_values() {
        let utc = [&[TAG_IDENT][..], &SPAN_FIRST_INDEX.to_le_bytes(), &3u32.to_le_bytes(), b"UTC"].concat();
        // An invisible group around `UTC`, as a `macro_rules!` fragment arrives.
        let invisible = [
            &[TAG_GROUP, DELIMITER_NONE][..],
            &(SPAN_FIRST_INDEX + 1).to_le_bytes(),
            &[GROUP_TEXT_ABSENT],
            &1u32.to_le_bytes(),
            &utc,
        ]
        .concat();
        let const_keyword = [&[TAG_IDENT][..], &SPAN_MIXED_SITE.to_le_bytes(), &5u32.to_le_bytes(), b"const"].concat();
        let newer = WIRE_VERSION + 1;
        // Each input, and the start of its expansion's first tree or its panic message.
        let cases: &[(&str, Vec<u8>, Result<&[u8], String>)] = &[
            ("offset", buffer(WIRE_VERSION, &[&invisible]), Ok(&const_keyword)),
            // An error is an expansion too: `::core::compile_error!`, starting with a `:`.
            ("date", buffer(WIRE_VERSION, &[]), Ok(&[TAG_PUNCT])),
            ("dates", buffer(WIRE_VERSION, &[]), Err("internal error: no macro named `dates`".into())),
            (
                "date",
                buffer(newer, &[]),
                Err(format!("internal error: malformed macro input: unsupported token stream version {newer}")),
            ),
        ];
        let header = [&WIRE_MAGIC[..], &[WIRE_VERSION]].concat();
        for (name, input, expected) in cases {
            let (status, output) = call(name, input);
            match (answer(status, output.bytes()), expected) {
                (Ok(expansion), Ok(first_tree)) => {
                    assert!(expansion.starts_with(&header), "{name}: {expansion:?}");
                    assert!(expansion[header.len() + 4..].starts_with(first_tree), "{name}: {expansion:?}");
                }
                (Err(message), Err(expected)) => assert_eq!(&message, expected, "{name}"),
                (got, _) => panic!("{name}: {got:?}"),
            }
        }
    }
}
