// Format descriptions through the whole body of format_description!, two
// ways.
//
// Raw: any bytes as a byte-string description, in both versions and with no
// version prefix (which must read as version 1), and, when the bytes are
// UTF-8, as a plain string (which must read as the byte string does). Then
// the same bytes without backslashes and with every run of `[` cut to one:
// versions 1 and 2 differ only in how they read `\` and `[[`, so on such text
// the two must give the same expansion, table or error.
//
// Built: the bytes build a description of known components, modifiers,
// nested forms and faults (`Generator`), written in version 1 and in version
// 2, as a byte string, a plain string or a raw string; the oracle of
// fuzz/description_oracle.hpp says which table or which error each must give,
// and any difference is a finding.
//
// Nothing catches an internal error: one aborts the run. Every expansion
// must have the properties of fuzz/check.hpp and be the same when expanded
// again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/description_oracle.hpp"
#include "proc_macro/utf8.hpp"
#include "proc_macro/wire.hpp"
#include "source/printer.hpp"
#include "src/foundation/to_tokens.hpp"
#include "src/lib.hpp"

namespace {

using namespace zendal_macros;
namespace oracle = zendal_fuzz::description;
using oracle::Atom;
using oracle::AtomKind;
using oracle::Fault;
using oracle::Node;
using oracle::Nodes;

// Errors in a description are reported over its literal: a span of its own
// tells that place apart from the invocation.
constexpr proc_macro::Span literal_span = proc_macro::Span::from_index(0);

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

// The expansion, with the properties of fuzz/check.hpp, and (`twice`) the
// same when expanded again.
TokenStream expand_checked(std::optional<std::string_view> version, const Literal& literal, bool twice = true) {
  TokenStream expansion = expand(version, literal);
  zendal_fuzz::check_expansion("format_description", expansion);
  if (twice) zendal_fuzz::check_same(expansion, expand(version, literal));
  return expansion;
}

Literal byte_string(std::string_view text) {
  Literal literal = Literal::byte_string({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  literal.set_span(literal_span);
  return literal;
}

bool is_utf8(std::string_view text) { return !proc_macro::utf8::first_invalid(text); }

// The description as a byte string, a plain string or a raw (byte) string,
// whichever `form` asks for and the text allows.
Literal description_literal(const std::string& text, unsigned form) {
  if (form == 2 && is_utf8(text)) {
    Literal literal = Literal::string(text);
    literal.set_span(literal_span);
    return literal;
  }
  if (form == 3 && is_utf8(text) && text.find('\r') == std::string::npos && text.find("\"#") == std::string::npos) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return Literal::from_source((ascii ? "br#\"" : "r#\"") + text + "\"#", literal_span);
  }
  return byte_string(text);
}

// Two readings that must give the same expansion, spans and all.
void check_alike(const TokenStream& first, const TokenStream& second, std::string_view what, std::string_view text) {
  if (proc_macro::wire::encode(first) != proc_macro::wire::encode(second)) {
    zendal_fuzz::fail(what, "description: " + oracle::shown(text) + "\n" + source::to_string(first) + "\n---\n" +
                                source::to_string(second));
  }
}

// The bytes without `\` and with each run of `[` cut to one: text that both
// versions read alike.
std::string agreeing_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    if (b == '\\' || (b == '[' && !out.empty() && out.back() == '[')) continue;
    out += static_cast<char>(b);
  }
  return out;
}

void check_raw(std::span<const std::uint8_t> bytes) {
  const Literal literal = Literal::byte_string(bytes);
  const TokenStream v1 = expand_checked("1", literal);
  (void)expand_checked("2", literal);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  check_alike(v1, expand_checked(std::nullopt, literal, false), "no version prefix reads unlike version 1", text);
  if (is_utf8(text)) {
    check_alike(v1, expand_checked("1", Literal::string(text), false), "the plain string reads unlike the byte string",
                text);
  }

  const std::string agreeing = agreeing_text(bytes);
  check_alike(expand_checked("1", byte_string(agreeing)), expand_checked("2", byte_string(agreeing)),
              "versions 1 and 2 read a text without `\\` and `[[` differently", agreeing);
}

// ---------------------------------------------------------------------------
// Building a description from the bytes.

