// A growable array: what std::vector is to the rest of the code, with the
// operations the library uses, without <vector> (see text_view.hpp for why).
//
// Elements must move without throwing (checked when the storage grows), so
// growing never leaves half-moved storage behind. A copy that throws, or an
// allocation that fails (std::bad_alloc), leaves the vector as it was.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace proc_macro {

template <class T>
class Vector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Vector() noexcept = default;
  // `count` value-initialised elements.
  explicit Vector(std::size_t count) {
    try {
      resize(count);
    } catch (...) {
      release();
      throw;
    }
  }
  Vector(std::initializer_list<T> values) : Vector(values.begin(), values.end()) {}
  // A copy of the values from `first` up to `last`, each converted to T.
  template <class U>
  Vector(U* first, U* last) {
    try {
      reserve(static_cast<std::size_t>(last - first));
      for (; first != last; ++first) emplace_back(*first);
    } catch (...) {
      release();  // a constructor that throws runs no destructor
      throw;
    }
  }
  Vector(const Vector& other) : Vector(other.begin(), other.end()) {}
  Vector(Vector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Vector& operator=(Vector other) noexcept {
    swap(other);
    return *this;
  }
  ~Vector() { release(); }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  // Unchecked, as std::vector's.
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) move_to(allocate(capacity), capacity);
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) {
      ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
    } else {
      // The new element first: an argument may be one of the elements.
      const std::size_t capacity = grown();
      T* storage = allocate(capacity);
      try {
        ::new (static_cast<void*>(storage + size_)) T(std::forward<Args>(args)...);
      } catch (...) {
        ::operator delete(storage);
        throw;
      }
      move_to(storage, capacity);
    }
    return data_[size_++];
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void pop_back() noexcept { data_[--size_].~T(); }

  // Value-initialised elements added, or the last ones dropped.
  void resize(std::size_t size) {
    reserve(size);
    while (size_ < size) emplace_back();
    while (size_ > size) pop_back();
  }
  void clear() noexcept {
    while (size_ > 0) pop_back();
  }
  void swap(Vector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  friend bool operator==(const Vector& a, const Vector& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (!(a.data_[i] == b.data_[i])) return false;
    }
    return true;
  }

 private:
  void release() noexcept {
    clear();
    ::operator delete(data_);
  }

  std::size_t grown() const noexcept { return capacity_ == 0 ? 4 : 2 * capacity_; }

  static T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  // Moves the elements into `storage` (room for `capacity`) and frees the old.
  void move_to(T* storage, std::size_t capacity) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>, "growing moves the elements and must not fail halfway");
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(storage + i)) T(std::move(data_[i]));
      data_[i].~T();
    }
    ::operator delete(data_);
    data_ = storage;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace proc_macro
