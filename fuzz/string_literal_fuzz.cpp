// String literals: written from a value, written wrong on purpose, and
// taken from raw bytes.
//
// Written: the fuzzer's bytes choose a value and one way of writing it:
// plain, byte, raw and raw byte strings, with every escape (`\n` and the other
// named ones, `\x..`, `\u{...}` with leading zeros, underscores and either
// case), line continuations after LF and CRLF with the whitespace they skip,
// characters as themselves, CRLF line breaks, a suffix. The text must lex as
// exactly one literal, and decoding it, as written and as the lexer hands it
// over, must give the value. Literals made by `Literal::string` and
// `Literal::byte_string` must decode to their contents.
//
// Written wrong: now and then a piece is one the compiler reports inside a
// literal it still hands over (a bad escape, `\x80` in a string, `\u{...}`
// out of range, a surrogate, too long or empty, `\u` in a byte string, a
// bare CR, a character beyond ASCII in a byte string): the source lexer must
// report it and the decoder must refuse the literal with an error, not a
// value and not an internal error. Or the end is written so that the text is
// not one literal (unterminated, raw delimiters that do not match, a digit
// after the quote): the source lexer must not read it as one.
//
// Raw: the input itself as source text (CRLF read as LF, as the compiler
// reads a file). When it has the shape of exactly one string literal token
// (`one_string_literal`, which finds where a literal ends as the compiler's
// lexer does, without judging its contents), the source lexer's verdict and
// the decoder's must be the same, and when both accept, so must the values;
// a literal of another kind must be no string literal to the decoder.
//
// The input: a byte choosing the form (and for raw strings the number of
// `#`, and how the literal ends), then one operation per piece of the value;
// see `Writer`.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "proc_macro/utf8.hpp"
#include "source/lexer.hpp"
#include "src/foundation/string_literal.hpp"

namespace {

using Bytes = proc_macro::Vector<std::uint8_t>;

enum class Form : std::uint8_t { Str, ByteStr, RawStr, RawByteStr };

// Writes a literal's text and, beside it, the value it stands for.
//
// Quoted forms, operation modulo 8 (31 modulo 32: a fault, see `fault`):
//   0 a printable ASCII character as itself (`"` and `\` escaped)
//   1 a named escape: \n \r \t \\ \0 \' \"
//   2 `\x` and two hex digits (any byte in a byte string, ASCII otherwise)
//   3 `\u{...}` with leading zeros, underscores and either case (not in bytes)
//   4 a non-ASCII character as itself (not in bytes)
//   5 a line continuation: `\`, LF or CRLF, then whitespace it skips
//   6 a line break as itself, LF or CRLF (the value holds LF)
//   7 a space or a tab as itself
// Raw forms: printable ASCII, non-ASCII (not in bytes), tab and LF, all as
// themselves; `"` only when `#` close the literal and no `#` follows it; a
// fault (31 modulo 32): a bare CR, or non-ASCII in a byte string.
//
// How the literal ends, the first byte's high nibble: 0-8 a closing quote
// (and `#`), 9-12 a suffix, 13-15 a text that is not one literal.
class Writer {
 public:
  Writer(Form form, unsigned hashes) : form_(form), hashes_(raw() ? hashes : 0) {}

  void piece(std::uint8_t op, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (op % 32 == 31) {
      fault(a);
    } else if (raw()) {
      raw_piece(op, a, b, c);
    } else {
      quoted_piece(op, a, b, c);
    }
  }

  std::string text(unsigned ending) {
    std::string out = form_ == Form::ByteStr || form_ == Form::RawByteStr ? "b" : "";
    if (raw()) out += 'r';
    const std::string hashes(hashes_, '#');
    if (ending == 14 && raw()) {
      out += hashes + "x";  // only `#` may stand between `r` and the quote
      one_token_ = false;
    }
    out += hashes + "\"" + body_;
    if (ending == 13) {
      one_token_ = false;  // unterminated
      return out;
    }
    if (ending == 14 && !raw()) {
      out += '\\';  // the closing quote escaped: unterminated
      one_token_ = false;
    }
    out += "\"" + hashes;
    if (ending == 15) {
      // one `#` short (unterminated) or one too many (a literal and a `#`);
      // after a quoted string, a suffix cannot start with a digit
      if (raw() && hashes_ > 0) {
        out.pop_back();
      } else {
        out += raw() ? "#" : "1";
      }
      one_token_ = false;
    }
    static constexpr std::string_view suffixes[] = {"suffix", "_0", "u8", "_x\xC3\xA9"};
    if (ending >= 9 && ending <= 12) out += suffixes[ending - 9];
    return out;
  }
  const Bytes& value() const { return value_; }
  // Nothing the compiler reports: the text is one literal whose value is value().
  bool valid() const { return one_token_ && !reported_; }
  // One literal token, whatever the compiler reports about its contents.
  bool one_token() const { return one_token_; }

