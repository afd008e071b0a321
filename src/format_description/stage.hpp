// What every stage of the format-description compiler shares: the language
// version, the decoded bytes, positions in them, the stage error and the
// nesting limit.
//
// Every position is a byte index into the decoded description. The macro
// reports every error over the whole string literal; an error also keeps the
// bytes it is about, for tools that show more than the compiler's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/span.hpp"
#include "proc_macro/text_view.hpp"
#include "src/foundation/result.hpp"

namespace zendal_macros::format_description {

using proc_macro::none;
using proc_macro::Optional;
using proc_macro::Slice;
using proc_macro::TextView;

enum class FormatDescriptionVersion : std::uint8_t { V1, V2 };

// An error of a format-description stage. The macro reports it over the
// whole string literal; the offending bytes and, for a name, key or value
// that matches none of its words, those words, go no further than the stage
// result.
struct StageError {
  TextView message;  // static text
  proc_macro::Span literal_span;
  std::uint32_t first_byte = 0, last_byte = 0;  // inclusive, as in `ByteRange`
  Slice<const TextView> candidates = {};
};

template <class T>
using StageResult = zendal_macros::Result<T, StageError>;

// The decoded description, or a part of it.
using Bytes = Slice<const std::uint8_t>;

// How deeply brackets may nest: `[optional [...]]` is two levels, and a
// component inside it a third. Parsing, resolution, conversion and emission
// recurse once per level, so deeper input is rejected before any of them
// runs, and the stack they need stays well within the compiler's macro
// thread (the nesting test measures how much).
inline constexpr std::size_t max_nesting_depth = 512;
inline constexpr TextView nesting_too_deep = "brackets nested too deeply (the limit is 512 levels)";

namespace detail {
// Whether `text` contains the decimal digits of `n`, so the message and the
// limit cannot drift apart.
constexpr bool mentions(TextView text, std::size_t n) {
  char digits[20] = {};
  std::size_t length = 0;
  do {
    digits[length++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (std::size_t i = 0; i < length / 2; ++i) std::swap(digits[i], digits[length - 1 - i]);
  return text.find(TextView(digits, length)) != TextView::npos;
}
}  // namespace detail
static_assert(detail::mentions(nesting_too_deep, max_nesting_depth));

// Discards a syntax element whose position no later stage keeps.
template <class T>
constexpr void unused(T&&) noexcept {}

struct ByteRange;

// A byte of the decoded description.
struct Location {
  std::uint32_t byte;
  proc_macro::Span literal_span;

  constexpr ByteRange to(Location end) const noexcept;
  constexpr Location offset(std::uint32_t n) const noexcept { return {byte + n, literal_span}; }
  constexpr StageError error(TextView message) const noexcept { return {message, literal_span, byte, byte}; }
  friend constexpr bool operator==(const Location&, const Location&) noexcept = default;
};

// A range of the decoded description; both ends are inclusive.
struct ByteRange {
  Location start, end;

  // Up to the byte before offset `pos` from the start.
  constexpr ByteRange shrink_to_before(std::uint32_t pos) const noexcept {
    return {start, Location{start.byte + pos - 1, start.literal_span}};
  }
  // From the byte after offset `pos` from the start.
  constexpr ByteRange shrink_to_after(std::uint32_t pos) const noexcept {
    return {Location{start.byte + pos + 1, start.literal_span}, end};
  }
  constexpr StageError error(TextView message, Slice<const TextView> candidates = {}) const noexcept {
    return {message, start.literal_span, start.byte, end.byte, candidates};
  }
  friend constexpr bool operator==(const ByteRange&, const ByteRange&) noexcept = default;
};

constexpr ByteRange Location::to(Location end) const noexcept { return {*this, end}; }

// A value with the range of the description it was read from.
template <class T>
struct Spanned {
  T value;
  ByteRange span;

  const T& operator*() const noexcept { return value; }
  const T* operator->() const noexcept { return &value; }
};

template <class T>
Spanned<T> spanned(T value, ByteRange span) {
  return {std::move(value), span};
}

}  // namespace zendal_macros::format_description
