// Unicode character classes for the source lexer, generated from the
// Unicode data the Rust compiler uses (see tools/gen_unicode_tables.py).
#pragma once

namespace proc_macro::unicode {

bool is_xid_start(char32_t c) noexcept;
bool is_xid_continue(char32_t c) noexcept;
bool is_grapheme_extend(char32_t c) noexcept;
// Emoji characters: not identifier characters, but an identifier error of their own.
bool is_emoji(char32_t c) noexcept;
// Characters `char::escape_debug` writes as `\u{...}` (besides grapheme extenders).
bool is_not_printable(char32_t c) noexcept;

}  // namespace proc_macro::unicode
