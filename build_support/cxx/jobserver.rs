//! A client of cargo's jobserver: the pool of job tokens that cargo (or a
//! make that runs cargo) shares among everything it starts, so that a build
//! script's compilers and everything else together never run more jobs than
//! `-j`. Cargo names the pool in `CARGO_MAKEFLAGS`: on Unix a pipe this
//! process inherited (`--jobserver-auth=R,W`, and the older
//! `--jobserver-fds=R,W`) or a named FIFO (`--jobserver-auth=fifo:PATH`, GNU
//! make 4.4), a token being one byte in it; on Windows a named semaphore.
//!
//! Leaf module: it uses nothing of the driver, so that it can be
//! type-checked on its own for Windows.

use std::io;

/// Where the pool is, as `--jobserver-auth=` names it. (Compared and
/// printed by the tests only: the build script compiles no derive of it.)
#[cfg_attr(test, derive(Debug, Clone, PartialEq, Eq))]
pub(crate) enum Auth<'a> {
    /// The read and write ends of an inherited pipe.
    Fds(u32, u32),
    /// A named FIFO.
    Fifo(&'a str),
    /// A named semaphore (Windows).
    Semaphore(#[cfg_attr(not(windows), allow(dead_code))] &'a str),
}

/// The pool that `makeflags` names, if any. Make passes its own flags on
/// with the newest last, so the last `--jobserver-auth=` (or
/// `--jobserver-fds=`) wins. Anything else (`-j` alone, negative fds, which
/// make gives when the pool is off) names none.
pub(crate) fn parse_auth(makeflags: &str, windows: bool) -> Option<Auth<'_>> {
    let mut last = None;
    let mut rest = makeflags;
    while let Some((word, after)) = next_word(rest) {
        last = word.strip_prefix("--jobserver-auth=").or(word.strip_prefix("--jobserver-fds=")).or(last);
        rest = after;
    }
    let value = match last {
        Some(value) if !value.is_empty() => value,
        _ => return None,
    };
    if windows {
        return Some(Auth::Semaphore(value));
    }
    if let Some(path) = value.strip_prefix("fifo:") {
        return if path.is_empty() { None } else { Some(Auth::Fifo(path)) };
    }
    let (read, write) = value.split_once(',')?;
    let fd = |text: &str| match parse_u64(text, 10)? {
        fd if fd <= u64::from(u32::MAX) => Some(fd as u32),
        _ => None,
    };
    Some(Auth::Fds(fd(read)?, fd(write)?))
}

/// The first word of `text` and what follows it, splitting on whitespace
/// as `str::split_whitespace` does: the build script's one splitter, a
/// loop where the standard one compiles a searcher and iterator adaptors of
/// its own into it.
pub(crate) fn next_word(text: &str) -> Option<(&str, &str)> {
    let mut start = None;
    for (at, c) in text.char_indices() {
        match start {
            None if !c.is_whitespace() => start = Some(at),
            Some(from) if c.is_whitespace() => return Some((&text[from..at], &text[at..])),
            _ => {}
        }
    }
    start.map(|from| (&text[from..], ""))
}

/// The first line of `text` and what follows it, as `str::lines` reads
/// lines: ended by `\n` or `\r\n` (or the end of a text that is not
/// empty), without the ending. The build script's one line reader, a loop
/// where the standard one compiles a searcher and a mapping adaptor.
pub(crate) fn next_line(text: &str) -> Option<(&str, &str)> {
    if text.is_empty() {
        return None;
    }
    let bytes = text.as_bytes();
    let mut end = 0;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    if end == bytes.len() {
        return Some((text, ""));
    }
    let line = &text[..end];
    Some((line.strip_suffix('\r').unwrap_or(line), &text[end + 1..]))
}

/// An unsigned number in `radix` (10 or 16), with an optional `+`, as
/// `u64::from_str_radix` reads it: the build script's one number parser, a
/// loop where the standard one is generic code compiled into it anew. It is
/// here, in the module that uses nothing of the others, so that all of them
/// can use it.
pub(crate) fn parse_u64(text: &str, radix: u32) -> Option<u64> {
    let digits = text.strip_prefix('+').unwrap_or(text);
    if digits.is_empty() {
        return None;
    }
    let mut value: u64 = 0;
    for byte in digits.bytes() {
        let digit = char::from(byte).to_digit(radix)?;
        value = value.checked_mul(u64::from(radix))?.checked_add(u64::from(digit))?;
    }
    Some(value)
}

/// An open pool. A token is taken with [`Client::acquire`] and given back,
/// the same byte, with [`Client::release`].
pub(crate) struct Client {
    imp: imp::Pool,
}

impl Client {
    /// Opens the pool `auth` names; `None` when it cannot be used (fds this
    /// process did not inherit, a FIFO or semaphore that is gone).
    pub(crate) fn open(auth: &Auth<'_>) -> Option<Client> {
        Some(Client { imp: imp::Pool::open(auth)? })
    }

