/*
 * Words the errors of the lexer as diagnostics: a message, a range to report it at, and whatever
 * labels, notes and suggested edits go with it. The caller finds the error and passes its ranges;
 * most functions here build the result with `error` and extend it with `help` and `suggest`.
 * Errors over several ranges collect labels instead and leave it to `labelled` to choose the one
 * reported. Delimiter errors also compare the indentation of brace pairs to guess where the
 * mistake lies. No state is kept between calls, but unexpected_close removes the mismatches it
 * explains from the caller's list.
 */
#include "source/lex_errors.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "proc_macro/utf8.hpp"
#include "source/lexer.hpp"
#include "source/unicode_tables.hpp"

namespace source::lex_errors {

namespace {

using proc_macro::Delimiter;
namespace utf8 = proc_macro::utf8;

// The range becomes the primary label. Suggestions and code stay at their defaults for the caller
// to fill in.
Diagnostic error(std::string message, ByteRange range, std::string label = {}) {
  return {std::move(message), {range, std::move(label), true}, {}, {}};
}

// Returns the diagnostic it was given, so that a call can stand in a return statement; the
// caller's local is copied out there, not referred to. `suggest` works the same way.
Diagnostic& help(Diagnostic& diagnostic, std::string text) {
  diagnostic.children.push_back({"help", std::move(text)});
  return diagnostic;
}

Diagnostic& suggest(Diagnostic& diagnostic, std::string message, std::vector<Diagnostic::Edit> edits) {
  diagnostic.suggestions.push_back({std::move(message), std::move(edits)});
  return diagnostic;
}

// The range must begin within the text, as substr throws when it starts past the end.
std::string_view slice(std::string_view text, ByteRange range) { return text.substr(range.begin, range.end - range.begin); }

// `{c:?}`: a character quoted as Rust's Debug writes it.
std::string debug_char(char32_t c) {
  std::string out = "'";
  // Between single quotes only the single quote needs a backslash: it gives '\'' while a double
  // quote gives '"'.
  if (c == '\'') {
    out += "\\'";
  } else if (c == '"') {
    out += '"';
  } else {
    append_escape_debug(out, c);
  }
  return out + "'";
}

std::string upper_hex(unsigned value) {
  // Eight digits and the null fit easily. There is no padding: 0xE9 gives E9, but 0xA gives a
  // single A, so only values from 0x10 to 0xFF make a complete \xHH escape.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", value);
  return buffer;
}

// Characters that take no column where the compiler measures them: marks
// that extend the character before, and the zero-width format characters.
bool has_no_width(char32_t c) {
  // The last range holds the Hangul medial vowels and final consonants, which are drawn as part of
  // the syllable before them.
  return unicode::is_grapheme_extend(c) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) ||
         c == 0xFEFF || (c >= 0x1160 && c <= 0x11FF);
}

char close_char(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Parenthesis: return ')';
    case Delimiter::Brace: return '}';
    case Delimiter::Bracket: return ']';
    case Delimiter::None: break;
  }
  // An invisible group has no closing character; a space stands in for it.
  return ' ';
}

// Both ends may coincide, so a range contains itself.
bool contains(ByteRange outer, ByteRange inner) { return outer.begin <= inner.begin && inner.end <= outer.end; }

// A diagnostic whose ranges are all labels, reported at the first primary
// one in source order.
Diagnostic labelled(std::string message, std::vector<Diagnostic::Label> labels) {
  // Primary labels come first, then the others, each kind by where it begins. A secondary at 3 and
  // primaries at 20 and 10 end up as 10, 20, 3, and the error is reported at 10. The list must not
  // be empty, and with no primary in it the earliest label would be taken.
  std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
    return a.primary != b.primary ? a.primary : a.range.begin < b.range.begin;
  });
  Diagnostic diagnostic{std::move(message), labels.front(), {}, {}};
  diagnostic.labels.assign(labels.begin() + 1, labels.end());
  return diagnostic;
}

}  // namespace

std::string escaped_char(char32_t c) {
  // Quotes and backslashes are printable ASCII and come back bare; a caller that puts the result
  // into a literal has to escape them itself.
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  if (c == '\t') return "\\t";
  if (c == '\r') return "\\r";
  if (c == '\n') return "\\n";
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "\\u{";
  int shift = 20;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
  return out + "}";
}

