#include "tools/expand.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "proc_macro/token_sink.hpp"
#include "proc_macro/tree_walk.hpp"
#include "source/printer.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/string_literal.hpp"
#include "src/lib.hpp"
#include "src/macros/format_description.hpp"

namespace zendal_macros::tools {

namespace {

using proc_macro::Group;
using proc_macro::Punct;
using proc_macro::Spacing;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

const proc_macro::Ident* macro_name(const TokenTree& tree) {
  const proc_macro::Ident* ident = tree.as_ident();
  if (ident == nullptr) return nullptr;
  std::string_view name = ident->to_string();
  if (name.starts_with("r#")) name.remove_prefix(2);
  return find_macro(name) != nullptr ? ident : nullptr;
}

bool is_punct(const TokenTree& tree, char ch, std::optional<Spacing> spacing = std::nullopt) {
  const Punct* punct = tree.as_punct();
  return punct != nullptr && punct->as_char() == ch && (!spacing || punct->spacing() == *spacing);
}

// The index where the path in front of trees[name] begins: `a::b::name` or `::a::name`.
std::size_t path_start(std::span<const TokenTree> trees, std::size_t name) {
  std::size_t start = name;
  while (start >= 2 && is_punct(trees[start - 1], ':', Spacing::Alone) && is_punct(trees[start - 2], ':', Spacing::Joint)) {
    if (start >= 3 && trees[start - 3].as_ident() != nullptr) {
      start -= 3;
    } else {
      start -= 2;  // a leading `::`
      break;
    }
  }
  return start;
}

ByteRange range_of(const source::SourceMap& map, proc_macro::Span span, ByteRange fallback) {
  return map.range(span).value_or(fallback);
}

// Reads `::core::compile_error!("message")` back: the message and the range
// the compiler would underline.
std::optional<Outcome> as_compile_error(const TokenStream& output, const source::SourceMap& map,
                                        ByteRange invocation) {
  std::span<const TokenTree> t = output.trees();
  if (t.size() != 8 || !is_punct(t[0], ':') || !is_punct(t[1], ':') || source::to_string(t[2]) != "core" ||
      !is_punct(t[3], ':') || !is_punct(t[4], ':') || source::to_string(t[5]) != "compile_error" || !is_punct(t[6], '!')) {
    return std::nullopt;
  }
  const Group* arguments = t[7].as_group();
  if (arguments == nullptr || arguments->stream().size() != 1) return std::nullopt;
  const proc_macro::Literal* literal = arguments->stream().trees()[0].as_literal();
  if (literal == nullptr) return std::nullopt;
  auto decoded = string_literal::parse(*literal);
  if (!decoded) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = decoded->second;

  const ByteRange start = range_of(map, t[0].span(), invocation);
  const ByteRange end = range_of(map, arguments->span(), invocation);
  Outcome outcome{Outcome::Kind::Error, std::string(bytes.begin(), bytes.end()),
                  {start.begin, std::max(start.begin, end.end)}, t[0].span().resolves_at_mixed_site(), output};
  return outcome;
}

// Where the value of a string literal starts in its source text, when the
// value is that text unchanged: a raw string, or one without escapes or line
// breaks written as CR LF.
std::optional<std::size_t> verbatim_value_offset(std::string_view literal, std::span<const std::uint8_t> value) {
  std::size_t at = literal.starts_with('b') ? 1 : 0;
  if (at < literal.size() && literal[at] == 'r') {
    ++at;
    while (at < literal.size() && literal[at] == '#') ++at;
  }
  if (at >= literal.size() || literal[at] != '"') return std::nullopt;
  ++at;
  if (literal.size() <= at + value.size() || literal[at + value.size()] != '"') return std::nullopt;
  const std::string_view text = literal.substr(at, value.size());
  if (!std::equal(text.begin(), text.end(), value.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    return std::nullopt;
  }
  return at;
}

// What the description compiler knows of the failure of a format_description! invocation.
std::optional<DescriptionDetail> description_detail(const TokenStream& input, const source::SourceMap& map) {
  std::optional<DescriptionFailure> failure = describe_failure(input);
  if (!failure) return std::nullopt;
  const format_description::StageError& error = failure->error;
  const std::span<const std::uint8_t> description = failure->description;
  const std::size_t first = std::min<std::size_t>(error.first_byte, description.size());
  const std::size_t end = std::clamp<std::size_t>(std::size_t{error.last_byte} + 1, first, description.size());
  const std::span<const std::uint8_t> bytes = description.subspan(first, end - first);

  DescriptionDetail detail{std::string(error.message), std::nullopt, failure->item + 1,
                           std::string(bytes.begin(), bytes.end()), std::nullopt};
  if (!error.candidates.empty()) detail.suggestion = nearest_spelling(detail.written, error.candidates);
  if (std::optional<ByteRange> literal = map.range(error.literal_span)) {
    const std::string_view source = map.text().substr(literal->begin, literal->end - literal->begin);
    if (std::optional<std::size_t> at = verbatim_value_offset(source, description)) {
      const auto begin = static_cast<std::uint32_t>(literal->begin + *at + first);
      detail.range = ByteRange{begin, static_cast<std::uint32_t>(begin + bytes.size())};
    }
  }
  return detail;
}

constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The optimal string alignment distance: insertions, deletions, substitutions
// and swaps of neighbours, ASCII case aside.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  auto same = [&](std::size_t i, std::size_t j) { return ascii_lower(a[i]) == ascii_lower(b[j]); };
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1)) current[j] = std::min(current[j], before[j - 2] + 1);
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

// What the compiler prints for a group it lexed from `text`.
std::string compiler_text(const Group& group, std::string_view text, ByteRange range) {
  std::vector<source::PrintToken> tokens;
  tokens.push_back({source::PrintToken::Kind::Open, "", group.delimiter()});
  std::vector<source::PrintToken> inside = source::lex_print_tokens(text, range);
  tokens.insert(tokens.end(), std::make_move_iterator(inside.begin()), std::make_move_iterator(inside.end()));
  tokens.push_back({source::PrintToken::Kind::Close, "", group.delimiter()});
  return source::print_tokens(tokens);
}

}  // namespace

