// Spans, delimiters and spacing: the small value types of the token model.
#pragma once

#include <cstdint>

namespace proc_macro {

// An opaque position handle. Two values are fixed and need no context: the
// call site and the mixed site (both mean "the macro invocation"). Every other
// value belongs to the backend that made it: an index into the source map's
// table of byte ranges, or into the bridge's table of compiler spans.
class Span {
 public:
  static constexpr Span call_site() noexcept { return Span(0); }
  static constexpr Span mixed_site() noexcept { return Span(1); }

  // A backend span: `index` into that backend's own span table.
  static constexpr Span from_index(std::uint32_t index) noexcept { return Span(index + first_backend_raw); }
  static constexpr Span from_raw(std::uint32_t raw) noexcept { return Span(raw); }

  constexpr std::uint32_t raw() const noexcept { return raw_; }
  constexpr bool is_backend() const noexcept { return raw_ >= first_backend_raw; }
  // Only meaningful when is_backend().
  constexpr std::uint32_t index() const noexcept { return raw_ - first_backend_raw; }

  friend constexpr bool operator==(Span, Span) noexcept = default;

 private:
  static constexpr std::uint32_t first_backend_raw = 2;
  constexpr explicit Span(std::uint32_t raw) noexcept : raw_(raw) {}
  std::uint32_t raw_;
};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

// Joint: the punctuation character is immediately followed by another one
// (the first `:` of `::`). Alone: anything else.
enum class Spacing : std::uint8_t { Joint, Alone };

}  // namespace proc_macro
