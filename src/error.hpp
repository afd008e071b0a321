// The one error type of the macros and its compile_error! output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proc_macro/token_stream.hpp"
#include "src/internal_error.hpp"
#include "src/result.hpp"

namespace zendal_macros {

using proc_macro::Span;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

// `name` fields are static texts naming a component ("year", "month or ordinal").
struct MissingComponent {
  std::string_view name;
  std::optional<Span> span_start, span_end;
};
struct InvalidComponent {
  std::string_view name;
  std::string value;
  std::optional<Span> span_start, span_end;
};
struct ExpectedStringLiteral {
  std::optional<Span> span_start, span_end;
};
struct UnexpectedToken {
  TokenTree tree;
};
struct UnexpectedEndOfInput {};
struct Custom {
  // Static text (most messages) or owned text.
  std::variant<std::string_view, std::string> message;
  std::optional<Span> span_start, span_end;

  std::string_view text() const noexcept {
    return std::visit([](const auto& m) { return std::string_view(m); }, message);
  }
};

class Error {
 public:
  using Variant =
      std::variant<MissingComponent, InvalidComponent, ExpectedStringLiteral, UnexpectedToken, UnexpectedEndOfInput, Custom>;

  Error(MissingComponent e) : value_(std::move(e)) {}
  Error(InvalidComponent e) : value_(std::move(e)) {}
  Error(ExpectedStringLiteral e) : value_(std::move(e)) {}
  Error(UnexpectedToken e) : value_(std::move(e)) {}
  Error(UnexpectedEndOfInput e) : value_(e) {}
  Error(Custom e) : value_(std::move(e)) {}

  const Variant& variant() const noexcept { return value_; }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value_); }

  // The message, with no prefix or trailing newline.
  std::string to_string() const;
  // The first and last span of the error; without spans of its own, the invocation.
  Span span_start() const;
  Span span_end() const;
  // `::core::compile_error!("message")`, the path and `!` at span_start, the
  // parenthesized message at span_end, so the compiler underlines the range.
  TokenStream to_compile_error() const;

 private:
  Variant value_;
};

template <class T>
using MacroResult = Result<T, Error>;

}  // namespace zendal_macros
