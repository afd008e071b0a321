//! The wire format shared with the C++ side (see proc_macro/wire.hpp there):
//! a token stream as little-endian bytes, checked on decode.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// Every number of the format: generated from proc_macro/boundary.hpp.
use crate::boundary::*;

/// Encodes the top-level trees of a macro's input. The C++ side never looks
/// inside a delimited group, so one travels as its delimiter, its span and
/// the compiler's own text of it, without contents. An invisible group (the
/// compiler wraps `literal` and `expr` fragments of a `macro_rules!` macro in
/// one) travels with its trees instead, at any depth, since the macros read
/// it as its contents.
pub(crate) fn encode(input: TokenStream, spans: &mut Vec<Span>) -> Vec<u8> {
    let mut out = Vec::with_capacity(256);
    out.extend_from_slice(WIRE_MAGIC);
    out.push(WIRE_VERSION);
    // Streams being written, innermost last: nesting stays off the call stack.
    let mut stack: Vec<std::vec::IntoIter<TokenTree>> = vec![stream_trees(&mut out, input)];
    while let Some(trees) = stack.last_mut() {
        let Some(tree) = trees.next() else {
            let _ = stack.pop();
            continue;
        };
        let span = SPAN_FIRST_INDEX + spans.len() as u32;
        spans.push(tree.span());
        match tree {
            TokenTree::Group(group) => {
                out.push(TAG_GROUP);
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => DELIMITER_PARENTHESIS,
                    Delimiter::Brace => DELIMITER_BRACE,
                    Delimiter::Bracket => DELIMITER_BRACKET,
                    Delimiter::None => DELIMITER_NONE,
                });
                put_u32(&mut out, span as usize);
                if group.delimiter() == Delimiter::None {
                    out.push(GROUP_TEXT_ABSENT);
                    stack.push(stream_trees(&mut out, group.stream()));
                } else {
                    out.push(GROUP_TEXT_PRESENT);
                    put_text(&mut out, &group.to_string());
                    put_u32(&mut out, 0);
                }
            }
            TokenTree::Ident(ident) => {
                out.push(TAG_IDENT);
                put_u32(&mut out, span as usize);
                put_text(&mut out, &ident.to_string());
            }
            TokenTree::Punct(punct) => {
                out.push(TAG_PUNCT);
                put_u32(&mut out, span as usize);
                out.push(punct.as_char() as u8);
                out.push(match punct.spacing() {
                    Spacing::Joint => SPACING_JOINT,
                    _ => SPACING_ALONE,
                });
            }
            TokenTree::Literal(literal) => {
                out.push(TAG_LITERAL);
                put_u32(&mut out, span as usize);
                out.push(LITERAL_OTHER);
                put_text(&mut out, &literal.to_string());
            }
        }
    }
    out
}

/// Writes the count of `stream`'s trees and returns them, to be written next.
fn stream_trees(out: &mut Vec<u8>, stream: TokenStream) -> std::vec::IntoIter<TokenTree> {
    let trees: Vec<TokenTree> = stream.into_iter().collect();
    put_u32(out, trees.len());
    trees.into_iter()
}

fn put_u32(out: &mut Vec<u8>, value: usize) {
    let value = u32::try_from(value).expect("token stream too large");
    out.extend_from_slice(&value.to_le_bytes());
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    put_u32(out, text.len());
    out.extend_from_slice(text.as_bytes());
}

/// The bytes of a buffer, read from the front; every read is checked.
struct Reader<'a> {
    bytes: &'a [u8],
}

impl<'a> Reader<'a> {
    fn u8(&mut self) -> Result<u8, String> {
        let (&first, rest) = self.bytes.split_first().ok_or("truncated token stream")?;
        self.bytes = rest;
        Ok(first)
    }

    fn u32(&mut self) -> Result<u32, String> {
        if self.bytes.len() < 4 {
            return Err("truncated token stream".into());
        }
        let (head, rest) = self.bytes.split_at(4);
        self.bytes = rest;
        Ok(u32::from_le_bytes([head[0], head[1], head[2], head[3]]))
    }

    fn text(&mut self) -> Result<&'a str, String> {
        let length = self.u32()? as usize;
        if self.bytes.len() < length {
            return Err("truncated token stream".into());
        }
        let (head, rest) = self.bytes.split_at(length);
        self.bytes = rest;
        std::str::from_utf8(head).map_err(|_| "text is not UTF-8".to_string())
    }

    /// A count of trees. Every tree takes at least 6 bytes, so a count larger
    /// than the rest of the buffer is malformed, and nothing is allocated for it.
    fn count(&mut self) -> Result<u32, String> {
        let count = self.u32()?;
        if count as usize > self.bytes.len() {
            return Err("truncated token stream".into());
        }
        Ok(count)
    }

    fn span(&mut self, spans: &[Span]) -> Result<Span, String> {
        let raw = self.u32()?;
        let location = match raw & !SPAN_MIXED_SITE_AT_BIT {
            SPAN_CALL_SITE => Span::call_site(),
            SPAN_MIXED_SITE => Span::mixed_site(),
            value => value
                .checked_sub(SPAN_FIRST_INDEX)
                .and_then(|index| spans.get(index as usize))
                .copied()
                .ok_or_else(|| format!("unknown span {raw}"))?,
        };
        Ok(if raw & SPAN_MIXED_SITE_AT_BIT != 0 { Span::mixed_site().located_at(location) } else { location })
    }
}