 private:
  bool raw() const { return form_ == Form::RawStr || form_ == Form::RawByteStr; }
  bool bytes() const { return form_ == Form::ByteStr || form_ == Form::RawByteStr; }

  // Text that stands for `value` bytes, which a pending line continuation
  // may skip when the text is whitespace written as itself.
  void write(std::string_view text, std::string_view value, bool whitespace = false) {
    body_ += text;
    if (whitespace && skipping_) return;
    skipping_ = false;
    for (std::uint8_t byte : value) value_.push_back(byte);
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

  // A piece the compiler reports, in a literal it still hands over. Each is
  // followed by a byte that cannot complete it, and a bare CR comes after
  // text, since a line continuation skips one.
  void fault(std::uint8_t a) {
    reported_ = true;
    skipping_ = false;
    if (raw()) {
      body_ += bytes() && a % 2 ? "\xC3\xA9" : "\rx";
      return;
    }
    static constexpr std::string_view quoted[] = {
        "\\q",       "\\a",       "\\ ",          "\\8",          "\\x4g",    "\\xg4",          "\\xZ",
        "\\u{}",     "\\u41",     "\\u{110000}",  "\\u{1234567}", "\\u{_41}", "\\u{4g}",        "\\u{41 ",
        "\\u{D800}", "\\u{dfff}", "\\u{00DB_FF}", "x\rx",         "\\U{41}",  "\\u{10_FFFF_0}", "\\N"};
    static constexpr std::string_view string_only[] = {"\\x80", "\\xFF", "\\x8a"};
    static constexpr std::string_view bytes_only[] = {"\\u{41}", "\xC3\xA9", "\xE2\x80\x80", "\\u{0}"};
    const unsigned extra = bytes() ? std::size(bytes_only) : std::size(string_only);
    const unsigned i = a % (std::size(quoted) + extra);
    if (i < std::size(quoted)) {
      body_ += quoted[i];
    } else {
      body_ += bytes() ? bytes_only[i - std::size(quoted)] : string_only[i - std::size(quoted)];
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
  bool reported_ = false;  // a piece the compiler reports
  bool one_token_ = true;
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
                      std::string(literal.to_string()) + "\nexpected " + show(expected) + "\ndecoded  " + show(decoded->second));
  }
}

// Whether `text` is exactly one string literal token: `"`, `b"`, `r#*"` or
// `br#*"`, its end found as the compiler's lexer finds it (a backslash takes
// the next character with it; a raw string ends at the quote followed by its
// number of `#`, at most 255), then an ASCII identifier as suffix or nothing.
// Whether the contents are valid is not looked at. A suffix that goes on
// beyond ASCII is left to the source lexer's tests: such text is not taken,
// nor a suffix `_` (reported, and the literal handed over without it).
bool one_string_literal(std::string_view t) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = t.starts_with('b') ? 1 : 0;
  const bool raw = i < t.size() && t[i] == 'r';
  std::size_t hashes = 0;
  if (raw) {
    for (++i; i < t.size() && t[i] == '#'; ++i) ++hashes;
    if (hashes > 255) return false;
  }
  if (i >= t.size() || t[i] != '"') return false;
  ++i;
  if (raw) {
    const std::string close = "\"" + std::string(hashes, '#');
    const std::size_t end = t.find(close, i);
    if (end == std::string_view::npos) return false;
    i = end + close.size();
  } else {
    for (;; ++i) {
      if (i >= t.size()) return false;
      if (t[i] == '\\') {
        ++i;
      } else if (t[i] == '"') {
        ++i;
        break;
      }
    }
  }
  if (i < t.size() && !letter(t[i])) return false;
  const std::size_t suffix = i;
  while (i < t.size() && (letter(t[i]) || digit(t[i]))) ++i;
  // A lone `_` suffix is reported, and the literal handed over without it.
  return i == t.size() && t.substr(suffix) != "_";
}

// The text as the compiler reads a source file: CR LF as LF.
std::string normalized(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out += text[i];
  }
  return out;
}