// ---- Literals: escapes and characters --------------------------------------

Diagnostic unknown_escape(const Literal& literal, ByteRange at, char32_t c) {
  const std::string what = literal.mode == Mode::Byte || literal.mode == Mode::ByteStr ? "unknown byte escape"
                                                                                       : "unknown character escape";
  Diagnostic diagnostic = error(what + ": `" + escaped_char(c) + "`", at, what);
  // An opening brace gets this help in every mode, a closing one only in plain and raw strings.
  if (c == '{' || (c == '}' && (literal.mode == Mode::Str || literal.mode == Mode::RawStr))) {
    return help(diagnostic, "if used in a formatting string, curly braces are escaped with `{{` and `}}`");
  }
  if (c == '\r') {
    return help(diagnostic, "this is an isolated carriage return; consider checking your editor and version control settings");
  }
  if (literal.mode == Mode::Str || literal.mode == Mode::Char) {
    // The contents go into the raw string unchanged, since a backslash means itself there: "\d"
    // becomes r"\d". The general help is still added after this.
    suggest(diagnostic,
            "if you meant to write a literal backslash (perhaps escaping in a regular expression), consider a raw "
            "string literal",
            {{literal.whole, "r\"" + std::string(slice(literal.text, literal.contents)) + "\""}});
  }
  return help(diagnostic, "for more information, visit <https://doc.rust-lang.org/reference/tokens.html#literals>");
}

Diagnostic trailing_backslash(ByteRange at) {
  return error("invalid trailing slash in literal", at, "invalid trailing slash in literal");
}

Diagnostic hex_escape_too_short(ByteRange escape) { return error("numeric character escape is too short", escape); }

Diagnostic invalid_char_in_escape(ByteRange at, char32_t c, bool hex) {
  const std::string what = hex ? "invalid character in numeric character escape" : "invalid character in unicode escape";
  return error(what + ": `" + escaped_char(c) + "`", at, what);
}

Diagnostic hex_escape_out_of_range(ByteRange escape, std::string_view written, unsigned value, bool alone) {
  Diagnostic diagnostic = error("out of range hex escape", escape, "must be a character in the range [\\x00-\\x7f]");
  if (!alone) return diagnostic;
  help(diagnostic, "if you want to write a byte literal, use `b'" + std::string(written) + "'`");
  return help(diagnostic, "if you want to write a Unicode character, use `'\\u{" + upper_hex(value) + "}'`");
}

Diagnostic unicode_escape_without_braces(ByteRange escape, std::string_view digits) {
  if (digits.empty()) {
    Diagnostic diagnostic = error("incorrect unicode escape sequence", escape, "incorrect unicode escape sequence");
    return help(diagnostic, "format of unicode escape sequences is `\\u{...}`");
  }
  Diagnostic diagnostic = error("incorrect unicode escape sequence", escape);
  const ByteRange replaced{escape.begin, static_cast<std::uint32_t>(escape.end - 1 + digits.size())};
  return suggest(diagnostic, "format of unicode escape sequences uses braces",
                 {{replaced, "\\u{" + std::string(digits) + "}"}});
}

Diagnostic unicode_escape_unterminated(ByteRange escape) {
  Diagnostic diagnostic = error("unterminated unicode escape", escape, "missing a closing `}`");
  // An empty range at the escape's end makes this an insertion.
  return suggest(diagnostic, "terminate the unicode escape", {{{escape.end, escape.end}, "}"}});
}

Diagnostic unicode_escape_empty(ByteRange escape) {
  return error("empty unicode escape", escape, "this escape must have at least 1 hex digit");
}

Diagnostic unicode_escape_leading_underscore(ByteRange at) {
  return error("invalid start of unicode escape: `_`", at, "invalid start of unicode escape");
}

Diagnostic unicode_escape_overlong(ByteRange escape) {
  return error("overlong unicode escape", escape, "must have at most 6 hex digits");
}

Diagnostic unicode_escape_in_byte(ByteRange escape) {
  Diagnostic diagnostic = error("unicode escape in byte string", escape, "unicode escape in byte string");
  return help(diagnostic, "unicode escape sequences cannot be used as a byte or in a byte string");
}