// A description from the bytes, one operation a byte (its value modulo 16;
// the rest are flags):
//   0-3, 14  a component with up to three modifiers, its own or now and then
//            another's; names, keys and values in any case, sometimes misspelt
//   13       `ignore` with a count, valid or not
//   4, 5     literal text          6  whitespace (and vertical tab) as text
//   15       non-ASCII text and bytes that are not UTF-8
//   7        an escaped `[` or `]`, a backslash, `[first ]`, `[optional []]`
//   8        `[optional [` opens   9  `[first [` opens (flag 2: text first)
//   10       the next alternative of the innermost `first`
//   11       closes the innermost nested description and its group
//   12       a fault: a bad escape, a trailing backslash, the end left
//            unclosed, `[]`, a keyword without its space or not in lower
//            case, `[optional ]`, two nested descriptions in `optional`,
//            a modifier that is not `key:value` or whose value holds a colon
// Whatever is left open is closed at the end.
class Generator {
 public:
  explicit Generator(std::span<const std::uint8_t> bytes) : bytes_(bytes) { open_.push_back({nullptr, &d_.nodes}); }

  oracle::Description build() {
    for (int ops = 0; ops < 400 && position_ < bytes_.size() && !done_; ++ops) operation(next());
    while (open_.size() > 1) close();
    return std::move(d_);
  }

 private:
  struct Open {
    Node* group;   // nullptr at the top level
    Nodes* nodes;  // where items go
  };

