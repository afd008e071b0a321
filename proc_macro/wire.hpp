// The bridge's wire format: a token stream as bytes, the same in both
// directions. Little-endian, versioned, checked on decode.
//
//   buffer  := wire_magic wire_version stream
//   stream  := count:u32 tree*
//   tree    := tag_group delimiter:u8 span:u32 group_text:u8 [text] stream
//            | tag_ident span:u32 text
//            | tag_punct span:u32 char:u8 spacing:u8
//            | tag_literal span:u32 kind:u8 text
//   text    := length:u32 bytes
//
// The magic, the version, the tags and the values of every delimiter, group
// text flag, spacing and literal kind are in proc_macro/boundary.hpp, from
// which the Rust side's are generated. Spans travel as their raw values: the call site,
// the mixed site, or from span_first_index on an index into the compiler
// spans that the Rust side keeps for the call; the top bit set means the
// mixed site's resolution at that place (see Span).
// A delimited group from the compiler carries the compiler's text of it and
// leaves its contents out (the library never looks inside one); an invisible
// group carries its contents, which the macros read in its place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proc_macro/boundary.hpp"
#include "proc_macro/optional.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/text.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"
#include "proc_macro/tree_walk.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro::wire {

inline constexpr std::uint8_t version = boundary::wire_version;

// Bytes in memory from malloc; whoever holds them frees `data` with std::free.
struct Buffer {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Encodes a stream as it is handed over, so that a long one is never held
// whole: each tree is written when it is pushed, and a group's count when it
// closes. The bytes grow in one buffer from malloc, handed over by `release`.
class Encoder final : public TokenSink {
 public:
  Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder();

  void push(TokenTree tree) override;
  void open(Delimiter delimiter) override;
  void close() override;

  // The encoded stream, groups still open closed; the encoder is not used after.
  Buffer release() &&;

 private:
  // An open group (the top level first): where its count goes, and how many
  // trees it has so far.
  struct Level {
    std::size_t count_at;
    std::uint32_t count;
  };

  void reserve(std::size_t more);
  void u8(std::uint8_t value);
  void u32(std::uint32_t value);
  void text(TextView value);
  void write_leaf(const TokenTree& tree);
  void write_group_header(Delimiter delimiter, Span span, const Text* text);
  void write_count(const Level& level);

  Buffer bytes_;
  std::size_t capacity_ = 0;
  Vector<Level> levels_;
  TreeWalk walk_;  // of the tree being pushed; its storage kept between pushes
};

Vector<std::uint8_t> encode(const TokenStream& stream);

struct DecodeError {
  Text message;
};
// Never reads out of bounds; a malformed buffer gives the reason.
struct Decoded {
  TokenStream stream;
  Optional<DecodeError> error;
};
Decoded decode(Slice<const std::uint8_t> bytes);

}  // namespace proc_macro::wire
