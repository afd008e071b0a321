// The five literal macros on token streams built from the fuzzer's bytes:
// numbers in every literal form (decimal with leading zeros, underscores and
// suffixes, hexadecimal, octal and binary, floats with fractions and
// exponents, literals with a sign of their own as another macro hands them
// over), `-`, `+`, `:` and other punctuation, the words the grammars know
// (`W`, `am`, `pm`, `UTC`, ...), groups and invisible groups, and whole
// dates, times and offsets (see `shaped`): every form of each grammar, with
// every field at, around or anywhere within its range. Far more of these
// streams reach the checks behind the first token than random text does.
//
// Every expansion must be what fuzz/literal_oracle.hpp works out for the
// input: the same value, or the same error at the same tokens, so a wrong
// value within its range, a valid input rejected and an invalid one
// accepted are findings. It must also have the properties of
// fuzz/check.hpp, point only at spans of its input, and be the same when
// expanded again, directly or through the C boundary. Nothing catches an
// internal error, and every input is one the compiler's bridge can hand
// over (zendal_fuzz::not_from_compiler says none is not), so any panic is a
// finding too.
//
// The input: a byte choosing the macro (modulo 5) and, from 128 up, a whole
// literal of it first (see `Builder::whole`), then one operation per token;
// see `Builder`. fuzz/seeds.py writes inputs in this form.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/literal_oracle.hpp"
#include "proc_macro/tree_walk.hpp"
#include "source/printer.hpp"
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
constexpr std::size_t plain_words = 11;  // the words before the raw ones
constexpr std::string_view suffixes[] = {"u8", "i8", "u16", "i32", "u32", "i64", "u64", "usize", "f32", "f64", "_u8"};
constexpr std::string_view other_literals[] = {"'a'", "\"s\"", "b'a'", "b\"\"", "'\\u{0}'", "r\"1\"", "c\"x\""};
constexpr char other_puncts[] = {'.', ',', ';', '/', '!', '#', '\''};
// Values a single byte names beyond 0..=239.
constexpr std::uint64_t special_values[] = {999'999,    1'000'000,  9'999,          10'000,     2'147'483'647,
                                            2'147'483'648, 4'294'967'295, 4'294'967'296, 999'999'999, 1'000'000'000,
                                            UINT64_MAX, 65'535,     65'536};
constexpr std::size_t max_trees = 256;
constexpr std::size_t max_depth = 8;
constexpr std::size_t piece_bytes = 32;  // the choices of one whole date, time or offset

// Reads the operations:
//   0     decimal integer: number; flags: leading zeros, `_` after the first
//         digit, a suffix
//   1     a whole date, time or offset as users write them (flags choose
//         which), its choices in the 32 bytes that follow; see `shaped`
//   2     integer in base 16, 8 or 2 (next byte), `0x`/`0o`/`0b`: number
//   3     float: whole number, fraction digits, exponent (to ±500), suffix
//   4 `-`   5 `+`   6 `:`   7 another punctuation character (next byte), or a lifetime
//   8     an identifier (next byte)
//   9     opens a group: delimiter by the next byte, invisible included
//   10    closes the innermost group
//   11    a literal with its own `-` (number), or another kind of literal
// The operation is the byte modulo 12; the byte divided by 12 gives its flags
// (bit 0 for the spacing of punctuation).
class Builder {
 public:
  explicit Builder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Operations only, or after a whole literal of the macro: see `whole`.
  TokenStream build(std::optional<std::string_view> whole_literal_of) {
    frames_.push_back({Delimiter::None, {}});
    if (whole_literal_of) whole(*whole_literal_of);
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

  // Input literals are made from their text, as the compiler's bridge makes them.
  void push_literal(std::string text) { frames_.back().stream.push(Literal::from_source(std::move(text), span())); }
  void push_punct(char ch, unsigned flags) {
    Punct punct(ch, flags & 1 ? Spacing::Joint : Spacing::Alone);
    punct.set_span(span());
    frames_.back().stream.push(punct);
  }
  void push_ident(std::string_view text) { frames_.back().stream.push(Ident(text, span())); }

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
    push_literal(std::move(text));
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
    // `1.e5` and `1.f64` are three tokens to the compiler: a `.` that ends
    // the digits takes a 0 when more follows.
    if (text.back() == '.' && (flags & 6)) text += '0';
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
    push_literal(std::move(text));
  }

