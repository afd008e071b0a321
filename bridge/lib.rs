//! Compile-time date, time, offset and format-description literals for `zendal`.
//!
//! Use the macros through `zendal::macros`; every one expands to a constant,
//! checked while your crate compiles, or to one compile error over the
//! offending tokens:
//!
//! ```ignore
//! use zendal::macros::{date, datetime, format_description, offset, time, utc_datetime};
//!
//! const LEAP_DAY: zendal::Date = date!(2024-02-29);        // also 2024-060, 2024-W 09-4, +12345-01-01
//! const LUNCH: zendal::Time = time!(12:30);                // also 1:30 pm, 23:59:59.5, 12 am
//! const INDIA: zendal::UtcOffset = offset!(+05:30);        // also UTC, -01:02:03
//! const LOCAL: zendal::PrimitiveDateTime = datetime!(2024-02-29 12:00);
//! const FIXED: zendal::OffsetDateTime = datetime!(2024-02-29 12:00 +01:00);
//! const UTC: zendal::UtcDateTime = utc_datetime!(2024-02-29 12:00);
//! const ISO: &[zendal::format_description::BorrowedFormatItem<'_>] =
//!     format_description!("[year]-[month]-[day]");
//! ```
//!
//! `date!(2023-02-29)` fails with "invalid component: day was 29" underlined
//! at `29`.
//!
//! The macros' logic is a C++20 library, compiled by `build.rs` with `$CXX`
//! (default `c++`) and called through a small C interface: this crate only
//! converts the compiler's tokens to and from that library's wire format.

extern crate proc_macro;

use proc_macro::{Span, TokenStream};

mod wire;

/// The C boundary, as bridge/c_abi.hpp declares it; the asserts below and the
/// header's `static_assert`s hold both sides to the same layout.
mod ffi {
    #[repr(C)]
    pub struct Buffer {
        pub data: *mut u8,
        pub length: usize,
    }

    /// Output: the expansion, an encoded token stream.
    pub const OK: i32 = 0;
    /// Output: a UTF-8 message for `panic!`.
    pub const PANIC: i32 = 1;
    /// No output.
    pub const OUT_OF_MEMORY: i32 = 2;
    /// The output pointer was null: nothing was done.
    pub const NULL_OUTPUT: i32 = 3;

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

/// Hands one invocation to the C++ library and returns its expansion. A panic
/// status (an internal error) becomes a panic here, which the compiler
/// reports as "proc macro panicked" with the message.
fn expand(name: &str, input: TokenStream) -> TokenStream {
    let mut spans: Vec<Span> = Vec::new();
    let bytes = wire::encode(input, &mut spans);
    let mut buffer = ffi::Buffer { data: std::ptr::null_mut(), length: 0 };
    // SAFETY: every pointer is valid for its length for the whole call, and
    // the C++ side never unwinds.
    let status = unsafe {
        ffi::zendal_macros_v1_expand(name.as_ptr(), name.len(), bytes.as_ptr(), bytes.len(), &mut buffer)
    };
    let output = Output(buffer);
    match status {
        ffi::OK => match wire::decode(output.bytes(), &spans) {
            Ok(stream) => stream,
            Err(reason) => panic!("internal error: malformed macro output: {reason}"),
        },
        ffi::PANIC => panic!("{}", String::from_utf8_lossy(output.bytes())),
        ffi::OUT_OF_MEMORY => panic!("out of memory"),
        ffi::NULL_OUTPUT => unreachable!("the output pointer is never null"),
        other => panic!("internal error: unknown status {other} from the macro library"),
    }
}

/// A calendar date: `date!(2024-02-29)`, `date!(2024-060)` (ordinal),
/// `date!(2024-W 09-4)` (ISO week date; `W` is a token of its own),
/// `date!(-0044-03-15)`. Years run from -999999 to 999999; a year of more
/// than four digits needs an explicit sign (`+12345-01-01`).
#[proc_macro]
pub fn date(input: TokenStream) -> TokenStream {
    expand("date", input)
}

/// A date and a time, and optionally a UTC offset: `datetime!(2024-02-29 12:00)`
/// is a `PrimitiveDateTime`, `datetime!(2024-02-29 12:00 +01:00)` an
/// `OffsetDateTime`.
#[proc_macro]
pub fn datetime(input: TokenStream) -> TokenStream {
    expand("datetime", input)
}

/// A date and a time in UTC: `utc_datetime!(2024-02-29 12:00)`.
#[proc_macro]
pub fn utc_datetime(input: TokenStream) -> TokenStream {
    expand("utc_datetime", input)
}

/// A UTC offset of at most 25:59:59: `offset!(UTC)`, `offset!(+05:30)`,
/// `offset!(-01:02:03)`.
#[proc_macro]
pub fn offset(input: TokenStream) -> TokenStream {
    expand("offset", input)
}

/// A time of day: `time!(12:30)`, `time!(12:30:15.5)`, `time!(1:30 pm)`,
/// `time!(12 am)`. The fraction of a second is rounded to nanoseconds.
#[proc_macro]
pub fn time(input: TokenStream) -> TokenStream {
    expand("time", input)
}

/// A constant table of format items: `format_description!("[year]-[month repr:short]")`,
/// optionally prefixed by `version = 1,` or `version = 2,` (version 1 when
/// absent). Any error in the description is reported over the whole string.
///
/// Text outside brackets is literal. A component is `[name key:value ...]`;
/// names, keys and values are matched ignoring ASCII case:
///
/// | component | modifiers (default first or marked) |
/// |---|---|
/// | `day`, `minute`, `second`, `ordinal`, `offset_minute`, `offset_second` | `padding:zero\|space\|none` |
/// | `month` | `padding`, `repr:numerical\|long\|short`, `case_sensitive:true\|false` |
/// | `weekday` | `repr:long\|short\|sunday\|monday`, `one_indexed:true\|false`, `case_sensitive:true\|false` |
/// | `week_number` | `padding`, `repr:iso\|sunday\|monday` |
/// | `year` | `padding`, `repr:full\|century\|last_two`, `range:extended\|standard`, `base:calendar\|iso_week`, `sign:automatic\|mandatory` |
/// | `hour` | `padding`, `repr:24\|12` |
/// | `period` | `case:upper\|lower`, `case_sensitive:true\|false` |
/// | `subsecond` | `digits:1+\|1\|2\|...\|9` |
/// | `offset_hour` | `sign:automatic\|mandatory`, `padding` |
/// | `unix_timestamp` | `precision:second\|millisecond\|microsecond\|nanosecond`, `sign:automatic\|mandatory` |
/// | `ignore` | `count:N` (required, 1 to 65535) |
/// | `end` | none |
///
/// `[optional [...]]` makes a nested description optional; `[first [...] [...]]`
/// takes the first alternative that applies. A literal `[` is `[[` in version 1;
/// in version 2 it is `\[`, with `\]` and `\\` as the other escapes (in a plain
/// Rust string that is `"\\["`; a raw string `r"\["` reads as written).
/// Brackets nest up to 512 levels.
#[proc_macro]
pub fn format_description(input: TokenStream) -> TokenStream {
    expand("format_description", input)
}
