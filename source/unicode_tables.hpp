// Unicode character classes for the source lexer, generated from the
// Unicode data the Rust compiler uses (see tools/gen_unicode_tables.py).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace source::unicode {

bool is_xid_start(char32_t c) noexcept;
bool is_xid_continue(char32_t c) noexcept;
bool is_grapheme_extend(char32_t c) noexcept;
// Emoji characters: not identifier characters, but an identifier error of their own.
bool is_emoji(char32_t c) noexcept;
// Characters `char::escape_debug` writes as `\u{...}` (besides grapheme extenders).
bool is_not_printable(char32_t c) noexcept;

// The full canonical decomposition of `c`; empty when `c` is its own, and for
// Hangul syllables, which decompose by formula.
std::u32string_view canonical_decomposition(char32_t c) noexcept;
// The primary composite of a pair, or 0 when there is none (Hangul aside).
char32_t canonical_composition(char32_t first, char32_t second) noexcept;
// 0 for a starter; otherwise ordered as the canonical combining classes.
std::uint8_t combining_class_rank(char32_t c) noexcept;

// `text` (valid UTF-8) in Normalization Form C, as the compiler keeps identifiers.
std::string nfc(std::string_view text);

}  // namespace source::unicode
