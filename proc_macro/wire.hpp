// The bridge's wire format: a token stream as bytes, the same in both
// directions. Little-endian, versioned, checked on decode.
//
//   buffer  := "ZMW" version:u8 stream
//   stream  := count:u32 tree*
//   tree    := 0:u8 delimiter:u8 span:u32 has_text:u8 [text] stream     group
//            | 1:u8 span:u32 text                                         identifier
//            | 2:u8 span:u32 char:u8 spacing:u8                           punctuation
//            | 3:u8 span:u32 kind:u8 text                                 literal
//   text    := length:u32 bytes
//
// Spans travel as their raw values: 0 the call site, 1 the mixed site, other
// values index the compiler spans that the Rust side keeps for the call; the
// top bit set means the mixed site's resolution at that place (see Span).
// A delimited group from the compiler carries the compiler's text of it and
// leaves its contents out (the library never looks inside one); an invisible
// group carries its contents, which the macros read in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "proc_macro/token_stream.hpp"

namespace proc_macro::wire {

inline constexpr std::uint8_t version = 2;

std::vector<std::uint8_t> encode(const TokenStream& stream);

struct DecodeError {
  std::string message;
};
// Never reads out of bounds; a malformed buffer gives the reason.
struct Decoded {
  TokenStream stream;
  std::optional<DecodeError> error;
};
Decoded decode(std::span<const std::uint8_t> bytes);

}  // namespace proc_macro::wire
