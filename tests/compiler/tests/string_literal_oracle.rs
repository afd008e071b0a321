//! String-literal decoding checked against the compiler itself: many
//! generated literals of every form go into one program, each compiled both
//! by `format_description!` and by the compiler as an ordinary expression,
//! and the program compares the two. When zendal-expand is built, the same
//! program is checked once more as zendal-expand expands it.
//!
//! The generated values hold no `[` and no `]`, so version 1 reads each one
//! as a single literal item (a backslash is plain text in version 1), and the
//! expected table is `[Literal(bytes)]`, or empty for an empty value.

mod support;

use std::fmt::Write as _;
use std::process::Command;

use support::{run, scratch_crate, zendal_expand};

/// How many random literals the program checks, besides the fixed ones.
const RANDOM_LITERALS: usize = 800;

/// splitmix64: small, deterministic, and good enough to vary the literals.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9E37_79B9_7F4A_7C15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xBF58_476D_1CE4_E5B9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94D0_49BB_1331_11EB);
        z ^ (z >> 31)
    }

    /// A number in `0..n`.
    fn below(&mut self, n: u32) -> u32 {
        (self.next() % u64::from(n)) as u32
    }

    /// A number in `range`.
    fn within(&mut self, range: std::ops::RangeInclusive<u32>) -> u32 {
        range.start() + self.below(range.end() - range.start() + 1)
    }

    fn one_in(&mut self, n: u32) -> bool {
        self.below(n) == 0
    }

    fn pick<T: Copy>(&mut self, items: &[T]) -> T {
        items[self.below(items.len() as u32) as usize]
    }
}

/// A literal as written in the source, and the expression whose bytes the
/// compiler gives it (the literal itself without its suffix).
struct Generated {
    source: String,
    expected: String,
}

#[derive(Clone, Copy)]
enum Form {
    Plain,
    Byte,
    Raw(usize),
    RawByte(usize),
}

