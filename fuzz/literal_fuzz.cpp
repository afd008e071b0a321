// The five literal macros on token streams built from the fuzzer's bytes:
// numbers in every literal form (decimal with leading zeros, underscores and
// suffixes, hexadecimal, octal and binary, floats with fractions and
// exponents, literals with a sign of their own as another macro hands them
// over), `-`, `+`, `:` and other punctuation, the words the grammars know
// (`W`, `am`, `pm`, `UTC`, ...), groups and invisible groups, and whole
// dates, times and offsets with their fields at the ends of their ranges.
// Far more of these streams reach the checks behind the first token than
// random text does.
//
// Nothing catches an internal error. Every expansion must have the
// properties of fuzz/check.hpp, point only at spans of its input, and be the
// same when expanded again, directly or through the C boundary.
//
// The input: a byte choosing the macro, then one operation per token; see
// `Builder`. fuzz/seeds.py writes inputs in this form.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "src/lib.hpp"

namespace {

using proc_macro::Delimiter;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Literal;
using proc_macro::Punct;
using proc_macro::Span;
using proc_macro::Spacing;
using proc_macro::TokenStream;

constexpr std::string_view macros[] = {"date", "time", "offset", "datetime", "utc_datetime"};
constexpr std::string_view words[] = {"W", "am", "pm", "AM", "PM", "UTC", "utc", "w", "Am", "x", "_", "r#am", "r#W"};
constexpr std::string_view suffixes[] = {"u8", "i8", "u16", "i32", "u32", "i64", "u64", "usize", "f32", "f64", "_u8"};
constexpr std::string_view other_literals[] = {"'a'", "\"s\"", "b'a'", "b\"\"", "'\\u{0}'", "r\"1\"", "c\"x\""};
constexpr char other_puncts[] = {'.', ',', ';', '/', '!', '#', '\''};
// Values a single byte names beyond 0..=239.
constexpr std::uint64_t special_values[] = {999'999,    1'000'000,  9'999,          10'000,     2'147'483'647,
                                            2'147'483'648, 4'294'967'295, 4'294'967'296, 999'999'999, 1'000'000'000,
                                            UINT64_MAX, 65'535,     65'536};
constexpr std::size_t max_trees = 256;
constexpr std::size_t max_depth = 8;

// Reads the operations:
//   0     decimal integer: number; flags: leading zeros, `_` after the first
//         digit, a suffix, made by an integer constructor
//   1     a whole date, time or offset as users write them (flags choose
//         which), its fields from just around their ranges; see `shaped`
//   2     integer in base 16, 8 or 2 (next byte), `0x`/`0o`/`0b`: number
//   3     float: whole number, fraction digits, exponent (to ±500), suffix
//   4 `-`   5 `+`   6 `:`   7 another punctuation character (next byte)
//   8     an identifier (next byte)
//   9     opens a group: delimiter by the next byte, invisible included
//   10    closes the innermost group
//   11    a literal with its own `-` (number), or another kind of literal
// The operation is the byte modulo 12; the byte divided by 12 gives its flags
// (bit 0 for the spacing of punctuation).
class Builder {
 public:
  explicit Builder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  TokenStream build() {
    frames_.push_back({Delimiter::None, {}});
    while (position_ < bytes_.size() && spans_ < max_trees) operation(next());
    while (frames_.size() > 1) close();
    return std::move(frames_.back().stream);
  }
  std::uint32_t spans() const { return spans_; }

 private:
  struct Frame {
    Delimiter delimiter;
    TokenStream stream;
  };

  std::uint8_t next() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }
  std::uint64_t read_le(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{next()} << (8 * i);
    return value;
  }
  // 0..=239 as itself; 240, 241, 242: a 16-, 32- or 64-bit little-endian
  // value follows; above: one of the special values.
  std::uint64_t number() {
    const std::uint8_t b = next();
    if (b < 240) return b;
    if (b == 240) return read_le(2);
    if (b == 241) return read_le(4);
    if (b == 242) return read_le(8);
    return special_values[(b - 243) % std::size(special_values)];
  }
  Span span() { return Span::from_index(spans_++); }

