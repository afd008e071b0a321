/*
 * Turns lexed Rust source into the macro invocations found in it, and runs an invocation through
 * its macro's entry to an expansion, a compile error or a panic. resolve_invocations resolves
 * names once for each configuration in the FileContext and merges the results by where an
 * invocation starts; what stays undecided becomes notes. An Invocation then goes to run, which
 * prepares the input, calls the entry and reads a returned error back from its own compile_error!
 * tokens. When format_description! fails, run looks at the input again for the wrong bytes and a
 * near spelling. The functions share no state, but the SourceMap passed along must be the one the
 * tokens were lexed from, since spans become byte ranges through it.
 */
#include "tools/expand.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proc_macro/token_sink.hpp"
#include "proc_macro/tree_walk.hpp"
#include "source/print_token.hpp"
#include "source/printer.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/string_literal.hpp"
#include "src/lib.hpp"
#include "src/macros/format_description.hpp"
#include "tools/tokens.hpp"

namespace zendal_macros::tools {

namespace {

using proc_macro::Group;
using proc_macro::Punct;
using proc_macro::Spacing;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

ByteRange range_of(const source::SourceMap& map, proc_macro::Span span, ByteRange fallback) {
  return map.range(span).value_or(fallback);
}

// Reads `::core::compile_error!("message")` back: the message and the range
// the compiler would underline.
std::optional<Outcome> as_compile_error(const TokenStream& output, const source::SourceMap& map,
                                        ByteRange invocation) {
  std::span<const TokenTree> t = output.trees();
  // Eight trees: two colons, `core`, two colons, `compile_error`, `!` and the argument group. The
  // size is tested first, so the indexing after it stays in bounds.
  if (t.size() != 8 || !is_punct(t[0], ':') || !is_punct(t[1], ':') || source::to_string(t[2]) != "core" ||
      !is_punct(t[3], ':') || !is_punct(t[4], ':') || source::to_string(t[5]) != "compile_error" || !is_punct(t[6], '!')) {
    return std::nullopt;
  }
  const Group* arguments = t[7].as_group();
  // Exactly one token is accepted between the delimiters, which also makes trees()[0] below valid.
  if (arguments == nullptr || arguments->stream().size() != 1) return std::nullopt;
  const proc_macro::Literal* literal = arguments->stream().trees()[0].as_literal();
  if (literal == nullptr) return std::nullopt;
  auto decoded = string_literal::parse(*literal);
  if (!decoded) return std::nullopt;
  const proc_macro::Vector<std::uint8_t>& bytes = decoded->second;

  // The range runs from the first colon to the end of the argument group, so an error can give its
  // start and its end through two different spans. A span the map cannot place falls back to the
  // whole invocation.
  const ByteRange start = range_of(map, t[0].span(), invocation);
  const ByteRange end = range_of(map, arguments->span(), invocation);
  // The max keeps the range from being inverted when the end span lies before the start span: a
  // start at 40 with an end at 12 gives the empty range 40..40.
  Outcome outcome{Outcome::Kind::Error, std::string(bytes.begin(), bytes.end()),
                  {start.begin, std::max(start.begin, end.end)}, t[0].span().resolves_at_mixed_site(), output};
  return outcome;
}

// Where the value of a string literal starts in its source text, when the
// value is that text unchanged: a raw string, or one without escapes or line
// breaks written as CR LF.
std::optional<std::size_t> verbatim_value_offset(std::string_view literal, std::span<const std::uint8_t> value) {
  std::size_t at = literal.starts_with('b') ? 1 : 0;
  // For `r##"ab"##` this steps over the r and both hashes, so the quote is at 3 and the value
  // starts at 4.
  if (at < literal.size() && literal[at] == 'r') {
    ++at;
    while (at < literal.size() && literal[at] == '#') ++at;
  }
  if (at >= literal.size() || literal[at] != '"') return std::nullopt;
  ++at;
  // The closing quote has to stand right after as many bytes as the value has. An escape usually
  // fails here: `"a\n"` has a value of two bytes, but the byte two places after the opening quote
  // is the letter n. The length test comes first so that the index is in bounds.
  if (literal.size() <= at + value.size() || literal[at + value.size()] != '"') return std::nullopt;
  const std::string_view text = literal.substr(at, value.size());
  // The quote test alone is not enough. In `"\""` the value is one byte and a quote does follow
  // one byte later, but the source byte is a backslash and the value is a quote.
  if (!std::equal(text.begin(), text.end(), value.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    return std::nullopt;
  }
  return at;
}

// What the description compiler knows of the failure of a format_description! invocation.
std::optional<DescriptionDetail> description_detail(const TokenStream& input, const source::SourceMap& map) {
  proc_macro::Optional<DescriptionFailure> failure = describe_failure(input);
  if (!failure) return std::nullopt;
  const format_description::StageError& error = failure->error;
  const std::span<const std::uint8_t> description = failure->description;
  // Both ends are clamped to the description, so an error reported at its very end gives an empty
  // range instead of reading past it. This line also keeps first within the size, which std::clamp
  // below needs for its bounds to be in order.
  const std::size_t first = std::min<std::size_t>(error.first_byte, description.size());
  // last_byte is inclusive, hence the one added, after widening to size_t. In a description of 5
  // bytes, first_byte 3 and last_byte 3 give 3..4, and 5 with 5 gives the empty 5..5.
  const std::size_t end = std::clamp<std::size_t>(std::size_t{error.last_byte} + 1, first, description.size());
  const std::span<const std::uint8_t> bytes = description.subspan(first, end - first);

  DescriptionDetail detail{std::string(error.message), std::nullopt, failure->item + 1,
                           std::string(bytes.begin(), bytes.end()), std::nullopt};
  if (!error.candidates.empty()) detail.suggestion = nearest_spelling(detail.written, error.candidates);
  // The range is filled in only when offsets in the decoded description are also offsets in the
  // source text. Otherwise the detail still carries the message, the item and the written bytes.
  if (std::optional<ByteRange> literal = map.range(error.literal_span)) {
    const std::string_view source = map.text().substr(literal->begin, literal->end - literal->begin);
    if (std::optional<std::size_t> at = verbatim_value_offset(source, description)) {
      // Three offsets add up: the literal in the file, the value in the literal, the error in the
      // value. For `r"[foo]"` at byte 20 with the error at 1, that is 20 + 2 + 1 = 23, and three
      // wrong bytes give 23..26.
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
  // Three rows of the distance table are enough: current[j] is the distance between the first i
  // characters of a and the first j of b, previous is the row for i - 1 and before the row for i -
  // 2, which only the swap of neighbours needs.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three choices are dropping a character of a, adding one of b, and substituting, which
      // is free when the two characters match.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      // For `ab` against `ba`, at i = 2 and j = 2 both crossed pairs match, so the cost is
      // before[0] + 1 = 1 instead of two substitutions.
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1)) current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotates the rows without copying: the finished row ends up in previous, and the oldest
    // becomes current, to be overwritten. That is why the result is read from previous, which also
    // holds the right answer, b.size(), when a is empty.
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


// A word the compiler prints raw (`r#match`) where it stands in a path:
// the words the layouts space as keywords, `_` aside (it is never raw), and
// `try`, reserved since edition 2018.
bool is_printed_raw(std::string_view word) {
  return word == "try" || (word != "_" && source::is_reserved_word(word));
}

// The path trees[first..name] as the compiler names it in a note: raw
// identifiers without their `r#`, unless they are keywords.
std::string compiler_path(std::span<const TokenTree> trees, std::size_t first, std::size_t name) {
  std::string path;
  for (std::size_t at = first; at <= name; ++at) {
    std::string text = source::to_string(trees[at]);
    // `r#date` becomes `date`, while `r#match` stays as it is. Only the two leading characters are
    // removed, so the path's colons and names join without spaces.
    if (text.starts_with("r#") && !is_printed_raw(std::string_view(text).substr(2))) text.erase(0, 2);
    path += text;
  }
  return path;
}

// The range covers the path, the `!` and the arguments. A site must have its argument group two
// trees after the macro's name, because the group is dereferenced without a test.
Invocation invocation_at(const MacroSite& site, const source::SourceMap& map) {
  const ByteRange first = range_of(map, site.trees[site.path_start].span(), {});
  const Group& arguments = *site.trees[site.name + 2].as_group();
  const ByteRange last = range_of(map, arguments.span(), {});
  return {std::string(site.macro), compiler_path(site.trees, site.path_start, site.name), {first.begin, last.end},
          arguments.stream()};
}

// What the path alone tells: file_context passes the role on and uses the test part to choose the
// configurations.
struct CargoPlace {
  FileRole role;
  TestBuild test;
};

// Where a file stands in cargo's layout: the folder nearest to it of those
// named src, tests, examples and benches decides.
CargoPlace cargo_place(std::string_view path) {
  std::vector<std::string_view> parts;
  // The loop runs while start is at most the size, so the last part is pushed even when it is
  // empty. An empty path therefore gives one empty part, and parts.back() below is always valid.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const std::string_view file = parts.back();
  // Goes from the innermost folder outwards and skips the file name itself. For
  // examples/demo/src/main.rs, src is met first and decides: a crate root, compiled both ways.
  for (std::size_t at = parts.size() - 1; at-- > 0;) {
    const std::size_t depth = parts.size() - 1 - at;  // 1: the file is directly in parts[at]
    const bool main = depth == 2 && file == "main.rs";
    if (parts[at] == "src") {
      const bool in_bin = depth >= 2 && parts[at + 1] == "bin";
      const bool root = (depth == 1 && (file == "main.rs" || file == "lib.rs")) ||
                        (in_bin && (depth == 2 || (depth == 3 && file == "main.rs")));
      return {root ? FileRole::CrateRoot : FileRole::Module, TestBuild::Both};
    }
    if (parts[at] == "tests" || parts[at] == "benches" || parts[at] == "examples") {
      const TestBuild test = parts[at] == "examples" ? TestBuild::Without : TestBuild::With;
      // tests/api.rs and tests/api/main.rs are crate roots, tests/common/mod.rs is a module.
      return {depth == 1 || main ? FileRole::CrateRoot : FileRole::Module, test};
    }
  }
  return {FileRole::CrateRoot, file == "build.rs" ? TestBuild::Without : TestBuild::Both};
}

// The text of a range on one line, spaces collapsed, cut when long.
std::string quoted(const source::SourceMap& map, ByteRange range) {
  std::string text;
  for (char c : map.text().substr(range.begin, range.end - range.begin)) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!space) {
      // A run of white space becomes one space and leading white space is dropped, so a `use`
      // spread over several lines still fits in a one-line note.
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  constexpr std::size_t longest = 60;
  // Keeps 57 bytes and adds three dots, which makes 60 again; the backquotes are not counted.
  if (text.size() > longest) text = text.substr(0, longest - 3) + "...";
  return "`" + text + "`";
}

// `a`, `a and b`, `a, b and c`.
std::string listed(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

// Why the invocations are left unchecked, in a note's words.
std::string unseen_reason(const Unseen& why, bool one_name, const source::SourceMap& map) {
  const std::string line = " (line " + std::to_string(map.line_column(why.range.begin).line) + ")";
  const std::string such = one_name ? "a macro of that name" : "macros of those names";
  switch (why.kind) {
    case Unseen::Kind::Glob:
      return quoted(map, why.range) + line + " may bring " + such + ", and zendal-expand does not see what it brings";
    case Unseen::Kind::FileModule:
      return quoted(map, why.range) + line +
             " is a module in a file of its own, which zendal-expand does not read with this one";
    case Unseen::Kind::Parent:
      return std::string("nothing in this file imports ") + (one_name ? "that name" : "those names") +
             ", and the module's parent, which zendal-expand does not see, may bring " + (one_name ? "it" : "them");
    case Unseen::Kind::MacroUseCrate:
      return quoted(map, why.range) + line + ", under `#[macro_use]`, may bring " + such;
  }
  // Reached only with a kind that has no case above.
  return {};
}

// One note for the invocations that one unseen thing leaves unchecked.
std::string unchecked_note(std::span<const std::pair<Invocation, Unseen>> group, const source::SourceMap& map) {
  std::vector<std::string> names;
  for (const auto& [invocation, why] : group) {
    std::string name = "`" + invocation.path + "!`";
    // Names are kept once each, in the order they first appear. Three invocations of `date!` still
    // count as one name, so the reason then speaks of that name in the singular.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  // The group must not be empty, and its front must be the earliest invocation in the file; the
  // sorting in unchecked_notes sees to both.
  const std::string first_line = std::to_string(map.line_column(group.front().first.range.begin).line);
  const std::string subject =
      group.size() == 1 ? names[0] + " on line " + first_line + " of " + map.name() + " is"
                        : std::to_string(group.size()) + " invocations of " + listed(names) + " in " + map.name() +
                              " (the first on line " + first_line + ") are";
  return subject + " not checked: " + unseen_reason(group.front().second, names.size() == 1, map);
}

// The notes for what is left unchecked, one for each unseen thing, in the
// order of the first invocation each leaves.
std::vector<std::string> unchecked_notes(std::vector<std::pair<Invocation, Unseen>> undecided,
                                         const source::SourceMap& map) {
  // Tells which unseen thing an entry is about. The parent is one thing whatever range came with
  // it, so its entries share the key 0; the other kinds are told apart by where they start.
  const auto key = [](const std::pair<Invocation, Unseen>& entry) {
    const Unseen& why = entry.second;
    return std::pair{static_cast<int>(why.kind), why.kind == Unseen::Kind::Parent ? 0u : why.range.begin};
  };
  const auto by_place = [](const auto& a, const auto& b) { return a.first.range.begin < b.first.range.begin; };
  // The same invocation may be undecided in several configurations. Sorting by place puts the
  // copies next to each other for unique, and being stable it keeps the reason that was recorded
  // first.
  std::stable_sort(undecided.begin(), undecided.end(), by_place);
  const auto same_invocation = [](const auto& a, const auto& b) { return a.first.range.begin == b.first.range.begin; };
  undecided.erase(std::unique(undecided.begin(), undecided.end(), same_invocation), undecided.end());
  // Brings the entries of one unseen thing together. It has to be stable so that each group stays
  // in source order and its front is its first invocation.
  std::stable_sort(undecided.begin(), undecided.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  std::vector<std::pair<std::uint32_t, std::string>> notes;  // by the first invocation of each
  for (std::size_t start = 0; start < undecided.size();) {
    std::size_t end = start;
    while (end < undecided.size() && key(undecided[end]) == key(undecided[start])) ++end;
    const std::span<const std::pair<Invocation, Unseen>> group(undecided.data() + start, end - start);
    notes.emplace_back(group.front().first.range.begin, unchecked_note(group, map));
    start = end;
  }
  // Grouping put the notes in the order of the keys; this restores source order. No two notes have
  // the same first place, since duplicates are gone, so the message text never decides.
  std::sort(notes.begin(), notes.end());
  std::vector<std::string> messages;
  for (auto& [begin, message] : notes) messages.push_back(std::move(message));
  return messages;
}

// Adds a `mod x;` kept in `configuration`: once for each declaration, with
// every configuration that keeps it.
void add_module(std::vector<std::pair<ModuleDeclaration, std::vector<Configuration>>>& modules,
                const ModuleDeclaration& declaration, const Configuration& configuration) {
  const auto same = [&](const auto& entry) { return entry.first == declaration; };
  const auto found = std::find_if(modules.begin(), modules.end(), same);
  if (found == modules.end()) {
    // The first configuration opens the list and later ones are appended, so the list follows the
    // order in which the configurations were resolved.
    modules.emplace_back(declaration, std::vector<Configuration>{configuration});
  } else {
    found->second.push_back(configuration);
  }
}

}  // namespace

std::vector<Invocation> find_invocations(const TokenStream& file, const source::SourceMap& map) {
  std::vector<Invocation> found;
  for (const MacroSite& site : sites_by_name(file)) found.push_back(invocation_at(site, map));
  return found;
}

FileContext file_context(std::string_view path, const Configuration& base) {
  const CargoPlace place = cargo_place(path);
  return {place.role, test_configurations(base, place.test)};
}

// Resolves the file once for each configuration and merges: an invocation that is ours in one of
// them is reported once, and a note is made only for what none of them settled.
Resolved resolve_invocations(const TokenStream& file, const source::SourceMap& map, const FileContext& context) {
  std::map<std::uint32_t, Invocation> ours;  // by where each starts: the configurations find them again
  std::vector<std::pair<Invocation, Unseen>> undecided;
  std::vector<std::pair<ModuleDeclaration, std::vector<Configuration>>> modules;
  for (const Configuration& configuration : context.configurations) {
    const Resolution resolution = resolve_macros(file, map, context.role, configuration);
    for (const MacroSite& site : resolution.ours) {
      Invocation invocation = invocation_at(site, map);
      // The first configuration that finds an invocation wins, and later finds at the same start
      // change nothing. The map's order by start is what puts the result in source order.
      ours.try_emplace(invocation.range.begin, std::move(invocation));
    }
    for (const auto& [site, why] : resolution.undecided) undecided.emplace_back(invocation_at(site, map), why);
    for (const ModuleDeclaration& declaration : resolution.file_modules) add_module(modules, declaration, configuration);
  }
  Resolved resolved;
  std::sort(modules.begin(), modules.end(), [](const auto& a, const auto& b) { return a.first.at < b.first.at; });
  resolved.modules = std::move(modules);
  for (auto& [begin, invocation] : ours) resolved.invocations.push_back(std::move(invocation));
  // Has to wait until the loop has seen all configurations, since a later one may settle what an
  // earlier one left undecided. The invocations were moved out just above, but the keys tested
  // here remain.
  std::erase_if(undecided, [&](const auto& entry) { return ours.contains(entry.first.range.begin); });
  resolved.notes = unchecked_notes(undecided, map);
  return resolved;
}

TokenStream macro_input(const TokenStream& arguments, const source::SourceMap& map) {
  TokenStream input;
  for (const TokenTree& tree : arguments) {
    const Group* group = tree.as_group();
    std::optional<ByteRange> range = group != nullptr ? map.range(group->span()) : std::nullopt;
    // A group the map cannot place has no source text to print from, so it passes unchanged, like
    // a token that is not a group.
    if (!range) {
      input.push(tree);
      continue;
    }
    // The text is set on a copy, since the arguments are const. Groups nested inside this one are
    // left as they are.
    Group with_text = *group;
    with_text.set_source_text(compiler_text(*group, map.text(), *range));
    input.push(std::move(with_text));
  }
  return input;
}

// Collects the expansion in a builder of its own. After a panic the tokens already written are
// dropped with the builder, and for an error Outcome::expansion keeps the compile_error! tokens
// that the other run put there.
Outcome run(const Invocation& invocation, const source::SourceMap& map) {
  proc_macro::TokenStreamBuilder out;
  Outcome outcome = run(invocation, map, out);
  if (outcome.kind == Outcome::Kind::Expansion) {
    outcome.expansion = std::move(out).finish();
    outcome.text = source::to_string(outcome.expansion);
  }
  return outcome;
}

Outcome run(const Invocation& invocation, const source::SourceMap& map, proc_macro::TokenSink& out) {
  // Both the macro and the description's re-run see the input as the bridge hands it over.
  const TokenStream input = macro_input(invocation.input, map);
  const MacroEntry* entry = find_macro(invocation.macro);
  if (entry == nullptr) return {Outcome::Kind::Panic, "no macro named `" + invocation.macro + "`", {}, false, {}};
  try {
    const proc_macro::Optional<Error> error = entry->expand_into(input, out);
    // An empty optional is success: the tokens have already gone to out.
    if (!error) return {Outcome::Kind::Expansion, {}, {}, false, {}};
    std::optional<Outcome> outcome = as_compile_error(error->to_compile_error(), map, invocation.range);
    // The error's tokens must have the exact shape as_compile_error reads; the outcome is
    // dereferenced below on that condition.
    if (!outcome) unreachable("an error's compile_error! does not read back");
    // The description is gone through again only after a failure, so a successful expansion does
    // not pay for the detail.
    if (invocation.macro == "format_description") outcome->detail = description_detail(input, map);
    return std::move(*outcome);
  } catch (const std::exception& e) {
    // A std::exception thrown while expanding or while reading the error back becomes a Panic with
    // its message. Tokens written to out before it stay there.
    return {Outcome::Kind::Panic, e.what(), {}, false, {}};
  }
}

std::optional<std::string_view> nearest_spelling(std::string_view written,
                                                 proc_macro::Slice<const proc_macro::TextView> words) {
  // A third of the written length, but at least 1: up to 5 characters allow a score of 1, 6 to 8
  // allow 2.
  const std::size_t limit = std::max<std::size_t>(written.size(), 3) / 3;
  std::optional<std::string_view> nearest;
  std::size_t nearest_score = limit + 1;
  for (std::string_view word : words) {
    // A difference in length alone costs less: a word that contains the
    // written one, or the other way round, scores 1.
    const std::size_t n = written.size();
    const std::size_t m = word.size();
    // True when one word is more than twice as long as the other.
    const bool big_length_difference = n * 2 < m || m * 2 < n;
    const std::size_t length_difference = n < m ? m - n : n - m;
    const std::size_t distance = edit_distance(written, word);
    // The distance is never less than the difference in length, since each extra character needs
    // an insertion, so the subtraction below cannot wrap.
    if (distance > limit + length_difference) continue;
    std::size_t score = distance - length_difference;
    if (big_length_difference) {
      // The length costs its full price again: `ho` against `hours` has distance 3 and scores 3,
      // over the limit of 1.
      score += length_difference;
    } else if (score == 0 && length_difference > 0) {
      // Keeps a word that merely contains the written one behind an exact match, which scores 0.
      score = 1;
    } else {
      // Half the difference in length, rounded up. `ofset_hoor` against `offset_hour` has distance
      // 2 and difference 1, so it scores 1 + 1 = 2, within the limit of 3.
      score += (length_difference + 1) / 2;
    }
    // Starting from limit + 1, this accepts scores up to the limit; being strict, it keeps the
    // earlier word on a tie.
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
  // Only the first lexing error is reported, and the macro is not run.
  if (!lexed.errors.empty()) {
    const source::Diagnostic& first = lexed.errors.front().diagnostic;
    return {{Outcome::Kind::Error, first.message, first.primary.range, false, {}}, source};
  }
  std::vector<Invocation> invocations = find_invocations(lexed.stream, map);
  // The input can close the delimiter early: `) date!(` given to `date` makes two invocations. A
  // macro name that is not one of ours makes none. Both end here as a Panic.
  if (invocations.size() != 1) return {{Outcome::Kind::Panic, "not one invocation", {}, false, {}}, source};
  return {run(invocations.front(), map), source};
}

}  // namespace zendal_macros::tools
