// The token model: the C++ counterpart of the compiler's proc_macro types,
// with the operations the macros use and their exact text form.
//
// Trees are values. A group shares its contents with its copies (copying a
// tree is O(1)), and dropping a deeply nested tree does not recurse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proc_macro/boundary.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/span.hpp"
#include "proc_macro/text.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro {

class TokenTree;

namespace detail {

// A value shared by copies through a count of its owners: how a group shares
// its contents and text. The count is not atomic: token trees never cross
// threads. Standing in for std::shared_ptr keeps <memory>, one of the
// costliest standard headers to parse, out of every file of the library.
template <class T>
class Shared {
 public:
  Shared() noexcept = default;
  explicit Shared(T value) : box_(new Box{std::move(value), 1}) {}
  Shared(const Shared& other) noexcept : box_(other.box_) {
    if (box_ != nullptr) ++box_->owners;
  }
  Shared(Shared&& other) noexcept : box_(other.box_) { other.box_ = nullptr; }
  Shared& operator=(Shared other) noexcept {
    Box* old = box_;
    box_ = other.box_;
    other.box_ = old;
    return *this;
  }
  ~Shared() {
    if (box_ != nullptr && --box_->owners == 0) delete box_;
  }

  const T* get() const noexcept { return box_ != nullptr ? &box_->value : nullptr; }
  // The value, for changing it, when this is its only owner; else nullptr.
  T* get_if_unique() noexcept { return box_ != nullptr && box_->owners == 1 ? &box_->value : nullptr; }

 private:
  struct Box {
    T value;
    std::size_t owners;
  };
  Box* box_ = nullptr;
};

}  // namespace detail

class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(TokenTree tree);
  TokenStream(const TokenStream&) = default;
  TokenStream(TokenStream&&) noexcept = default;
  TokenStream& operator=(const TokenStream&) = default;
  TokenStream& operator=(TokenStream&&) noexcept = default;
  ~TokenStream();

  void push(TokenTree tree);
  // Appends every tree of `other`, in order; groups stay single trees.
  void extend(TokenStream other);

  bool empty() const noexcept;
  std::size_t size() const noexcept;
  Slice<const TokenTree> trees() const noexcept;
  Vector<TokenTree>::const_iterator begin() const noexcept;
  Vector<TokenTree>::const_iterator end() const noexcept;
  // The top-level trees in order, taking them out of the stream.
  Vector<TokenTree> into_trees() && noexcept;

 private:
  friend class Group;
  Vector<TokenTree> trees_;
};

class Group {
 public:
  // A new group has the call-site span.
  Group(Delimiter delimiter, TokenStream stream);

  Delimiter delimiter() const noexcept { return delimiter_; }
  const TokenStream& stream() const noexcept;
  Span span() const noexcept { return span_; }
  // Sets the span of the delimiters; the contents keep theirs.
  void set_span(Span span) noexcept { span_ = span; }

  // The compiler's own printed text of a group that came from the compiler
  // (carried by the bridge) or from the source backend. When present it is
  // the group's text form; its contents may then be left out.
  void set_source_text(TextView text);
  const Text* source_text() const noexcept { return source_text_.get(); }

 private:
  friend class TokenStream;
  Delimiter delimiter_;
  Span span_ = Span::call_site();
  detail::Shared<TokenStream> stream_;  // never empty; never changed while shared
  detail::Shared<Text> source_text_;
};

class Ident {
 public:
  // `text` is the identifier as printed: its name, with `r#` for a raw one.
  Ident(TextView text, Span span) : text_(text), span_(span) {}

  TextView to_string() const noexcept { return text_; }
  Span span() const noexcept { return span_; }
  void set_span(Span span) noexcept { span_ = span; }

 private:
  Text text_;
  Span span_;
};

class Punct {
 public:
  // A new punctuation character has the call-site span.
  Punct(char ch, Spacing spacing) noexcept : ch_(ch), spacing_(spacing) {}