  void push_literal(std::string text, bool integer_kind = false) {
    frames_.back().stream.push(
        Literal::from_source(std::move(text), span(), integer_kind ? Literal::Kind::Integer : Literal::Kind::Other));
  }
  void push_punct(char ch, unsigned flags) {
    Punct punct(ch, flags & 1 ? Spacing::Joint : Spacing::Alone);
    punct.set_span(span());
    frames_.back().stream.push(punct);
  }

  static std::string in_base(std::uint64_t value, unsigned base) {
    std::string digits;
    do {
      digits.insert(digits.begin(), "0123456789abcdef"[value % base]);
      value /= base;
    } while (value != 0);
    return digits;
  }

  void decimal(unsigned flags) {
    std::string text = std::to_string(number());
    if (flags & 1) text.insert(0, 1 + next() % 4, '0');
    if (flags & 2) text.insert(1, "_");
    if (flags & 4) text += suffixes[next() % std::size(suffixes)];
    push_literal(std::move(text), (flags & 8) != 0);
  }

  void radix(unsigned flags) {
    static constexpr std::string_view prefixes[] = {"0x", "0o", "0b"};
    static constexpr unsigned bases[] = {16, 8, 2};
    const unsigned which = next() % 3;
    std::string text = std::string(prefixes[which]) + in_base(number(), bases[which]);
    if (flags & 4) text += suffixes[next() % std::size(suffixes)];
    push_literal(std::move(text));
  }

  void floating(unsigned flags) {
    std::string text = std::to_string(number());
    const unsigned digits = next() % 24;
    if (digits > 0 || (flags & 1)) text += '.';
    for (unsigned i = 0; i < digits; ++i) text += static_cast<char>('0' + next() % 10);
    if (flags & 2) {
      // Mostly small exponents, some far beyond a double's range either way.
      const int e = next();
      const int exponent = e < 200 ? e - 100 : (e - 200) * 20 - 500;
      text += (flags & 8) ? "E" : "e";
      if (exponent >= 0 && (flags & 16)) text += '+';
      text += std::to_string(exponent);
    }
    if (flags & 4) text += next() % 2 ? "f64" : "f32";
    push_literal(std::move(text));
  }

  void signed_or_other(unsigned flags) {
    if (flags & 1) {
      push_literal(std::string(other_literals[next() % std::size(other_literals)]));
      return;
    }
    std::string text = "-" + std::to_string(number());
    if (flags & 2) text += "." + std::to_string(number());
    push_literal(std::move(text), (flags & 4) != 0);
  }

