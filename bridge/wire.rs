//! The wire format shared with the C++ side (see proc_macro/wire.hpp there):
//! a token stream as little-endian bytes, checked on decode.
//!
//! This crate is compiled on every user's first build, so the code here keeps
//! to few generic library functions: bytes are read by index, numbers are
//! assembled by shifts, and every message comes from one of a few helpers.
//! Each generic function of the standard library used here is compiled anew
//! into this crate, and in an incremental build every library module they come
//! from costs an object file of its own.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// Every number of the format: generated from proc_macro/boundary.hpp.
use crate::boundary::*;

/// A stream being encoded: its trees still to write, and where its count of
/// trees goes once they are all written.
struct Stream {
    trees: proc_macro::token_stream::IntoIter,
    count_at: usize,
    count: usize,
}

impl Stream {
    /// Reserves the count of `stream`'s trees, to be filled in by `close`.
    fn open(out: &mut Vec<u8>, stream: TokenStream) -> Stream {
        let count_at = out.len();
        put_u32(out, 0);
        Stream { trees: stream.into_iter(), count_at, count: 0 }
    }

    fn close(self, out: &mut [u8]) {
        let count = checked_u32(self.count);
        let mut i = 0;
        while i < 4 {
            out[self.count_at + i] = (count >> (8 * i)) as u8;
            i += 1;
        }
    }
}

/// Encodes the top-level trees of a macro's input. The C++ side never looks
/// inside a delimited group, so one travels as its delimiter, its span and
/// the compiler's own text of it, without contents. An invisible group (the
/// compiler wraps `literal` and `expr` fragments of a `macro_rules!` macro in
/// one) travels with its trees instead, at any depth, since the macros read
/// it as its contents.
pub(crate) fn encode(input: TokenStream, spans: &mut Vec<Span>) -> Vec<u8> {
    let mut out = Vec::with_capacity(256);
    put(&mut out, WIRE_MAGIC);
    put(&mut out, &[WIRE_VERSION]);
    // The stream being written, and the ones it is inside, innermost last:
    // nesting stays off the call stack.
    let mut current = Stream::open(&mut out, input);
    let mut outer = Vec::new();
    loop {
        let Some(tree) = current.trees.next() else {
            current.close(&mut out);
            match outer.pop() {
                Some(stream) => current = stream,
                None => break,
            }
            continue;
        };
        current.count += 1;
        let span = SPAN_FIRST_INDEX + spans.len() as u32;
        spans.push(tree.span());
        match &tree {
            TokenTree::Group(group) => {
                let delimiter = group.delimiter();
                let (code, invisible) = match delimiter {
                    Delimiter::Parenthesis => (DELIMITER_PARENTHESIS, false),
                    Delimiter::Brace => (DELIMITER_BRACE, false),
                    Delimiter::Bracket => (DELIMITER_BRACKET, false),
                    Delimiter::None => (DELIMITER_NONE, true),
                };
                put(&mut out, &[TAG_GROUP, code]);
                put_u32(&mut out, span);
                if invisible {
                    put(&mut out, &[GROUP_TEXT_ABSENT]);
                    let inner = Stream::open(&mut out, group.stream());
                    outer.push(current);
                    current = inner;
                } else {
                    put(&mut out, &[GROUP_TEXT_PRESENT]);
                    put_text(&mut out, &tree);
                    put_u32(&mut out, 0);
                }
            }
            TokenTree::Ident(_) => {
                put(&mut out, &[TAG_IDENT]);
                put_u32(&mut out, span);
                put_text(&mut out, &tree);
            }
            TokenTree::Punct(punct) => {
                let spacing = match punct.spacing() {
                    Spacing::Joint => SPACING_JOINT,
                    _ => SPACING_ALONE,
                };
                put(&mut out, &[TAG_PUNCT]);
                put_u32(&mut out, span);
                put(&mut out, &[punct.as_char() as u8, spacing]);
            }
            TokenTree::Literal(_) => {
                put(&mut out, &[TAG_LITERAL]);
                put_u32(&mut out, span);
                put(&mut out, &[LITERAL_OTHER]);
                put_text(&mut out, &tree);
            }
        }
    }
    out
}

/// The one way bytes are appended.
fn put(out: &mut Vec<u8>, bytes: &[u8]) {
    out.extend_from_slice(bytes);
}

fn put_u32(out: &mut Vec<u8>, value: u32) {
    put(out, &[value as u8, (value >> 8) as u8, (value >> 16) as u8, (value >> 24) as u8]);
}

/// A count or length as the wire's u32.
fn checked_u32(value: usize) -> u32 {
    if value > u32::MAX as usize {
        panic!("token stream too large: TryFromIntError(())");
    }
    value as u32
}

/// The compiler's own text of a tree, with its length.
fn put_text(out: &mut Vec<u8>, tree: &TokenTree) {
    let text = tree.to_string();
    let bytes = text.as_bytes();
    put_u32(out, checked_u32(bytes.len()));
    put(out, bytes);
}

