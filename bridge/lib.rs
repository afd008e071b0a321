// The proc-macro crate's Rust side. Each of the six entries encodes its
// input in the wire format (wire.rs), hands it to the C++ library through the
// C boundary (`call`), and decodes the expansion, or panics with the
// library's message. What users read is in docs/, one file per page.
#![doc = include_str!("docs/crate.md")]

use proc_macro::{Span, TokenStream};
use std::borrow::Cow;

mod boundary;
mod wire;

/// The C boundary, as bridge/c_abi.hpp declares it; the asserts below and the
/// header's `static_assert`s hold both sides to the same layout.
mod ffi {
    #[repr(C)]
    pub(crate) struct Buffer {
        pub(crate) data: *mut u8,
        pub(crate) length: usize,
    }

    const _: () = {
        assert!(size_of::<Buffer>() == 2 * size_of::<*mut u8>());
        assert!(std::mem::offset_of!(Buffer, data) == 0);
        assert!(std::mem::offset_of!(Buffer, length) == size_of::<*mut u8>());
        assert!(size_of::<usize>() == size_of::<*mut u8>());
    };

    extern "C" {
        pub(crate) fn zendal_macros_v1_expand(
            name: *const u8,
            name_length: usize,
            input: *const u8,
            input_length: usize,
            output: *mut Buffer,
        ) -> i32;
        pub(crate) fn zendal_macros_v1_free_buffer(buffer: Buffer);
    }
}

/// A buffer the C++ side allocated, freed by it when dropped.
struct Output(ffi::Buffer);

impl Output {
    fn bytes(&self) -> &[u8] {
        // A null buffer, compared as an address: `is_null` is one more generic
        // function to compile.
        if self.0.data as usize == 0 {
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
        boundary::STATUS_PANIC => Err(match String::from_utf8_lossy(output) {
            Cow::Borrowed(text) => String::from(text),
            Cow::Owned(text) => text,
        }),
        boundary::STATUS_OUT_OF_MEMORY => Err(String::from("out of memory")),
        boundary::STATUS_NULL_OUTPUT => {
            Err(String::from("internal error: entered unreachable code: the output pointer is never null"))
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
    let message = match answer(status, output.bytes()) {
        Ok(expansion) => match wire::decode(expansion, &spans) {
            Ok(stream) => return stream,
            Err(reason) => format!("internal error: malformed macro output: {reason}"),
        },
        Err(message) => message,
    };
    panic!("{message}")
}

#[doc = include_str!("docs/date.md")]
#[proc_macro]
pub fn date(input: TokenStream) -> TokenStream {
    expand("date", input)
}

#[doc = include_str!("docs/datetime.md")]
#[proc_macro]
pub fn datetime(input: TokenStream) -> TokenStream {
    expand("datetime", input)
}

#[doc = include_str!("docs/utc_datetime.md")]
#[proc_macro]
pub fn utc_datetime(input: TokenStream) -> TokenStream {
    expand("utc_datetime", input)
}

#[doc = include_str!("docs/offset.md")]
#[proc_macro]
pub fn offset(input: TokenStream) -> TokenStream {
    expand("offset", input)
}

#[doc = include_str!("docs/time.md")]
#[proc_macro]
pub fn time(input: TokenStream) -> TokenStream {
    expand("time", input)
}

#[doc = include_str!("docs/format_description.md")]
#[proc_macro]
pub fn format_description(input: TokenStream) -> TokenStream {
    expand("format_description", input)
}

#[cfg(test)]
mod tests;
