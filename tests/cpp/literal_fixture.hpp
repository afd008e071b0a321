// Test support for the literal parsers: macro input lexed from source text by
// the source backend, each outcome as the record or as the message with the
// source text it is reported over, and a flat rendering of emitted tokens.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "source/source_map.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/to_tokens.hpp"
#include "src/macros/date.hpp"
#include "src/macros/datetime.hpp"
#include "src/macros/offset.hpp"
#include "src/macros/time.hpp"
#include "src/macros/utc_datetime.hpp"
#include "tests/cpp/token_text.hpp"
#include "tools/expand.hpp"

namespace zendal_macros {

namespace date {
inline std::ostream& operator<<(std::ostream& out, const Date& d) {
  return out << "Date{" << d.year << ", " << d.ordinal << "}";
}
}  // namespace date
namespace time {
inline std::ostream& operator<<(std::ostream& out, const Time& t) {
  return out << "Time{" << int{t.hour} << ", " << int{t.minute} << ", " << int{t.second} << ", " << t.nanosecond << "}";
}
}  // namespace time
namespace offset {
inline std::ostream& operator<<(std::ostream& out, const Offset& o) {
  return out << "Offset{" << int{o.hours} << ", " << int{o.minutes} << ", " << int{o.seconds} << "}";
}
}  // namespace offset
namespace datetime {
inline std::ostream& operator<<(std::ostream& out, const DateTime& dt) {
  out << "DateTime{" << dt.date << ", " << dt.time << ", ";
  if (dt.offset) return out << *dt.offset << "}";
  return out << "no offset}";
}
}  // namespace datetime
namespace utc_datetime {
inline std::ostream& operator<<(std::ostream& out, const UtcDateTime& dt) {
  return out << "UtcDateTime{" << dt.date << ", " << dt.time << "}";
}
}  // namespace utc_datetime

namespace testing {

// What the compiler would underline for a span that means the invocation.
inline constexpr std::string_view invocation = "<invocation>";

// A macro's input lexed from text, with the source map that knows the text
// behind every span.
class Input {
 public:
  explicit Input(std::string_view text) : map_("input.rs", std::string(text)), cursor_(lex_text(map_)) {}

  // Tokens as another macro may pass them, which the lexer never makes (a
  // literal `-5`): a one-character punctuation text becomes a punctuation
  // token, anything else a literal with that text. The source text is the
  // tokens one space apart.
  static Input hand_built(const std::vector<std::string_view>& tokens) {
    std::string text;
    for (std::string_view token : tokens) text += (text.empty() ? "" : " ") + std::string(token);
    return Input(std::string_view(text), tokens);
  }

  Cursor& cursor() { return cursor_; }

  // The source text from the start of `start` to the end of `end`, as the
  // compiler joins two spans; `invocation` for the mixed site.
  std::string text(Span start, Span end) const {
    const auto first = map_.range(start);
    const auto last = map_.range(end);
    if (!first && !last) return std::string(invocation);
    if (!first || !last) return std::string(invocation) + " to " + std::string(!first ? text(end, end) : text(start, start));
    return std::string(map_.text().substr(first->begin, last->end - first->begin));
  }

  // The source text of the trees still in the cursor; empty at the end.
  std::string rest() {
    std::vector<Span> spans;
    while (proc_macro::Optional<TokenTree> tree = cursor_.next()) spans.push_back(tree->span());
    return spans.empty() ? std::string() : text(spans.front(), spans.back());
  }

 private:
  Input(std::string_view text, const std::vector<std::string_view>& tokens)
      : map_("input.rs", std::string(text)), cursor_(build_tokens(map_, tokens)) {}

  static TokenStream build_tokens(source::SourceMap& map, const std::vector<std::string_view>& tokens) {
    TokenStream stream;
    std::uint32_t offset = 0;
    for (std::string_view token : tokens) {
      const auto end = static_cast<std::uint32_t>(offset + token.size());
      const Span span = map.make_span({offset, end});
      if (token.size() == 1 && std::ispunct(static_cast<unsigned char>(token[0]))) {
        proc_macro::Punct punct(token[0], proc_macro::Spacing::Alone);
        punct.set_span(span);
        stream.push(punct);
      } else {
        stream.push(proc_macro::Literal::from_source(std::string(token), span));
      }
      offset = end + 1;
    }
    return stream;
  }

  static TokenStream lex_text(source::SourceMap& map) {
    source::LexResult lexed = source::lex(map);
    if (!lexed.errors.empty()) {
      ADD_FAILURE() << "the test input does not lex: " << lexed.errors.front().diagnostic.message;
    }
    return tools::macro_input(lexed.stream, map);
  }

  source::SourceMap map_;
  Cursor cursor_;
};

// An error as the user sees it: the message and the text it is reported over.
struct Failure {
  std::string message;
  std::string reported;
  friend bool operator==(const Failure&, const Failure&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Failure& f) {
    return out << "Failure{\"" << f.message << "\" at `" << f.reported << "`}";
  }
};

template <class Record>
using Outcome = std::variant<Record, Failure>;

template <class Record>
std::ostream& operator<<(std::ostream& out, const Outcome<Record>& outcome) {
  std::visit([&](const auto& value) { out << value; }, outcome);
  return out;
}

template <class Record>
Outcome<Record> outcome_of(const MacroResult<Record>& result, const Input& input) {
  if (result) return *result;
  const Error& error = result.error();
  return Failure{std::string(error.to_string()), input.text(error.span_start(), error.span_end())};
}

template <class Record>
Outcome<Record> parse_input(MacroResult<Record> (*parse)(Cursor&), Input input) {
  return outcome_of(parse(input.cursor()), input);
}

template <class Record>
Outcome<Record> parse_text(MacroResult<Record> (*parse)(Cursor&), std::string_view text) {
  return parse_input(parse, Input(text));
}

// One case of a parser's table: an input and what parsing it gives.
template <class Record>
struct Case {
  std::string_view input;
  Outcome<Record> expected;
};

template <class Record, std::size_t N>
void expect_cases(MacroResult<Record> (*parse)(Cursor&), const Case<Record> (&cases)[N]) {
  for (const Case<Record>& c : cases) {
    EXPECT_EQ(parse_text(parse, c.input), c.expected) << "input: " << c.input;
  }
}

// The tokens whose span breaks the emission rules: identifiers at the mixed
// site, every other token at the call site.
inline std::vector<std::string> misplaced_spans(const TokenStream& stream) {
  std::vector<std::string> misplaced;
  for (const TokenTree& tree : stream) {
    const Span expected = tree.as_ident() != nullptr ? Span::mixed_site() : Span::call_site();
    if (tree.span() != expected) misplaced.push_back(source::to_string(tree));
    if (const auto* group = tree.as_group()) {
      for (std::string& inner : misplaced_spans(group->stream())) misplaced.push_back(std::move(inner));
    }
  }
  return misplaced;
}

}  // namespace testing
}  // namespace zendal_macros