fn truncated() -> String {
    String::from("truncated token stream")
}

fn unknown(what: &str, value: u32) -> String {
    format!("unknown {what} {value}")
}

fn bad(what: &str, text: &str) -> String {
    format!("bad {what} {text:?}")
}

/// The bytes of a buffer, read from `at` on; every read is checked.
struct Reader<'a> {
    bytes: &'a [u8],
    at: usize,
}

impl<'a> Reader<'a> {
    fn left(&self) -> usize {
        self.bytes.len() - self.at
    }

    fn u8(&mut self) -> Result<u8, String> {
        if self.left() < 1 {
            return Err(truncated());
        }
        self.at += 1;
        Ok(self.bytes[self.at - 1])
    }

    fn u32(&mut self) -> Result<u32, String> {
        if self.left() < 4 {
            return Err(truncated());
        }
        let b = self.bytes;
        let at = self.at;
        self.at += 4;
        Ok(b[at] as u32 | (b[at + 1] as u32) << 8 | (b[at + 2] as u32) << 16 | (b[at + 3] as u32) << 24)
    }

    fn text(&mut self) -> Result<&'a str, String> {
        let length = self.u32()? as usize;
        if self.left() < length {
            return Err(truncated());
        }
        let head = &self.bytes[self.at..self.at + length];
        self.at += length;
        match std::str::from_utf8(head) {
            Ok(text) => Ok(text),
            Err(_) => Err(String::from("text is not UTF-8")),
        }
    }

    /// A count of trees. Every tree takes at least 6 bytes, so a count larger
    /// than the rest of the buffer is malformed, and nothing is allocated for it.
    fn count(&mut self) -> Result<u32, String> {
        let count = self.u32()?;
        if count as usize > self.left() {
            return Err(truncated());
        }
        Ok(count)
    }

    fn span(&mut self, spans: &[Span]) -> Result<Span, String> {
        let raw = self.u32()?;
        let location = match raw & !SPAN_MIXED_SITE_AT_BIT {
            SPAN_CALL_SITE => Span::call_site(),
            SPAN_MIXED_SITE => Span::mixed_site(),
            value if value >= SPAN_FIRST_INDEX && ((value - SPAN_FIRST_INDEX) as usize) < spans.len() => {
                spans[(value - SPAN_FIRST_INDEX) as usize]
            }
            _ => return Err(unknown("span", raw)),
        };
        Ok(if raw & SPAN_MIXED_SITE_AT_BIT != 0 { Span::mixed_site().located_at(location) } else { location })
    }
}

/// A group whose contents are being read, with what it interrupted: the
/// trees read so far of the enclosing stream, and how many more follow.
struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    outer_trees: Vec<TokenTree>,
    outer_remaining: u32,
}

/// Decodes the expansion. Nesting is handled with an explicit stack, so a
/// deep expansion cannot overflow the compiler's stack here.
pub(crate) fn decode(bytes: &[u8], spans: &[Span]) -> Result<TokenStream, String> {
    let mut input = Reader { bytes, at: 0 };
    let magic = WIRE_MAGIC.len();
    let mut i = 0;
    while i <= magic {
        if i == bytes.len() || (i < magic && bytes[i] != WIRE_MAGIC[i]) {
            return Err(String::from("not a token stream"));
        }
        i += 1;
    }
    input.at = magic + 1;
    let version = bytes[magic];
    if version != WIRE_VERSION {
        return Err(format!("unsupported token stream version {version}"));
    }
    // The trees read of the innermost stream and how many more it has, and
    // the groups it is inside, innermost last.
    let mut trees: Vec<TokenTree> = Vec::new();
    let mut remaining = input.count()?;
    let mut open: Vec<OpenGroup> = Vec::new();
    loop {
        if remaining == 0 {
            let Some(group) = open.pop() else { break };
            let mut done = Group::new(group.delimiter, TokenStream::from_iter(trees));
            done.set_span(group.span);
            trees = group.outer_trees;
            trees.push(TokenTree::Group(done));
            remaining = group.outer_remaining;
            continue;
        }
        remaining -= 1;
        match input.u8()? {
            TAG_GROUP => {
                let (delimiter, span) = read_group_header(&mut input, spans)?;
                let count = input.count()?;
                open.push(OpenGroup { delimiter, span, outer_trees: trees, outer_remaining: remaining });
                trees = Vec::new();
                remaining = count;
            }
            tag => trees.push(read_leaf(&mut input, tag, spans)?),
        }
    }
    if input.left() != 0 {
        return Err(String::from("trailing bytes after token stream"));
    }
    Ok(TokenStream::from_iter(trees))
}

