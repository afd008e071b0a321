// What a format description must compile to, worked out from a description
// whose structure is known, without the library's tables or code.
//
// A `Description` is a tree of what a writer put down: literal text (as
// atoms: plain bytes, escaped brackets, backslashes, bad escapes), components
// with the name, keys and values as written (in any case, misspelt or not),
// `optional` and `first` groups with their nested descriptions, and syntax
// faults placed on purpose. `render` writes it in version 1 or 2; `expect`
// says what the macro must give for that text:
// - the whole table, as canonical text (see `append_canonical`): every literal item
//   (runs split as each version's lexer splits them, never merged), every
//   component with every field of its record (the last of two writes of a
//   key, the default where none was written, left out when at its default),
//   the `Ignore` count, the enumerations' members, `Optional`, `First` and
//   `Compound` exactly where a nested description has one item or not;
// - or the error, with its message: the first one in reading order, top-level
//   item by top-level item, syntax before names, keys and values;
// - or, where this oracle cannot say which message comes first (a version 1
//   nested description that does not balance, with a fault after its start),
//   only that the description is rejected; or nothing, when the text cannot
//   be written in that version (a `]` inside a nested description in
//   version 1).
// `check_outcome` compares an expansion with that and fails on any
// difference: a wrong table, a valid description rejected, an invalid one
// accepted, another message, an error not over the string literal, a token
// with a span other than the emitted code's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.hpp"
#include "proc_macro/token_stream.hpp"
#include "proc_macro/utf8.hpp"
#include "source/printer.hpp"

