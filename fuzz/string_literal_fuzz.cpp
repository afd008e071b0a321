// String literals built from the fuzzer's bytes as a value and one way of
// writing it: plain, byte, raw and raw byte strings, with every escape
// (`\n` and the other named ones, `\x..`, `\u{...}` with leading zeros,
// underscores and either case), line continuations after LF and CRLF with
// the whitespace they skip, characters as themselves, CRLF line breaks, a
// suffix. The text must lex as exactly one literal, and decoding it, as
// written and as the lexer hands it over, must give the value. Literals made
// by `Literal::string` and `Literal::byte_string` must decode to their
// contents.
//
// The input: a byte choosing the form (and for raw strings the number of
// `#`, and a suffix), then one operation per piece of the value; see
// `Writer`.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "proc_macro/source_lexer.hpp"
#include "proc_macro/utf8.hpp"
#include "src/string_literal.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Form : std::uint8_t { Str, ByteStr, RawStr, RawByteStr };

// Writes a literal's text and, beside it, the value it stands for.
//
// Quoted forms, operation modulo 8:
//   0 a printable ASCII character as itself (`"` and `\` escaped)
//   1 a named escape: \n \r \t \\ \0 \' \"
//   2 `\x` and two hex digits (any byte in a byte string, ASCII otherwise)
//   3 `\u{...}` with leading zeros, underscores and either case (not in bytes)
//   4 a non-ASCII character as itself (not in bytes)
//   5 a line continuation: `\`, LF or CRLF, then whitespace it skips
//   6 a line break as itself, LF or CRLF (the value holds LF)
//   7 a space or a tab as itself
// Raw forms: printable ASCII, non-ASCII (not in bytes), tab and LF, all as
// themselves; `"` only when `#` close the literal and no `#` follows it.
class Writer {
 public:
  Writer(Form form, unsigned hashes) : form_(form), hashes_(raw() ? hashes : 0) {}

  void piece(std::uint8_t op, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (raw()) {
      raw_piece(op, a, b, c);
    } else {
      quoted_piece(op, a, b, c);
    }
  }

  std::string text(bool suffix) const {
    std::string out = form_ == Form::ByteStr || form_ == Form::RawByteStr ? "b" : "";
    if (raw()) out += 'r';
    out += std::string(hashes_, '#') + "\"" + body_ + "\"" + std::string(hashes_, '#');
    if (suffix) out += "suffix";
    return out;
  }
  const Bytes& value() const { return value_; }

 private:
  bool raw() const { return form_ == Form::RawStr || form_ == Form::RawByteStr; }
  bool bytes() const { return form_ == Form::ByteStr || form_ == Form::RawByteStr; }

  // Text that stands for `value` bytes, which a pending line continuation
  // may skip when the text is whitespace written as itself.
  void write(std::string_view text, std::string_view value, bool whitespace = false) {
    body_ += text;
    if (whitespace && skipping_) return;
    skipping_ = false;
    value_.insert(value_.end(), value.begin(), value.end());
  }

