// Owned text: what tokens and messages hold. A byte vector with the few
// operations the code needs, so that no file of the library includes
// <string>, which every translation unit would parse again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "proc_macro/text_view.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro {

class Text {
 public:
  Text() noexcept = default;
  explicit Text(TextView text) { append(text); }

  // Defined once, in token_stream.cpp: every file that called them inline
  // would compile its own copy of the vector's growth.
  Text& append(TextView text);
  void push_back(char c);
  void reserve(std::size_t size);

  // The plain decimal digits of an integer, with a `-` when negative, the
  // same under every locale.
  template <class Int>
  Text& append_decimal(Int value) {
    static_assert(std::is_integral_v<Int> && sizeof(Int) <= sizeof(std::uint64_t));
    if constexpr (std::is_signed_v<Int>) {
      if (value < 0) {
        push_back('-');
        return append_magnitude(0 - static_cast<std::uint64_t>(value));  // also the most negative value
      }
    }
    return append_magnitude(static_cast<std::uint64_t>(value));
  }
  template <class Int>
  static Text decimal(Int value) {
    Text text;
    text.append_decimal(value);
    return text;
  }

  // With these, Text converts to TextView (and compares with any text) as
  // other text types do.
  const char* data() const noexcept { return bytes_.data(); }
  std::size_t size() const noexcept { return bytes_.size(); }
  // A std::string_view, where that header is included, as TextView gives it.
  template <class V, std::enable_if_t<detail::is_std_view<V>, int> = 0>
  operator V() const noexcept {
    return TextView(*this);
  }

  friend bool operator==(const Text& text, TextView other) noexcept { return TextView(text) == other; }
  template <class S, std::enable_if_t<detail::is_text_like<S> && !std::is_same_v<S, Text>, int> = 0>
  friend bool operator==(const Text& text, const S& other) noexcept {
    return TextView(text) == TextView(other);
  }

 private:
  // The decimal digits of `value`: one writer for every integer type.
  Text& append_magnitude(std::uint64_t value);

  Vector<char> bytes_;
};

}  // namespace proc_macro