std::vector<Invocation> find_invocations(const TokenStream& file, const source::SourceMap& map) {
  std::vector<Invocation> found;
  // Depth first, so invocations come out in source order.
  proc_macro::TreeWalk walk(file.trees());
  while (const std::optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) continue;
    const TokenTree& tree = *step->tree;
    const std::span<const TokenTree> trees = step->siblings;
    const std::size_t at = step->index;
    if (tree.as_group() != nullptr) {
      walk.enter();
      continue;
    }
    // A `macro_rules!` body is a template, not code: the compiler expands
    // nothing in it until it is used.
    if (source::to_string(tree) == "macro_rules" && at + 3 < trees.size() && is_punct(trees[at + 1], '!') &&
        trees[at + 3].as_group() != nullptr) {
      walk.skip(3);
      continue;
    }
    const proc_macro::Ident* name = macro_name(tree);
    if (name == nullptr || at + 2 >= trees.size() || !is_punct(trees[at + 1], '!')) continue;
    const Group* arguments = trees[at + 2].as_group();
    if (arguments == nullptr || arguments->delimiter() == proc_macro::Delimiter::None) continue;

    const std::size_t first_tree = path_start(trees, at);
    const ByteRange first = range_of(map, trees[first_tree].span(), {});
    const ByteRange last = range_of(map, arguments->span(), {});
    std::string path;
    for (std::size_t k = first_tree; k <= at; ++k) path += source::to_string(trees[k]);
    std::string macro = name->to_string();
    if (macro.starts_with("r#")) macro.erase(0, 2);
    found.push_back({std::move(macro), std::move(path), {first.begin, last.end}, arguments->stream()});
    walk.skip(2);  // the arguments are the macro's input, not searched
  }
  return found;
}

TokenStream macro_input(const TokenStream& arguments, const source::SourceMap& map) {
  TokenStream input;
  for (const TokenTree& tree : arguments) {
    const Group* group = tree.as_group();
    std::optional<ByteRange> range = group != nullptr ? map.range(group->span()) : std::nullopt;
    if (!range) {
      input.push(tree);
      continue;
    }
    Group with_text = *group;
    with_text.set_source_text(compiler_text(*group, map.text(), *range));
    input.push(std::move(with_text));
  }
  return input;
}

Outcome run(const Invocation& invocation, const source::SourceMap& map, Keep keep) {
  // Both the macro and the description's re-run see the input as the bridge hands it over.
  const TokenStream input = macro_input(invocation.input, map);
  const MacroEntry* entry = find_macro(invocation.macro);
  if (entry == nullptr) return {Outcome::Kind::Panic, "no macro named `" + invocation.macro + "`", {}, false, {}};
  try {
    Outcome expansion{Outcome::Kind::Expansion, {}, {}, false, {}};
    std::optional<Error> error;
    if (keep == Keep::Tokens) {
      proc_macro::TokenStreamBuilder out;
      error = entry->expand_into(input, out);
      expansion.expansion = std::move(out).finish();
      expansion.text = source::to_string(expansion.expansion);
    } else {
      source::StreamPrinter out;
      error = entry->expand_into(input, out);
      expansion.text = std::move(out).finish();
    }
    if (!error) return expansion;
    std::optional<Outcome> outcome = as_compile_error(error->to_compile_error(), map, invocation.range);
    if (!outcome) unreachable("an error's compile_error! does not read back");
    if (invocation.macro == "format_description") outcome->detail = description_detail(input, map);
    return std::move(*outcome);
  } catch (const std::exception& e) {
    return {Outcome::Kind::Panic, e.what(), {}, false, {}};
  }
}

std::optional<std::string_view> nearest_spelling(std::string_view written, std::span<const std::string_view> words) {
  const std::size_t limit = std::max<std::size_t>(written.size(), 3) / 3;
  std::optional<std::string_view> nearest;
  std::size_t nearest_score = limit + 1;
  for (std::string_view word : words) {
    // A difference in length alone costs less: a word that contains the
    // written one, or the other way round, scores 1.
    const std::size_t n = written.size();
    const std::size_t m = word.size();
    const bool big_length_difference = n * 2 < m || m * 2 < n;
    const std::size_t length_difference = n < m ? m - n : n - m;
    const std::size_t distance = edit_distance(written, word);
    if (distance > limit + length_difference) continue;
    std::size_t score = distance - length_difference;
    if (big_length_difference) {
      score += length_difference;
    } else if (score == 0 && length_difference > 0) {
      score = 1;
    } else {
      score += (length_difference + 1) / 2;
    }
    if (score < nearest_score) {
      nearest = word;
      nearest_score = score;
    }
  }
  return nearest;
}

TextOutcome expand_text(std::string_view macro, std::string_view input) {
  std::string source = std::string(macro) + "!(" + std::string(input) + ")";
  source::SourceMap map("<input>", source);
  source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty()) {
    const source::Diagnostic& first = lexed.errors.front().diagnostic;
    return {{Outcome::Kind::Error, first.message, first.primary.range, false, {}}, source};
  }
  std::vector<Invocation> invocations = find_invocations(lexed.stream, map);
  if (invocations.size() != 1) return {{Outcome::Kind::Panic, "not one invocation", {}, false, {}}, source};
  return {run(invocations.front(), map), source};
}

}  // namespace zendal_macros::tools
