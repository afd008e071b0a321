/*
 * Writes a token stream as bytes and reads such bytes back. Going out, the encoder appends to one
 * malloc buffer and keeps a stack of levels, each with the offset of a count that is filled in
 * once its level is finished; release must come last, as it closes what is open and gives the
 * buffer up. Coming in, decode checks the header, then runs a reader over the rest and builds
 * groups on a stack of its own, handing each finished group to the entry below it. Neither
 * direction recurses, so nesting depth costs heap, not call stack.
 */
#include "proc_macro/wire.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "proc_macro/text_view.hpp"

namespace proc_macro::wire {

namespace {

constexpr TextView magic = boundary::wire_magic;

// The token model's enums are written and read by casting to and from their
// wire values; these hold the members to the numbers the casts assume.
static_assert(static_cast<std::uint8_t>(Delimiter::Parenthesis) == boundary::delimiter_parenthesis);
static_assert(static_cast<std::uint8_t>(Delimiter::Brace) == boundary::delimiter_brace);
static_assert(static_cast<std::uint8_t>(Delimiter::Bracket) == boundary::delimiter_bracket);
static_assert(static_cast<std::uint8_t>(Delimiter::None) == boundary::delimiter_none);
static_assert(static_cast<std::uint8_t>(Spacing::Joint) == boundary::spacing_joint);
static_assert(static_cast<std::uint8_t>(Spacing::Alone) == boundary::spacing_alone);
static_assert(static_cast<std::uint8_t>(Literal::Kind::Integer) == boundary::literal_integer);
static_assert(static_cast<std::uint8_t>(Literal::Kind::Other) == boundary::literal_other);

// Whether a byte is one of a field's values. The decoder checks each field
// against its values, never against a range, so that any numbering works.
bool one_of(std::uint8_t byte, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t value : values) {
    if (byte == value) return true;
  }
  return false;
}
bool is_delimiter(std::uint8_t byte) {
  using namespace boundary;
  return one_of(byte, {delimiter_parenthesis, delimiter_brace, delimiter_bracket, delimiter_none});
}
bool is_group_text_flag(std::uint8_t byte) {
  return one_of(byte, {boundary::group_text_absent, boundary::group_text_present});
}
bool is_spacing(std::uint8_t byte) { return one_of(byte, {boundary::spacing_joint, boundary::spacing_alone}); }
bool is_literal_kind(std::uint8_t byte) { return one_of(byte, {boundary::literal_integer, boundary::literal_other}); }

// A read first checks that its bytes are there, which keeps position_ at or below the size, so the
// subtractions cannot wrap. A read that fails may have consumed part of its field: text is past
// the length by the time it finds too few bytes. Callers therefore give up at the first false.
class Reader {
 public:
  explicit Reader(Slice<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool u8(std::uint8_t& value) {
    if (position_ + 1 > bytes_.size()) return false;
    value = bytes_[position_++];
    return true;
  }
  bool u32(std::uint32_t& value) {
    if (bytes_.size() - position_ < 4) return false;
    value = 0;
    // Lowest byte first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300. Each byte is widened to
    // unsigned 32 bits before the shift, as a byte of 0x80 or more shifted by 24 would not fit an
    // int.
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes_[position_++]} << (8 * i);
    return true;
  }
  // A view of the text's bytes in the buffer.
  bool text(TextView& value) {
    std::uint32_t length = 0;
    if (!u32(length) || bytes_.size() - position_ < length) return false;
    // Nothing is copied, so the view is good only while the buffer lives.
    value = {reinterpret_cast<const char*>(bytes_.data() + position_), length};
    position_ += length;
    return true;
  }
  bool at_end() const { return position_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  Slice<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// A group whose contents are still being read.
struct OpenGroup {
  Delimiter delimiter;
  Span span;
  Optional<TextView> text;
  TokenStream contents;
  std::uint32_t remaining;
};

// strchr also finds the terminating null, so without the first test a zero byte would pass.
bool is_punct_char(std::uint8_t ch) { return ch != 0 && std::strchr("=<>!~+-*/%^&|@.,;:#$?'", ch) != nullptr; }

// Reads one tree that is not a group into `into`; false when malformed.
bool read_leaf(Reader& in, std::uint8_t tag, TokenStream& into) {
  std::uint32_t span = 0;
  if (!in.u32(span)) return false;
  switch (tag) {
    case boundary::tag_ident: {
      TextView text;
      if (!in.text(text) || text.empty()) return false;
      into.push(Ident(text, Span::from_raw(span)));
      return true;
    }
    case boundary::tag_punct: {
      std::uint8_t ch = 0, spacing = 0;
      if (!in.u8(ch) || !in.u8(spacing) || !is_punct_char(ch) || !is_spacing(spacing)) return false;
      Punct punct(static_cast<char>(ch), static_cast<Spacing>(spacing));
      punct.set_span(Span::from_raw(span));
      into.push(punct);
      return true;
    }
    case boundary::tag_literal: {
      std::uint8_t kind = 0;
      TextView text;
      if (!in.u8(kind) || !is_literal_kind(kind) || !in.text(text) || text.empty()) return false;
      into.push(Literal::from_source(text, Span::from_raw(span), static_cast<Literal::Kind>(kind)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

Encoder::Encoder() {
  reserve(64);
  for (char c : magic) u8(static_cast<std::uint8_t>(c));
  u8(version);
  // The count is not known yet: its offset is noted first, then four zero bytes hold its place. An
  // offset stays right when realloc moves the buffer, where a pointer would not.
  levels_.push_back({bytes_.size, 0});
  u32(0);
}

Encoder::~Encoder() { std::free(bytes_.data); }

// Room for `more` bytes. The buffer doubles, so writing is linear in its
// size; realloc moves a large one by remapping its pages, not copying them.
void Encoder::reserve(std::size_t more) {
  if (capacity_ - bytes_.size >= more) return;
  // With 60 of 64 bytes used and 100 more wanted, 64 leaves 4, 128 leaves 68 and 256 leaves 196,
  // so the buffer grows to 256.
  std::size_t capacity = capacity_ < 32 ? 32 : capacity_;
  while (capacity - bytes_.size < more) {
    if (capacity > PTRDIFF_MAX / 2) throw std::bad_alloc();
    capacity *= 2;
  }
  void* grown = std::realloc(bytes_.data, capacity);
  // On failure realloc keeps the old block, which bytes_ still owns and the destructor frees.
  if (grown == nullptr) throw std::bad_alloc();
  bytes_.data = static_cast<std::uint8_t*>(grown);
  capacity_ = capacity;
}

void Encoder::u8(std::uint8_t value) {
  reserve(1);
  bytes_.data[bytes_.size++] = value;
}

void Encoder::u32(std::uint32_t value) {
  reserve(4);
  for (int i = 0; i < 4; ++i) bytes_.data[bytes_.size++] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Encoder::text(TextView value) {
  u32(static_cast<std::uint32_t>(value.size()));
  reserve(value.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!value.empty()) std::memcpy(bytes_.data + bytes_.size, value.data(), value.size());
  bytes_.size += value.size();
}

void Encoder::write_leaf(const TokenTree& tree) {
  if (const Ident* ident = tree.as_ident()) {
    u8(boundary::tag_ident);
    u32(ident->span().raw());
    text(ident->to_string());
  } else if (const Punct* punct = tree.as_punct()) {
    u8(boundary::tag_punct);
    u32(punct->span().raw());
    u8(static_cast<std::uint8_t>(punct->as_char()));
    u8(static_cast<std::uint8_t>(punct->spacing()));
  } else if (const Literal* literal = tree.as_literal()) {
    u8(boundary::tag_literal);
    u32(literal->span().raw());
    u8(static_cast<std::uint8_t>(literal->kind()));
    text(literal->to_string());
  }
}

// Everything of a group before its count.
void Encoder::write_group_header(Delimiter delimiter, Span span, const Text* text) {
  u8(boundary::tag_group);
  u8(static_cast<std::uint8_t>(delimiter));
  u32(span.raw());
  u8(text != nullptr ? boundary::group_text_present : boundary::group_text_absent);
  if (text != nullptr) this->text(*text);
}

void Encoder::push(TokenTree tree) {
  // Only the pushed tree counts here; the trees nested in it are covered by the stream size
  // written for their own group.
  ++levels_.back().count;
  // The walk points at the parameter, which ends with this call; the next push restarts the walk
  // before stepping it.
  walk_.restart(Slice(&tree, 1));
  while (const Optional<TreeWalk::Step> step = walk_.next()) {
    if (step->end) continue;  // a group's count comes before its trees
    const Group* group = step->tree->as_group();
    if (group == nullptr) {
      write_leaf(*step->tree);
      continue;
    }
    write_group_header(group->delimiter(), group->span(), group->source_text());
    u32(static_cast<std::uint32_t>(group->stream().size()));
    walk_.enter();
  }
}

void Encoder::open(Delimiter delimiter) {
  // The new group is a tree of the level around it, so that level's count goes up before the new
  // level becomes the last one.
  ++levels_.back().count;
  write_group_header(delimiter, Span::call_site(), nullptr);
  levels_.push_back({bytes_.size, 0});
  u32(0);
}

void Encoder::write_count(const Level& level) {
  for (int i = 0; i < 4; ++i) bytes_.data[level.count_at + i] = static_cast<std::uint8_t>(level.count >> (8 * i));
}

void Encoder::close() {
  // The top level has no group to close; its count is filled in by release.
  if (levels_.size() == 1) return;
  write_count(levels_.back());
  levels_.pop_back();
}

// Fills in the counts from the innermost open group outwards, the top level's last, and passes the
// malloc block to the caller. bytes_ is left empty, with capacity_ zero to match, so the
// destructor has nothing to free.
Buffer Encoder::release() && {
  while (levels_.size() > 1) close();
  write_count(levels_.back());
  levels_.clear();
  capacity_ = 0;
  return std::exchange(bytes_, {});
}

Vector<std::uint8_t> encode(const TokenStream& stream) {
  Encoder encoder;
  for (const TokenTree& tree : stream) encoder.push(tree);
  const Buffer bytes = std::move(encoder).release();
  Vector<std::uint8_t> out(bytes.data, bytes.data + bytes.size);
  std::free(bytes.data);
  return out;
}

Decoded decode(Slice<const std::uint8_t> bytes) {
  auto fail = [](TextView message) { return Decoded{{}, DecodeError{Text(message)}}; };
  const std::size_t header = magic.size() + 1;
  if (bytes.size() < header || std::memcmp(bytes.data(), magic.data(), magic.size()) != 0) {
    return fail("not a token stream");
  }
  if (bytes[magic.size()] != version) {
    return fail(Text("unsupported token stream version ").append_decimal(bytes[magic.size()]));
  }
  Reader in(bytes.subspan(header));

  Vector<OpenGroup> stack;
  std::uint32_t top_count = 0;
  if (!in.u32(top_count) || top_count > in.remaining()) return fail("truncated token stream");
  // The top level is an entry like an open group but is not made into one: the loop ends once it
  // is the only entry and has no trees left.
  stack.push_back({Delimiter::None, Span::call_site(), none, {}, top_count});
  while (true) {
    OpenGroup& open = stack.back();
    if (open.remaining == 0) {
      if (stack.size() == 1) break;
      // Moved out before the pop destroys the entry `open` refers to; the finished group then goes
      // into its parent, by now the last entry.
      OpenGroup done = std::move(open);
      stack.pop_back();
      Group group(done.delimiter, std::move(done.contents));
      group.set_span(done.span);
      if (done.text) group.set_source_text(*done.text);
      stack.back().contents.push(std::move(group));
      continue;
    }
    // A nested group is charged to its parent here, when its header is read, though it joins the
    // parent's contents only after its own trees are read.
    --open.remaining;
    // Every tree takes at least 6 bytes, so a count larger than the rest of
    // the buffer is malformed and is caught before anything is allocated for it.
    std::uint8_t tag = 0;
    if (!in.u8(tag)) return fail("truncated token stream");
    if (tag != boundary::tag_group) {
      if (!read_leaf(in, tag, open.contents)) return fail("malformed token");
      continue;
    }
    std::uint8_t delimiter = 0, has_text = 0;
    std::uint32_t span = 0, count = 0;
    Optional<TextView> text;
    if (!in.u8(delimiter) || !is_delimiter(delimiter) || !in.u32(span) || !in.u8(has_text) ||
        !is_group_text_flag(has_text)) {
      return fail("malformed group");
    }
    if (has_text == boundary::group_text_present) {
      text.emplace();
      if (!in.text(*text)) return fail("malformed group");
    }
    if (!in.u32(count) || count > in.remaining()) return fail("malformed group");
    // The push may move the stack's storage, after which `open` must not be used; the loop takes
    // it afresh.
    stack.push_back({static_cast<Delimiter>(delimiter), Span::from_raw(span), std::move(text), {}, count});
  }
  if (!in.at_end()) return fail("trailing bytes after token stream");
  return Decoded{std::move(stack.back().contents), none};
}

}  // namespace proc_macro::wire