  // Coverage cannot tell one day of a month from another, so a fault at the
  // end of a range (a 32nd of December let through, a last second of the
  // day mishandled) or in the arithmetic (an ordinal one off in March of a
  // leap year) hides from mutations of single tokens. These pieces come
  // whole, in every form of their grammar, with years at the edges of the
  // calendar and of the sign rule and every other field at or around the
  // ends of its range, or anywhere in it.
  //
  // Each piece reads its choices from the `piece_bytes` bytes after the
  // operation (zeros past the input's end), so pieces written one after
  // another stay apart whatever each of them chooses.
  void shaped(unsigned flags) { piece(static_cast<Shape>(flags % 5)); }

  enum class Shape : std::uint8_t { CalendarDate, OrdinalDate, WeekDate, Time, Offset };
  void piece(Shape shape) {
    const std::span<const std::uint8_t> own = bytes_.subspan(position_, std::min(bytes_.size() - position_, piece_bytes));
    const std::span<const std::uint8_t> all = std::exchange(bytes_, own);
    const std::size_t after = position_ + own.size();
    position_ = 0;
    piece_tokens(shape);
    bytes_ = all;
    position_ = after;
  }

  // The whole input of `macro` as its grammar has it: a byte choosing the
  // date's form (and whether a date-time has an offset), then its pieces.
  // Mutations of these bytes keep the literal whole, so most inputs of this
  // kind are a full date, time, offset or date-time with other values.
  void whole(std::string_view macro) {
    const std::uint8_t forms = next();
    const auto date = static_cast<Shape>(forms % 3);
    if (macro == "date") piece(date);
    if (macro == "time") piece(Shape::Time);
    if (macro == "offset") piece(Shape::Offset);
    if (macro == "datetime" || macro == "utc_datetime") {
      piece(date);
      piece(Shape::Time);
    }
    if (macro == "datetime" && (forms & 4)) piece(Shape::Offset);
  }

