// A borrowed run of values: a pointer and a count, what std::span is to the
// rest of the code, without <span> (see text_view.hpp for why). Named for
// what it is here because Span is the compiler's source location.
#pragma once

#include <cstddef>
#include <type_traits>

#include "proc_macro/text_view.hpp"

namespace proc_macro {

template <class T>
class Slice {
 public:
  using value_type = std::remove_cv_t<T>;
  using iterator = T*;
  using const_iterator = T*;

  constexpr Slice() noexcept = default;
  constexpr Slice(T* data, std::size_t size) noexcept : data_(data), size_(size) {}
  template <std::size_t N>
  constexpr Slice(T (&array)[N]) noexcept : data_(array), size_(N) {}
  // From a Slice<U> or any container of U with data() and size() (Vector,
  // std::vector, std::array) where a U* is a T*: Slice<const T> from T's.
  template <class C, std::enable_if_t<std::is_convertible_v<decltype(std::declval<C&>().data()), T*> &&
                                          !std::is_same_v<std::remove_cv_t<C>, Slice>,
                                      int> = 0>
  constexpr Slice(C& container) noexcept : data_(container.data()), size_(container.size()) {}
  template <class C, std::enable_if_t<std::is_convertible_v<decltype(std::declval<const C&>().data()), T*> &&
                                          !std::is_same_v<std::remove_cv_t<C>, Slice>,
                                      int> = 0>
  constexpr Slice(const C& container) noexcept : data_(container.data()), size_(container.size()) {}

  constexpr T* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr T* begin() const noexcept { return data_; }
  constexpr T* end() const noexcept { return data_ + size_; }
  // Unchecked, as std::span's.
  constexpr T& operator[](std::size_t i) const noexcept { return data_[i]; }
  constexpr T& front() const noexcept { return data_[0]; }
  constexpr T& back() const noexcept { return data_[size_ - 1]; }

  // Out-of-range counts are the library's fault.
  constexpr Slice first(std::size_t count) const {
    if (count > size_) out_of_range("Slice::first");
    return {data_, count};
  }
  constexpr Slice subspan(std::size_t offset) const {
    if (offset > size_) out_of_range("Slice::subspan");
    return {data_ + offset, size_ - offset};
  }
  constexpr Slice subspan(std::size_t offset, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) out_of_range("Slice::subspan");
    return {data_ + offset, count};
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace proc_macro
