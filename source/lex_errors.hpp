// What the compiler says about each lexical error: its message, labels,
// notes, helps and suggested edits, worded as the compiler words them. The
// lexer finds the error and where it is; these functions say it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/token_stream.hpp"
#include "source/diagnostic.hpp"

namespace source::lex_errors {

// The kind of literal an error is in.
enum class Mode : std::uint8_t { Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr };

// A literal with an error in it.
struct Literal {
  std::string_view text;  // the whole source text
  Mode mode;
  ByteRange whole;        // prefix and quotes included, the suffix not
  ByteRange contents;     // between the quotes
};

// A character as the compiler's messages show it: printable ASCII as itself,
// anything else as `char::escape_default` writes it.
std::string escaped_char(char32_t c);

// ---- Literals: escapes and characters
Diagnostic unknown_escape(const Literal& literal, ByteRange at, char32_t c);
Diagnostic trailing_backslash(ByteRange at);
Diagnostic hex_escape_too_short(ByteRange escape);
Diagnostic invalid_char_in_escape(ByteRange at, char32_t c, bool hex);
// `alone`: the escape is all the literal holds, which the compiler then
// suggests writing as a byte or a character.
Diagnostic hex_escape_out_of_range(ByteRange escape, std::string_view written, unsigned value, bool alone);
// `\u` not followed by `{`: `escape` up to the character after `u` (if any),
// and the hexadecimal digits from there on.
Diagnostic unicode_escape_without_braces(ByteRange escape, std::string_view digits);
Diagnostic unicode_escape_unterminated(ByteRange escape);
Diagnostic unicode_escape_empty(ByteRange escape);
Diagnostic unicode_escape_leading_underscore(ByteRange at);
Diagnostic unicode_escape_overlong(ByteRange escape);
Diagnostic unicode_escape_in_byte(ByteRange escape);
Diagnostic unicode_escape_invalid(ByteRange escape, bool surrogate);
Diagnostic nul_in_c_string(ByteRange at);
Diagnostic bare_cr(ByteRange at, Mode mode);
Diagnostic escape_only_char(ByteRange at, char32_t c, Mode mode);
Diagnostic non_ascii_in_byte(const Literal& literal, ByteRange at, char32_t c);
Diagnostic empty_char(ByteRange at);
Diagnostic more_than_one_char(const Literal& literal);
Diagnostic underscore_suffix(ByteRange suffix);

// ---- Numbers
Diagnostic no_digits(ByteRange number);
Diagnostic empty_exponent(ByteRange number);
Diagnostic float_in_base(ByteRange number, unsigned base);
Diagnostic invalid_digit(ByteRange digit, unsigned base);

// ---- Identifiers, lifetimes, prefixes, characters
Diagnostic cannot_be_raw(ByteRange token, std::string_view name, bool lifetime);
// `prefix` (of `text`) directly followed by `#`, `"` or `'`; `quote`, the
// `'` of a lifetime earlier on its line, when it may have been meant as a
// string's opening quote.
Diagnostic unknown_prefix(std::string_view text, ByteRange prefix, std::optional<std::uint32_t> quote);
Diagnostic numbered_lifetime(ByteRange lifetime);
// Every occurrence of one identifier that contains an emoji.
Diagnostic emoji_identifier(std::string_view name, std::vector<ByteRange> occurrences);
// A run of `count` of one character that starts no token.
Diagnostic unknown_start(ByteRange run, char32_t c, std::size_t count);
Diagnostic bare_cr_in_doc_comment(ByteRange at, bool block);

// ---- Errors the compiler stops at
// `quote`, the `'` of the last lifetime before, which may have been meant
// as a string's opening quote.
Diagnostic unterminated_char(ByteRange literal, bool byte, std::optional<std::uint32_t> quote);
Diagnostic unterminated_string(ByteRange literal, Mode mode);
// `terminator`: where the text after the longest run of `#` that follows a
// `"` inside starts and that run, if any.
Diagnostic unterminated_raw_string(std::uint32_t start, std::uint32_t hashes, std::optional<ByteRange> terminator);
Diagnostic raw_string_bad_start(ByteRange token, char32_t c);
Diagnostic raw_string_too_many_hashes(ByteRange token, std::uint32_t hashes);
// `comment` runs to the end of `text`.
Diagnostic unterminated_block_comment(std::string_view text, ByteRange comment, bool doc);
Diagnostic invalid_utf8(ByteRange at);
Diagnostic too_large();

// ---- Delimiters
// What the compiler keeps of the delimiters of a file to explain an error in
// them.
struct Delimiters {
  struct Open {
    proc_macro::Delimiter delimiter;
    ByteRange range;
  };
  // A closing delimiter that did not match the group it closed.
  struct Unmatched {
    proc_macro::Delimiter delimiter;
    ByteRange found;
    std::optional<ByteRange> unclosed;   // the innermost group open then
    std::optional<ByteRange> candidate;  // an open one of its kind as indented as it
  };
  std::vector<Open> open;                            // the groups still open, outermost first
  std::vector<Unmatched> unmatched;                  // in the order they were found
  std::vector<std::pair<ByteRange, ByteRange>> braces;  // brace pairs closed as written, in that order
  std::vector<ByteRange> empty_braces;                  // `{}` on one line, both braces
};

// The bytes of whitespace on the line of `at` before it, as the compiler
// measures how far a delimiter is indented.
std::size_t margin(std::string_view text, std::uint32_t at);

Diagnostic mismatched_delimiter(const Delimiters::Unmatched& unmatched);
// At a closing delimiter with no group open; takes the unmatched ones that
// it explains.
Diagnostic unexpected_close(std::string_view text, ByteRange close, proc_macro::Delimiter delimiter,
                            Delimiters& delimiters);
// At the end of the text with groups open.
Diagnostic unclosed_delimiter(std::string_view text, const Delimiters& delimiters);

}  // namespace source::lex_errors