Diagnostic unicode_escape_invalid(ByteRange escape, bool surrogate) {
  Diagnostic diagnostic = error("invalid unicode character escape", escape, "invalid escape");
  return help(diagnostic, surrogate ? "unicode escape must not be a surrogate" : "unicode escape must be at most 10FFFF");
}

Diagnostic nul_in_c_string(ByteRange at) { return error("null characters in C string literals are not supported", at); }

Diagnostic bare_cr(ByteRange at, Mode mode) {
  // Raw strings have no escapes, so there is no `\r` to suggest for them.
  if (mode == Mode::RawStr || mode == Mode::RawByteStr || mode == Mode::RawCStr) {
    return error("bare CR not allowed in raw string", at);
  }
  const bool quoted = mode != Mode::Char && mode != Mode::Byte;
  Diagnostic diagnostic =
      error(quoted ? "bare CR not allowed in string, use `\\r` instead" : "character constant must be escaped: `\\r`", at);
  return suggest(diagnostic, "escape the character", {{at, "\\r"}});
}

Diagnostic escape_only_char(ByteRange at, char32_t c, Mode mode) {
  // escaped_char leaves a single quote bare, which is right for the message but would not change
  // the source as an edit. The quote is therefore replaced by `\'`, while a newline reads `\n` in
  // both places.
  const std::string escaped = escaped_char(c) == "'" ? "\\'" : escaped_char(c);
  Diagnostic diagnostic = error(std::string(mode == Mode::Byte ? "byte" : "character") + " constant must be escaped: `" +
                                    escaped_char(c) + "`",
                                at);
  return suggest(diagnostic, "escape the character", {{at, escaped}});
}

Diagnostic non_ascii_in_byte(const Literal& literal, ByteRange at, char32_t c) {
  const char* what = literal.mode == Mode::Byte        ? "byte literal"
                     : literal.mode == Mode::ByteStr   ? "byte string literal"
                                                       : "raw byte string literal";
  // A character without width cannot be seen in the source line, so the label spells it out.
  Diagnostic diagnostic = error(std::string("non-ASCII character in ") + what, at,
                                has_no_width(c) ? "must be ASCII but is " + debug_char(c) : "must be ASCII");
  const bool raw = literal.mode == Mode::RawByteStr;
  // Up to 0xFF the code point itself fits one byte: é is U+00E9 and becomes \xE9. A raw byte
  // string gets neither this suggestion nor the next, as an escape would be plain text in it.
  if (c <= 0xFF && !raw) {
    return suggest(diagnostic, "if you meant to use the unicode code point for " + debug_char(c) + ", use a \\xHH escape",
                   {{at, "\\x" + upper_hex(c)}});
  }
  if (literal.mode == Mode::Byte) {
    // A byte literal holds one byte, so listing the bytes of the encoding would not help; a second
    // primary label on the same range says why.
    diagnostic.labels.push_back({at, "this multibyte character does not fit into a single byte", true});
  } else if (!raw) {
    std::string bytes;
    // The loop variable is unsigned because a signed char would be sign-extended and print as
    // FFFFFFE2 instead of E2. In a byte string, € gives \xE2\x82\xAC.
    for (unsigned char b : slice(literal.text, at)) bytes += "\\x" + upper_hex(b);
    suggest(diagnostic, "if you meant to use the UTF-8 encoding of " + debug_char(c) + ", use \\xHH escapes", {{at, bytes}});
  }
  return diagnostic;
}

Diagnostic empty_char(ByteRange at) { return error("empty character literal", at, "empty character literal"); }