namespace zendal_fuzz::description {

using proc_macro::Spacing;
using proc_macro::Span;
using proc_macro::TokenStream;

// ---------------------------------------------------------------------------
// The vocabulary: components, their keys and the words of each value type.

// A modifier's value type: its words in member order, the default member, and
// how a member is emitted (a member of `enumeration`, or a bool that is true
// for `true_member` when `enumeration` is empty).
struct ValueType {
  std::string_view enumeration;
  std::vector<std::string_view> words;
  std::vector<std::string_view> members;
  std::size_t default_member;
  std::size_t true_member = 0;
};

// A key of a component: its value type (none for `ignore`'s count) and the
// field of the emitted record it sets.
struct Field {
  std::string_view key;
  const ValueType* type;
  std::string_view emitted;
};

struct ComponentInfo {
  std::string_view name;    // as written in descriptions
  std::string_view record;  // the emitted record and `Component` variant
  std::vector<Field> fields;
};

inline const std::vector<ComponentInfo>& components() {
  static const ValueType padding{"Padding", {"space", "zero", "none"}, {"Space", "Zero", "None"}, 1};
  static const ValueType hour_base{"", {"12", "24"}, {}, 1, 0};
  static const ValueType year_base{"", {"calendar", "iso_week"}, {}, 0, 1};
  static const ValueType year_repr{"YearRepr", {"full", "century", "last_two"}, {"Full", "Century", "LastTwo"}, 0};
  static const ValueType year_range{"YearRange", {"standard", "extended"}, {"Standard", "Extended"}, 1};
  static const ValueType month_repr{"MonthRepr", {"numerical", "long", "short"}, {"Numerical", "Long", "Short"}, 0};
  static const ValueType false_true{"", {"false", "true"}, {}, 1, 1};  // the case-sensitivity types, one_indexed
  static const ValueType period_case{"", {"lower", "upper"}, {}, 1, 1};
  static const ValueType weekday_repr{
      "WeekdayRepr", {"short", "long", "sunday", "monday"}, {"Short", "Long", "Sunday", "Monday"}, 1};
  static const ValueType week_number_repr{
      "WeekNumberRepr", {"iso", "sunday", "monday"}, {"Iso", "Sunday", "Monday"}, 0};
  static const ValueType subsecond_digits{
      "SubsecondDigits",
      {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1+"},
      {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "OneOrMore"},
      9};
  static const ValueType sign{"", {"automatic", "mandatory"}, {}, 0, 1};
  static const ValueType precision{"UnixTimestampPrecision",
                                   {"second", "millisecond", "microsecond", "nanosecond"},
                                   {"Second", "Millisecond", "Microsecond", "Nanosecond"},
                                   0};
  const Field pad{"padding", &padding, "padding"};
  static const std::vector<ComponentInfo> table = {
      {"day", "Day", {pad}},
      {"end", "End", {}},
      {"hour", "Hour", {pad, {"repr", &hour_base, "is_12_hour_clock"}}},
      {"ignore", "Ignore", {{"count", nullptr, "count"}}},
      {"minute", "Minute", {pad}},
      {"month", "Month", {pad, {"repr", &month_repr, "repr"}, {"case_sensitive", &false_true, "case_sensitive"}}},
      {"offset_hour", "OffsetHour", {{"sign", &sign, "sign_is_mandatory"}, pad}},
      {"offset_minute", "OffsetMinute", {pad}},
      {"offset_second", "OffsetSecond", {pad}},
      {"ordinal", "Ordinal", {pad}},
      {"period", "Period", {{"case", &period_case, "is_uppercase"}, {"case_sensitive", &false_true, "case_sensitive"}}},
      {"second", "Second", {pad}},
      {"subsecond", "Subsecond", {{"digits", &subsecond_digits, "digits"}}},
      {"unix_timestamp",
       "UnixTimestamp",
       {{"precision", &precision, "precision"}, {"sign", &sign, "sign_is_mandatory"}}},
      {"weekday",
       "Weekday",
       {{"repr", &weekday_repr, "repr"},
        {"one_indexed", &false_true, "one_indexed"},
        {"case_sensitive", &false_true, "case_sensitive"}}},
      {"week_number", "WeekNumber", {pad, {"repr", &week_number_repr, "repr"}}},
      {"year",
       "Year",
       {pad,
        {"repr", &year_repr, "repr"},
        {"range", &year_range, "range"},
        {"base", &year_base, "iso_week_based"},
        {"sign", &sign, "sign_is_mandatory"}}},
  };
  return table;
}

// Names, keys and words match ignoring ASCII case only: `K` (U+212A) is no `k`.
inline bool same_word(std::string_view written, std::string_view word) {
  if (written.size() != word.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(written[i]) != lower(word[i])) return false;
  }
  return true;
}

// `ignore`'s count: UTF-8, an optional `+`, decimal digits (leading zeros
// allowed), 1 to 65535.
inline std::optional<std::uint16_t> count_value(std::string_view text) {
  if (proc_macro::utf8::first_invalid(text)) return std::nullopt;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

struct Modifier {
  std::string key, value;
};

// A component resolved: the member each field holds (none where unwritten)
// and the count; or the message it fails with.
struct Resolved {
  std::string_view error;
  const ComponentInfo* component = nullptr;
  std::vector<std::optional<std::size_t>> members;
  std::uint16_t count = 0;
};

inline Resolved resolve(std::string_view name, const std::vector<Modifier>& modifiers) {
  auto failed = [](std::string_view message) {
    Resolved r;
    r.error = message;
    return r;
  };
  Resolved out;
  for (const ComponentInfo& c : components()) {
    if (same_word(name, c.name)) out.component = &c;
  }
  if (out.component == nullptr) return failed("invalid component");
  out.members.resize(out.component->fields.size());
  bool counted = false;
  for (const Modifier& m : modifiers) {
    std::size_t f = 0;
    while (f < out.component->fields.size() && !same_word(m.key, out.component->fields[f].key)) ++f;
    if (f == out.component->fields.size()) return failed("invalid modifier key");
    const ValueType* type = out.component->fields[f].type;
    if (type == nullptr) {
      const std::optional<std::uint16_t> count = count_value(m.value);
      if (!count) return failed("invalid modifier value");
      out.count = *count;
      counted = true;
      continue;
    }
    std::size_t w = 0;
    while (w < type->words.size() && !same_word(m.value, type->words[w])) ++w;
    if (w == type->words.size()) return failed("invalid modifier value");
    out.members[f] = w;  // a later write of the key wins
  }
  if (out.component->name == "ignore" && !counted) return failed("missing required modifier");
  return out;
}

// ---------------------------------------------------------------------------
// Canonical text of tokens: each token followed by a space, except a joint
// punctuation character (so `::` reads `:: `); groups as `( ... ) `, with «»
// for an invisible group.

inline void append_canonical(const TokenStream& stream, std::string& out, std::string& wrong_span) {
  for (const proc_macro::TokenTree& tree : stream) {
    const bool is_ident = tree.as_ident() != nullptr;
    const Span want = is_ident ? Span::mixed_site() : Span::call_site();
    if (tree.span() != want && wrong_span.empty()) wrong_span = source::to_string(tree);
    if (const proc_macro::Group* group = tree.as_group()) {
      static constexpr std::string_view open[] = {"( ", "{ ", "[ ", "« "};
      static constexpr std::string_view close[] = {") ", "} ", "] ", "» "};
      const auto d = static_cast<std::size_t>(group->delimiter());
      out += open[d];
      append_canonical(group->stream(), out, wrong_span);
      out += close[d];
    } else if (const proc_macro::Punct* punct = tree.as_punct()) {
      out += punct->as_char();
      if (punct->spacing() == Spacing::Alone) out += ' ';
    } else {
      out += source::to_string(tree);
      out += ' ';
    }
  }
}

// ---------------------------------------------------------------------------
// The expected tokens, in canonical text.

inline std::string literal_item(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const proc_macro::Literal literal = proc_macro::Literal::byte_string({data, bytes.size()});
  return "BorrowedFormatItem :: Literal ( " + std::string(literal.to_string()) + " ) ";
}

// The record: its default when every field is at its default, else a block
// that assigns, in field order, each field that is not.
inline std::string record(const Resolved& r) {
  const std::string name(r.component->record);
  if (name == "Ignore") {
    return "{ Ignore :: count ( { unsafe { :: core :: num :: NonZero :: < :: core :: primitive :: u16 > :: new_unchecked ( " +
           std::to_string(r.count) + " ) } } ) } ";
  }
  std::string assignments;
  for (std::size_t f = 0; f < r.members.size(); ++f) {
    const Field& field = r.component->fields[f];
    const ValueType& type = *field.type;
    const std::size_t member = r.members[f].value_or(type.default_member);
    if (member == type.default_member) continue;
    const std::string value = type.enumeration.empty()
                                  ? std::string(member == type.true_member ? "true" : "false")
                                  : std::string(type.enumeration) + " :: " + std::string(type.members[member]);
    assignments += "__zendal_value . " + std::string(field.emitted) + " = " + value + " ; ";
  }
  if (assignments.empty()) return "« " + name + " :: default ( ) » ";
  return "{ let mut __zendal_value = " + name + " :: default ( ) ; " + assignments + "__zendal_value } ";
}

inline std::string component_item(const Resolved& r) {
  return "BorrowedFormatItem :: Component { 0 : Component :: " + std::string(r.component->record) + " ( " + record(r) +
         ") } ";
}

// `[a, b, ]` of items, each followed by a comma.
inline std::string item_list(const std::vector<std::string>& items) {
  std::string out = "[ ";
  for (const std::string& item : items) out += item + ", ";
  return out + "] ";
}

// A nested description's items as one item: the item itself when there is
// exactly one, else a `Compound` of all of them.
inline std::string sequence_item(const std::vector<std::string>& items) {
  if (items.size() == 1) return items[0];
  return "BorrowedFormatItem :: Compound { 0 : & " + item_list(items) + "} ";
}

inline std::string table(const std::vector<std::string>& items) {
  return "const { use :: zendal :: format_description :: { * , modifier :: * } ; & " + item_list(items) +
         "as & [ BorrowedFormatItem ] } ";
}

// ---------------------------------------------------------------------------
// A description as written.

enum class Version : std::uint8_t { One = 1, Two = 2 };

enum class AtomKind : std::uint8_t {
  Plain,              // bytes without `[`, `]` or `\`
  EscapedOpen,        // a literal `[`: `[[`, or `\[`
  Close,              // a literal `]`: as itself at the top level, `\]` in version 2 (always, when nested)
  Backslash,          // a literal `\`: as itself in version 1, `\\` in version 2
  BadEscape,          // `\` and a byte that version 2 does not escape: text in version 1
  TrailingBackslash,  // `\` as the description's last byte: text in version 1
};

struct Atom {
  AtomKind kind;
  std::string bytes;     // Plain: the bytes; BadEscape: the byte after `\`
  bool escaped = false;  // Close at the top level: written `\]` in version 2
};

// Faults placed on purpose, with the message each must give.
enum class Fault : std::uint8_t {
  None,
  NoName,            // `[ ]`: "expected component name"
  NoKeywordSpace,    // `[optional[...]]`: "expected whitespace after `optional`"
  NoOpeningBracket,  // `[optional ]`: "expected opening bracket"
  TwoNested,         // `[optional [a] [b]]`: "unclosed bracket"
  CapitalKeyword,    // `[Optional [...]]`: the keyword in lower case only; a component name otherwise
};

// `key:value` as written (split at its first colon, so a value may hold
// colons), or text that is not of that form; `bracket` puts a `[` before it.
struct WrittenModifier {
  std::string space;  // whitespace before it
  std::string text;
  bool bracket = false;
};

struct Node;
using Nodes = std::vector<Node>;

struct Node {
  enum class Kind : std::uint8_t { Text, Component, Optional, First };
  explicit Node(Kind k, std::vector<Atom> text = {}) : kind(k), atoms(std::move(text)) {}

  Kind kind;
  std::vector<Atom> atoms;                 // Text
  std::string lead, trail;                 // whitespace after `[`; a component's before `]`
  std::string name;                        // a component's name; a group's keyword
  std::vector<WrittenModifier> modifiers;  // Component
  std::string keyword_space;               // groups: the whitespace after the keyword
  std::vector<Nodes> nested;               // groups: the nested descriptions
  std::vector<std::string> after;          // groups: whitespace after each nested description
  Fault fault = Fault::None;

  bool is_group() const { return kind == Kind::Optional || kind == Kind::First; }
};

struct Description {
  Nodes nodes;
  unsigned truncate = 0;  // closing brackets left off the end of the last item
};

// ---------------------------------------------------------------------------
// Writing a description in one version.

struct Written {
  std::string text;
  unsigned truncated = 0;             // closing brackets actually left off
  bool not_writable = false;          // version 1 has no `]` inside a nested description
  std::vector<std::size_t> closings;  // offsets of the structural `]`s
};

class Renderer {
 public:
  Renderer(Version version, Written& out) : v2_(version == Version::Two), out_(out) {}

  void nodes(const Nodes& list, bool nested) {
    for (const Node& node : list) this->node(node, nested);
  }

 private:
  void atom(const Atom& a, bool nested) {
    switch (a.kind) {
      case AtomKind::Plain: out_.text += a.bytes; break;
      case AtomKind::EscapedOpen: out_.text += v2_ ? "\\[" : "[["; break;
      case AtomKind::Close:
        if (nested && !v2_) out_.not_writable = true;
        out_.text += v2_ && (nested || a.escaped) ? "\\]" : "]";
        break;
      case AtomKind::Backslash: out_.text += v2_ ? "\\\\" : "\\"; break;
      case AtomKind::BadEscape: out_.text += "\\" + a.bytes; break;
      case AtomKind::TrailingBackslash: out_.text += "\\"; break;
    }
  }

  void close() {
    out_.closings.push_back(out_.text.size());
    out_.text += ']';
  }

  void modifier(const WrittenModifier& m) {
    out_.text += m.space;
    if (m.bracket) out_.text += '[';
    out_.text += m.text;
  }

  void node(const Node& n, bool nested) {
    if (n.kind == Node::Kind::Text) {
      for (const Atom& a : n.atoms) atom(a, nested);
      return;
    }
    out_.text += '[';
    out_.text += n.lead;
    if (n.kind == Node::Kind::Component) {
      if (n.fault != Fault::NoName) {
        out_.text += n.name;
        for (const WrittenModifier& m : n.modifiers) modifier(m);
      }
      out_.text += n.trail;
      close();
      return;
    }
    out_.text += n.name;
    out_.text += n.keyword_space;
    for (std::size_t i = 0; i < n.nested.size(); ++i) {
      out_.text += '[';
      nodes(n.nested[i], true);
      close();
      out_.text += n.after[i];
    }
    close();
  }

  bool v2_;
  Written& out_;
};

// Leaves off up to `count` closing brackets at the very end of the text, each
// followed by nothing but whitespace, so that what is left is the same
// description with its last item unclosed.
inline void truncate(Written& w, unsigned count) {
  std::size_t end = w.text.size();
  std::string tail;  // what follows the brackets left off
  while (w.truncated < count && !w.closings.empty()) {
    const std::size_t at = w.closings.back();
    const std::string_view after = std::string_view(w.text).substr(at + 1, end - at - 1);
    if (after.find_first_not_of(" \t\n\f\r") != std::string_view::npos) break;
    tail.insert(0, after);
    end = at;
    w.closings.pop_back();
    ++w.truncated;
  }
  w.text = w.text.substr(0, end) + tail;
}

inline Written render(const Description& d, Version version) {
  Written w;
  Renderer(version, w).nodes(d.nodes, false);
  if (d.truncate > 0 && !d.nodes.empty() && d.nodes.back().kind != Node::Kind::Text) truncate(w, d.truncate);
  return w;
}

// ---------------------------------------------------------------------------
// What the macro must give.

struct Expected {
  enum class Kind : std::uint8_t { Table, Error, AnyError, Unknown } kind;
  std::string text;  // the canonical table, or the message
};

inline bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

class Expectation {
 public:
  Expectation(Version version, const Written& written) : v2_(version == Version::Two), written_(written) {}

  Expected of(const Description& d) {
    if (written_.not_writable) return {Expected::Kind::Unknown, {}};
    std::vector<std::string> items;
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
      const Node& node = d.nodes[i];
      std::vector<Event> events;
      syntax(node, events);
      if (i + 1 == d.nodes.size() && written_.truncated > 0) events.push_back({"unclosed bracket"});
      if (!events.empty()) return first_syntax_error(events);
      if (std::string_view error = resolution_error(node); !error.empty())
        return {Expected::Kind::Error, std::string(error)};
      append_items(node, false, items);
    }
    return {Expected::Kind::Table, table(items)};
  }

 private:
  // A syntax error in reading order, or (empty message) the point where
  // version 1 reads a nested description's `[[` as an escaped bracket.
  struct Event {
    std::string_view message;
  };

  static constexpr std::string_view does_not_balance =
      "brackets do not balance: version 1 reads `[[` as an escaped bracket";
  static constexpr std::string_view modifier_form = "modifier must be of the form `key:value`";

  // Where version 1 reads a doubled bracket, the nested description's own
  // `[` pairs with the next one: after any escaped brackets, an item in
  // brackets directly at the start of a nested description does not balance.
  // The error comes after the item is read, so a fault inside it or after it
  // may be reported instead.
  static Expected first_syntax_error(const std::vector<Event>& events) {
    if (!events[0].message.empty()) return {Expected::Kind::Error, std::string(events[0].message)};
    for (const Event& e : events) {
      if (!e.message.empty()) return {Expected::Kind::AnyError, {}};
    }
    return {Expected::Kind::Error, std::string(does_not_balance)};
  }

  static bool starts_with_bracketed_item(const Nodes& nested) {
    for (const Node& n : nested) {
      if (n.kind != Node::Kind::Text) return true;
      for (const Atom& a : n.atoms) {
        if (a.kind != AtomKind::EscapedOpen) return false;
      }
    }
    return false;
  }

  void syntax(const Node& n, std::vector<Event>& events) const {
    switch (n.kind) {
      case Node::Kind::Text:
        for (const Atom& a : n.atoms) {
          if (v2_ && a.kind == AtomKind::BadEscape) events.push_back({"invalid escape sequence"});
          if (v2_ && a.kind == AtomKind::TrailingBackslash) events.push_back({"unexpected end of input"});
        }
        return;
      case Node::Kind::Component:
        if (n.fault == Fault::NoName) {
          events.push_back({"expected component name"});
          return;
        }
        for (const WrittenModifier& m : n.modifiers) {
          const std::size_t colon = m.text.find(':');
          if (m.bracket || colon == std::string::npos) {
            events.push_back({modifier_form});
            return;
          }
          if (colon == 0) {
            events.push_back({"expected modifier key"});
            return;
          }
          if (colon + 1 == m.text.size()) {
            events.push_back({"expected modifier value"});
            return;
          }
        }
        return;
      case Node::Kind::Optional:
      case Node::Kind::First: group_syntax(n, events); return;
    }
  }

  void group_syntax(const Node& n, std::vector<Event>& events) const {
    const bool optional = n.kind == Node::Kind::Optional;
    if (n.fault == Fault::CapitalKeyword) {
      if (!n.nested.empty()) events.push_back({modifier_form});  // a `[` where a modifier belongs
      return;
    }
    if (n.fault == Fault::NoKeywordSpace) {
      events.push_back({optional ? "expected whitespace after `optional`" : "expected whitespace after `first`"});
      return;
    }
    if (n.fault == Fault::NoOpeningBracket) {
      events.push_back({"expected opening bracket"});
      return;
    }
    for (std::size_t i = 0; i < n.nested.size(); ++i) {
      if (!v2_ && starts_with_bracketed_item(n.nested[i])) events.push_back({});
      for (const Node& inner : n.nested[i]) syntax(inner, events);
      if (n.fault == Fault::TwoNested) {
        events.push_back({"unclosed bracket"});  // `]` expected where the second one opens
        return;
      }
    }
  }

  // Names, keys, values and counts, depth first in written order.
  static std::string_view resolution_error(const Node& n) {
    if (n.kind == Node::Kind::Component) return written_component(n).error;
    if (n.fault == Fault::CapitalKeyword) return resolve(n.name, {}).error;  // only without nested descriptions
    for (const Nodes& nested : n.nested) {
      for (const Node& inner : nested) {
        if (std::string_view error = resolution_error(inner); !error.empty()) return error;
      }
    }
    return {};
  }

  static Resolved written_component(const Node& n) {
    std::vector<Modifier> modifiers;
    for (const WrittenModifier& m : n.modifiers) {
      const std::size_t colon = m.text.find(':');
      modifiers.push_back({m.text.substr(0, colon), m.text.substr(colon + 1)});
    }
    return resolve(n.name, modifiers);
  }

  // The literal items of a run of text atoms. At the top level a run of text
  // is one item up to the next bracket (or, in version 2, backslash escape);
  // in a nested description text is split where it changes between
  // whitespace and not, and (version 1) before every backslash. Escaped
  // brackets and version 2's escapes are items of their own.
  void text_items(const std::vector<Atom>& atoms, bool nested, std::vector<std::string>& items) const {
    std::string run;
    auto flush = [&] {
      if (nested) {
        split_runs(run, items);
      } else if (!run.empty()) {
        items.push_back(literal_item(run));
      }
      run.clear();
    };
    auto own_item = [&](std::string_view bytes) {
      flush();
      items.push_back(literal_item(bytes));
    };
    for (const Atom& a : atoms) {
      switch (a.kind) {
        case AtomKind::Plain: run += a.bytes; break;
        case AtomKind::EscapedOpen: own_item("["); break;
        case AtomKind::Close:
          if (v2_ && (nested || a.escaped)) {
            own_item("]");
          } else {
            run += ']';
          }
          break;
        case AtomKind::Backslash:
          if (v2_) {
            own_item("\\");
          } else {
            run += '\\';
          }
          break;
        case AtomKind::BadEscape: run += "\\" + a.bytes; break;  // version 1 only: version 2 fails
        case AtomKind::TrailingBackslash: run += '\\'; break;
      }
    }
    flush();
  }

  static void split_runs(std::string_view text, std::vector<std::string>& items) {
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t start = i;
      const bool space = is_whitespace(text[i++]);
      while (i < text.size() && text[i] != '\\' && is_whitespace(text[i]) == space) ++i;
      items.push_back(literal_item(text.substr(start, i - start)));
    }
  }

