// UTF-8: one character encoded, or decoded at a position of a text; the
// first byte of a text that is not valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"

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
inline Decoded decode(TextView text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(pos);
  if (first < 0x80) return {first, 1};
  const std::uint32_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (length == 1 || pos + length > text.size()) return {0xFFFD, 1};
  char32_t c = first & (0x7F >> length);
  for (std::uint32_t i = 1; i < length; ++i) c = (c << 6) | (byte(pos + i) & 0x3F);
  return {c, length};
}

// The offset of the first byte that is not part of valid UTF-8, if any.
inline Optional<std::uint32_t> first_invalid(TextView text) {
  auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned b0 = byte(i);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    unsigned b1 = byte(i + 1);
    std::size_t length = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      bool ok = b0 == 0xE0 ? b1 >= 0xA0 : b0 == 0xED ? b1 <= 0x9F : true;  // no overlong form, no surrogate
      length = ok ? 3 : 0;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      bool ok = b0 == 0xF0 ? b1 >= 0x90 : b0 == 0xF4 ? b1 <= 0x8F : true;  // no overlong form, up to U+10FFFF
      length = ok ? 4 : 0;
    }
    if (length == 0) return static_cast<std::uint32_t>(i);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return static_cast<std::uint32_t>(i);
    }
    i += length;
  }
  return none;
}

}  // namespace proc_macro::utf8
