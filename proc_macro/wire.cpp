#include "proc_macro/wire.hpp"

#include <cstring>
#include <string_view>
#include <utility>

namespace proc_macro::wire {

namespace {

enum Tag : std::uint8_t { group_tag = 0, ident_tag = 1, punct_tag = 2, literal_tag = 3 };
constexpr char magic[3] = {'Z', 'M', 'W'};

class Writer {
 public:
  explicit Writer(std::size_t capacity) { bytes_.reserve(capacity); }
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u32(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    bytes_.insert(bytes_.end(), bytes, bytes + 4);
  }
  void text(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
  }
  std::vector<std::uint8_t> finish() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

void write_leaf(Writer& out, const TokenTree& tree) {
  if (const Ident* ident = tree.as_ident()) {
    out.u8(ident_tag);
    out.u32(ident->span().raw());
    out.text(ident->to_string());
  } else if (const Punct* punct = tree.as_punct()) {
    out.u8(punct_tag);
    out.u32(punct->span().raw());
    out.u8(static_cast<std::uint8_t>(punct->as_char()));
    out.u8(static_cast<std::uint8_t>(punct->spacing()));
  } else if (const Literal* literal = tree.as_literal()) {
    out.u8(literal_tag);
    out.u32(literal->span().raw());
    out.u8(static_cast<std::uint8_t>(literal->kind()));
    out.text(literal->to_string());
  }
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool u8(std::uint8_t& value) {
    if (position_ + 1 > bytes_.size()) return false;
    value = bytes_[position_++];
    return true;
  }
  bool u32(std::uint32_t& value) {
    if (bytes_.size() - position_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes_[position_++]} << (8 * i);
    return true;
  }
  bool text(std::string& value) {
    std::uint32_t length = 0;
    if (!u32(length) || bytes_.size() - position_ < length) return false;
    value.assign(reinterpret_cast<const char*>(bytes_.data() + position_), length);
    position_ += length;
    return true;
  }
  bool at_end() const { return position_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// A group whose contents are still being read.
struct OpenGroup {
  Delimiter delimiter;
  Span span;
  std::optional<std::string> text;
  TokenStream contents;
  std::uint32_t remaining;
};

bool is_punct_char(std::uint8_t ch) { return ch != 0 && std::strchr("=<>!~+-*/%^&|@.,;:#$?'", ch) != nullptr; }

// Reads one tree that is not a group into `into`; false when malformed.
bool read_leaf(Reader& in, std::uint8_t tag, TokenStream& into) {
  std::uint32_t span = 0;
  if (!in.u32(span)) return false;
  switch (tag) {
    case ident_tag: {
      std::string text;
      if (!in.text(text) || text.empty()) return false;
      into.push(Ident(text, Span::from_raw(span)));
      return true;
    }
    case punct_tag: {
      std::uint8_t ch = 0, spacing = 0;
      if (!in.u8(ch) || !in.u8(spacing) || !is_punct_char(ch) || spacing > 1) return false;
      Punct punct(static_cast<char>(ch), static_cast<Spacing>(spacing));
      punct.set_span(Span::from_raw(span));
      into.push(punct);
      return true;
    }
    case literal_tag: {
      std::uint8_t kind = 0;
      std::string text;
      if (!in.u8(kind) || kind > 1 || !in.text(text) || text.empty()) return false;
      into.push(Literal::from_source(std::move(text), Span::from_raw(span), static_cast<Literal::Kind>(kind)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::vector<std::uint8_t> encode(const TokenStream& stream) {
  Writer out(64 + 16 * stream.size());
  for (char c : magic) out.u8(static_cast<std::uint8_t>(c));
  out.u8(version);
  // An explicit stack of streams being written keeps deep nesting off the call stack.
  struct Frame {
    std::span<const TokenTree> trees;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  out.u32(static_cast<std::uint32_t>(stream.size()));
  stack.push_back({stream.trees()});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.trees.size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = frame.trees[frame.next++];
    const Group* group = tree.as_group();
    if (group == nullptr) {
      write_leaf(out, tree);
      continue;
    }
    out.u8(group_tag);
    out.u8(static_cast<std::uint8_t>(group->delimiter()));
    out.u32(group->span().raw());
    out.u8(group->source_text() != nullptr);
    if (group->source_text() != nullptr) out.text(*group->source_text());
    out.u32(static_cast<std::uint32_t>(group->stream().size()));
    stack.push_back({group->stream().trees()});  // `frame` is not used after this
  }
  return std::move(out).finish();
}

Decoded decode(std::span<const std::uint8_t> bytes) {
  auto fail = [](std::string message) { return Decoded{{}, DecodeError{std::move(message)}}; };
  if (bytes.size() < 4 || std::memcmp(bytes.data(), magic, 3) != 0) return fail("not a token stream");
  if (bytes[3] != version) return fail("unsupported token stream version " + std::to_string(bytes[3]));
  Reader in(bytes.subspan(4));

  std::vector<OpenGroup> stack;
  std::uint32_t top_count = 0;
  if (!in.u32(top_count) || top_count > in.remaining()) return fail("truncated token stream");
  stack.push_back({Delimiter::None, Span::call_site(), std::nullopt, {}, top_count});
  while (true) {
    OpenGroup& open = stack.back();
    if (open.remaining == 0) {
      if (stack.size() == 1) break;
      OpenGroup done = std::move(open);
      stack.pop_back();
      Group group(done.delimiter, std::move(done.contents));
      group.set_span(done.span);
      if (done.text) group.set_source_text(std::move(*done.text));
      stack.back().contents.push(std::move(group));
      continue;
    }
    --open.remaining;
    // Every tree takes at least 6 bytes, so a count larger than the rest of
    // the buffer is malformed and is caught before anything is allocated for it.
    std::uint8_t tag = 0;
    if (!in.u8(tag)) return fail("truncated token stream");
    if (tag != group_tag) {
      if (!read_leaf(in, tag, open.contents)) return fail("malformed token");
      continue;
    }
    std::uint8_t delimiter = 0, has_text = 0;
    std::uint32_t span = 0, count = 0;
    std::optional<std::string> text;
    if (!in.u8(delimiter) || delimiter > 3 || !in.u32(span) || !in.u8(has_text) || has_text > 1) {
      return fail("malformed group");
    }
    if (has_text) {
      text.emplace();
      if (!in.text(*text)) return fail("malformed group");
    }
    if (!in.u32(count) || count > in.remaining()) return fail("malformed group");
    stack.push_back({static_cast<Delimiter>(delimiter), Span::from_raw(span), std::move(text), {}, count});
  }
  if (!in.at_end()) return fail("trailing bytes after token stream");
  return Decoded{std::move(stack.back().contents), std::nullopt};
}

}  // namespace proc_macro::wire