  char as_char() const noexcept { return ch_; }
  Spacing spacing() const noexcept { return spacing_; }
  Span span() const noexcept { return span_; }
  void set_span(Span span) noexcept { span_ = span; }
  friend bool operator==(const Punct& punct, char ch) noexcept { return punct.ch_ == ch; }

  // The character as text, valid while this Punct is.
  TextView to_string() const noexcept { return {&ch_, 1}; }

 private:
  char ch_;
  Spacing spacing_;
  Span span_ = Span::call_site();
};

class Literal {
 public:
  // How the literal was made; the bridge rebuilds integers with the
  // compiler's integer constructors and reads every other literal's text.
  // Numbered as the wire numbers it (proc_macro/boundary.hpp).
  enum class Kind : std::uint8_t { Integer = boundary::literal_integer, Other = boundary::literal_other };

  // Decimal literals without suffix; a negative value is written with its `-`.
  static Literal u8_unsuffixed(std::uint8_t value);
  static Literal i8_unsuffixed(std::int8_t value);
  static Literal u16_unsuffixed(std::uint16_t value);
  static Literal i32_unsuffixed(std::int32_t value);
  static Literal u32_unsuffixed(std::uint32_t value);
  static Literal usize_unsuffixed(std::size_t value);
  // Literals that read back as exactly the given contents. `contents` of a
  // string must be valid UTF-8.
  static Literal string(TextView contents);
  static Literal byte_string(Slice<const std::uint8_t> contents);
  // A literal with the given source text, as a backend lexed it (or the wire
  // carried it, with the kind it was made as).
  static Literal from_source(TextView text, Span span, Kind kind = Kind::Other);

  // The literal exactly as written: digits, underscores, suffix, quotes, escapes.
  TextView to_string() const noexcept { return text_; }
  Kind kind() const noexcept { return kind_; }
  Span span() const noexcept { return span_; }
  void set_span(Span span) noexcept { span_ = span; }

 private:
  Literal(Text text, Kind kind, Span span) : text_(std::move(text)), kind_(kind), span_(span) {}
  Text text_;
  Kind kind_;
  Span span_;
};

class TokenTree {
 public:
  TokenTree(Group group);
  TokenTree(Ident ident);
  TokenTree(Punct punct) noexcept;
  TokenTree(Literal literal);
  TokenTree(const TokenTree& other);
  TokenTree(TokenTree&& other) noexcept;
  TokenTree& operator=(const TokenTree& other);
  TokenTree& operator=(TokenTree&& other) noexcept;
  ~TokenTree();

  const Group* as_group() const noexcept { return kind_ == Kind::Group ? &group_ : nullptr; }
  const Ident* as_ident() const noexcept { return kind_ == Kind::Ident ? &ident_ : nullptr; }
  const Punct* as_punct() const noexcept { return kind_ == Kind::Punct ? &punct_ : nullptr; }
  const Literal* as_literal() const noexcept { return kind_ == Kind::Literal ? &literal_ : nullptr; }

  Span span() const noexcept;
  // On a group this sets the delimiter span only.
  void set_span(Span span) noexcept;

 private:
  friend class TokenStream;
  // A tag and a union rather than std::variant, which costs far more to
  // compile in every file that includes this one. The special members are
  // defined once, in token_stream.cpp.
  enum class Kind : std::uint8_t { Group, Ident, Punct, Literal };
  void destroy() noexcept;

  Kind kind_;
  union {
    Group group_;
    Ident ident_;
    Punct punct_;
    Literal literal_;
  };
};

// TokenStream's members that need TokenTree complete.
inline bool TokenStream::empty() const noexcept { return trees_.empty(); }
inline std::size_t TokenStream::size() const noexcept { return trees_.size(); }
inline Slice<const TokenTree> TokenStream::trees() const noexcept { return trees_; }
inline Vector<TokenTree>::const_iterator TokenStream::begin() const noexcept { return trees_.begin(); }
inline Vector<TokenTree>::const_iterator TokenStream::end() const noexcept { return trees_.end(); }
inline Vector<TokenTree> TokenStream::into_trees() && noexcept { return std::move(trees_); }

}  // namespace proc_macro