    /// Waits for a token and returns it.
    pub(crate) fn acquire(&self) -> io::Result<u8> {
        self.imp.acquire()
    }

    /// Gives a token back to the pool.
    pub(crate) fn release(&self, token: u8) -> io::Result<()> {
        self.imp.release(token)
    }
}

#[cfg(unix)]
mod imp {
    use super::Auth;
    use std::fs::{File, OpenOptions};
    use std::io::{self, Read, Write};
    use std::os::unix::fs::FileTypeExt;

    pub(crate) struct Pool {
        read: File,
        write: File,
    }

    impl Pool {
        pub(crate) fn open(auth: &Auth<'_>) -> Option<Pool> {
            match *auth {
                // The inherited fds are opened anew through /dev/fd, which
                // needs no unsafe code, leaves cargo's descriptors (and their
                // blocking mode) alone, and refuses an fd that is not open or
                // is not a pipe, as when make ran cargo without `+`.
                Auth::Fds(read, write) => Some(Pool {
                    read: open_fifo(&(String::from("/dev/fd/") + &read.to_string()), true, false)?,
                    write: open_fifo(&(String::from("/dev/fd/") + &write.to_string()), false, true)?,
                }),
                // Read and write, so that opening never waits for the other
                // end.
                Auth::Fifo(path) => {
                    let fifo = open_fifo(path, true, true)?;
                    Some(Pool { write: fifo.try_clone().ok()?, read: fifo })
                }
                Auth::Semaphore(_) => None,
            }
        }

        pub(crate) fn acquire(&self) -> io::Result<u8> {
            let mut token = [0u8];
            // read_exact retries when interrupted; end of file is an error.
            (&self.read).read_exact(&mut token)?;
            Ok(token[0])
        }

        pub(crate) fn release(&self, token: u8) -> io::Result<()> {
            (&self.write).write_all(&[token])
        }
    }

    /// Opens `path` if it is a FIFO (a pipe, through /dev/fd); anything else
    /// is not a pool and is left unopened.
    fn open_fifo(path: &str, read: bool, write: bool) -> Option<File> {
        if !std::fs::metadata(path).ok()?.file_type().is_fifo() {
            return None;
        }
        OpenOptions::new().read(read).write(write).open(path).ok()
    }
}

#[cfg(windows)]
mod imp {
    use super::Auth;
    use std::ffi::{c_void, CString};
    use std::io;

    type Handle = *mut c_void;
    const SYNCHRONIZE: u32 = 0x0010_0000;
    const SEMAPHORE_MODIFY_STATE: u32 = 0x0002;
    const INFINITE: u32 = 0xFFFF_FFFF;
    const WAIT_OBJECT_0: u32 = 0;

    extern "system" {
        fn OpenSemaphoreA(access: u32, inherit: i32, name: *const u8) -> Handle;
        fn WaitForSingleObject(handle: Handle, milliseconds: u32) -> u32;
        fn ReleaseSemaphore(handle: Handle, count: i32, previous: *mut i32) -> i32;
        fn CloseHandle(handle: Handle) -> i32;
    }

    pub(crate) struct Pool(Handle);

    // A semaphore handle may be used from any thread.
    unsafe impl Send for Pool {}
    unsafe impl Sync for Pool {}

    impl Pool {
        pub(crate) fn open(auth: &Auth<'_>) -> Option<Pool> {
            let name = match *auth {
                Auth::Semaphore(name) => CString::new(name).ok()?,
                _ => return None,
            };
            // SAFETY: a NUL-terminated name; the handle is checked.
            let handle = unsafe { OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, 0, name.as_ptr().cast()) };
            (!handle.is_null()).then_some(Pool(handle))
        }

        pub(crate) fn acquire(&self) -> io::Result<u8> {
            // SAFETY: an open handle.
            match unsafe { WaitForSingleObject(self.0, INFINITE) } {
                WAIT_OBJECT_0 => Ok(b'+'),
                _ => Err(io::Error::last_os_error()),
            }
        }

        pub(crate) fn release(&self, _token: u8) -> io::Result<()> {
            // SAFETY: an open handle; the previous count is not asked for.
            match unsafe { ReleaseSemaphore(self.0, 1, std::ptr::null_mut()) } {
                0 => Err(io::Error::last_os_error()),
                _ => Ok(()),
            }
        }
    }

    impl Drop for Pool {
        fn drop(&mut self) {
            // SAFETY: the handle was opened by this value and is closed once.
            unsafe { CloseHandle(self.0) };
        }
    }
}

#[cfg(not(any(unix, windows)))]
mod imp {
    use super::Auth;
    use std::io;

    pub(crate) enum Pool {}

    impl Pool {
        pub(crate) fn open(_: &Auth<'_>) -> Option<Pool> {
            None
        }
        pub(crate) fn acquire(&self) -> io::Result<u8> {
            match *self {}
        }
        pub(crate) fn release(&self, _: u8) -> io::Result<()> {
            match *self {}
        }
    }
}
