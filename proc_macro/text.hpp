// Owned text: what tokens and messages hold. A byte vector with the few
// operations the code needs, so that no file of the library includes
// <string>, which alone costs each translation unit about a third of what all
// its other standard headers do.
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>
#include <vector>

namespace proc_macro {

class Text {
 public:
  Text() noexcept = default;
  explicit Text(std::string_view text) { append(text); }

  Text& append(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  // The plain decimal digits of an integer, with a `-` when negative, under
  // every locale.
  template <class Int>
  Text& append_decimal(Int value) {
    char digits[24];  // 20 digits of a 64-bit value and a sign
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return append({digits, static_cast<std::size_t>(result.ptr - digits)});
  }
  template <class Int>
  static Text decimal(Int value) {
    Text text;
    text.append_decimal(value);
    return text;
  }
  // For utf8::append and byte-by-byte writers.
  using value_type = char;
  void push_back(char c) { bytes_.push_back(c); }
  void reserve(std::size_t size) { bytes_.reserve(size); }

  operator std::string_view() const noexcept { return {bytes_.data(), bytes_.size()}; }
  friend bool operator==(const Text& text, std::string_view other) noexcept { return std::string_view(text) == other; }

 private:
  std::vector<char> bytes_;
};

}  // namespace proc_macro
