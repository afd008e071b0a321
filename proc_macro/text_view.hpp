// Borrowed text: a pointer and a length, what std::string_view is to the
// rest of the code. The library's own so that no file of the proc macro
// includes <string_view>: in C++20 mode it brings libstdc++'s ranges and
// iterator concepts, which every translation unit would parse again. With
// <vector> and <span> (Vector and Slice here) it was two fifths of each
// unit's compile, its templates' instances included.
//
// Any text with data() and size() converts to it (std::string, std::string_view,
// Text), and it converts to std::string_view where that header is included,
// so code outside the library keeps its own types.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace proc_macro {

namespace detail {

// Whether S holds contiguous chars behind data() and size().
template <class S, class = void>
inline constexpr bool is_text_like = false;
template <class S>
inline constexpr bool is_text_like<S, std::void_t<decltype(static_cast<const char*>(std::declval<const S&>().data())),
                                                  decltype(static_cast<std::size_t>(std::declval<const S&>().size()))>> =
    true;

// Whether V is a standard string view: trivially copyable, with a traits_type.
template <class V, class = void>
inline constexpr bool is_std_view = false;
template <class V>
inline constexpr bool is_std_view<V, std::void_t<typename V::traits_type>> =
    std::is_trivially_copyable_v<V> && std::is_constructible_v<V, const char*, std::size_t>;

}  // namespace detail

// A range that does not fit its text: the library's own fault, thrown as an
// internal error (defined in token_stream.cpp, which knows the error type).
[[noreturn]] void out_of_range(const char* what);

class TextView {
 public:
  using value_type = char;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr TextView() noexcept = default;
  constexpr TextView(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}
  constexpr TextView(const char* text) noexcept : data_(text), size_(length(text)) {}
  template <class S, std::enable_if_t<detail::is_text_like<S> && !std::is_same_v<S, TextView>, int> = 0>
  constexpr TextView(const S& text) noexcept : data_(text.data()), size_(text.size()) {}

  template <class V, std::enable_if_t<detail::is_std_view<V>, int> = 0>
  constexpr operator V() const noexcept {
    return V(data_, size_);
  }

  constexpr const char* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr const char* begin() const noexcept { return data_; }
  constexpr const char* end() const noexcept { return data_ + size_; }
  // Unchecked, as std::string_view's.
  constexpr char operator[](std::size_t i) const noexcept { return data_[i]; }
  constexpr char front() const noexcept { return data_[0]; }
  constexpr char back() const noexcept { return data_[size_ - 1]; }

  // The text from `pos`, at most `count` bytes of it; `pos` past the end is
  // the library's fault.
  constexpr TextView substr(std::size_t pos, std::size_t count = npos) const {
    if (pos > size_) out_of_range("TextView::substr");
    return {data_ + pos, count < size_ - pos ? count : size_ - pos};
  }
  constexpr void remove_prefix(std::size_t n) noexcept {
    data_ += n;
    size_ -= n;
  }
  constexpr void remove_suffix(std::size_t n) noexcept { size_ -= n; }

  constexpr bool starts_with(TextView prefix) const noexcept {
    return prefix.size_ <= size_ && TextView(data_, prefix.size_) == prefix;
  }
  constexpr bool starts_with(char c) const noexcept { return size_ != 0 && data_[0] == c; }
  constexpr bool ends_with(TextView suffix) const noexcept {
    return suffix.size_ <= size_ && TextView(data_ + size_ - suffix.size_, suffix.size_) == suffix;
  }

  constexpr std::size_t find(char c, std::size_t pos = 0) const noexcept {
    for (std::size_t i = pos; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }
  constexpr std::size_t find(TextView needle, std::size_t pos = 0) const noexcept {
    for (std::size_t i = pos; i <= size_ && needle.size_ <= size_ - i; ++i) {
      if (TextView(data_ + i, needle.size_) == needle) return i;
    }
    return npos;
  }
  constexpr std::size_t rfind(char c) const noexcept {
    for (std::size_t i = size_; i > 0; --i) {
      if (data_[i - 1] == c) return i - 1;
    }
    return npos;
  }
  constexpr std::size_t find_first_of(TextView set, std::size_t pos = 0) const noexcept {
    for (std::size_t i = pos; i < size_; ++i) {
      if (set.find(data_[i]) != npos) return i;
    }
    return npos;
  }
  constexpr std::size_t find_first_not_of(char c, std::size_t pos = 0) const noexcept {
    for (std::size_t i = pos; i < size_; ++i) {
      if (data_[i] != c) return i;
    }
    return npos;
  }
  constexpr std::size_t find_first_not_of(TextView set, std::size_t pos = 0) const noexcept {
    for (std::size_t i = pos; i < size_; ++i) {
      if (set.find(data_[i]) == npos) return i;
    }
    return npos;
  }

  friend constexpr bool operator==(TextView a, TextView b) noexcept {
    if (a.size_ != b.size_) return false;
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < a.size_; ++i) {
        if (a.data_[i] != b.data_[i]) return false;
      }
      return true;
    }
    return a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0;
  }
  // Exact for other text types, so that comparing with a std::string_view is
  // not ambiguous between this type's conversions and the standard's.
  template <class S, std::enable_if_t<detail::is_text_like<S> && !std::is_same_v<S, TextView>, int> = 0>
  friend constexpr bool operator==(TextView a, const S& b) noexcept {
    return a == TextView(b);
  }
  // Byte order, shorter first on a common prefix (std::string_view's order).
  friend constexpr bool operator<(TextView a, TextView b) noexcept {
    const std::size_t common = a.size_ < b.size_ ? a.size_ : b.size_;
    for (std::size_t i = 0; i < common; ++i) {
      const auto x = static_cast<unsigned char>(a.data_[i]);
      const auto y = static_cast<unsigned char>(b.data_[i]);
      if (x != y) return x < y;
    }
    return a.size_ < b.size_;
  }

 private:
  static constexpr std::size_t length(const char* text) noexcept {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
  }

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace proc_macro