Diagnostic more_than_one_char(const Literal& literal) {
  // The contents between double quotes: a `"` not already escaped gets a backslash.
  std::string escaped;
  // Set while the previous character is a backslash that is not itself escaped. So a"b becomes
  // a\"b and a\"b stays as it is, while in \\" the two backslashes cancel out and the quote gets
  // one of its own.
  bool in_escape = false;
  for (char c : slice(literal.text, literal.contents)) {
    if (c == '\\') {
      in_escape = !in_escape;
    } else if (c == '"' && !in_escape) {
      escaped += '\\';
    } else {
      in_escape = false;
    }
    escaped += c;
  }
  const bool byte = literal.mode == Mode::Byte;
  const std::string prefix = byte ? "b" : "";
  Diagnostic diagnostic = error("character literal may only contain one codepoint", literal.whole);
  const char* message = byte ? "if you meant to write a byte string literal, use double quotes"
                             : "if you meant to write a string literal, use double quotes";
  // The lengths differ only when a backslash was added, and then the literal is replaced whole.
  if (escaped.size() != literal.contents.end - literal.contents.begin) {
    return suggest(diagnostic, message, {{literal.whole, prefix + "\"" + escaped + "\""}});
  }
  // Nothing to escape: only the quotes change.
  const auto open_end = static_cast<std::uint32_t>(literal.whole.begin + prefix.size() + 1);
  return suggest(diagnostic, message,
                 {{{literal.whole.begin, open_end}, prefix + "\""}, {{literal.whole.end - 1, literal.whole.end}, "\""}});
}

Diagnostic underscore_suffix(ByteRange suffix) { return error("underscore literal suffix is not allowed", suffix); }

// ---- Numbers -------------------------------------------------------------------

Diagnostic no_digits(ByteRange number) {
  Diagnostic diagnostic = error("no valid digits found for number", number);
  diagnostic.code = "E0768";
  return diagnostic;
}

Diagnostic empty_exponent(ByteRange number) { return error("expected at least one digit in exponent", number); }

Diagnostic float_in_base(ByteRange number, unsigned base) {
  // Any base other than 16 and 8 is called binary, so a decimal number must not be passed here.
  const char* name = base == 16 ? "hexadecimal" : base == 8 ? "octal" : "binary";
  return error(std::string(name) + " float literal is not supported", number);
}

Diagnostic invalid_digit(ByteRange digit, unsigned base) {
  return error("invalid digit for a base " + std::to_string(base) + " literal", digit);
}

// ---- Identifiers, lifetimes, prefixes, characters ----------------------------

Diagnostic cannot_be_raw(ByteRange token, std::string_view name, bool lifetime) {
  return error("`" + std::string(name) + "` cannot be a raw " + (lifetime ? "lifetime" : "identifier"), token);
}

Diagnostic unknown_prefix(std::string_view text, ByteRange prefix, std::optional<std::uint32_t> quote) {
  const std::string_view written = slice(text, prefix);
  Diagnostic diagnostic = error("prefix `" + std::string(written) + "` is unknown", prefix, "unknown prefix");
  diagnostic.children.push_back({"note", "prefixed identifiers and literals are reserved since Rust 2021"});
  // The swapped spellings come first: for them the right prefix is known, and the advice below
  // would mislead.
  if (written == "rb") return suggest(diagnostic, "use `br` for a raw byte string", {{prefix, "br"}});
  if (written == "rc") return suggest(diagnostic, "use `cr` for a raw C-string", {{prefix, "cr"}});
  // `quote` is where a single quote stands that seems to open a string, with the character after
  // the prefix closing it. In 'hello world' the quote is at 0 and the prefix `world` at 7 to 12,
  // so the edits turn 0 to 1 and 12 to 13 into double quotes.
  if (quote) {
    return suggest(diagnostic, "if you meant to write a string literal, use double quotes",
                   {{{*quote, *quote + 1}, "\""}, {{prefix.end, prefix.end + 1}, "\""}});
  }
  return suggest(diagnostic, "consider inserting whitespace here", {{{prefix.end, prefix.end}, " "}});
}

Diagnostic numbered_lifetime(ByteRange lifetime) { return error("lifetimes cannot start with a number", lifetime); }

Diagnostic emoji_identifier(std::string_view name, std::vector<ByteRange> occurrences) {
  // Sorted before the labels are made, so that the help text below lands on the first occurrence.
  // There must be at least one, as both front() and `labelled` rely on it.
  std::sort(occurrences.begin(), occurrences.end(), [](ByteRange a, ByteRange b) { return a.begin < b.begin; });
  const bool ferris = name == "\U0001F980";
  std::vector<Diagnostic::Label> labels;
  for (ByteRange range : occurrences) labels.push_back({range, {}, true});
  if (ferris) labels.front().text = "help: try using their name instead: `ferris`";
  return labelled(ferris ? "Ferris cannot be used as an identifier"
                         : "identifiers cannot contain emoji: `" + std::string(name) + "`",
                  std::move(labels));
}

