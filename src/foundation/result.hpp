// Result: a value or the error that prevented it. Failures are values here;
// only broken internal invariants throw (see internal_error.hpp, `unreachable`).
//
// A flag and a union rather than std::variant: every parser returns one of
// these for its own T, and std::variant's machinery (storage bases, visitation
// tables) was the largest share of the library's compile time.
#pragma once

#include <new>
#include <utility>

#include "src/foundation/internal_error.hpp"

namespace zendal_macros {

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true) { ::new (&value_) T(std::move(value)); }
  Result(E error) : ok_(false) { ::new (&error_) E(std::move(error)); }
  Result(const Result& other) : ok_(other.ok_) {
    if (ok_) {
      ::new (&value_) T(other.value_);
    } else {
      ::new (&error_) E(other.error_);
    }
  }
  Result(Result&& other) noexcept : ok_(other.ok_) {
    if (ok_) {
      ::new (&value_) T(std::move(other.value_));
    } else {
      ::new (&error_) E(std::move(other.error_));
    }
  }
  Result& operator=(Result other) noexcept {
    destroy();
    ::new (this) Result(std::move(other));
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const noexcept { return ok_; }
  explicit operator bool() const noexcept { return ok_; }

  // Reading the side that is not there is an internal error, never undefined.
  T& value() & { return check_value(), value_; }
  const T& value() const& { return check_value(), value_; }
  T&& value() && { return check_value(), std::move(value_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { return check_error(), error_; }
  const E& error() const& { return check_error(), error_; }
  E&& error() && { return check_error(), std::move(error_); }

 private:
  void check_value() const {
    if (!ok_) unreachable("the value of a failed result was read");
  }
  void check_error() const {
    if (ok_) unreachable("the error of a successful result was read");
  }
  void destroy() noexcept {
    if (ok_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }

  bool ok_;
  union {
    T value_;
    E error_;
  };
};

}  // namespace zendal_macros