/// A group whose contents are still being read.
struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    contents: Vec<TokenTree>,
    remaining: u32,
}

impl OpenGroup {
    fn close(self) -> TokenTree {
        let mut group = Group::new(self.delimiter, self.contents.into_iter().collect());
        group.set_span(self.span);
        group.into()
    }
}

/// Decodes the expansion. Nesting is handled with an explicit stack, so a
/// deep expansion cannot overflow the compiler's stack here.
pub(crate) fn decode(bytes: &[u8], spans: &[Span]) -> Result<TokenStream, String> {
    let Some((&version, rest)) = bytes.strip_prefix(WIRE_MAGIC).and_then(|rest| rest.split_first()) else {
        return Err("not a token stream".into());
    };
    if version != WIRE_VERSION {
        return Err(format!("unsupported token stream version {version}"));
    }
    let mut input = Reader { bytes: rest };
    let remaining = input.count()?;
    let mut stack =
        vec![OpenGroup { delimiter: Delimiter::None, span: Span::call_site(), contents: Vec::new(), remaining }];
    loop {
        let open = stack.last_mut().expect("the top level is never popped");
        if open.remaining == 0 {
            if stack.len() == 1 {
                break;
            }
            let done = stack.pop().expect("checked above").close();
            stack.last_mut().expect("checked above").contents.push(done);
            continue;
        }
        open.remaining -= 1;
        match input.u8()? {
            TAG_GROUP => stack.push(read_group_header(&mut input, spans)?),
            tag => {
                let leaf = read_leaf(&mut input, tag, spans)?;
                stack.last_mut().expect("the top level is never popped").contents.push(leaf);
            }
        }
    }
    if !input.bytes.is_empty() {
        return Err("trailing bytes after token stream".into());
    }
    Ok(stack.pop().expect("the top level").contents.into_iter().collect())
}

/// A group's delimiter, span, optional text and count, after its tag.
fn read_group_header(input: &mut Reader<'_>, spans: &[Span]) -> Result<OpenGroup, String> {
    let delimiter = match input.u8()? {
        DELIMITER_PARENTHESIS => Delimiter::Parenthesis,
        DELIMITER_BRACE => Delimiter::Brace,
        DELIMITER_BRACKET => Delimiter::Bracket,
        DELIMITER_NONE => Delimiter::None,
        other => return Err(format!("unknown delimiter {other}")),
    };
    let span = input.span(spans)?;
    match input.u8()? {
        GROUP_TEXT_ABSENT => {}
        GROUP_TEXT_PRESENT => {
            let _ = input.text()?; // an input group's text; the output never needs it
        }
        other => return Err(format!("unknown group text flag {other}")),
    }
    let remaining = input.count()?;
    Ok(OpenGroup { delimiter, span, contents: Vec::new(), remaining })
}

/// One tree that is not a group, after its tag. Text that the compiler's
/// constructors would panic on is an `Err` instead.
fn read_leaf(input: &mut Reader<'_>, tag: u8, spans: &[Span]) -> Result<TokenTree, String> {
    let span = input.span(spans)?;
    match tag {
        TAG_IDENT => Ok(ident(input.text()?, span)?.into()),
        TAG_PUNCT => {
            let ch = input.u8()? as char;
            let spacing = match input.u8()? {
                SPACING_JOINT => Spacing::Joint,
                SPACING_ALONE => Spacing::Alone,
                other => return Err(format!("unknown spacing {other}")),
            };
            if !PUNCT_CHARS.contains(ch) {
                return Err(format!("bad punctuation {ch:?}"));
            }
            let mut punct = Punct::new(ch, spacing);
            punct.set_span(span);
            Ok(punct.into())
        }
        TAG_LITERAL => {
            let kind = input.u8()?;
            let text = input.text()?;
            let mut literal = match kind {
                LITERAL_INTEGER => {
                    let value: i64 = text.parse().map_err(|_| format!("bad integer literal {text:?}"))?;
                    Literal::i64_unsuffixed(value)
                }
                LITERAL_OTHER => text.parse().map_err(|_| format!("bad literal {text:?}"))?,
                other => return Err(format!("unknown literal kind {other}")),
            };
            literal.set_span(span);
            Ok(literal.into())
        }
        other => Err(format!("unknown token tag {other}")),
    }
}

/// The characters `Punct::new` accepts.
const PUNCT_CHARS: &str = "=<>!~+-*/%^&|@.,;:#$?'";

/// An identifier from its printed text, `r#` included for a raw one. The
/// library's names are ASCII and built here directly; any other text is read
/// by the compiler's lexer, which answers bad text with an error rather than
/// the panic of `Ident::new`.
fn ident(text: &str, span: Span) -> Result<Ident, String> {
    let (raw, name) = match text.strip_prefix("r#") {
        Some(name) => (true, name),
        None => (false, text),
    };
    let ascii = name.starts_with(|c: char| c.is_ascii_alphabetic() || c == '_')
        && name.chars().all(|c| c.is_ascii_alphanumeric() || c == '_');
    if raw && matches!(name, "_" | "self" | "super" | "crate" | "Self") {
        return Err(format!("bad identifier {text:?}"));
    }
    if ascii {
        return Ok(if raw { Ident::new_raw(name, span) } else { Ident::new(name, span) });
    }
    let mut trees = text.parse::<TokenStream>().map_err(|_| format!("bad identifier {text:?}"))?.into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == text => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(format!("bad identifier {text:?}")),
    }
}