Diagnostic unknown_start(ByteRange run, char32_t c, std::size_t count) {
  Diagnostic diagnostic = error("unknown start of token: " + escaped_char(c), run);
  if (c == 0xA0) {
    // The whole run is replaced, one space for each of the `count` characters.
    suggest(diagnostic, "Unicode character '\u00a0' (No-Break Space) looks like ' ' (Space), but it is not",
            {{run, std::string(count, ' ')}});
  }
  if (c == 0) {
    help(diagnostic,
         "source files must contain UTF-8 encoded text, unexpected null bytes might occur when a different encoding is "
         "used");
  }
  // The message already stands for the first character, so the note counts the rest: none for 1,
  // "once more" for 2, "4 more times" for 5.
  if (count == 2) diagnostic.children.push_back({"note", "character appears once more"});
  if (count > 2) diagnostic.children.push_back({"note", "character appears " + std::to_string(count - 1) + " more times"});
  return diagnostic;
}

Diagnostic bare_cr_in_doc_comment(ByteRange at, bool block) {
  return error(block ? "bare CR not allowed in block doc-comment" : "bare CR not allowed in doc-comment", at);
}

// ---- Errors the compiler stops at ---------------------------------------------

Diagnostic unterminated_char(ByteRange literal, bool byte, std::optional<std::uint32_t> quote) {
  if (byte) {
    Diagnostic diagnostic = error("unterminated byte constant", literal);
    diagnostic.code = "E0763";
    return diagnostic;
  }
  Diagnostic diagnostic = error("unterminated character literal", literal);
  diagnostic.code = "E0762";
  // With `quote` given, the quote this literal begins with is read as the end of a string opened
  // there, and both become double quotes, much as in unknown_prefix.
  if (!quote) return diagnostic;
  return suggest(diagnostic, "if you meant to write a string literal, use double quotes",
                 {{{*quote, *quote + 1}, "\""}, {{literal.begin, literal.begin + 1}, "\""}});
}

Diagnostic unterminated_string(ByteRange literal, Mode mode) {
  Diagnostic diagnostic = error(mode == Mode::Str       ? "unterminated double quote string"
                                : mode == Mode::ByteStr ? "unterminated double quote byte string"
                                                        : "unterminated C string",
                                literal);
  // Every mode other than Str and ByteStr is worded and numbered as a C string, so raw strings
  // belong in unterminated_raw_string instead.
  diagnostic.code = mode == Mode::Str ? "E0765" : mode == Mode::ByteStr ? "E0766" : "E0767";
  return diagnostic;
}

Diagnostic unterminated_raw_string(std::uint32_t start, std::uint32_t hashes, std::optional<ByteRange> terminator) {
  // Reported at an empty range where the string starts, since its end is unknown and the rest of
  // the text would otherwise be underlined.
  Diagnostic diagnostic = error("unterminated raw string", {start, start}, "unterminated raw string");
  diagnostic.code = "E0748";
  // With two hashes the note asks for `"##`. Without hashes the terminator is an ordinary quote
  // and no note is needed.
  if (hashes > 0) {
    diagnostic.children.push_back({"note", "this raw string should be terminated with `\"" + std::string(hashes, '#') + "`"});
  }
  if (terminator) {
    // A short suggestion of one edit is a label.
    diagnostic.labels.push_back(
        {*terminator, "help: consider terminating the string here: `" + std::string(hashes, '#') + "`"});
  }
  return diagnostic;
}

Diagnostic raw_string_bad_start(ByteRange token, char32_t c) {
  return error("found invalid character; only `#` is allowed in raw string delimitation: " + escaped_char(c), token);
}

Diagnostic raw_string_too_many_hashes(ByteRange token, std::uint32_t hashes) {
  return error("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found " +
                   std::to_string(hashes),
               token);
}