  void append_items(const Node& n, bool nested, std::vector<std::string>& items) const {
    switch (n.kind) {
      case Node::Kind::Text: text_items(n.atoms, nested, items); return;
      case Node::Kind::Component: items.push_back(component_item(written_component(n))); return;
      case Node::Kind::Optional:
        items.push_back("BorrowedFormatItem :: Optional { 0 : & " + nested_item(n.nested[0]) + "} ");
        return;
      case Node::Kind::First: {
        std::vector<std::string> alternatives;
        for (const Nodes& nested_description : n.nested) alternatives.push_back(nested_item(nested_description));
        items.push_back("BorrowedFormatItem :: First { 0 : & " + item_list(alternatives) + "} ");
        return;
      }
    }
  }

  std::string nested_item(const Nodes& nested) const {
    std::vector<std::string> items;
    for (const Node& n : nested) append_items(n, true, items);
    return sequence_item(items);
  }

  bool v2_;
  const Written& written_;
};

inline Expected expect(const Description& d, Version version, const Written& written) {
  return Expectation(version, written).of(d);
}

// ---------------------------------------------------------------------------
// Comparing an expansion with what was expected.

// The text with every byte outside printable ASCII as \xNN.
inline std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      static constexpr char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

// Where two canonical texts part, with some of what comes before.
inline std::string difference(std::string_view expected, std::string_view actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t from = at > 200 ? at - 200 : 0;
  return "expected ..." + std::string(expected.substr(from, at - from + 200)) + "\nactual   ..." +
         std::string(actual.substr(from, at - from + 200));
}

