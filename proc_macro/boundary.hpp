// Every number that crosses the C boundary between the proc-macro crate and
// this library: the statuses of the C entry (bridge/c_abi.hpp) and every
// value of the wire format (proc_macro/wire.hpp). The C++ side takes its
// enumerations and codes from here, and the Rust side is generated from this
// file when the crate builds (build.rs writes `boundary.rs` into OUT_DIR,
// which bridge/lib.rs includes), so the two sides cannot disagree.
//
// It lives in the token layer, the lowest of ours: the token model's enums
// and the wire codec take their numbers from it and may use nothing above
// this layer, and the C boundary, which uses this layer anyway, takes its
// statuses from it.
//
// The form is fixed, for build.rs to read (build_support/boundary.rs): each
// value is one line
//
//   inline constexpr TYPE NAME = VALUE;
//
// with TYPE one of std::uint8_t, std::uint32_t, std::int32_t and VALUE a
// decimal or 0x-hexadecimal integer that fits it (a leading `-` for
// std::int32_t), or
//
//   inline constexpr char NAME[] = "TEXT";
//
// with TEXT of ASCII letters and digits; NAME is lower case, digits and `_`.
// A `//` comment may follow.
// build.rs reads exactly the lines that start with `inline constexpr`,
// refuses one that is not of these forms, and writes each as
// `pub const NAME: TYPE = VALUE;` with NAME in upper case (a text as a byte
// string). Every other line (comments, the checks below) is C++ only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace proc_macro::boundary {

// The status zendal_macros_v1_expand returns.
inline constexpr std::int32_t status_ok = 0;             // output: the expansion, an encoded token stream
inline constexpr std::int32_t status_panic = 1;          // output: a UTF-8 message for panic!()
inline constexpr std::int32_t status_out_of_memory = 2;  // no output
inline constexpr std::int32_t status_null_output = 3;    // `output` was null: nothing was done

// The first bytes of every buffer: the magic, then the version of the format.
inline constexpr char wire_magic[] = "ZMW";
inline constexpr std::uint8_t wire_version = 2;

// The tag that starts each tree.
inline constexpr std::uint8_t tag_group = 0;
inline constexpr std::uint8_t tag_ident = 1;
inline constexpr std::uint8_t tag_punct = 2;
inline constexpr std::uint8_t tag_literal = 3;

// A group's delimiter (Delimiter).
inline constexpr std::uint8_t delimiter_parenthesis = 0;
inline constexpr std::uint8_t delimiter_brace = 1;
inline constexpr std::uint8_t delimiter_bracket = 2;
inline constexpr std::uint8_t delimiter_none = 3;

// Whether a group carries the compiler's text of it.
inline constexpr std::uint8_t group_text_absent = 0;
inline constexpr std::uint8_t group_text_present = 1;

// A punctuation character's spacing (Spacing).
inline constexpr std::uint8_t spacing_joint = 0;
inline constexpr std::uint8_t spacing_alone = 1;

// How a literal was made (Literal::Kind): integers are rebuilt with the
// compiler's integer constructor, every other literal from its text.
inline constexpr std::uint8_t literal_integer = 0;
inline constexpr std::uint8_t literal_other = 1;

// Spans: two fixed values, then a backend's table of spans from
// span_first_index on (the bridge's table of the input's compiler spans).
// The top bit set means the mixed site's resolution at the place the other
// bits name (Span::located_at).
inline constexpr std::uint32_t span_call_site = 0;
inline constexpr std::uint32_t span_mixed_site = 1;
inline constexpr std::uint32_t span_first_index = 2;
inline constexpr std::uint32_t span_mixed_site_at_bit = 0x80000000;

// Whether no two of `values` are equal: the members of one field must be
// told apart. (bridge/lib.rs checks the same of the generated constants.)
template <class... T>
constexpr bool distinct(T... values) {
  const std::int64_t all[] = {static_cast<std::int64_t>(values)...};
  for (std::size_t i = 0; i < sizeof...(T); ++i) {
    for (std::size_t j = i + 1; j < sizeof...(T); ++j) {
      if (all[i] == all[j]) return false;
    }
  }
  return true;
}

static_assert(distinct(status_ok, status_panic, status_out_of_memory, status_null_output), "statuses");
static_assert(sizeof(wire_magic) == 4, "the magic is three bytes");
static_assert(distinct(tag_group, tag_ident, tag_punct, tag_literal), "tree tags");
static_assert(distinct(delimiter_parenthesis, delimiter_brace, delimiter_bracket, delimiter_none), "delimiters");
static_assert(distinct(group_text_absent, group_text_present), "group text flags");
static_assert(distinct(spacing_joint, spacing_alone), "spacings");
static_assert(distinct(literal_integer, literal_other), "literal kinds");
// The fixed spans lie below the table, and the resolution bit above every
// fixed value and the first index.
static_assert(distinct(span_call_site, span_mixed_site), "fixed spans");
static_assert(span_call_site < span_first_index && span_mixed_site < span_first_index, "fixed spans below the table");
static_assert((span_mixed_site_at_bit & (span_mixed_site_at_bit - 1)) == 0 && span_mixed_site_at_bit > span_first_index,
              "the resolution is one bit above the fixed spans");

}  // namespace proc_macro::boundary
