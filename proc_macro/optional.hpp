// Optional: a value or none. A flag and a union rather than std::optional:
// the library holds optionals of many types, and libstdc++'s layers of
// storage bases for each of them were 942 of the 3,313 functions of the proc
// macro's C++ as one unit at -O0; in their place this one cut the unit's
// compile by 5% (9.64 to 9.16 billion instructions at -Og). The same reason
// as src/foundation/result.hpp's for std::variant.
//
// Copying and moving are trivial when T's are, so an Optional<Span> or an
// Optional<std::uint16_t> stays trivially copyable. Reading an empty one is
// an internal error, never undefined behaviour.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "proc_macro/internal_error.hpp"

namespace proc_macro {

// The empty value, for `return none;` and `Optional<T> x = none;`.
struct None {
  explicit constexpr None(int) noexcept {}
};
inline constexpr None none{0};

namespace detail {

// The storage and its special members: implicit (so trivial) for a
// trivially copyable T, written out for any other.
template <class T, bool = std::is_trivially_copyable_v<T>>
class OptionalStorage {
 protected:
  constexpr OptionalStorage() noexcept : empty_() {}
  void destroy() noexcept { engaged_ = false; }

  bool engaged_ = false;
  union {
    char empty_;
    T value_;
  };
};

template <class T>
class OptionalStorage<T, false> {
 protected:
  OptionalStorage() noexcept : empty_() {}
  OptionalStorage(const OptionalStorage& other) {
    if (other.engaged_) construct(other.value_);
  }
  OptionalStorage(OptionalStorage&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (other.engaged_) construct(std::move(other.value_));
  }
  OptionalStorage& operator=(const OptionalStorage& other) {
    if (this != &other) {
      destroy();
      if (other.engaged_) construct(other.value_);
    }
    return *this;
  }
  OptionalStorage& operator=(OptionalStorage&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      destroy();
      if (other.engaged_) construct(std::move(other.value_));
    }
    return *this;
  }
  ~OptionalStorage() { destroy(); }

  template <class... Args>
  void construct(Args&&... args) {
    ::new (static_cast<void*>(&value_)) T(std::forward<Args>(args)...);
    engaged_ = true;
  }
  void destroy() noexcept {
    if (engaged_) {
      engaged_ = false;
      value_.~T();
    }
  }

  bool engaged_ = false;
  union {
    char empty_;
    T value_;
  };
};

}  // namespace detail

template <class T>
class Optional : private detail::OptionalStorage<T> {
 public:
  constexpr Optional() noexcept = default;
  constexpr Optional(None) noexcept {}
  // From a value or from what converts to one (a Result<T, E> from a T or an E).
  template <class U = T>
    requires(std::is_convertible_v<U &&, T> && !std::is_same_v<std::remove_cvref_t<U>, Optional> &&
             !std::is_same_v<std::remove_cvref_t<U>, None>)
  Optional(U&& value) {
    emplace(std::forward<U>(value));
  }

  bool has_value() const noexcept { return this->engaged_; }
  explicit operator bool() const noexcept { return this->engaged_; }

  T& operator*() & { return check(), this->value_; }
  const T& operator*() const& { return check(), this->value_; }
  T&& operator*() && { return check(), std::move(this->value_); }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

  T value_or(T fallback) const& { return this->engaged_ ? this->value_ : fallback; }

  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    ::new (static_cast<void*>(&this->value_)) T(std::forward<Args>(args)...);
    this->engaged_ = true;
    return this->value_;
  }
  void reset() noexcept { this->destroy(); }

  // Used only where T has `==` (records compared in tests).
  friend bool operator==(const Optional& a, const Optional& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
  }

 private:
  void check() const {
    if (!this->engaged_) unreachable("an empty optional was read");
  }
};

}  // namespace proc_macro
