use crate::cxx::jobserver::{next_line, next_word, parse_auth, parse_u64, Auth, Client};
use crate::cxx::{Env, Slots};
use std::time::Duration;

#[test]
fn the_pool_is_read_from_makeflags() {
    let cases: &[(&str, bool, Option<Auth<'_>>)] = &[
        // As cargo writes it, and as older makes do.
        ("-j --jobserver-fds=6,7 --jobserver-auth=6,7", false, Some(Auth::Fds(6, 7))),
        ("-j2 --jobserver-fds=3,4", false, Some(Auth::Fds(3, 4))),
        ("-j4 --jobserver-auth=fifo:/tmp/GMfifo8134", false, Some(Auth::Fifo("/tmp/GMfifo8134"))),
        // A make passes its own flags on with the newest last.
        ("--jobserver-auth=3,4 -j2 --jobserver-auth=fifo:/tmp/f", false, Some(Auth::Fifo("/tmp/f"))),
        ("-j --jobserver-auth=__rust_jobserver_semaphore_77", true, Some(Auth::Semaphore("__rust_jobserver_semaphore_77"))),
        ("", false, None),
        ("-j", false, None),
        ("-j --jobserver-authority=3,4", false, None),
        // make's way of saying that the pool is off.
        ("--jobserver-auth=-2,-2", false, None),
        ("--jobserver-auth=3", false, None),
        ("--jobserver-auth=fifo:", false, None),
        ("--jobserver-auth=", true, None),
    ];
    for (makeflags, windows, expected) in cases {
        assert_eq!(&parse_auth(makeflags, *windows), expected, "{makeflags:?}");
    }
}

/// Every piece `next` takes off `text`, in order, as the driver reads them.
fn all_pieces<'a>(text: &'a str, next: fn(&'a str) -> Option<(&'a str, &'a str)>) -> Vec<&'a str> {
    let mut pieces = Vec::new();
    let mut rest = text;
    while let Some((piece, after)) = next(rest) {
        pieces.push(piece);
        rest = after;
    }
    pieces
}

/// The driver's splitter finds the words `str::split_whitespace` finds:
/// runs of any Unicode whitespace, at either end too, and multi-byte words.
#[test]
fn words_are_split_as_the_standard_splitter_splits_them() {
    let texts = ["", " ", "a", " a ", "-O2  -g", "\t-a\n-b\r\n", "a\u{3000}b\u{a0}c", "é ü", "  x\u{2003}"];
    for text in texts {
        assert_eq!(all_pieces(text, next_word), text.split_whitespace().collect::<Vec<_>>(), "{text:?}");
    }
}

/// The driver's line reader finds the lines `str::lines` finds: `\r` is
/// taken off only before a `\n`, and a final ending makes no empty line.
#[test]
fn lines_are_read_as_the_standard_reader_reads_them() {
    let texts = ["", "\n", "a", "a\n", "a\n\n", "\na", "a\r\nb\r\n", "a\r", "a\rb\n", "\r\n\r\n", "é\nü"];
    for text in texts {
        assert_eq!(all_pieces(text, next_line), text.lines().collect::<Vec<_>>(), "{text:?}");
    }
}

/// The driver's number parser reads what `u64::from_str_radix` reads, and
/// nothing else: signs, empty digits, overflow, either case of hex digits.
#[test]
fn numbers_are_read_as_the_standard_parser_reads_them() {
    let texts = [
        "0", "7", "+7", "-7", "", "+", "++1", " 1", "1 ", "007", "12a", "ff", "FF", "fF", "0x1", "g",
        "18446744073709551615", "18446744073709551616", "ffffffffffffffff", "10000000000000000", "٣",
    ];
    for radix in [10, 16] {
        for text in texts {
            assert_eq!(parse_u64(text, radix), u64::from_str_radix(text, radix).ok(), "{text:?} in radix {radix}");
        }
    }
}

/// A FIFO in a fresh folder, and this process's own handle of it (read and
/// write, so that the pool stays while the test runs), holding `tokens`.
#[cfg(unix)]
pub(crate) fn fifo_pool(name: &str, tokens: &[u8]) -> (std::path::PathBuf, std::fs::File) {
    use std::io::Write;
    let dir = std::env::temp_dir().join(format!("zendal-jobserver-{}-{name}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    std::fs::create_dir_all(&dir).expect("a folder for the FIFO");
    let path = dir.join("pool");
    let made = std::process::Command::new("mkfifo").arg(&path).status().expect("mkfifo runs");
    assert!(made.success(), "mkfifo {}", path.display());
    let mut pool = std::fs::OpenOptions::new().read(true).write(true).open(&path).expect("the FIFO opens");
    pool.write_all(tokens).expect("tokens written");
    (path, pool)
}

#[cfg(unix)]
#[test]
fn tokens_are_taken_and_given_back_through_a_fifo_or_inherited_fds() {
    use std::io::Read;
    use std::os::fd::AsRawFd;

    let (path, mut pool) = fifo_pool("client", b"ab");
    let fd = u32::try_from(pool.as_raw_fd()).expect("an fd");
    let path_text = path.to_str().expect("a UTF-8 temp path");
    for auth in [Auth::Fifo(path_text), Auth::Fds(fd, fd)] {
        let client = Client::open(&auth).unwrap_or_else(|| panic!("{auth:?} opens"));
        let first = client.acquire().expect("a token");
        let second = client.acquire().expect("a token");
        // Each token goes back as the byte it was.
        client.release(first).expect("given back");
        client.release(second).expect("given back");
    }
    let mut left = [0u8; 2];
    pool.read_exact(&mut left).expect("both tokens are back");
    assert_eq!(&left, b"ab");

    // What is not a pool does not open: a regular file, an fd not open, a
    // path that is gone.
    let manifest = concat!(env!("CARGO_MANIFEST_DIR"), "/Cargo.toml");
    let file = std::fs::File::open(manifest).expect("the manifest opens");
    let not_a_pipe = u32::try_from(file.as_raw_fd()).expect("an fd");
    let missing = path.with_file_name("missing");
    let missing = missing.to_str().unwrap();
    for auth in [Auth::Fds(not_a_pipe, not_a_pipe), Auth::Fds(fd, 1 << 20), Auth::Fifo(manifest), Auth::Fifo(missing)] {
        assert!(Client::open(&auth).is_none(), "{auth:?}");
    }
    let _ = std::fs::remove_dir_all(path.parent().unwrap());
}

/// Without a jobserver the driver's own slots are a count that the thread
/// starting compilers waits on: a token given back from another thread
/// wakes it, whether it comes before that thread waits (0 ms) or after
/// (100 ms). The givers are not scoped threads, whose ending would wake the
/// waiter anyway; a lost wake-up hangs the waiter, seen here as a timeout.
#[test]
fn own_slots_wake_the_thread_waiting_for_a_token() {
    let (done, finished) = std::sync::mpsc::channel();
    let _ = std::thread::spawn(move || {
        // One job, held by the build script itself: no slot is free.
        let vars = |name: &str| if name == "NUM_JOBS" { Some("1".to_string()) } else { None };
        let slots: &'static Slots = Box::leak(Box::new(Slots::from_env(&Env::new(&vars))));
        for delay in [0, 100, 0, 100] {
            let _ = std::thread::spawn(move || {
                std::thread::sleep(Duration::from_millis(delay));
                slots.release(b'+').expect("given back");
            });
            assert_eq!(slots.acquire().expect("a token"), b'+');
        }
        done.send(()).expect("the test waits");
    });
    finished.recv_timeout(Duration::from_secs(20)).expect("every token given back woke the waiting thread");
}
