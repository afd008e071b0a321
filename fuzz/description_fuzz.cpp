// Any bytes as a format description, through the whole body of
// format_description!: as a byte string in both versions, with no version
// prefix (which must read as version 1), and, when the bytes are UTF-8, as a
// plain string (which must read as the byte string does). The same bytes
// also build a description of known components and modifiers (see
// `ShapedDescription`), which is expanded in both versions too: a table is
// only emitted when every item of a description is valid, and mutated bytes
// seldom are. Nothing catches an internal error: one aborts the run. Every
// expansion must have the properties of fuzz/check.hpp and be the same when
// expanded again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "proc_macro/utf8.hpp"
#include "src/lib.hpp"
#include "src/to_tokens.hpp"

namespace {

using namespace zendal_macros;

// `version = N, literal`, or the literal alone.
TokenStream input(std::optional<std::string_view> version, const Literal& literal) {
  TokenStream stream;
  if (version) {
    stream.push(ident("version"));
    stream.push(punct('='));
    stream.push(Literal::from_source(std::string(*version), proc_macro::Span::call_site()));
    stream.push(punct(','));
  }
  stream.push(literal);
  return stream;
}

TokenStream expand(std::optional<std::string_view> version, const Literal& literal) {
  return find_macro("format_description")->expand(input(version, literal));
}

TokenStream expand_checked(std::string_view version, const Literal& literal) {
  TokenStream expansion = expand(version, literal);
  zendal_fuzz::check_expansion("format_description", expansion);
  zendal_fuzz::check_same(expansion, expand(version, literal));
  return expansion;
}

// The components and, for each, every modifier it takes with every value.
struct Component {
  std::string_view name;
  std::vector<std::string_view> modifiers;
};
const std::vector<Component>& components() {
  static const std::vector<Component> table = {
      {"day", {"padding:space", "padding:zero", "padding:none"}},
      {"month", {"padding:space", "padding:zero", "padding:none", "repr:numerical", "repr:long", "repr:short",
                 "case_sensitive:true", "case_sensitive:false"}},
      {"ordinal", {"padding:space", "padding:zero", "padding:none"}},
      {"weekday", {"repr:short", "repr:long", "repr:sunday", "repr:monday", "one_indexed:true", "one_indexed:false",
                   "case_sensitive:true", "case_sensitive:false"}},
      {"week_number", {"padding:space", "padding:zero", "padding:none", "repr:iso", "repr:sunday", "repr:monday"}},
      {"year", {"padding:space", "padding:zero", "padding:none", "repr:full", "repr:century", "repr:last_two",
                "range:standard", "range:extended", "base:calendar", "base:iso_week", "sign:automatic",
                "sign:mandatory"}},
      {"hour", {"padding:space", "padding:zero", "padding:none", "repr:12", "repr:24"}},
      {"minute", {"padding:space", "padding:zero", "padding:none"}},
      {"period", {"case:lower", "case:upper", "case_sensitive:true", "case_sensitive:false"}},
      {"second", {"padding:space", "padding:zero", "padding:none"}},
      {"subsecond", {"digits:1", "digits:2", "digits:3", "digits:4", "digits:5", "digits:6", "digits:7", "digits:8",
                     "digits:9", "digits:1+"}},
      {"offset_hour", {"sign:automatic", "sign:mandatory", "padding:space", "padding:zero", "padding:none"}},
      {"offset_minute", {"padding:space", "padding:zero", "padding:none"}},
      {"offset_second", {"padding:space", "padding:zero", "padding:none"}},
      {"unix_timestamp", {"precision:second", "precision:millisecond", "precision:microsecond",
                          "precision:nanosecond", "sign:automatic", "sign:mandatory"}},
      {"ignore", {}},
      {"end", {}},
  };
  return table;
}

// A description built from the bytes, one operation a byte (its value
// modulo 8; the rest are flags):
//   0, 1  a component with up to three of its modifiers (now and then one
//         of another component's); `ignore` gets a count around 1 and 65535
//   2     literal text        3  an escaped bracket, either version's form
//   4     `[optional [` opens 5  `[first [` opens
//   6     the next alternative of the innermost `first`
//   7     closes the innermost nested description
// Whatever is left open is closed at the end.
class ShapedDescription {
 public:
  explicit ShapedDescription(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::string build() {
    while (position_ < bytes_.size() && text_.size() < 4096) operation(next());
    while (!open_.empty()) close();
    return std::move(text_);
  }

 private:
  std::uint8_t next() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }

  void operation(std::uint8_t op) {
    const unsigned flags = op / 8;
    switch (op % 8) {
      case 0:
      case 1: component(flags); break;
      case 2: {
        static constexpr std::string_view characters = "-:/ ,.Tx";
        for (unsigned n = 1 + flags % 6; n > 0; --n) text_ += characters[next() % characters.size()];
        break;
      }
      case 3: {
        static constexpr std::string_view escapes[] = {"\\[", "\\]", "\\\\", "[["};
        text_ += escapes[flags % std::size(escapes)];
        break;
      }
      case 4: open('o', "[optional ["); break;
      case 5: open('f', "[first ["); break;
      case 6:
        if (!open_.empty() && open_.back() == 'f') text_ += "] [";
        break;
      case 7: close(); break;
    }
  }

  void component(unsigned flags) {
    const Component& chosen = components()[next() % components().size()];
    text_ += '[';
    text_ += chosen.name;
    if (chosen.name == "ignore") {
      static constexpr std::string_view counts[] = {"1", "2", "65535", "65534", "+1", "01", "0", "65536", "00"};
      text_ += " count:";
      text_ += counts[next() % std::size(counts)];
    }
    for (unsigned n = flags % 4; n > 0; --n) {
      const std::uint8_t b = next();
      const Component& from = b < 16 ? components()[next() % components().size()] : chosen;
      if (from.modifiers.empty()) continue;
      text_ += ' ';
      text_ += from.modifiers[next() % from.modifiers.size()];
    }
    text_ += ']';
  }

  void open(char kind, std::string_view text) {
    if (open_.size() >= 16) return;
    open_.push_back(kind);
    text_ += text;
  }
  void close() {
    if (open_.empty()) return;
    open_.pop_back();
    text_ += "]]";
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::string text_;
  std::vector<char> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Literal byte_string = Literal::byte_string(bytes);
  const TokenStream v1 = expand_checked("1", byte_string);
  (void)expand_checked("2", byte_string);
  zendal_fuzz::check_same(v1, expand(std::nullopt, byte_string));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!proc_macro::utf8::first_invalid(text)) zendal_fuzz::check_same(v1, expand("1", Literal::string(text)));

  const std::string shaped = ShapedDescription(bytes).build();
  const auto* shaped_bytes = reinterpret_cast<const std::uint8_t*>(shaped.data());
  const Literal shaped_string = Literal::byte_string(std::span(shaped_bytes, shaped.size()));
  (void)expand_checked("1", shaped_string);
  (void)expand_checked("2", shaped_string);
  return 0;
}
