// UTF-8: one character encoded, or decoded at a position of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace proc_macro::utf8 {

// Appends the encoding of `c` to `out`, a std::string or a byte vector.
template <class Bytes>
void append(Bytes& out, char32_t c) {
  auto put = [&out](char32_t byte) { out.push_back(static_cast<typename Bytes::value_type>(byte)); };
  if (c >= 0x10000) {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
  } else if (c >= 0x800) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
  } else if (c >= 0x80) {
    put(0xC0 | (c >> 6));
  } else {
    put(c);
    return;
  }
  put(0x80 | (c & 0x3F));
}

struct Decoded {
  char32_t c;
  std::uint32_t length;
};

// The character at `pos`. Meant for valid UTF-8; a byte that does not start
// a complete sequence reads as U+FFFD of length 1, so no input is read past
// its end.
inline Decoded decode(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(pos);
  if (first < 0x80) return {first, 1};
  const std::uint32_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (length == 1 || pos + length > text.size()) return {0xFFFD, 1};
  char32_t c = first & (0x7F >> length);
  for (std::uint32_t i = 1; i < length; ++i) c = (c << 6) | (byte(pos + i) & 0x3F);
  return {c, length};
}

}  // namespace proc_macro::utf8