  static std::string hex(unsigned value, unsigned digits, bool upper) {
    std::string out(digits, '0');
    for (unsigned i = digits; i-- > 0; value >>= 4) out[i] = (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
    return out;
  }

  // A scalar value from three bytes, at or above U+0080.
  static char32_t non_ascii(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    char32_t value = (char32_t{a} << 16 | char32_t{b} << 8 | c) % (0x110000 - 0x80) + 0x80;
    if (value >= 0xD800 && value <= 0xDFFF) value += 0x800;
    return value;
  }

  static std::string utf8(char32_t c) {
    std::string out;
    proc_macro::utf8::append(out, c);
    return out;
  }

  void quoted_piece(std::uint8_t op, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    switch (op % 8) {
      case 0: {
        const char ch = static_cast<char>(' ' + a % 95);
        if (ch == '"' || ch == '\\') {
          write(std::string("\\") + ch, std::string(1, ch));
        } else {
          write(std::string(1, ch), std::string(1, ch), ch == ' ');
        }
        break;
      }
      case 1: {
        static constexpr std::string_view escapes[] = {"\\n", "\\r", "\\t", "\\\\", "\\0", "\\'", "\\\""};
        static constexpr char values[] = {'\n', '\r', '\t', '\\', '\0', '\'', '"'};
        const unsigned i = a % 7;
        write(escapes[i], std::string_view(&values[i], 1));
        break;
      }
      case 2: {
        const unsigned value = bytes() ? a : a % 0x80;
        const char byte = static_cast<char>(value);
        write("\\x" + hex(value, 2, b & 1), std::string_view(&byte, 1));
        break;
      }
      case 3: {
        if (bytes()) return;
        const char32_t value = a % 2 ? non_ascii(a, b, c) : char32_t{b} % 0x80;
        unsigned digits = 1;
        while (digits < 6 && (value >> (4 * digits)) != 0) ++digits;
        std::string inside = hex(value, digits + (op / 8) % (7 - digits), c & 1);
        for (unsigned k = 0; k < (c >> 1) % 4; ++k) inside.insert(1 + (c >> (3 + k)) % inside.size(), "_");
        write("\\u{" + inside + "}", utf8(value));
        break;
      }
      case 4:
        if (bytes()) return;
        write(utf8(non_ascii(a, b, c)), utf8(non_ascii(a, b, c)));
        break;
      case 5: {
        write(a % 2 ? "\\\r\n" : "\\\n", "");
        skipping_ = true;
        static constexpr std::string_view blanks[] = {" ", "\t", "\n", "\r\n"};
        for (unsigned i = 0; i < b % 5; ++i) write(blanks[(c >> (2 * (i % 4))) % 4], "", true);
        break;
      }
      case 6: write(a % 2 ? "\r\n" : "\n", "\n", true); break;
      case 7: write(a % 2 ? "\t" : " ", a % 2 ? "\t" : " ", true); break;
    }
  }

  void raw_piece(std::uint8_t op, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    std::string text;
    switch (op % 4) {
      case 0: text = std::string(1, static_cast<char>(' ' + a % 95)); break;
      case 1:
        if (bytes()) return;
        text = utf8(non_ascii(a, b, c));
        break;
      case 2: text = a % 2 ? "\t" : "\n"; break;
      case 3: text = "\\"; break;
    }
    if (text == "\"" && hashes_ == 0) return;
    if (text == "#" && body_.ends_with('"')) return;
    write(text, text);
  }

  Form form_;
  unsigned hashes_;
  std::string body_;
  Bytes value_;
  bool skipping_ = false;  // after a line continuation, until text that is not whitespace
};

std::string show(const Bytes& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) out += std::to_string(b) + " ";
  return out;
}

void check_decodes(const proc_macro::Literal& literal, const Bytes& expected, std::string_view what) {
  auto decoded = zendal_macros::string_literal::parse(literal);
  if (!decoded) zendal_fuzz::fail(std::string(what) + " is not read as a string literal", literal.to_string());
  if (decoded->second != expected) {
    zendal_fuzz::fail(std::string(what) + " decodes to another value",
                      literal.to_string() + "\nexpected " + show(expected) + "\ndecoded  " + show(decoded->second));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Form form = static_cast<Form>(data[0] % 4);
  Writer writer(form, (data[0] / 4) % 4);
  for (std::size_t i = 1; i + 4 <= size; i += 4) writer.piece(data[i], data[i + 1], data[i + 2], data[i + 3]);
  const std::string text = writer.text(data[0] >= 128);

  proc_macro::SourceMap map("literal.rs", text);
  const proc_macro::LexResult lexed = proc_macro::lex(map);
  if (lexed.error) zendal_fuzz::fail("the written literal does not lex: " + lexed.error->message, text);
  if (lexed.stream.size() != 1 || lexed.stream.trees()[0].as_literal() == nullptr) {
    zendal_fuzz::fail("the written literal lexes as more than one literal", text);
  }
  check_decodes(*lexed.stream.trees()[0].as_literal(), writer.value(), "the lexed literal");
  check_decodes(proc_macro::Literal::from_source(text, proc_macro::Span::call_site()), writer.value(),
                "the literal as written");

  const Bytes& value = writer.value();
  const std::string_view chars(reinterpret_cast<const char*>(value.data()), value.size());
  if (form == Form::Str || form == Form::RawStr) {
    if (proc_macro::utf8::first_invalid(chars)) zendal_fuzz::fail("a string's value is not UTF-8", text);
    check_decodes(proc_macro::Literal::string(chars), value, "Literal::string");
  }
  check_decodes(proc_macro::Literal::byte_string(value), value, "Literal::byte_string");
  return 0;
}
