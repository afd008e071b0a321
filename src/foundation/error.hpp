// The one error type of the macros and its compile_error! output.
#pragma once

#include <cstdint>
#include <type_traits>

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/token_stream.hpp"
#include "src/foundation/internal_error.hpp"
#include "src/foundation/result.hpp"

namespace zendal_macros {

using proc_macro::none;
using proc_macro::Optional;
using proc_macro::Slice;
using proc_macro::Span;
using proc_macro::Text;
using proc_macro::TextView;
using proc_macro::TokenStream;
using proc_macro::TokenTree;
using proc_macro::Vector;

// A message: static text (most messages) or owned text.
class Message {
 public:
  Message() noexcept = default;
  Message(TextView text) noexcept : static_(text) {}
  Message(const char* text) noexcept : static_(text) {}
  Message(Text text) : owned_(std::move(text)), is_owned_(true) {}
  // Any other owner of text (a std::string, say) would be kept as a view of
  // itself and dangle once it is gone: it is refused, to be passed as Text.
  // A standard string view is a view like TextView, and kept.
  template <class Owner>
    requires(std::is_class_v<Owner> && !std::is_same_v<Owner, TextView> && !std::is_same_v<Owner, Text> &&
             !proc_macro::detail::is_std_view<Owner>)
  Message(const Owner&) = delete;

  TextView text() const noexcept { return is_owned_ ? owned_ : static_; }

 private:
  TextView static_;
  Text owned_;
  bool is_owned_ = false;
};

// The kinds of error, as their parsers make them. `name` fields are static
// texts naming a component ("year", "month or ordinal").
struct MissingComponent {
  TextView name;
  Optional<Span> span_start, span_end;
};
struct InvalidComponent {
  TextView name;
  Text value;
  Optional<Span> span_start, span_end;
};
struct ExpectedStringLiteral {
  Optional<Span> span_start, span_end;
};
// At the input token found instead; its text is the message's.
struct UnexpectedToken {
  const TokenTree& tree;
};
struct UnexpectedEndOfInput {};
struct Custom {
  Message message;
  Optional<Span> span_start, span_end;
};

// One error of any kind: what its message needs, kept flat.
class Error {
 public:
  Error(MissingComponent e) : kind_(Kind::MissingComponent), name_(e.name), start_(e.span_start), end_(e.span_end) {}
  Error(InvalidComponent e)
      : kind_(Kind::InvalidComponent), name_(e.name), text_(std::move(e.value)), start_(e.span_start), end_(e.span_end) {}
  Error(ExpectedStringLiteral e) : kind_(Kind::ExpectedStringLiteral), start_(e.span_start), end_(e.span_end) {}
  Error(UnexpectedToken e);
  Error(UnexpectedEndOfInput) : kind_(Kind::UnexpectedEndOfInput) {}
  Error(Custom e) : kind_(Kind::Custom), text_(std::move(e.message)), start_(e.span_start), end_(e.span_end) {}

  // The message, with no prefix or trailing newline.
  Text to_string() const;
  // The first and last span of the error; without spans of its own, the invocation.
  Span span_start() const noexcept { return start_.value_or(Span::mixed_site()); }
  Span span_end() const noexcept { return end_.value_or(span_start()); }
  // `::core::compile_error!("message")`, the path and `!` at span_start, the
  // parenthesized message at span_end, so the compiler underlines the range.
  TokenStream to_compile_error() const;

 private:
  enum class Kind : std::uint8_t {
    MissingComponent,
    InvalidComponent,
    ExpectedStringLiteral,
    UnexpectedToken,
    UnexpectedEndOfInput,
    Custom
  };
  Kind kind_;
  TextView name_;          // the component's name
  Message text_;           // the invalid value, the token's text, or a custom message
  Optional<Span> start_, end_;
};

template <class T>
using MacroResult = Result<T, Error>;

}  // namespace zendal_macros