const SIMPLE_ESCAPES: &[&str] = &[r"\n", r"\r", r"\t", r"\\", r"\0", r"\'", r#"\""#];

/// Whitespace that a line continuation skips.
const SKIPPED_WHITESPACE: &[char] = &[' ', '\t', '\n'];

/// Whitespace that a line continuation keeps (the compiler warns about it).
const KEPT_WHITESPACE: &[char] =
    &['\u{A0}', '\u{85}', '\u{1680}', '\u{2003}', '\u{200A}', '\u{2028}', '\u{202F}', '\u{205F}', '\u{3000}'];

const NON_ASCII: &[char] = &['é', 'ß', 'Ω', 'ж', '中', '한', '😀', '\u{301}', '\u{FEFF}', '\u{FFFD}', '\u{10FFFF}'];

fn is_bracket(c: char) -> bool {
    c == '[' || c == ']'
}

/// Printable ASCII written as itself in a plain or byte string: no quote,
/// no backslash, no bracket.
fn plain_ascii(rng: &mut Rng) -> char {
    loop {
        let c = char::from(rng.within(0x20..=0x7E) as u8);
        if !matches!(c, '"' | '\\' | '[' | ']') {
            return c;
        }
    }
}

/// A character written as itself in a plain or raw string, beyond ASCII.
/// The bidirectional controls are left out: the compiler rejects them unescaped.
fn non_ascii(rng: &mut Rng) -> char {
    if rng.one_in(2) {
        return rng.pick(NON_ASCII);
    }
    loop {
        let code = match rng.below(3) {
            0 => rng.within(0xA1..=0x7FF),
            1 => rng.within(0x800..=0xFFFD),
            _ => rng.within(0x1_0000..=0x10_FFFF),
        };
        let bidi = (0x202A..=0x202E).contains(&code) || (0x2066..=0x2069).contains(&code);
        if let Some(c) = char::from_u32(code).filter(|_| !bidi) {
            return c;
        }
    }
}

/// Hexadecimal digits of `value`, each in a random case.
fn hex(rng: &mut Rng, value: u32, min_digits: usize) -> String {
    format!("{value:0min_digits$x}")
        .chars()
        .map(|c| if rng.one_in(2) { c.to_ascii_uppercase() } else { c })
        .collect()
}

/// `\xNN` for a value below `limit` that is not a bracket.
fn backslash_x(rng: &mut Rng, limit: u32) -> String {
    loop {
        let value = rng.below(limit);
        if value != u32::from(b'[') && value != u32::from(b']') {
            return format!(r"\x{}", hex(rng, value, 2));
        }
    }
}

/// `\u{...}` for any scalar value but the brackets, with leading zeros and
/// underscores after the first digit now and then.
fn backslash_u(rng: &mut Rng) -> String {
    let c = loop {
        let code = match rng.below(5) {
            0 => rng.below(0x80),
            1 => rng.within(0x80..=0x7FF),
            2 => rng.within(0x800..=0xFFFF),
            3 => rng.within(0x1_0000..=0x10_FFFF),
            _ => rng.pick(&[0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x1_0000, 0x10_FFFF]),
        };
        match char::from_u32(code) {
            Some(c) if !is_bracket(c) => break c,
            _ => continue, // a surrogate
        }
    };
    let shortest = format!("{:x}", u32::from(c)).len() as u32;
    let width = rng.within(shortest..=6) as usize;
    let digits = hex(rng, u32::from(c), width);
    let mut text = String::from(r"\u{");
    for (i, digit) in digits.chars().enumerate() {
        text.push(digit);
        if rng.one_in(6) {
            text.push_str(if i == 0 || rng.one_in(2) { "_" } else { "__" });
        }
    }
    text.push('}');
    text
}

/// A backslash at the end of the line, then whitespace the compiler skips,
/// then (plain strings only) sometimes whitespace it keeps.
fn line_continuation(rng: &mut Rng, keep_non_ascii: bool) -> String {
    let mut text = String::from("\\\n");
    for _ in 0..rng.below(5) {
        text.push(rng.pick(SKIPPED_WHITESPACE));
    }
    if keep_non_ascii && rng.one_in(2) {
        text.push(rng.pick(KEPT_WHITESPACE));
    }
    text
}

/// One piece of the body of a plain (`bytes` false) or byte string.
fn cooked_piece(rng: &mut Rng, bytes: bool) -> String {
    match rng.below(10) {
        0..=2 => plain_ascii(rng).to_string(),
        3 => rng.pick(SKIPPED_WHITESPACE).to_string(),
        4 if !bytes => non_ascii(rng).to_string(),
        4 | 5 => rng.pick(SIMPLE_ESCAPES).to_string(),
        6 if !bytes => backslash_u(rng),
        6 | 7 => backslash_x(rng, if bytes { 0x100 } else { 0x80 }),
        8 => line_continuation(rng, !bytes),
        _ => r"\r\n".to_string(),
    }
}

/// One piece of the body of a raw string: anything but a bracket and a
/// carriage return, quotes and hashes included.
fn raw_piece(rng: &mut Rng, bytes: bool) -> String {
    match rng.below(8) {
        0..=2 => plain_ascii(rng).to_string(),
        3 => rng.pick(&["\\", "\\\\", "\\n", "\\u{41}", "\\\n"]).to_string(),
        4 => rng.pick(&["\"", "\"#", "\"##", "#", "#\""]).to_string(),
        5 => rng.pick(SKIPPED_WHITESPACE).to_string(),
        6 if !bytes => non_ascii(rng).to_string(),
        _ if !bytes => rng.pick(KEPT_WHITESPACE).to_string(),
        _ => plain_ascii(rng).to_string(),
    }
}

/// A raw body ends at the first quote followed by the literal's hashes.
fn raw_body_is_valid(body: &str, hashes: usize) -> bool {
    !body.contains(&format!("\"{}", "#".repeat(hashes)))
}

fn suffix(rng: &mut Rng) -> String {
    if rng.one_in(3) {
        return rng.pick(&["suffix", "u8", "f64", "e1", "_x", "é", "ß_1"]).to_string();
    }
    let mut text = String::new();
    text.push(char::from(rng.pick(b"abcdefghijklmnopqrstuvwxyz_")));
    if text == "_" {
        text.push('x');
    }
    for _ in 0..rng.below(5) {
        text.push(char::from(rng.pick(b"abcdefghijklmnopqrstuvwxyz0123456789_")));
    }
    text
}

fn literal(form: Form, body: &str, suffix: &str) -> Generated {
    let unsuffixed = match form {
        Form::Plain => format!("\"{body}\""),
        Form::Byte => format!("b\"{body}\""),
        Form::Raw(hashes) => format!("r{0}\"{body}\"{0}", "#".repeat(hashes)),
        Form::RawByte(hashes) => format!("br{0}\"{body}\"{0}", "#".repeat(hashes)),
    };
    let expected = match form {
        Form::Plain | Form::Raw(_) => format!("{unsuffixed}.as_bytes()"),
        Form::Byte | Form::RawByte(_) => unsuffixed.clone(),
    };
    Generated { source: format!("{unsuffixed}{suffix}"), expected }
}

fn random_literal(rng: &mut Rng) -> Generated {
    let form = match rng.below(4) {
        0 => Form::Plain,
        1 => Form::Byte,
        2 => Form::Raw(rng.below(4) as usize),
        _ => Form::RawByte(rng.below(4) as usize),
    };
    let pieces = if rng.one_in(10) { 0 } else { rng.within(1..=12) };
    let body = loop {
        let body: String = (0..pieces)
            .map(|_| match form {
                Form::Plain => cooked_piece(rng, false),
                Form::Byte => cooked_piece(rng, true),
                Form::Raw(_) => raw_piece(rng, false),
                Form::RawByte(_) => raw_piece(rng, true),
            })
            .collect();
        match form {
            Form::Raw(hashes) | Form::RawByte(hashes) if !raw_body_is_valid(&body, hashes) => continue,
            _ => break body,
        }
    };
    let suffix = if rng.one_in(8) { suffix(rng) } else { String::new() };
    literal(form, &body, &suffix)
}

/// Literals worth having whatever the generator draws.
fn fixed_literals() -> Vec<Generated> {
    let cases: &[(Form, &str, &str)] = &[
        (Form::Plain, "", ""),
        (Form::Byte, "", ""),
        (Form::Raw(0), "", ""),
        (Form::RawByte(2), "", ""),
        (Form::Plain, "", "suffix"),
        (Form::Plain, "\\\n    ", ""),
        (Form::Plain, "\\\n\n\t \n", ""),
        (Form::Plain, "\\\n  \u{A0}x", ""),
        (Form::Plain, "a\\\n\t \n  b\\\n\u{3000}c", ""),
        (Form::Byte, "a\\\n  \t\nb", ""),
        (Form::Plain, r"\r\n\t\0\'\x7F\x7f\x00", ""),
        (Form::Plain, r"\u{0}\u{7F}\u{80}\u{7FF}\u{800}\u{D7FF}\u{E000}\u{FFFF}\u{10000}\u{10FFFF}", ""),
        (Form::Plain, r"\u{1_F600}\u{01F600}\u{1F6__00__}\u{00_0041}", ""),
        (Form::Byte, r"\xFF\x80\x00\xfe\x5C\x5c", ""),
        (Form::Plain, "é中😀\u{301}", ""),
        (Form::Raw(1), r#"a"b\c\n"#, ""),
        (Form::Raw(3), r###"""##"#""###, ""),
        (Form::RawByte(1), r#"\x41"\"#, "sfx"),
        (Form::Raw(0), "line\nbreak \\\n  kept", ""),
        (Form::Plain, "a\\\\\\\n  b", ""),
        // A line continuation skips a bare CR too: the compiler reports none here.
        (Form::Plain, "a\\\n \r b", ""),
        (Form::Byte, "a\\\n\r\tb", ""),
        // CR LF in the source file reads as LF, in a continuation, a line break
        // and a raw string alike.
        (Form::Plain, "x\\\r\n   y", ""),
        (Form::Plain, "a\\\r\n\r\n  b", ""),
        (Form::Plain, "a\r\nb", ""),
        (Form::Byte, "m\r\nn", ""),
        (Form::Raw(0), "p\r\nq", ""),
        (Form::RawByte(1), "p\r\n\"q", ""),
        (Form::Plain, r"\u{10_FFFF}\u{0_0_0_0_0_0}\u{0000_41}", ""),
        (Form::Plain, "nul\u{0}del\u{7F}", ""),
        (Form::Raw(2), "a\"#", "_0"),
    ];
    cases.iter().map(|&(form, body, suffix)| literal(form, body, suffix)).collect()
}

fn program(literals: &[Generated]) -> String {
    let mut source = String::from(
        "use zendal::format_description::BorrowedFormatItem;\n\
         use zendal::macros::format_description;\n\n\
         fn check(mismatches: &mut usize, index: usize, table: &[BorrowedFormatItem], bytes: &'static [u8]) {\n\
         \x20   if bytes.contains(&b'[') || bytes.contains(&b']') {\n\
         \x20       println!(\"literal {index}: the generator wrote a bracket\");\n\
         \x20       *mismatches += 1;\n\
         \x20       return;\n\
         \x20   }\n\
         \x20   let one = [BorrowedFormatItem::Literal(bytes)];\n\
         \x20   let expected: &[BorrowedFormatItem] = if bytes.is_empty() { &[] } else { &one };\n\
         \x20   if table != expected {\n\
         \x20       println!(\"literal {index}: expected {expected:?}, got {table:?}\");\n\
         \x20       *mismatches += 1;\n\
         \x20   }\n\
         }\n\n\
         fn main() {\n\
         \x20   let mut mismatches = 0;\n",
    );
    for (index, literal) in literals.iter().enumerate() {
        writeln!(
            source,
            "    check(&mut mismatches, {index}, format_description!({}), {});",
            literal.source, literal.expected
        )
        .unwrap();
    }
    writeln!(source, "    if mismatches == 0 {{ println!(\"all {} literals decoded alike\"); }}\n}}", literals.len())
        .unwrap();
    source
}

/// Runs the generated program and panics with the literals it reports.
fn expect_success(literals: &[Generated], name: &str, source: &str) {
    let dir = scratch_crate(name, source);
    let output = run(&dir, name);
    let success = format!("all {} literals decoded alike", literals.len());
    if output.trim() != success {
        let mut report = String::new();
        for line in output.lines() {
            let index = line.strip_prefix("literal ").and_then(|rest| rest.split(':').next()?.parse::<usize>().ok());
            match index {
                Some(index) => writeln!(report, "{}\n  {line}", literals[index].source.escape_debug()).unwrap(),
                None => writeln!(report, "{line}").unwrap(),
            }
        }
        panic!("{name}: the macro and the compiler decode differently:\n{report}");
    }
    let _ = std::fs::remove_dir_all(&dir);
}

#[test]
fn decoding_agrees_with_the_compiler() {
    let mut rng = Rng(0x5EED_2024_0229);
    let mut literals = fixed_literals();
    literals.extend((0..RANDOM_LITERALS).map(|_| random_literal(&mut rng)));
    let source = program(&literals);
    expect_success(&literals, "string_literal_oracle", &source);

    // The same program expanded by zendal-expand, whose source lexer reads
    // the literals instead of the compiler's.
    let Some(tool) = zendal_expand() else { return };
    let file = std::env::temp_dir().join(format!("zendal-oracle-{}.rs", std::process::id()));
    std::fs::write(&file, &source).expect("program file");
    let expanded = Command::new(tool).arg(&file).output().expect("zendal-expand runs");
    let _ = std::fs::remove_file(&file);
    assert!(expanded.status.success(), "zendal-expand failed:\n{}", String::from_utf8_lossy(&expanded.stderr));
    let expanded = String::from_utf8(expanded.stdout).expect("zendal-expand prints UTF-8");
    expect_success(&literals, "string_literal_oracle_expanded", &expanded);
}

/// Literals the compiler reports and still hands to the macro: each must be
/// refused by the macro too, with an error of its own over the literal, and
/// never expanded or panicked on.
#[test]
fn literals_the_compiler_reports_are_refused() {
    let literals = [
        r#""\q""#, r#""\a""#, r#""\ ""#, r#""\8""#, r#""\N""#, r#""\U{41}""#, r#""\x4g""#, r#""\xg4""#, r#""\x""#,
        r#""\x80""#, r#""\xFF""#, r#""\u{}""#, r#""\u41""#, r#""\u{110000}""#, r#""\u{1234567}""#,
        r#""\u{10_FFFF_0}""#, r#""\u{_41}""#, r#""\u{4g}""#, r#""\u{41 ""#, r#""\u{D800}""#, r#""\u{dfff}""#,
        r#""\u{00DB_FF}""#, "\"x\rx\"", r#"b"\u{41}""#, r#"b"\u{0}""#, r#"b"\q""#, "b\"a\rb\"",
        // A CR alone after a backslash, a bare CR in a raw string, beyond ASCII in a byte string.
        "\"a\\\rb\"", "r\"a\rb\"", "br#\"a\rb\"#", "b\"\u{e9}\"", "br\"\u{e9}\"",
    ];
    let mut source = String::from("use zendal::macros::*;\nfn main() {\n");
    for literal in &literals {
        source += &format!("    let _ = format_description!({literal});\n");
    }
    source += "}\n";
    let dir = scratch_crate("reported_literals", &source);
    let built = support::build(&dir);
    assert!(!built.stderr.contains("panicked"), "{}", built.stderr);
    let ours = [
        "invalid escape in string literal",
        "bare carriage return in string literal",
        "character beyond ASCII in byte string literal",
    ];
    for (index, literal) in literals.iter().enumerate() {
        let messages: Vec<&str> =
            built.diagnostics.iter().filter(|d| d.line == index + 3).map(|d| d.message.as_str()).collect();
        let refused = messages.iter().filter(|m| ours.contains(m)).count();
        assert!(
            refused == 1 && messages.len() >= 2,
            "{}: the compiler's error and exactly one of the macro's expected, got {messages:?}",
            literal.escape_debug()
        );
    }
    let _ = std::fs::remove_dir_all(dir);
}