Diagnostic unterminated_block_comment(std::string_view text, ByteRange comment, bool doc) {
  const std::string message = doc ? "unterminated block doc-comment" : "unterminated block comment";
  Diagnostic diagnostic = error(message, comment);
  diagnostic.code = "E0758";
  // The last comment nested in it that is closed: the one it may have been
  // meant to end with.
  std::vector<std::uint32_t> opened;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_nested;
  for (std::uint32_t i = comment.begin; i + 1 < comment.end; ++i) {
    if (text[i] == '/' && text[i + 1] == '*') opened.push_back(i);
    if (text[i] == '*' && text[i + 1] == '/') {
      if (opened.empty()) {
        // A closing with nothing open pairs with no nested comment, so the pair found before it is
        // dropped.
        last_nested.reset();
      } else {
        last_nested = std::pair{opened.back(), i};
        opened.pop_back();
      }
    }
  }
  if (last_nested) {
    diagnostic.labels.push_back({{comment.begin, comment.begin + 2}, message});
    diagnostic.labels.push_back({{last_nested->first, last_nested->first + 2},
                                 "...as last nested comment starts here, maybe you want to close this instead?"});
    diagnostic.labels.push_back({{last_nested->second, last_nested->second + 2}, "...and last nested comment terminates here."});
  }
  return diagnostic;
}

Diagnostic invalid_utf8(ByteRange at) { return error("stream did not contain valid UTF-8", at); }

// No place in the text is to blame, so the range is empty at its start.
Diagnostic too_large() { return error("source text is too large", {0, 0}); }

// ---- Delimiters ------------------------------------------------------------------

std::size_t margin(std::string_view text, std::uint32_t at) {
  // The search ends just before `at`, and `at` zero is handled apart because the subtraction would
  // wrap.
  const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  std::size_t i = line_start;
  // Measures the indentation of the line up to `at`, in bytes, not columns: a tab counts 1 and
  // U+3000 counts 3. In `  fn f() {` the brace is at 9 but the result is 2, so a brace at the end
  // of a line compares equal to a closing one indented by two spaces.
  while (i < at) {
    const utf8::Decoded d = utf8::decode(text, static_cast<std::uint32_t>(i));
    const char32_t c = d.c;
    // These are the characters Unicode gives the White_Space property. Line breaks among them do
    // not matter much here, as the scan starts after the last newline.
    const bool space = (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                       c == 0x3000;
    if (!space) break;
    i += d.length;
  }
  return i - line_start;
}

namespace {

// A brace pair that may be the one a delimiter error comes from: the
// innermost one whose braces are indented differently, not inside a pair
// whose braces are alike. Or, with no group open, the last pair closed.
void explain_by_braces(std::string_view text, const Delimiters& delimiters, Delimiter delimiter,
                       std::vector<Diagnostic::Label>& labels) {
  struct Block {
    ByteRange range;  // from the opening brace to the closing one, that one left out
    bool alike;
  };
  std::vector<Block> blocks;
  for (const auto& [open, close] : delimiters.braces) {
    // Equal indentation of the two lines is taken as a sign that the pair belongs together.
    blocks.push_back({{open.begin, close.begin}, margin(text, open.begin) == margin(text, close.begin)});
  }
  // The order of opening puts a pair ahead of those inside it, which the two searches below depend
  // on.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.range.begin < b.range.begin; });
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i].alike) continue;
    // A well-matched pair vouches for what it encloses. Only later entries can lie inside it, and
    // they are marked before their own turn comes.
    for (std::size_t j = i + 1; j < blocks.size(); ++j) {
      if (contains(blocks[i].range, blocks[j].range)) blocks[j].alike = true;
    }
  }
  // Searching from the back finds the suspect that opens last. With A at 0 to 50 and B at 10 to 40
  // unlike, C at 15 to 20 alike and D at 16 to 18 unlike, C clears D, so the search passes D and C
  // and settles on B.
  const auto candidate = std::find_if(blocks.rbegin(), blocks.rend(), [](const Block& b) { return !b.alike; });
  if (candidate != blocks.rend()) {
    const ByteRange block = candidate->range;
    // Empty ranges, so the labels point at the braces' positions without underlining the block
    // between them.
    labels.push_back({{block.begin, block.begin}, "this delimiter might not be properly closed..."});
    labels.push_back({{block.end, block.end}, "...as it matches this but it has different indentation"});
    // An empty block inside the suspect pair is worth naming only when the error is about a brace;
    // the first one listed is enough.
    if (delimiter != Delimiter::Brace) return;
    for (ByteRange empty : delimiters.empty_braces) {
      if (contains(block, empty)) {
        labels.push_back({empty, "block is empty, you might have not meant to close it"});
        break;
      }
    }
    return;
  }
  // unclosed_delimiter calls this only with a group open, so the fallback below serves
  // unexpected_close alone.
  if (delimiters.braces.empty() || !delimiters.open.empty()) return;
  const auto& [open, close] = delimiters.braces.back();
  const ByteRange pair{open.begin, close.end};
  // When the last pair closed is itself an empty block, no label is added. The comparison needs
  // the whole pair, closing brace included, unlike the block ranges above.
  if (std::any_of(delimiters.empty_braces.begin(), delimiters.empty_braces.end(), [pair](ByteRange e) { return e == pair; })) {
    return;
  }
  labels.push_back({open, "this opening brace..."});
  labels.push_back({close, "...matches this closing brace"});
}

}  // namespace