// The one literal that the source lexer reads from `text`, if it reads one
// and reports nothing.
std::optional<proc_macro::Literal> lexed_literal(const std::string& text) {
  source::SourceMap map("literal.rs", text);
  const source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty() || lexed.stream.size() != 1 || lexed.stream.trees()[0].as_literal() == nullptr) return std::nullopt;
  return *lexed.stream.trees()[0].as_literal();
}

bool lexes_with_error(const std::string& text) {
  source::SourceMap map("literal.rs", text);
  return !source::lex(map).errors.empty();
}

// A literal written from a value, as it was meant: one literal, that value.
void check_valid(const Writer& writer, Form form, const std::string& text) {
  source::SourceMap map("literal.rs", text);
  const source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty()) {
    zendal_fuzz::fail("the written literal does not lex: " + lexed.errors.front().diagnostic.message, text);
  }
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
}

// A literal written wrong: the compiler reports it (and, when it is still one
// token, hands it over, so the decoder must refuse it) or it is no literal.
void check_invalid(const Writer& writer, const std::string& text) {
  if (!writer.one_token()) {
    if (lexed_literal(text) && lexed_literal(text)->to_string() == text) {
      zendal_fuzz::fail("a text that is not one literal lexes as one", text);
    }
    return;
  }
  if (!lexes_with_error(text)) zendal_fuzz::fail("the source lexer reports nothing in a literal written wrong", text);
  if (zendal_macros::string_literal::parse(proc_macro::Literal::from_source(text, proc_macro::Span::call_site()))) {
    zendal_fuzz::fail("the decoder takes a literal that the compiler reports", text);
  }
}

// The input as source text: where it is one string literal token, the
// source lexer and the decoder must agree on whether it is valid, and on its
// value; a literal of another kind is no string literal for the decoder.
void check_raw_text(std::span<const std::uint8_t> data) {
  const std::string text = normalized({reinterpret_cast<const char*>(data.data()), data.size()});
  if (proc_macro::utf8::first_invalid(text)) return;
  // A CR before CR LF is left as CR LF by the compiler's one pass, and
  // reported; the source lexer, given that text again, would read a line
  // break there, which no source file can make it read. Not compared.
  if (text.find("\r\n") != std::string::npos) return;
  const std::optional<proc_macro::Literal> lexed = lexed_literal(text);
  if (one_string_literal(text)) {
    auto decoded =
        zendal_macros::string_literal::parse(proc_macro::Literal::from_source(text, proc_macro::Span::call_site()));
    if (lexed.has_value() != decoded.ok()) {
      zendal_fuzz::fail(lexed ? "the decoder refuses a literal the source lexer takes"
                              : "the decoder takes a literal the source lexer reports",
                        text);
    }
    if (lexed) check_decodes(*lexed, decoded->second, "the lexed literal");
    return;
  }
  const std::string_view written = lexed ? std::string_view(lexed->to_string()) : std::string_view();
  if (lexed && !written.starts_with('"') && !written.starts_with("b\"") && !written.starts_with('r') &&
      !written.starts_with("br")) {
    auto decoded = zendal_macros::string_literal::parse(*lexed);
    if (decoded || decoded.error().to_string() != "expected string literal") {
      zendal_fuzz::fail("a literal of another kind is not refused as no string literal", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  check_raw_text({data, size});
  const Form form = static_cast<Form>(data[0] % 4);
  Writer writer(form, (data[0] / 4) % 4);
  for (std::size_t i = 1; i + 4 <= size; i += 4) writer.piece(data[i], data[i + 1], data[i + 2], data[i + 3]);
  const std::string text = writer.text(data[0] >> 4);
  if (writer.valid()) {
    check_valid(writer, form, text);
  } else {
    check_invalid(writer, text);
  }
  return 0;
}