  std::uint8_t next() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }
  Nodes& here() { return *open_.back().nodes; }

  template <class T>
  const T& pick(const std::vector<T>& list) {
    return list[next() % list.size()];
  }

  void operation(std::uint8_t op) {
    const unsigned flags = op / 16;
    switch (op % 16) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 14: here().push_back(component(pick(oracle::components()), flags)); break;
      case 13: here().push_back(component(oracle::components()[3], flags | 1)); break;
      case 4:
      case 5: text(flags, "-:/ ,.Tx9"); break;
      case 6: text(flags, " \t\n\f\r\v "); break;
      case 15: text_bytes(flags); break;
      case 7: special(flags); break;
      case 8: open(Node::Kind::Optional, flags); break;
      case 9: open(Node::Kind::First, flags); break;
      case 10: next_alternative(flags); break;
      case 11: close(); break;
      case 12: fault(flags); break;
    }
  }

  // Whitespace that separates: mostly one space, now and then a mix.
  std::string space(std::uint8_t b) {
    if (b < 160) return " ";
    static constexpr std::string_view blanks = " \t\n\f\r";
    std::string out;
    for (unsigned n = 1 + b % 3, bits = b; n > 0; --n, bits /= 5) out += blanks[bits % blanks.size()];
    return out;
  }

  // `word` as written: as it is, in another case, or now and then misspelt.
  std::string variant(std::string_view word) {
    const std::uint8_t v = next();
    std::string out(word);
    const unsigned p = v >> 3;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    switch (v % 8) {
      case 0:
      case 1:
      case 2:
      case 3:
        for (std::size_t i = 0; i < out.size(); ++i) {
          if (letter(out[i]) && ((p >> (i % 5)) & 1)) out[i] = static_cast<char>(out[i] ^ 0x20);
        }
        break;
      case 4:
        for (char& c : out) {
          if (letter(c)) c = static_cast<char>(c & ~0x20);
        }
        break;
      case 5: break;
      default: misspell(out, p); break;
    }
    return out;
  }

  // A near miss: a byte left out, doubled or added, a look-alike letter
  // beyond ASCII, a non-letter with its 0x20 bit flipped (`_` to DEL).
  static void misspell(std::string& out, unsigned p) {
    const std::size_t at = (p / 8) % out.size();
    switch (p % 8) {
      case 0:
        if (out.size() > 1) out.erase(at, 1);
        break;
      case 1: out.insert(at, 1, out[at]); break;
      case 2: {
        static constexpr std::string_view odd[] = {"\v", "\x7F", "\xFF", "-", ":", "x", "0", std::string_view("\0", 1)};
        out.insert(at, odd[p / 8 % std::size(odd)]);
        break;
      }
      case 3: {
        // KELVIN SIGN, LATIN SMALL LETTER LONG S, LATIN SMALL LETTER DOTLESS I
        const std::size_t k = out.find_first_of("ksi");
        if (k == std::string::npos) {
          out += "\xC4\xB1";
        } else {
          out.replace(k, 1, out[k] == 'k' ? "\xE2\x84\xAA" : out[k] == 's' ? "\xC5\xBF" : "\xC4\xB1");
        }
        break;
      }
      case 4: {
        const std::size_t n = out.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        if (n == std::string::npos) {
          out += '_';
        } else {
          out[n] = static_cast<char>(out[n] ^ 0x20);
        }
        break;
      }
      case 5: out += 's'; break;
      case 6: out.insert(0, "0"); break;
      case 7:
        if (out.size() > 1) out.resize(out.size() / 2);
        break;
    }
  }

  std::string count() {
    // valid ones, and 0, beyond 16 bits, signs, other digits, a look-alike letter
    static const std::vector<std::string_view> counts = {
        "1", "2", "65535", "65534", "+1", "01", "00065535", "0", "00", "65536", "-1", "+", "+0",
        "99999999999999999999", "1_0", "0x1", "+65535", "065536", "\xD9\xA3", "\xEF\xBC\x91", "6553\xC5\xBF", "1+"};
    const std::uint8_t c = next();
    if (c < 200) return std::string(counts[c % counts.size()]);
    return std::to_string((c * 257u + next() * 331u) % 70000);
  }

  // A modifier of `c` (or of another component): its key and a value of its
  // type, each as written by `variant`.
  oracle::WrittenModifier modifier(const oracle::ComponentInfo& c) {
    const std::uint8_t b = next();
    const oracle::ComponentInfo& from = b % 8 == 0 || c.fields.empty() ? pick(oracle::components()) : c;
    oracle::WrittenModifier m;
    m.space = space(b >= 128 ? next() : 0);
    if (from.fields.empty()) {
      m.text = variant("padding") + ":zero";
      return m;
    }
    const oracle::Field& field = pick(from.fields);
    m.text = variant(field.key) + ":";
    m.text += field.type == nullptr ? count() : variant(pick(field.type->words));
    return m;
  }

  Node component(const oracle::ComponentInfo& c, unsigned flags) {
    Node n{Node::Kind::Component};
    n.name = variant(c.name);
    if (flags & 4) n.lead = space(next());
    for (unsigned i = flags % 4; i > 0; --i) n.modifiers.push_back(modifier(c));
    if (flags & 8) n.trail = space(next());
    return n;
  }

  void atom(Atom a) {
    if (here().empty() || here().back().kind != Node::Kind::Text) here().emplace_back(Node::Kind::Text);
    here().back().atoms.push_back(std::move(a));
  }

  void text(unsigned flags, std::string_view characters) {
    std::string bytes;
    for (unsigned n = 1 + flags % 6; n > 0; --n) bytes += characters[next() % characters.size()];
    atom({AtomKind::Plain, bytes});
  }

  void text_bytes(unsigned flags) {
    static constexpr std::string_view pieces[] = {"\xC3\xA9", "\xFF", "\xE6\x97\xA5", "\x80", "a", "\xF0\x9F\x98\x80"};
    std::string bytes;
    for (unsigned n = 1 + flags % 4; n > 0; --n) bytes += pieces[next() % std::size(pieces)];
    atom({AtomKind::Plain, bytes});
  }

  void special(unsigned flags) {
    switch (flags % 4) {
      case 0: atom({AtomKind::EscapedOpen, {}}); break;
      case 1: atom({AtomKind::Close, {}, (flags & 4) != 0}); break;
      case 2: atom({AtomKind::Backslash, {}}); break;
      case 3: {
        // the empty forms: `[first ]` and `[optional []]`
        Node n = group((flags & 4) ? Node::Kind::First : Node::Kind::Optional, flags);
        if (n.kind == Node::Kind::First) n.nested.clear(), n.after.clear();
        here().push_back(std::move(n));
        break;
      }
    }
  }

  // A group with one empty nested description, taking the pending fault.
  Node group(Node::Kind kind, unsigned flags) {
    Node n{kind};
    n.name = kind == Node::Kind::Optional ? "optional" : "first";
    if (flags & 8) n.lead = space(next());
    n.keyword_space = space(next());
    n.nested.emplace_back();
    n.after.emplace_back(flags & 4 ? space(next()) : "");
    n.fault = pending_;
    pending_ = Fault::None;
    if (n.fault == Fault::NoKeywordSpace) n.keyword_space.clear();
    if (n.fault == Fault::CapitalKeyword) {
      std::string name = variant(n.name);
      n.name = name == n.name || name.empty() ? (kind == Node::Kind::Optional ? "Optional" : "FIRST") : name;
    }
    return n;
  }

  void open(Node::Kind kind, unsigned flags) {
    if (open_.size() > 16) return;
    here().push_back(group(kind, flags));
    Node* node = &here().back();
    open_.push_back({node, &node->nested.back()});
    // version 1 can start a nested description with a component only after text
    if (flags & 2) atom({AtomKind::Plain, "-"});
  }

  void next_alternative(unsigned flags) {
    Node* group = open_.back().group;
    if (group == nullptr || group->kind != Node::Kind::First) return;
    group->nested.emplace_back();
    group->after.emplace_back(flags & 4 ? space(next()) : "");
    open_.back().nodes = &group->nested.back();
  }

  void close() {
    if (open_.size() > 1) open_.pop_back();
  }

  // Closes everything: the description ends here.
  void finish() {
    while (open_.size() > 1) close();
    done_ = true;
  }

  void fault(unsigned flags) {
    switch (flags % 10) {
      case 0: {
        static constexpr std::string_view escaped = "nqtx0 '\"u{a";
        atom({AtomKind::BadEscape, std::string(1, escaped[next() % escaped.size()])});
        break;
      }
      case 1:
        finish();
        atom({AtomKind::TrailingBackslash, {}});
        break;
      case 2:
        finish();
        d_.truncate = 1 + next() % 4;
        break;
      case 3: {
        Node n{Node::Kind::Component};
        if (flags & 8) n.lead = space(next());
        n.fault = Fault::NoName;
        here().push_back(std::move(n));
        break;
      }
      case 4: pending_ = Fault::NoKeywordSpace; break;
      case 5: pending_ = Fault::CapitalKeyword; break;
      case 6: {
        Node n = group(Node::Kind::Optional, flags);
        n.nested.clear(), n.after.clear();
        if (n.fault == Fault::None) n.fault = Fault::NoOpeningBracket;
        here().push_back(std::move(n));
        break;
      }
      case 7: {
        Node n = group(Node::Kind::Optional, flags);
        n.nested.assign(2, {});
        n.nested[0].emplace_back(Node::Kind::Text, std::vector<Atom>{{AtomKind::Plain, "a"}});
        n.nested[1].emplace_back(Node::Kind::Text, std::vector<Atom>{{AtomKind::Plain, "b"}});
        n.after = {" ", ""};
        if (n.fault == Fault::None) n.fault = Fault::TwoNested;
        here().push_back(std::move(n));
        break;
      }
      case 8: {
        Node n = component(pick(oracle::components()), flags | 1);
        if (n.modifiers.empty()) n.modifiers.push_back(modifier(oracle::components()[0]));
        oracle::WrittenModifier& m = n.modifiers[next() % n.modifiers.size()];
        const std::size_t colon = m.text.find(':');
        switch (next() % 5) {
          case 0: std::erase(m.text, ':'); break;  // no colon
          case 1: m.text.erase(0, colon); break;   // no key
          case 2: m.text.erase(colon + 1); break;  // no value
          case 3: m.bracket = true; break;         // a `[` where a modifier belongs
          case 4: m.text += ":x"; break;           // a value with a colon, which the key does not take
        }
        here().push_back(std::move(n));
        break;
      }
      case 9: {
        // a keyword not in lower case, as a component's name
        pending_ = Fault::CapitalKeyword;
        Node n = group(Node::Kind::First, flags);
        n.nested.clear(), n.after.clear();
        here().push_back(std::move(n));
        break;
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  oracle::Description d_;
  std::vector<Open> open_;
  Fault pending_ = Fault::None;
  bool done_ = false;
};

void check_built(std::span<const std::uint8_t> bytes) {
  const oracle::Description description = Generator(bytes).build();
  const unsigned form = bytes.empty() ? 0 : bytes.back() >> 6;
  for (oracle::Version version : {oracle::Version::One, oracle::Version::Two}) {
    const oracle::Written written = oracle::render(description, version);
    const oracle::Expected expected = oracle::expect(description, version, written);
    const Literal literal = description_literal(written.text, form);
    const TokenStream expansion = expand_checked(version == oracle::Version::One ? "1" : "2", literal);
    oracle::check_outcome(expansion, expected, written.text, version, literal_span);
    if (version == oracle::Version::One) {
      check_alike(expansion, expand_checked(std::nullopt, literal, false), "no version prefix reads unlike version 1",
                  written.text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_raw(bytes);
  check_built(bytes);
  return 0;
}