Diagnostic mismatched_delimiter(const Delimiters::Unmatched& unmatched) {
  // The closer found and the unclosed opener are both primary, so `labelled` reports the error at
  // whichever comes first in the text; the candidate is only a hint.
  std::vector<Diagnostic::Label> labels{{unmatched.found, "mismatched closing delimiter", true}};
  if (unmatched.candidate) labels.push_back({*unmatched.candidate, "closing delimiter possibly meant for this"});
  if (unmatched.unclosed) labels.push_back({*unmatched.unclosed, "unclosed delimiter", true});
  return labelled("mismatched closing delimiter: `" + std::string(1, close_char(unmatched.delimiter)) + "`",
                  std::move(labels));
}

Diagnostic unexpected_close(std::string_view text, ByteRange close, Delimiter delimiter, Delimiters& delimiters) {
  std::vector<Diagnostic::Label> labels;
  // Closing parentheses and brackets that closed a group of another kind
  // before are explained here, as closers without an opener.
  bool missing_open = false;
  // The predicate also does work: it adds labels for each entry it removes. Removed entries are
  // gone from the caller's list, so nothing that goes through it later meets them again. Entries
  // for other delimiters, such as braces, stay.
  std::erase_if(delimiters.unmatched, [&](const Delimiters::Unmatched& u) {
    if (u.delimiter != Delimiter::Parenthesis && u.delimiter != Delimiter::Bracket) return false;
    if (u.unclosed) labels.push_back({*u.unclosed, "the nearest open delimiter"});
    labels.push_back({u.found, std::string("missing open `") + (u.delimiter == Delimiter::Parenthesis ? "(" : "[") +
                                   "` for this delimiter"});
    missing_open = true;
    return true;
  });
  // Indentation is only a guess, so it is consulted when no mismatch already accounts for the
  // extra closer.
  if (!missing_open) explain_by_braces(text, delimiters, delimiter, labels);
  // The only primary label, so the error is reported here although it is added last.
  labels.push_back({close, "unexpected closing delimiter", true});
  return labelled("unexpected closing delimiter: `" + std::string(1, close_char(delimiter)) + "`", std::move(labels));
}

Diagnostic unclosed_delimiter(std::string_view text, const Delimiters& delimiters) {
  const auto end = static_cast<std::uint32_t>(text.size());
  // An empty primary range at the end of the text, where the missing closer was noticed; the
  // openers are secondary labels.
  std::vector<Diagnostic::Label> labels{{{end, end}, {}, true}};
  constexpr std::size_t shown = 5;
  const std::size_t open = delimiters.open.size();
  for (std::size_t i = 0; i < std::min(shown, open); ++i) labels.push_back({delimiters.open[i].range, "unclosed delimiter"});
  // The summary is worded in the plural and needs at least two openers beyond the five shown. With
  // seven open, the sixth is labelled "another 2 unclosed delimiters begin from here"; with six,
  // only the first five get labels.
  if (open >= shown + 2) {
    labels.push_back({delimiters.open[shown].range,
                      "another " + std::to_string(open - shown) + " unclosed delimiters begin from here"});
  }
  // The guard matters, as back() on an empty list is undefined. The last open delimiter's kind
  // decides whether an empty block is pointed out too.
  if (open > 0) explain_by_braces(text, delimiters, delimiters.open.back().delimiter, labels);
  return labelled("this file contains an unclosed delimiter", std::move(labels));
}

}  // namespace source::lex_errors