  // Coverage cannot tell one day of a month from another, so a fault at the
  // end of a range (a 32nd of December let through, a last second of the
  // day mishandled) hides from mutations of single tokens. These pieces come
  // whole, with years at the edges of the calendar and of the sign rule and
  // every other field at or just around the ends of its range.
  void shaped(unsigned flags) {
    switch (flags % 5) {
      case 0:  // year-month-day
        year();
        push_punct('-', 0);
        field(12);
        push_punct('-', 0);
        field(31);
        break;
      case 1:  // year-ordinal
        year();
        push_punct('-', 0);
        field(366);
        break;
      case 2:  // year-W week-weekday
        year();
        push_punct('-', 0);
        frames_.back().stream.push(Ident("W", span()));
        field(53);
        push_punct('-', 0);
        field(7);
        break;
      case 3: {  // hour[:minute[:second[.fraction]]] [am|pm]
        const std::uint8_t parts = next();
        field(parts & 4 ? 12 : 23);
        if (parts & 3) {
          push_punct(':', 0);
          field(59);
        }
        if ((parts & 3) >= 2) {
          push_punct(':', 0);
          std::string second = two_digits(around(59));
          const bool fraction = (parts & 3) == 3;
          if (fraction) second += "." + std::string(1 + next() % 10, static_cast<char>('0' + next() % 10));
          push_literal(std::move(second), !fraction);
        }
        if (parts & 4) frames_.back().stream.push(Ident(parts & 8 ? "pm" : "am", span()));
        break;
      }
      case 4: {  // sign hour[:minute[:second]]
        const std::uint8_t parts = next();
        push_punct(parts & 4 ? '-' : '+', 0);
        field(25);
        for (unsigned more = parts & 3; more > 0; --more) {
          push_punct(':', 0);
          field(59);
        }
        break;
      }
    }
  }
  // A value in 0..=last + 1: half the time any of them, half the time one of
  // 0, 1, last - 1, last and last + 1.
  unsigned around(unsigned last) {
    const std::uint8_t b = next();
    if (b & 1) return ((b >> 1) | (unsigned{next()} << 7)) % (last + 2);
    const unsigned edges[] = {0, 1, last - 1, last, last + 1};
    return edges[(b >> 1) % std::size(edges)];
  }
  static std::string two_digits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }
  void field(unsigned last) { push_literal(two_digits(around(last)), true); }
  // Leap and common years, and the ends of the range; a sign where the
  // grammar needs one (more than four digits), now and then elsewhere.
  void year() {
    static constexpr std::uint32_t years[] = {2024, 2023, 2000, 1900, 2100, 0, 1, 4, 400, 9999, 10000, 999999, 1000000};
    const std::uint8_t b = next();
    const std::uint32_t value = years[b % std::size(years)];
    if (value > 9999 || (b & 0x80)) push_punct(b & 0x40 ? '-' : '+', 0);
    push_literal(std::to_string(value), true);
  }

  void open() {
    static constexpr Delimiter delimiters[] = {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket,
                                               Delimiter::None};
    const Delimiter delimiter = delimiters[next() % 4];
    if (frames_.size() > max_depth) return;
    frames_.push_back({delimiter, {}});
  }

  void close() {
    if (frames_.size() == 1) return;
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Group group(frame.delimiter, std::move(frame.stream));
    group.set_span(span());
    // The compiler's bridge carries its own text of every delimited group
    // that the macros see: at the top level or inside invisible groups only.
    const bool seen = std::all_of(frames_.begin() + 1, frames_.end(),
                                  [](const Frame& open) { return open.delimiter == Delimiter::None; });
    if (frame.delimiter != Delimiter::None && seen) group.set_source_text(group.to_string());
    frames_.back().stream.push(std::move(group));
  }

  void operation(std::uint8_t op) {
    const unsigned flags = op / 12;
    switch (op % 12) {
      case 0: decimal(flags); break;
      case 1: shaped(flags); break;
      case 2: radix(flags); break;
      case 3: floating(flags); break;
      case 4: push_punct('-', flags); break;
      case 5: push_punct('+', flags); break;
      case 6: push_punct(':', flags); break;
      case 7: push_punct(other_puncts[next() % std::size(other_puncts)], flags); break;
      case 8: frames_.back().stream.push(Ident(words[next() % std::size(words)], span())); break;
      case 9: open(); break;
      case 10: close(); break;
      case 11: signed_or_other(flags); break;
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::uint32_t spans_ = 0;
  std::vector<Frame> frames_;
};

// Every span of the expansion is the call site, the mixed site, or (with
// either resolution) one of the input's.
void check_spans(const TokenStream& expansion, std::uint32_t input_spans) {
  std::vector<std::span<const proc_macro::TokenTree>> stack{expansion.trees()};
  while (!stack.empty()) {
    const std::span<const proc_macro::TokenTree> trees = stack.back();
    stack.pop_back();
    for (const proc_macro::TokenTree& tree : trees) {
      const Span span = tree.span();
      if (span.is_backend() && span.index() >= input_spans) zendal_fuzz::fail("expansion points outside its input");
      if (const Group* group = tree.as_group()) stack.push_back(group->stream().trees());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view macro = macros[data[0] % std::size(macros)];
  Builder builder(std::span(data + 1, size - 1));
  const TokenStream input = builder.build();
  if (std::getenv("ZENDAL_FUZZ_SHOW") != nullptr) std::cerr << macro << "!(" << input.to_string() << ")\n";

  const zendal_macros::MacroEntry& entry = *zendal_macros::find_macro(macro);
  const TokenStream expansion = entry.expand(input);
  zendal_fuzz::check_expansion(macro, expansion);
  check_spans(expansion, builder.spans());
  zendal_fuzz::check_same(expansion, entry.expand(input));
  zendal_fuzz::check_same(expansion, zendal_fuzz::expand_through_c_boundary(macro, input));
  return 0;
}
