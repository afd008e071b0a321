//! Compile errors of `format_description!` in the real compiler: the version
//! prefix and the string literal report at the offending token (or over the
//! whole invocation when there is none), and every error of the description
//! itself over the whole string literal.

mod support;

use support::{case, check_error_cases, run, scratch_crate};

#[test]
fn version_prefix_errors() {
    check_error_cases(
        "format_description_prefix",
        &[
            case("format_description!()", "expected string literal", "format_description!()"),
            case(
                "zendal::macros::format_description!()",
                "expected string literal",
                "zendal::macros::format_description!()",
            ),
            case("format_description!(version)", "expected `=`", "format_description!(version)"),
            case(r#"format_description!(version : 2, "x")"#, "expected `=`", ":"),
            case(r#"format_description!(version 2, "x")"#, "expected `=`", "2"),
            case(r#"format_description!(version => 2, "x")"#, "expected 1 or 2", ">"),
            case("format_description!(version =)", "expected 1 or 2", "format_description!(version =)"),
            case(r#"format_description!(version = x, "x")"#, "expected 1 or 2", "x"),
            case(r#"format_description!(version = (2), "x")"#, "expected 1 or 2", "(2)"),
            case(r#"format_description!(version = -2, "x")"#, "expected 1 or 2", "-"),
            // `==` is two `=` tokens: the first is the prefix's, the second stands where the number belongs
            case(r#"format_description!(version == 2, "x")"#, "expected 1 or 2", "="),
            case(r#"format_description!(version = 3, "x")"#, "invalid format description version", "3"),
            case(r#"format_description!(version = 0, "x")"#, "invalid format description version", "0"),
            case(r#"format_description!(version = "2", "x")"#, "invalid format description version", r#""2""#),
            case(r#"format_description!(version = 01, "x")"#, "invalid format description version", "01"),
            case(r#"format_description!(version = 1u8, "x")"#, "invalid format description version", "1u8"),
            case(r#"format_description!(version = 2.0, "x")"#, "invalid format description version", "2.0"),
            case(r#"format_description!(version = 0x2, "x")"#, "invalid format description version", "0x2"),
            case(r#"format_description!(version = 2 "x")"#, r#"unexpected token: "x""#, r#""x""#),
            case(r#"format_description!(version = 2; "x")"#, "unexpected token: ;", ";"),
            case("format_description!(version = 2)", "unexpected end of input", "format_description!(version = 2)"),
            case("format_description!(version = 2,)", "expected string literal", "format_description!(version = 2,)"),
            // only the identifier `version` starts a prefix; anything else is the literal's place
            case(r#"format_description!(Version = 2, "x")"#, "unexpected token: =", "="),
            case(r#"format_description!(r#version = 2, "x")"#, "unexpected token: =", "="),
        ],
    );
}

#[test]
fn string_literal_errors() {
    check_error_cases(
        "format_description_literal",
        &[
            case("format_description!(foo)", "expected string literal", "foo"),
            case("format_description!('a')", "expected string literal", "'a'"),
            case("format_description!(b'a')", "expected string literal", "b'a'"),
            case("format_description!(12)", "expected string literal", "12"),
            case("format_description!(1.5)", "expected string literal", "1.5"),
            case("format_description!(true)", "expected string literal", "true"),
            case(r#"format_description!(c"x")"#, "expected string literal", r#"c"x""#),
            case(r#"format_description!(cr"x")"#, "expected string literal", r#"cr"x""#),
            case(r#"format_description!(("x"))"#, "expected string literal", r#"("x")"#),
            case(r#"format_description!(["x"])"#, "expected string literal", r#"["x"]"#),
            case("format_description!(-)", "expected string literal", "-"),
            case(r#"format_description!(version = 2, 'x')"#, "expected string literal", "'x'"),
            // two tokens: the second is reported, whatever the first
            case(r#"format_description!("a" "b")"#, r#"unexpected token: "b""#, r#""b""#),
            case(r#"format_description!("[year]" x)"#, "unexpected token: x", "x"),
            case(r#"format_description!("a", "b")"#, "unexpected token: ,", ","),
            case(r#"format_description!("a",)"#, "unexpected token: ,", ","),
            case(r#"format_description!(version = 2, "a", "b")"#, "unexpected token: ,", ","),
            case(r#"format_description!("a" ("b"))"#, r#"unexpected token: ("b")"#, r#"("b")"#),
            case("format_description!(foo bar)", "unexpected token: bar", "bar"),
            case("format_description!(12 'a' x)", "unexpected token: 'a'", "'a'"),
        ],
    );
}

/// The compiler reports a malformed escape or a bare carriage return in a
/// string literal and still hands the literal to the macro: the macro adds
/// one error of its own over the literal, and never panics.
#[test]
fn literals_the_compiler_rejected_are_errors_not_panics() {
    let lines = [
        (r#"format_description!(version = 2, "[hour] \[")"#, "unknown character escape: `[`", "invalid escape in string literal"),
        (r#"format_description!("\xFF")"#, "out of range hex escape", "invalid escape in string literal"),
        (r#"format_description!("\u{D800}")"#, "invalid unicode character escape", "invalid escape in string literal"),
        (r#"format_description!(b"\u{41}")"#, "unicode escape in byte string", "invalid escape in string literal"),
        ("format_description!(\"a\rb\")", "bare CR not allowed in string, use `\\r` instead", "bare carriage return in string literal"),
    ];
    let mut source = String::from("use zendal::macros::*;\nfn main() {\n");
    for (invocation, _, _) in &lines {
        source += &format!("    let _ = {invocation};\n");
    }
    source += "}\n";
    let dir = scratch_crate("rejected_literals", &source);
    let built = support::build(&dir);
    assert!(!built.stderr.contains("panicked"), "{}", built.stderr);
    for (index, (invocation, compiler, ours)) in lines.iter().enumerate() {
        let messages: Vec<&str> =
            built.diagnostics.iter().filter(|d| d.line == index + 3).map(|d| d.message.as_str()).collect();
        assert_eq!(messages, [*compiler, *ours], "{invocation}");
    }
    let _ = std::fs::remove_dir_all(dir);
}

#[test]
fn description_errors_cover_the_literal() {
    check_error_cases(
        "format_description_description",
        &[
            // lexer (version 2)
            case(r#"format_description!(version = 2, "a\\n")"#, "invalid escape sequence", r#""a\\n""#),
            case(r#"format_description!(version = 2, r"[optional [\x]]")"#, "invalid escape sequence", r#"r"[optional [\x]]""#),
            case(r#"format_description!(version = 2, "a\\")"#, "unexpected end of input", r#""a\\""#),
            case(r#"format_description!(version = 2, br"\")"#, "unexpected end of input", r#"br"\""#),
            // an escape error inside an unterminated component surfaces as the parser's own
            case(r#"format_description!(version = 2, r"[year \n]")"#, "unclosed bracket", r#"r"[year \n]""#),
            // parser
            case(r#"format_description!("[year")"#, "unclosed bracket", r#""[year""#),
            case(r#"format_description!("[year ")"#, "unclosed bracket", r#""[year ""#),
            case(r#"format_description!("[]")"#, "expected component name", r#""[]""#),
            case(r#"format_description!("x[ ]")"#, "expected component name", r#""x[ ]""#),
            case(r#"format_description!("[")"#, "expected component name", r#""[""#),
            case(r#"format_description!(version = 2, "[[")"#, "expected component name", r#""[[""#),
            case(r#"format_description!("[year padding:]")"#, "expected modifier value", r#""[year padding:]""#),
            case(r#"format_description!("[year :zero]")"#, "expected modifier key", r#""[year :zero]""#),
            case(
                r#"format_description!("[year padding]")"#,
                "modifier must be of the form `key:value`",
                r#""[year padding]""#,
            ),
            case(
                r#"format_description!("[year [day]]")"#,
                "modifier must be of the form `key:value`",
                r#""[year [day]]""#,
            ),
            case(
                r#"format_description!("[Optional [x]]")"#,
                "modifier must be of the form `key:value`",
                r#""[Optional [x]]""#,
            ),
            case(
                r#"format_description!("[optional[year]]")"#,
                "expected whitespace after `optional`",
                r#""[optional[year]]""#,
            ),
            case(r#"format_description!("[first[a]]")"#, "expected whitespace after `first`", r#""[first[a]]""#),
            case(r#"format_description!("[optional x]")"#, "expected opening bracket", r#""[optional x]""#),
            case(r#"format_description!("[optional [x]")"#, "unclosed bracket", r#""[optional [x]""#),
            case(r#"format_description!("[first [a] x]")"#, "unclosed bracket", r#""[first [a] x]""#),
            // resolution
            case(r#"format_description!("[days]")"#, "invalid component", r#""[days]""#),
            case(r#"format_description!("[Optional]")"#, "invalid component", r#""[Optional]""#),
            case(r#"format_description!("[year:x]")"#, "invalid component", r#""[year:x]""#),
            case(r#"format_description!("[dáy]")"#, "invalid component", r#""[dáy]""#),
            case(r#"format_description!("[end padding:zero]")"#, "invalid modifier key", r#""[end padding:zero]""#),
            case(r#"format_description!("[minute repr:12]")"#, "invalid modifier key", r#""[minute repr:12]""#),
            case(r#"format_description!("[ignore repr:1]")"#, "invalid modifier key", r#""[ignore repr:1]""#),
            case(r#"format_description!("[ignore]")"#, "missing required modifier", r#""[ignore]""#),
            case(r#"format_description!("[optional [x[days]]]")"#, "invalid component", r#""[optional [x[days]]]""#),
            case(r#"format_description!("[first [a] [[days]]]")"#, "brackets do not balance: version 1 reads `[[` as an escaped bracket", r#""[first [a] [[days]]]""#),
            case(r#"format_description!(version = 2, "[first [a] [[days]]]")"#, "invalid component", r#""[first [a] [[days]]]""#),
            // modifier values
            case(r#"format_description!("[year padding:wide]")"#, "invalid modifier value", r#""[year padding:wide]""#),
            case(r#"format_description!("[month repr:full]")"#, "invalid modifier value", r#""[month repr:full]""#),
            case(r#"format_description!("[hour repr:long]")"#, "invalid modifier value", r#""[hour repr:long]""#),
            case(r#"format_description!("[weekday repr:iso]")"#, "invalid modifier value", r#""[weekday repr:iso]""#),
            case(r#"format_description!("[weekday one_indexed:no]")"#, "invalid modifier value", r#""[weekday one_indexed:no]""#),
            case(r#"format_description!("[subsecond digits:0]")"#, "invalid modifier value", r#""[subsecond digits:0]""#),
            case(r#"format_description!("[subsecond digits:01]")"#, "invalid modifier value", r#""[subsecond digits:01]""#),
            case(r#"format_description!("[subsecond digits:10]")"#, "invalid modifier value", r#""[subsecond digits:10]""#),
            case(r#"format_description!("[ignore count:0]")"#, "invalid modifier value", r#""[ignore count:0]""#),
            case(r#"format_description!("[ignore count:65536]")"#, "invalid modifier value", r#""[ignore count:65536]""#),
            case(r#"format_description!("[ignore count:-1]")"#, "invalid modifier value", r#""[ignore count:-1]""#),
            case(r#"format_description!("[ignore count:+]")"#, "invalid modifier value", r#""[ignore count:+]""#),
            case(r#"format_description!("[ignore count:1_0]")"#, "invalid modifier value", r#""[ignore count:1_0]""#),
            case(r#"format_description!(b"[ignore count:\xFF]")"#, "invalid modifier value", r#"b"[ignore count:\xFF]""#),
            case(r#"format_description!(b"[day padding:\xC3\xA9]")"#, "invalid modifier value", r#"b"[day padding:\xC3\xA9]""#),
            // within a component: the key before its value, the values in written order
            case(r#"format_description!("[day padding:long padding:zero]")"#, "invalid modifier value", r#""[day padding:long padding:zero]""#),
            case(r#"format_description!("[day padding:long repr:x]")"#, "invalid modifier value", r#""[day padding:long repr:x]""#),
            case(r#"format_description!("[day repr:x padding:long]")"#, "invalid modifier key", r#""[day repr:x padding:long]""#),
            // the first error in reading order, top-level item by top-level item
            case(r#"format_description!("[week][day")"#, "invalid component", r#""[week][day""#),
            case(r#"format_description!("x[day padding:wide][")"#, "invalid modifier value", r#""x[day padding:wide][""#),
            case(r#"format_description!("[optional [[days]] [day]")"#, "brackets do not balance: version 1 reads `[[` as an escaped bracket", r#""[optional [[days]] [day]""#),
            // version 1's `[[` inside a nested description
            case(
                r#"format_description!("[optional [[year]]]")"#,
                "brackets do not balance: version 1 reads `[[` as an escaped bracket",
                r#""[optional [[year]]]""#,
            ),
            case(
                r#"format_description!(version = 1, "[first [[a]]]")"#,
                "brackets do not balance: version 1 reads `[[` as an escaped bracket",
                r#""[first [[a]]]""#,
            ),
            case(r#"format_description!(version = 2, "[optional [[year]]")"#, "unclosed bracket", r#""[optional [[year]]""#),
            // every string form and a suffix are underlined whole
            case(r##"format_description!(r#"[days]"#)"##, "invalid component", r##"r#"[days]"#"##),
            case(r#"format_description!(b"[days]")"#, "invalid component", r#"b"[days]""#),
            case(r#"format_description!(br"[days]")"#, "invalid component", r#"br"[days]""#),
            case(r#"format_description!("[days]"suffix)"#, "invalid component", r#""[days]"suffix"#),
            case(r#"format_description!("\x5Bdays]")"#, "invalid component", r#""\x5Bdays]""#),
            case(r#"zendal::macros::format_description!(version = 2, "[days]")"#, "invalid component", r#""[days]""#),
        ],
    );
}

/// `groups` levels of `[optional [a` ... `]]` around `inner`: two bracket
/// levels a group, one more for a component inside.
fn nested_optional(groups: usize, inner: &str) -> String {
    format!("{}{inner}{}", "[optional [a".repeat(groups), "]]".repeat(groups))
}

/// The nesting limit is 512 bracket levels: a description just within it
/// compiles and runs in the real compiler (its table nests 255 `Optional`s),
/// one level more is an error over the literal.
#[test]
fn nesting_limit() {
    let deepest = nested_optional(255, "[day]"); // 511 levels
    let program = format!(
        "use zendal::format_description::BorrowedFormatItem;\n\
         const TABLE: &[BorrowedFormatItem] = zendal::macros::format_description!(\"{deepest}\");\n\
         fn main() {{\n\
             let mut item = &TABLE[0];\n\
             let mut depth = 0;\n\
             while let BorrowedFormatItem::Optional(inner) = item {{\n\
                 depth += 1;\n\
                 item = match inner {{ BorrowedFormatItem::Compound([_, next]) => next, other => other }};\n\
             }}\n\
             println!(\"{{depth}} {{item:?}}\");\n\
         }}\n"
    );
    let dir = scratch_crate("format_description_deepest", &program);
    assert_eq!(run(&dir, "format_description_deepest").trim(), "255 Component(Day(Day { padding: Zero }))");
    let _ = std::fs::remove_dir_all(&dir);

    let leak = |text: String| -> &'static str { Box::leak(text.into_boxed_str()) };
    let too_deep = "brackets nested too deeply (the limit is 512 levels)";
    let mut cases = Vec::new();
    for description in [
        nested_optional(256, "[day]"),
        nested_optional(256, "[]"), // the innermost brackets are level 513
        nested_optional(257, ""),
        nested_optional(2_000, ""), // far beyond the limit
        format!("x[day]{}", nested_optional(300, "")),
        // unclosed beyond the limit: the limit is what is reported
        "[optional [a".repeat(300),
    ] {
        for version in ["", "version = 2, "] {
            let literal = leak(format!("\"{description}\""));
            cases.push(case(leak(format!("format_description!({version}{literal})")), too_deep, literal));
        }
    }
    // an error before the deep group in reading order is still the one reported
    let literal = leak(format!("\"[days]{}\"", nested_optional(300, "")));
    cases.push(case(leak(format!("format_description!({literal})")), "invalid component", literal));
    check_error_cases("format_description_nesting", &cases);
}