// `literal_span`: the span of the description's string literal.
inline void check_outcome(const TokenStream& expansion, const Expected& expected, std::string_view text,
                          Version version, Span literal_span) {
  if (expected.kind == Expected::Kind::Unknown) return;
  const std::string context =
      "version " + std::to_string(static_cast<int>(version)) + ", description: " + shown(text) + "\n";
  const bool is_error = expansion.size() == 8;  // check_expansion has made sure it is one or the other
  if (expected.kind == Expected::Kind::Table) {
    if (is_error) fail("a valid description is rejected", context + "got " + source::to_string(expansion));
    std::string actual;
    std::string wrong_span;
    append_canonical(expansion, actual, wrong_span);
    if (actual != expected.text) {
      fail("the table is not the one the description asks for", context + difference(expected.text, actual));
    }
    if (!wrong_span.empty()) fail("an emitted token with a span other than the emitted code's", context + wrong_span);
    return;
  }
  if (!is_error) fail("an invalid description is accepted", context + "expected an error: " + expected.text);
  const proc_macro::Group& message = *expansion.trees()[7].as_group();
  if (message.span().location() != literal_span || expansion.trees()[0].span().location() != literal_span) {
    fail("a description's error is not over its string literal", context + source::to_string(expansion));
  }
  if (expected.kind == Expected::Kind::Error &&
      source::to_string(message.stream().trees()[0]) != proc_macro::Literal::string(expected.text).to_string()) {
    fail("a description rejected with another message",
         context + "expected " + expected.text + "\nactual   " + source::to_string(message.stream()));
  }
}

}  // namespace zendal_fuzz::description
