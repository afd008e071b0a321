//! The Rust side of the C boundary: what each status means, and the C entry
//! answering in the values generated from the C++ header.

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

/// The decoder's own integer reader must accept and reject what `str::parse`
/// does, at the edges of `i64` too.
#[test]
fn integer_literals_read_as_str_parse_reads_them() {
    let cases = [
        "0", "-0", "+0", "7", "-7", "+7", "007", "2024", "9223372036854775807", "-9223372036854775808",
        "9223372036854775808", "-9223372036854775809", "99999999999999999999999", "", "-", "+", "--1", "+-1",
        "1_000", "1e3", " 1", "1 ", "0x10", "١",
    ];
    for text in cases {
        assert_eq!(crate::wire::integer(text), text.parse::<i64>().ok(), "{text:?}");
    }
}

#[test]
fn ascii_identifiers_start_with_a_letter_or_underscore() {
    let cases: &[(&[u8], bool)] = &[
        (b"a", true),
        (b"_", true),
        (b"_9", true),
        (b"UTC", true),
        (b"zendal_v2", true),
        (b"", false),
        (b"9a", false),
        (b"a-b", false),
        (b"a b", false),
        ("é".as_bytes(), false),
        (b"r#a", false),
    ];
    for &(name, expected) in cases {
        assert_eq!(crate::wire::ascii_identifier(name), expected, "{name:?}");
    }
}

/// Malformed expansions found before any token is built (tokens need the
/// compiler): each is an error with its message, not a panic.
#[test]
fn malformed_headers_are_errors() {
    let header = [&WIRE_MAGIC[..], &[WIRE_VERSION]].concat();
    let with = |tail: &[u8]| [&header[..], tail].concat();
    let newer = WIRE_VERSION + 1;
    let unsupported = format!("unsupported token stream version {newer}");
    let cases: &[(Vec<u8>, &str)] = &[
        (Vec::new(), "not a token stream"),
        (WIRE_MAGIC.to_vec(), "not a token stream"),
        (b"ZMX\x02".to_vec(), "not a token stream"),
        ([&WIRE_MAGIC[..], &[newer]].concat(), &unsupported),
        (with(&[1, 0]), "truncated token stream"),
        // A count larger than the bytes that follow.
        (with(&[9, 0, 0, 0, TAG_IDENT]), "truncated token stream"),
        (with(&[1, 0, 0, 0, TAG_IDENT, 9, 0, 0, 0]), "unknown span 9"),
        (with(&[1, 0, 0, 0, TAG_GROUP, 7, 0, 0, 0, 0]), "unknown delimiter 7"),
    ];
    for (bytes, expected) in cases {
        match crate::wire::decode(bytes, &[]) {
            Err(message) => assert_eq!(&message, expected, "{bytes:?}"),
            Ok(_) => panic!("{bytes:?} decoded"),
        }
    }
}
