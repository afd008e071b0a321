#include "fuzz/check.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/c_abi.hpp"
#include "proc_macro/source_lexer.hpp"
#include "proc_macro/source_map.hpp"
#include "proc_macro/utf8.hpp"
#include "proc_macro/wire.hpp"
#include "src/string_literal.hpp"

namespace zendal_fuzz {

using proc_macro::Delimiter;
using proc_macro::Group;
using proc_macro::Spacing;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n==== finding: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

namespace {

bool is_punct(const TokenTree& tree, char ch, Spacing spacing) {
  const proc_macro::Punct* punct = tree.as_punct();
  return punct != nullptr && punct->as_char() == ch && punct->spacing() == spacing;
}

bool is_ident(const TokenTree& tree, std::string_view name) {
  const proc_macro::Ident* ident = tree.as_ident();
  return ident != nullptr && ident->to_string() == name;
}

// `::core::compile_error!("message")`: the path and `!` at one span, the
// parenthesized message at another, the message a plain string literal.
void check_compile_error(const TokenStream& expansion) {
  const auto t = expansion.trees();
  const Group* arguments = t[7].as_group();
  if (!is_punct(t[0], ':', Spacing::Joint) || !is_punct(t[1], ':', Spacing::Alone) || !is_ident(t[2], "core") ||
      !is_punct(t[3], ':', Spacing::Joint) || !is_punct(t[4], ':', Spacing::Alone) ||
      !is_ident(t[5], "compile_error") || !is_punct(t[6], '!', Spacing::Alone) || arguments == nullptr ||
      arguments->delimiter() != Delimiter::Parenthesis || arguments->stream().size() != 1) {
    fail("an expansion of eight trees that is not `::core::compile_error!(...)`", expansion.to_string());
  }
  for (std::size_t i = 1; i < 7; ++i) {
    if (t[i].span() != t[0].span()) fail("compile_error! path and `!` at different spans", expansion.to_string());
  }
  const proc_macro::Literal* literal = arguments->stream().trees()[0].as_literal();
  if (literal == nullptr || !literal->to_string().starts_with('"') || literal->span() != arguments->span()) {
    fail("compile_error! without a plain string literal at the group's span", expansion.to_string());
  }
  auto message = zendal_macros::string_literal::parse(*literal);
  if (!message) fail("compile_error! message does not decode", literal->to_string());
  const std::vector<std::uint8_t>& bytes = message->second;
  if (bytes.empty()) fail("compile_error! with an empty message");
  if (proc_macro::utf8::first_invalid({reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
    fail("compile_error! message is not UTF-8", literal->to_string());
  }
}

// The integer arguments of an emitted call `( a , b , ... , )`, each an
// unsuffixed decimal made by an integer constructor.
std::vector<std::int64_t> integer_arguments(const Group& arguments, std::size_t count, std::string_view call) {
  const auto t = arguments.stream().trees();
  if (arguments.delimiter() != Delimiter::Parenthesis || t.size() != 2 * count) {
    fail("emitted call with the wrong number of arguments", std::string(call) + arguments.to_string());
  }
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < t.size(); i += 2) {
    const proc_macro::Literal* literal = t[i].as_literal();
    if (literal == nullptr || literal->kind() != proc_macro::Literal::Kind::Integer || !is_punct(t[i + 1], ',', Spacing::Alone)) {
      fail("emitted call arguments that are not integers each followed by `,`", std::string(call) + arguments.to_string());
    }
    const std::string& text = literal->to_string();
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) fail("emitted integer does not read back", text);
    values.push_back(value);
  }
  return values;
}

constexpr bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

struct Calls {
  int dates = 0, times = 0, offsets = 0, counts = 0;
};

// Finds every constructor call in the tree and checks its values.
Calls check_values(const TokenStream& expansion) {
  Calls calls;
  auto out_of_range = [&](std::string_view what) { fail(what, expansion.to_string()); };
  std::vector<std::pair<std::span<const TokenTree>, std::size_t>> stack{{expansion.trees(), 0}};
  while (!stack.empty()) {
    auto& [trees, next] = stack.back();
    if (next == trees.size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t at = next++;
    if (const Group* group = trees[at].as_group()) {
      stack.push_back({group->stream().trees(), 0});  // `trees` is not used after this
      continue;
    }
    const Group* arguments = at + 1 < trees.size() ? trees[at + 1].as_group() : nullptr;
    if (arguments == nullptr || trees[at].as_ident() == nullptr) continue;
    const std::string& name = trees[at].as_ident()->to_string();
    if (name == "__from_ordinal_date_unchecked") {
      ++calls.dates;
      const auto v = integer_arguments(*arguments, 2, name);
      if (v[0] < -999'999 || v[0] > 999'999) out_of_range("year out of range");
      if (v[1] < 1 || v[1] > (is_leap_year(v[0]) ? 366 : 365)) out_of_range("ordinal out of its year");
    } else if (name == "__from_hms_nanos_unchecked") {
      ++calls.times;
      const auto v = integer_arguments(*arguments, 4, name);
      if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59 || v[3] < 0 || v[3] > 999'999'999) {
        out_of_range("time field out of range");
      }
    } else if (name == "__from_hms_unchecked") {
      ++calls.offsets;
      const auto v = integer_arguments(*arguments, 3, name);
      if (v[0] < -25 || v[0] > 25 || v[1] < -59 || v[1] > 59 || v[2] < -59 || v[2] > 59) {
        out_of_range("offset field out of range");
      }
      const bool positive = v[0] > 0 || v[1] > 0 || v[2] > 0;
      const bool negative = v[0] < 0 || v[1] < 0 || v[2] < 0;
      if (positive && negative) out_of_range("offset fields of different signs");
    } else if (name == "new_unchecked") {
      ++calls.counts;
      const auto t = arguments->stream().trees();
      const proc_macro::Literal* literal = t.size() == 1 ? t[0].as_literal() : nullptr;
      if (literal == nullptr) out_of_range("NonZero::new_unchecked without one literal");
      std::int64_t count = 0;
      const std::string& text = literal->to_string();
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (ec != std::errc() || end != text.data() + text.size() || count < 1 || count > 65535) {
        out_of_range("Ignore count out of range");
      }
    }
  }
  return calls;
}

// `const { ... }` holding the calls that `macro` emits.
void check_const_block(std::string_view macro, const TokenStream& expansion) {
  const auto t = expansion.trees();
  const Group* body = t.size() == 2 ? t[1].as_group() : nullptr;
  if (!is_ident(t[0], "const") || body == nullptr || body->delimiter() != Delimiter::Brace) {
    fail("expansion is neither compile_error! nor a const block", expansion.to_string());
  }
  const Calls calls = check_values(expansion);
  struct Expected {
    std::string_view macro;
    int dates, times, min_offsets, max_offsets;
  };
  static constexpr Expected expected[] = {{"date", 1, 0, 0, 0},     {"time", 0, 1, 0, 0},
                                          {"offset", 0, 0, 1, 1},   {"datetime", 1, 1, 0, 1},
                                          {"utc_datetime", 1, 1, 0, 0}, {"format_description", 0, 0, 0, 0}};
  for (const Expected& e : expected) {
    if (e.macro != macro) continue;
    if (calls.dates != e.dates || calls.times != e.times || calls.offsets < e.min_offsets ||
        calls.offsets > e.max_offsets || (macro != "format_description" && calls.counts != 0)) {
      fail("const block with the wrong constructor calls for " + std::string(macro), expansion.to_string());
    }
    return;
  }
  fail("no such macro", macro);
}

// A token as it reads back from printed text: invisible groups are their
// contents, a negative literal is a `-` and the literal, and a punctuation
// character is joint only when punctuation follows it.
struct FlatToken {
  enum class Kind : std::uint8_t { Open, Close, Ident, Punct, Literal } kind;
  std::string text;
  Delimiter delimiter = Delimiter::None;
  bool joint = false;
  friend bool operator==(const FlatToken&, const FlatToken&) = default;
};

std::vector<FlatToken> flatten(const TokenStream& stream) {
  using Kind = FlatToken::Kind;
  std::vector<FlatToken> out;
  struct Walk {
    std::span<const TokenTree> trees;
    std::size_t next;
    Delimiter delimiter;
  };
  std::vector<Walk> stack{{stream.trees(), 0, Delimiter::None}};
  while (!stack.empty()) {
    Walk& walk = stack.back();
    if (walk.next == walk.trees.size()) {
      if (walk.delimiter != Delimiter::None) out.push_back({Kind::Close, {}, walk.delimiter});
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = walk.trees[walk.next++];
    if (const Group* group = tree.as_group()) {
      if (group->delimiter() != Delimiter::None) out.push_back({Kind::Open, {}, group->delimiter()});
      stack.push_back({group->stream().trees(), 0, group->delimiter()});  // `walk` is not used after this
    } else if (const proc_macro::Punct* punct = tree.as_punct()) {
      out.push_back({Kind::Punct, std::string(1, punct->as_char()), Delimiter::None, punct->spacing() == Spacing::Joint});
    } else if (const proc_macro::Literal* literal = tree.as_literal()) {
      std::string_view text = literal->to_string();
      if (text.starts_with('-')) {
        out.push_back({Kind::Punct, "-"});
        text.remove_prefix(1);
      }
      out.push_back({Kind::Literal, std::string(text)});
    } else {
      out.push_back({Kind::Ident, tree.to_string()});
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind == Kind::Punct && (i + 1 == out.size() || out[i + 1].kind != Kind::Punct)) out[i].joint = false;
  }
  return out;
}

void check_reads_back(const TokenStream& expansion) {
  const std::string text = expansion.to_string();
  proc_macro::SourceMap map("expansion.rs", text);
  const proc_macro::LexResult lexed = proc_macro::lex(map);
  if (lexed.error) fail("printed expansion does not lex: " + lexed.error->message, text);
  if (flatten(lexed.stream) != flatten(expansion)) fail("printed expansion lexes to other tokens", text);
}

}  // namespace

void check_expansion(std::string_view macro, const TokenStream& expansion) {
  if (expansion.size() == 8) {
    check_compile_error(expansion);
  } else if (expansion.size() == 2) {
    check_const_block(macro, expansion);
  } else {
    fail("expansion is neither compile_error! nor a const block", expansion.to_string());
  }
  check_reads_back(expansion);
}

void check_same(const TokenStream& first, const TokenStream& second) {
  if (proc_macro::wire::encode(first) != proc_macro::wire::encode(second)) {
    fail("the same input expanded twice gave different output", first.to_string() + "\n---\n" + second.to_string());
  }
}

TokenStream expand_through_c_boundary(std::string_view macro, const TokenStream& input) {
  const std::vector<std::uint8_t> bytes = proc_macro::wire::encode(input);
  zendal_macros_v1_buffer output{};
  const std::int32_t status = zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(macro.data()),
                                                      macro.size(), bytes.data(), bytes.size(), &output);
  if (status != zendal_macros_v1_ok) {
    fail("the C boundary did not expand",
         std::string(reinterpret_cast<const char*>(output.data), output.data ? output.length : 0));
  }
  proc_macro::wire::Decoded decoded = proc_macro::wire::decode({output.data, output.length});
  zendal_macros_v1_free_buffer(output);
  if (decoded.error) fail("the C boundary's output does not decode", decoded.error->message);
  return std::move(decoded.stream);
}

}  // namespace zendal_fuzz
