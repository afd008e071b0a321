// Owned text: what tokens and messages hold. A byte vector with the few
// operations the code needs, so that no file of the library includes
// <string>, which every translation unit would parse again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace proc_macro {

class Text {
 public:
  Text() noexcept = default;
  explicit Text(std::string_view text) { append(text); }

  // Defined once, in token_stream.cpp: every file that called them inline
  // would compile its own copy of the vector's growth.
  Text& append(std::string_view text);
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

  operator std::string_view() const noexcept { return {bytes_.data(), bytes_.size()}; }
  friend bool operator==(const Text& text, std::string_view other) noexcept { return std::string_view(text) == other; }

 private:
  // The decimal digits of `value`: one writer for every integer type.
  Text& append_magnitude(std::uint64_t value);

  std::vector<char> bytes_;
};

}  // namespace proc_macro
