/*
 * Builds, copies, moves and destroys token trees, grows the text they hold and throws internal
 * errors. A TokenTree is a tag over a union, so its special members switch on the tag to build or
 * destroy the one live member. Group contents sit in a counted box; a stream's destructor moves
 * the boxes it alone owns into a work list, so deep nesting uses heap rather than call stack.
 * Failed range checks go through out_of_range and unreachable to throw InternalError.
 */
#include "proc_macro/token_stream.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "proc_macro/internal_error.hpp"
#include "proc_macro/token_sink.hpp"

namespace proc_macro {

namespace {

// Moves out the contents of every group in `trees` that nothing else shares,
// so that dropping them happens here, one level at a time, not recursively.
void detach_unshared(Vector<TokenTree>& trees, Vector<detail::Shared<TokenStream>>& pending,
                     auto&& stream_of) noexcept {
  for (TokenTree& tree : trees) {
    detail::Shared<TokenStream>* stream = stream_of(tree);
    // Contents with other owners stay put: dropping this tree only lowers their count.
    if (stream == nullptr || stream->get_if_unique() == nullptr) continue;
    try {
      pending.push_back(std::move(*stream));
    } catch (const std::bad_alloc&) {
      return;  // out of memory: the rest is dropped recursively, as usual
    }
  }
}

}  // namespace

Text& Text::append(TextView text) {
  // resize and a copy rather than a range insert, which g++ 12 at -O3 warns
  // about as an overflow it cannot rule out (-Wstringop-overflow).
  const std::size_t size = bytes_.size();
  bytes_.resize(size + text.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(bytes_.data() + size, text.data(), text.size());
  return *this;
}

void Text::push_back(char c) { bytes_.push_back(c); }

void Text::reserve(std::size_t size) { bytes_.reserve(size); }

Text& Text::append_magnitude(std::uint64_t value) {
  char digits[20];  // of the largest 64-bit value, written from the end
  char* const end = digits + sizeof digits;
  char* first = end;
  // Runs at least once, so 0 gives "0"; 305 is written as 5, 0, 3 from the end backwards.
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return append({first, static_cast<std::size_t>(end - first)});
}

TokenStream::TokenStream(TokenTree tree) { trees_.push_back(std::move(tree)); }

TokenStream::~TokenStream() {
  // The private members are reached from here because TokenStream is a friend of both TokenTree
  // and Group; the free helper is not.
  auto stream_of = [](TokenTree& tree) -> detail::Shared<TokenStream>* {
    return tree.kind_ == TokenTree::Kind::Group ? &tree.group_.stream_ : nullptr;
  };
  Vector<detail::Shared<TokenStream>> pending;
  detach_unshared(trees_, pending, stream_of);
  while (!pending.empty()) {
    detail::Shared<TokenStream> stream = std::move(pending.back());
    pending.pop_back();
    // Never null: only sole-owner boxes are queued, and moving one keeps its count at 1. Its inner
    // groups must move to pending before `stream` dies at the end of this pass, or its destructor
    // would have nested contents to drop.
    detach_unshared(stream.get_if_unique()->trees_, pending, stream_of);
  }
}

void TokenStream::push(TokenTree tree) {
  // Most streams the macros build hold a handful of trees: start with room
  // for several rather than growing one, two, four.
  if (trees_.capacity() == 0) trees_.reserve(8);
  trees_.push_back(std::move(tree));
}

void TokenStream::extend(TokenStream other) {
  // An empty stream takes over the other's storage instead of moving trees one by one.
  if (trees_.empty()) {
    trees_ = std::move(other.trees_);
    return;
  }
  trees_.reserve(trees_.size() + other.trees_.size());
  for (TokenTree& tree : other.trees_) trees_.push_back(std::move(tree));
}

// Even an empty stream gets its own box, so stream() can dereference without a check until the
// group is moved from.
Group::Group(Delimiter delimiter, TokenStream stream)
    : delimiter_(delimiter), stream_(std::move(stream)) {}

const TokenStream& Group::stream() const noexcept { return *stream_.get(); }

// Makes a new box, so copies of this group taken earlier keep their old text.
void Group::set_source_text(TextView text) { source_text_ = detail::Shared<Text>(Text(text)); }

TokenTree::TokenTree(Group group) : kind_(Kind::Group) { ::new (&group_) Group(std::move(group)); }
TokenTree::TokenTree(Ident ident) : kind_(Kind::Ident) { ::new (&ident_) Ident(std::move(ident)); }
TokenTree::TokenTree(Punct punct) noexcept : kind_(Kind::Punct) { ::new (&punct_) Punct(punct); }
TokenTree::TokenTree(Literal literal) : kind_(Kind::Literal) { ::new (&literal_) Literal(std::move(literal)); }

TokenTree::TokenTree(const TokenTree& other) : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Group: ::new (&group_) Group(other.group_); break;
    case Kind::Ident: ::new (&ident_) Ident(other.ident_); break;
    case Kind::Punct: ::new (&punct_) Punct(other.punct_); break;
    case Kind::Literal: ::new (&literal_) Literal(other.literal_); break;
  }
}

// The source keeps its tag and a moved-from member, which its own destructor still destroys.
TokenTree::TokenTree(TokenTree&& other) noexcept : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Group: ::new (&group_) Group(std::move(other.group_)); break;
    case Kind::Ident: ::new (&ident_) Ident(std::move(other.ident_)); break;
    case Kind::Punct: ::new (&punct_) Punct(other.punct_); break;
    case Kind::Literal: ::new (&literal_) Literal(std::move(other.literal_)); break;
  }
}

TokenTree& TokenTree::operator=(const TokenTree& other) {
  // Copies into a temporary first, so a copy that throws leaves this tree unchanged.
  if (this != &other) *this = TokenTree(other);
  return *this;
}

TokenTree& TokenTree::operator=(TokenTree&& other) noexcept {
  if (this != &other) {
    // Between here and the placement new no member is live, which is why the move constructor must
    // not throw.
    destroy();
    ::new (this) TokenTree(std::move(other));
  }
  return *this;
}

TokenTree::~TokenTree() { destroy(); }

void TokenTree::destroy() noexcept {
  switch (kind_) {
    case Kind::Group: group_.~Group(); break;
    case Kind::Ident: ident_.~Ident(); break;
    case Kind::Punct: break;
    case Kind::Literal: literal_.~Literal(); break;
  }
}

Span TokenTree::span() const noexcept {
  switch (kind_) {
    case Kind::Group: return group_.span();
    case Kind::Ident: return ident_.span();
    case Kind::Punct: return punct_.span();
    case Kind::Literal: return literal_.span();
  }
  return Span::call_site();
}

void TokenTree::set_span(Span span) noexcept {
  switch (kind_) {
    case Kind::Group: group_.set_span(span); break;
    case Kind::Ident: ident_.set_span(span); break;
    case Kind::Punct: punct_.set_span(span); break;
    case Kind::Literal: literal_.set_span(span); break;
  }
}

// Text adds no terminator itself; the final '\0' lets what() return the bytes as a C string.
InternalError::InternalError(TextView what) { message_.append(internal_error_prefix).append(what).push_back('\0'); }

const char* InternalError::what() const noexcept { return TextView(message_).data(); }

void unreachable(TextView what) { throw InternalError(what); }

// For "Slice::first" the message ends in "Slice::first out of range".
void out_of_range(const char* what) { unreachable(Text(TextView(what)).append(" out of range")); }

}  // namespace proc_macro
