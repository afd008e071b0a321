#include "proc_macro/token_stream.hpp"

#include <new>
#include <utility>

#include "proc_macro/printer.hpp"

namespace proc_macro {

namespace {

// Moves out the contents of every group in `trees` that nothing else shares,
// so that dropping them happens here, one level at a time, not recursively.
void detach_unshared(std::vector<TokenTree>& trees, std::vector<std::shared_ptr<TokenStream>>& pending,
                     auto&& stream_of) noexcept {
  for (TokenTree& tree : trees) {
    std::shared_ptr<TokenStream>* stream = stream_of(tree);
    if (stream == nullptr || stream->use_count() != 1) continue;
    try {
      pending.push_back(std::move(*stream));
    } catch (const std::bad_alloc&) {
      return;  // out of memory: the rest is dropped recursively, as usual
    }
  }
}

}  // namespace

TokenStream::TokenStream(TokenTree tree) { trees_.push_back(std::move(tree)); }

TokenStream::~TokenStream() {
  auto stream_of = [](TokenTree& tree) -> std::shared_ptr<TokenStream>* {
    auto* group = std::get_if<Group>(&tree.value_);
    return group == nullptr ? nullptr : &group->stream_;
  };
  std::vector<std::shared_ptr<TokenStream>> pending;
  detach_unshared(trees_, pending, stream_of);
  while (!pending.empty()) {
    std::shared_ptr<TokenStream> stream = std::move(pending.back());
    pending.pop_back();
    detach_unshared(stream->trees_, pending, stream_of);
  }
}

void TokenStream::push(TokenTree tree) {
  // Most streams the macros build hold a handful of trees: start with room
  // for several rather than growing one, two, four.
  if (trees_.capacity() == 0) trees_.reserve(8);
  trees_.push_back(std::move(tree));
}

void TokenStream::extend(TokenStream other) {
  if (trees_.empty()) {
    trees_ = std::move(other.trees_);
    return;
  }
  trees_.reserve(trees_.size() + other.trees_.size());
  for (TokenTree& tree : other.trees_) trees_.push_back(std::move(tree));
}

std::string TokenStream::to_string() const { return print_stream(*this); }

Group::Group(Delimiter delimiter, TokenStream stream)
    : delimiter_(delimiter), stream_(std::make_shared<TokenStream>(std::move(stream))) {}

const TokenStream& Group::stream() const noexcept { return *stream_; }

void Group::set_source_text(std::string text) {
  source_text_ = std::make_shared<const std::string>(std::move(text));
}

std::string Group::to_string() const {
  if (source_text_ != nullptr) return *source_text_;
  return print_group(*this);
}

Span TokenTree::span() const noexcept {
  return std::visit([](const auto& tree) { return tree.span(); }, value_);
}

void TokenTree::set_span(Span span) noexcept {
  std::visit([span](auto& tree) { tree.set_span(span); }, value_);
}

std::string TokenTree::to_string() const {
  return std::visit([](const auto& tree) -> std::string { return tree.to_string(); }, value_);
}

}  // namespace proc_macro