/// A group's delimiter and span, after its tag, and its text skipped if present.
fn read_group_header(input: &mut Reader<'_>, spans: &[Span]) -> Result<(Delimiter, Span), String> {
    let delimiter = match input.u8()? {
        DELIMITER_PARENTHESIS => Delimiter::Parenthesis,
        DELIMITER_BRACE => Delimiter::Brace,
        DELIMITER_BRACKET => Delimiter::Bracket,
        DELIMITER_NONE => Delimiter::None,
        other => return Err(unknown("delimiter", other as u32)),
    };
    let span = input.span(spans)?;
    match input.u8()? {
        GROUP_TEXT_ABSENT => {}
        GROUP_TEXT_PRESENT => {
            let _ = input.text()?; // an input group's text; the output never needs it
        }
        other => return Err(unknown("group text flag", other as u32)),
    }
    Ok((delimiter, span))
}

/// One tree that is not a group, after its tag. Text that the compiler's
/// constructors would panic on is an `Err` instead.
fn read_leaf(input: &mut Reader<'_>, tag: u8, spans: &[Span]) -> Result<TokenTree, String> {
    let span = input.span(spans)?;
    match tag {
        TAG_IDENT => Ok(TokenTree::Ident(ident(input.text()?, span)?)),
        TAG_PUNCT => {
            let byte = input.u8()?;
            let spacing = match input.u8()? {
                SPACING_JOINT => Spacing::Joint,
                SPACING_ALONE => Spacing::Alone,
                other => return Err(unknown("spacing", other as u32)),
            };
            // The characters `Punct::new` accepts.
            if !matches!(
                byte,
                b'=' | b'<' | b'>' | b'!' | b'~' | b'+' | b'-' | b'*' | b'/' | b'%' | b'^' | b'&' | b'|' | b'@'
                    | b'.' | b',' | b';' | b':' | b'#' | b'$' | b'?' | b'\''
            ) {
                return Err(format!("bad punctuation {:?}", byte as char));
            }
            let mut punct = Punct::new(byte as char, spacing);
            punct.set_span(span);
            Ok(TokenTree::Punct(punct))
        }
        TAG_LITERAL => {
            let kind = input.u8()?;
            let text = input.text()?;
            let mut literal = match kind {
                LITERAL_INTEGER => match integer(text) {
                    Some(value) => Literal::i64_unsuffixed(value),
                    None => return Err(bad("integer literal", text)),
                },
                LITERAL_OTHER => match text.parse() {
                    Ok(literal) => literal,
                    Err(_) => return Err(bad("literal", text)),
                },
                other => return Err(unknown("literal kind", other as u32)),
            };
            literal.set_span(span);
            Ok(TokenTree::Literal(literal))
        }
        other => Err(unknown("token tag", other as u32)),
    }
}

/// A decimal `i64` with an optional sign, as `str::parse` reads one.
pub(crate) fn integer(text: &str) -> Option<i64> {
    let digits = text.as_bytes();
    let signed = digits.len() > 0 && (digits[0] == b'-' || digits[0] == b'+');
    let negative = signed && digits[0] == b'-';
    let mut i = signed as usize;
    if i == digits.len() {
        return None;
    }
    // The magnitude, which may reach 2^63 for i64::MIN, so an i128 cannot overflow.
    let mut magnitude: i128 = 0;
    while i < digits.len() {
        let digit = match digits[i] {
            b @ b'0'..=b'9' => b - b'0',
            _ => return None,
        };
        magnitude = magnitude * 10 + digit as i128;
        if magnitude > 1 << 63 {
            return None;
        }
        i += 1;
    }
    let value = if negative { -magnitude } else { magnitude };
    if value > i64::MAX as i128 {
        return None;
    }
    Some(value as i64)
}

/// Whether `name` is an ASCII identifier: a letter or `_`, then letters,
/// digits and `_`.
pub(crate) fn ascii_identifier(name: &[u8]) -> bool {
    if name.len() == 0 || matches!(name[0], b'0'..=b'9') {
        return false;
    }
    let mut i = 0;
    while i < name.len() {
        if !matches!(name[i], b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_') {
            return false;
        }
        i += 1;
    }
    true
}

/// An identifier from its printed text, `r#` included for a raw one. The
/// library's names are ASCII and built here directly; any other text is read
/// by the compiler's lexer, which answers bad text with an error rather than
/// the panic of `Ident::new`.
fn ident(text: &str, span: Span) -> Result<Ident, String> {
    let bytes = text.as_bytes();
    let raw = bytes.len() >= 2 && bytes[0] == b'r' && bytes[1] == b'#';
    let name = if raw { &text[2..] } else { text };
    if raw && matches!(name, "_" | "self" | "super" | "crate" | "Self") {
        return Err(bad("identifier", text));
    }
    if ascii_identifier(name.as_bytes()) {
        return Ok(if raw { Ident::new_raw(name, span) } else { Ident::new(name, span) });
    }
    let Ok(stream) = text.parse::<TokenStream>() else {
        return Err(bad("identifier", text));
    };
    let mut trees = stream.into_iter();
    if let (Some(tree @ TokenTree::Ident(_)), None) = (trees.next(), trees.next()) {
        if tree.to_string() == text {
            if let TokenTree::Ident(mut ident) = tree {
                ident.set_span(span);
                return Ok(ident);
            }
        }
    }
    Err(bad("identifier", text))
}
