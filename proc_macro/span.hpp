// Spans, delimiters and spacing: the small value types of the token model.
#pragma once

#include <cstdint>

#include "proc_macro/boundary.hpp"

namespace proc_macro {

// An opaque position handle. Two values are fixed and need no context: the
// call site and the mixed site (both mean "the macro invocation"). Every other
// value belongs to the backend that made it: an index into the source map's
// table of byte ranges, or into the bridge's table of compiler spans.
//
// A span has a location (where a diagnostic points) and a resolution (where
// the names it carries are looked up). A backend span resolves where its
// token was written; `Span::mixed_site().located_at(span)` resolves as the
// macro's own code does while pointing at `span`'s place.
class Span {
 public:
  static constexpr Span call_site() noexcept { return Span(boundary::span_call_site); }
  static constexpr Span mixed_site() noexcept { return Span(boundary::span_mixed_site); }

  // A backend span: `index` into that backend's own span table.
  static constexpr Span from_index(std::uint32_t index) noexcept { return Span(index + first_backend_raw); }
  // The wire's form: the location's raw value, with the top bit set for a
  // mixed-site resolution at another place.
  static constexpr Span from_raw(std::uint32_t raw) noexcept { return Span(raw); }

  // This span's resolution at `other`'s location. Only the mixed site's
  // resolution is told apart from a location's own: any other span gives
  // `other`'s location, and at the invocation itself the mixed site is itself.
  constexpr Span located_at(Span other) const noexcept {
    const Span place = other.location();
    if (!resolves_at_mixed_site()) return place;
    return place.is_backend() ? Span(place.raw_ | mixed_site_at_bit) : mixed_site();
  }

  constexpr std::uint32_t raw() const noexcept { return raw_; }
  // Where a diagnostic at this span points: the span without its resolution.
  constexpr Span location() const noexcept { return Span(raw_ & ~mixed_site_at_bit); }
  constexpr bool resolves_at_mixed_site() const noexcept {
    return raw_ == mixed_site().raw_ || (raw_ & mixed_site_at_bit) != 0;
  }
  constexpr bool is_backend() const noexcept { return location().raw_ >= first_backend_raw; }
  // Only meaningful when is_backend(): the location's index.
  constexpr std::uint32_t index() const noexcept { return location().raw_ - first_backend_raw; }

  friend constexpr bool operator==(Span, Span) noexcept = default;

 private:
  static constexpr std::uint32_t first_backend_raw = boundary::span_first_index;
  static constexpr std::uint32_t mixed_site_at_bit = boundary::span_mixed_site_at_bit;
  constexpr explicit Span(std::uint32_t raw) noexcept : raw_(raw) {}
  std::uint32_t raw_;
};

// The members' numbers are the wire's (proc_macro/boundary.hpp), which the
// wire codec writes and reads by casting.
enum class Delimiter : std::uint8_t {
  Parenthesis = boundary::delimiter_parenthesis,
  Brace = boundary::delimiter_brace,
  Bracket = boundary::delimiter_bracket,
  None = boundary::delimiter_none,
};

// Joint: the punctuation character is immediately followed by another one
// (the first `:` of `::`). Alone: anything else. Numbered as Delimiter is.
enum class Spacing : std::uint8_t { Joint = boundary::spacing_joint, Alone = boundary::spacing_alone };

}  // namespace proc_macro