  void piece_tokens(Shape shape) {
    switch (shape) {
      case Shape::CalendarDate:  // sign? year-month-day
        year();
        push_punct('-', 0);
        field(12, 65'535);
        push_punct('-', 0);
        field(31, 255);
        break;
      case Shape::OrdinalDate:  // sign? year-ordinal
        year();
        push_punct('-', 0);
        field(366, 65'535);
        break;
      case Shape::WeekDate:  // sign? year-W week-weekday
        year();
        push_punct('-', 0);
        push_ident("W");
        field(53, 255);
        push_punct('-', 0);
        field(7, 255);
        break;
      case Shape::Time: time_of_day(); break;
      case Shape::Offset: offset(); break;
    }
  }

  // hour period | hour:minute[:second[.fraction]] [period]
  void time_of_day() {
    const std::uint8_t parts = next();
    const unsigned form = parts & 3;  // hour alone, then each further field
    const bool period = (parts & 4) != 0;
    field(period ? 12 : 23, 255);
    if (form >= 1) {
      push_punct(':', 0);
      field(59, 255);
    }
    if (form == 2) {
      push_punct(':', 0);
      field(59, 255);
    }
    if (form == 3) {
      push_punct(':', 0);
      second_with_fraction();
    }
    static constexpr std::string_view periods[] = {"am", "pm", "AM", "PM"};
    if (period) push_ident(periods[(parts >> 3) & 3]);
  }

  // A second with a fraction of up to 20 digits: random digits, one digit
  // repeated (halves of a nanosecond), nines (next to the next second), or
  // nine digits and then a half; written as `SS.F`, `SSFe-N` or `0.SSFe2`.
  void second_with_fraction() {
    const unsigned whole = around(59, 99);
    const unsigned count = next() % 21;
    const std::uint8_t pattern = next();
    std::string fraction;
    const char repeated = static_cast<char>('0' + next() % 10);
    for (unsigned i = 0; i < count; ++i) {
      if (pattern < 128) {
        fraction += static_cast<char>('0' + next() % 10);
      } else if (pattern < 192) {
        fraction += repeated;
      } else if (pattern < 224) {
        fraction += '9';
      } else {
        fraction += i < 9 ? static_cast<char>('0' + next() % 10) : i == 9 ? (pattern & 1 ? '5' : '4') : (pattern & 1 ? '0' : '9');
      }
    }
    const std::string digits = two_digits(whole);
    switch (next() % 4) {
      case 0:
      case 1: push_literal(digits + "." + fraction); break;
      case 2: push_literal(digits + fraction + "e-" + std::to_string(fraction.size())); break;
      case 3: push_literal("0." + digits + fraction + "e2"); break;
    }
  }

  // UTC | utc | sign hour[:minute[:second]]
  void offset() {
    const std::uint8_t parts = next();
    if (parts & 8) {
      push_ident(parts & 16 ? "utc" : "UTC");
      return;
    }
    push_punct(parts & 4 ? '-' : '+', 0);
    field(25, 127);
    for (unsigned more = std::min(parts & 3, 2); more > 0; --more) {
      push_punct(':', 0);
      field(59, 127);
    }
  }

  // A value in 0..=last + 1: often any of them, often one of 0, 1, last - 1,
  // last and last + 1, now and then the largest value its number kind holds
  // or one more.
  unsigned around(unsigned last, unsigned kind_max) {
    const std::uint8_t b = next();
    if (b < 112) return (b | (unsigned{next()} << 7)) % (last + 2);
    if (b < 240) {
      const unsigned edges[] = {0, 1, last - 1, last, last + 1};
      return edges[(b - 112) % std::size(edges)];
    }
    return kind_max + (b & 1);
  }
  static std::string two_digits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

  // The literal of a value as users write it, mostly at `width` digits;
  // now and then with other leading zeros, an underscore, or a `-` of its
  // own (a literal another macro made).
  std::string written(std::uint64_t value, std::size_t width) {
    const std::uint8_t style = next();
    std::string text = std::to_string(value);
    if (style < 160) {
      if (text.size() < width) text.insert(0, width - text.size(), '0');
    } else if (style < 200) {
      // as it is
    } else if (style < 220) {
      if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
    } else if (style < 235) {
      text.insert(1, "_");
    } else if (style < 245) {
      text.insert(0, "00");
    } else {
      text.insert(0, "-");
    }
    return text;
  }
  void field(unsigned last, unsigned kind_max) { push_literal(written(around(last, kind_max), 2)); }

  // Leap and common years, the edges of the calendar's 400-year cycle, of
  // the sign rule, of the range and of a 32-bit number, or any year; a sign
  // where the grammar needs one (more than four digits), now and then
  // elsewhere or missing.
  void year() {
    static constexpr std::uint64_t years[] = {2024, 2023, 2000, 1900, 2100, 0,     1,      4,       100,
                                              400,  1600, 1970, 2015, 2019, 2020,  2021,   2026,    9999,
                                              10000, 99999, 999999, 1000000, 2147483647, 2147483648, 4294967296};
    const std::uint8_t b = next();
    std::uint64_t value = 0;
    switch (b % 4) {
      case 0:
      case 1: value = years[(b >> 2) % std::size(years)]; break;
      case 2: value = read_le(2) % 10'000; break;
      case 3: value = read_le(3) % 1'000'002; break;
    }
    const std::uint8_t sign = next();
    if (sign % 3 == 1 || (sign % 3 == 0 && value > 9999 && sign < 0xF0)) push_punct('+', 0);
    if (sign % 3 == 2) push_punct('-', 0);
    push_literal(written(value, 1));
  }

  // A `'` comes as the compiler hands one over: joint, starting a lifetime.
  void other_punct(unsigned flags) {
    const char ch = other_puncts[next() % std::size(other_puncts)];
    if (ch != '\'') return push_punct(ch, flags);
    push_punct(ch, 1);
    push_ident(words[next() % plain_words]);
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
    if (frame.delimiter != Delimiter::None && seen) group.set_source_text(source::to_string(group));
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
      case 7: other_punct(flags); break;
      case 8: push_ident(words[next() % std::size(words)]); break;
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
  proc_macro::TreeWalk walk(expansion.trees());
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    const Span span = step->tree->span();
    if (span.is_backend() && span.index() >= input_spans) zendal_fuzz::fail("expansion points outside its input");
    walk.enter();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view macro = macros[data[0] % std::size(macros)];
  const bool whole = data[0] >= 128;
  Builder builder(std::span(data + 1, size - 1));
  const TokenStream input = builder.build(whole ? std::optional(macro) : std::nullopt);
  auto shown = [&] { return std::string(macro) + "!(" + source::to_string(input) + ")"; };
  if (std::getenv("ZENDAL_FUZZ_SHOW") != nullptr) std::cerr << shown() << "\n";
  if (const std::optional<std::string> why = zendal_fuzz::not_from_compiler(input)) {
    zendal_fuzz::fail("an input the compiler cannot hand over: " + *why, shown());
  }
  if (zendal_fuzz::recording()) zendal_fuzz::record(shown(), &input);

  const zendal_macros::MacroEntry& entry = *zendal_macros::find_macro(macro);
  const TokenStream expansion = entry.expand(input);
  zendal_fuzz::check_expansion(macro, expansion);
  zendal_fuzz::check_literal_oracle(macro, input, expansion);
  check_spans(expansion, builder.spans());
  zendal_fuzz::check_same(expansion, entry.expand(input));
  zendal_fuzz::check_same(expansion, zendal_fuzz::expand_through_c_boundary(macro, input));
  return 0;
}
