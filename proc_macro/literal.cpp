// Literal constructors: integers in decimal, strings and byte strings escaped
// so that the compiler reads back exactly their contents.

#include "proc_macro/token_stream.hpp"

namespace proc_macro {

namespace {

void append_hex_escape(Text& out, unsigned byte) {
  static constexpr char hex[] = "0123456789abcdef";
  out.append("\\x");
  out.push_back(hex[byte >> 4]);
  out.push_back(hex[byte & 0xF]);
}

// The escape of an ASCII character that cannot stand as itself in a quoted
// literal, or nullptr when it can.
const char* ascii_escape(unsigned char ch) {
  switch (ch) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: return nullptr;
  }
}

}  // namespace

#define ZENDAL_INTEGER_LITERAL(name, type)                                                      \
  Literal Literal::name(type value) {                                                           \
    return Literal(Text::decimal(value), Kind::Integer, Span::call_site());                     \
  }
ZENDAL_INTEGER_LITERAL(u8_unsuffixed, std::uint8_t)
ZENDAL_INTEGER_LITERAL(i8_unsuffixed, std::int8_t)
ZENDAL_INTEGER_LITERAL(u16_unsuffixed, std::uint16_t)
ZENDAL_INTEGER_LITERAL(i32_unsuffixed, std::int32_t)
ZENDAL_INTEGER_LITERAL(u32_unsuffixed, std::uint32_t)
ZENDAL_INTEGER_LITERAL(usize_unsuffixed, std::size_t)
#undef ZENDAL_INTEGER_LITERAL

Literal Literal::string(TextView contents) {
  Text text("\"");
  text.reserve(contents.size() + 2);
  for (char c : contents) {
    auto ch = static_cast<unsigned char>(c);
    if (const char* escape = ascii_escape(ch)) {
      text.append(escape);
    } else if (ch < 0x20 || ch == 0x7F) {
      append_hex_escape(text, ch);  // other control characters; \x00-\x7F is valid in a string
    } else {
      text.push_back(c);  // printable ASCII and every byte of a multi-byte UTF-8 character
    }
  }
  text.push_back('"');
  return Literal(std::move(text), Kind::Other, Span::call_site());
}

Literal Literal::byte_string(Slice<const std::uint8_t> contents) {
  Text text("b\"");
  text.reserve(contents.size() + 3);
  for (std::uint8_t byte : contents) {
    if (const char* escape = ascii_escape(byte)) {
      text.append(escape);
    } else if (byte < 0x20 || byte >= 0x7F) {
      append_hex_escape(text, byte);
    } else {
      text.push_back(static_cast<char>(byte));
    }
  }
  text.push_back('"');
  return Literal(std::move(text), Kind::Other, Span::call_site());
}

Literal Literal::from_source(TextView text, Span span, Kind kind) { return Literal(Text(text), kind, span); }

}  // namespace proc_macro
