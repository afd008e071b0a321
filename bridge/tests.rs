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
