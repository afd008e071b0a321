/*
 * Checks the token streams that macros expand to and aborts the process at the first one that
 * breaks a rule. An expansion is sorted by its number of top-level trees: eight must be a
 * `compile_error!` call and two a const block, whose constructor calls are found and
 * range-checked; either form is then printed, lexed again and compared. Separate checks compare
 * two expansions, pass an input through the C boundary, and judge whether an input could have come
 * from the compiler. Expansions can also be written to a golden record shared by the whole
 * process: start it, record each input, then check its expansion, since diagnostics are described
 * by the names of the input recorded last.
 */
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
#include "proc_macro/tree_walk.hpp"
#include "proc_macro/utf8.hpp"
#include "proc_macro/wire.hpp"
#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "source/source_map.hpp"
#include "src/foundation/string_literal.hpp"

namespace zendal_fuzz {

using proc_macro::Delimiter;
using proc_macro::Group;
using proc_macro::Span;
using proc_macro::Spacing;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

// Does not return. The checks below rely on that: they dereference pointers and optionals right
// after a failed test has called this. The views carry no terminator, hence the explicit lengths.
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

bool is_utf8(std::string_view text) { return !proc_macro::utf8::first_invalid(text); }

// `::core::compile_error!("message")`: the path and `!` at one span, the
// parenthesized message at another, the message a plain string literal.
CompileError check_compile_error(const TokenStream& expansion) {
  // The caller must have made sure of eight trees, as they are indexed here without a test: `:`
  // `:` `core` `:` `:` `compile_error` `!` and the group. In each `::` the first colon is joint
  // and the second alone.
  const auto t = expansion.trees();
  const Group* arguments = t[7].as_group();
  if (!is_punct(t[0], ':', Spacing::Joint) || !is_punct(t[1], ':', Spacing::Alone) || !is_ident(t[2], "core") ||
      !is_punct(t[3], ':', Spacing::Joint) || !is_punct(t[4], ':', Spacing::Alone) ||
      !is_ident(t[5], "compile_error") || !is_punct(t[6], '!', Spacing::Alone) || arguments == nullptr ||
      arguments->delimiter() != Delimiter::Parenthesis || arguments->stream().size() != 1) {
    fail("an expansion of eight trees that is not `::core::compile_error!(...)`", source::to_string(expansion));
  }
  for (std::size_t i = 1; i < 7; ++i) {
    if (t[i].span() != t[0].span()) fail("compile_error! path and `!` at different spans", source::to_string(expansion));
  }
  const proc_macro::Literal* literal = arguments->stream().trees()[0].as_literal();
  // The leading quote rules out raw, byte and C strings, whose text starts with a prefix letter.
  if (literal == nullptr || !literal->to_string().starts_with('"') || literal->span() != arguments->span()) {
    fail("compile_error! without a plain string literal at the group's span", source::to_string(expansion));
  }
  auto message = zendal_macros::string_literal::parse(*literal);
  if (!message) fail("compile_error! message does not decode", literal->to_string());
  const proc_macro::Vector<std::uint8_t>& bytes = message->second;
  if (bytes.empty()) fail("compile_error! with an empty message");
  const std::string text(bytes.begin(), bytes.end());
  if (!is_utf8(text)) fail("compile_error! message is not UTF-8", literal->to_string());
  // The span of the path is where the error starts and that of the arguments where it ends;
  // record_expansion words the two as one place when they are equal.
  return {text, t[0].span(), arguments->span()};
}

// A call with the group of its arguments, which lives as long as the expansion.
struct FoundCall {
  Call call;
  // Points into the expansion, so it must not be kept after the stream is gone.
  const Group* arguments;
};

// `( a , b , ... , )` with every argument an unsuffixed decimal made by an
// integer constructor; nothing for any other arguments.
std::optional<std::vector<std::int64_t>> integer_arguments(const Group& arguments) {
  const auto t = arguments.stream().trees();
  // Every argument brings its comma, the last one too, so the count must be even: `(2024, 60,)` is
  // four trees and gives {2024, 60}, while `(2024, 60)` is three and gives nothing. Empty
  // parentheses give an empty list, which is not the same as nothing.
  if (arguments.delimiter() != Delimiter::Parenthesis || t.size() % 2 != 0) return std::nullopt;
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < t.size(); i += 2) {
    const proc_macro::Literal* literal = t[i].as_literal();
    if (literal == nullptr || literal->kind() != proc_macro::Literal::Kind::Integer || !is_punct(t[i + 1], ',', Spacing::Alone)) {
      return std::nullopt;
    }
    const std::string_view text = literal->to_string();
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: `5u8` stops at the `u` and is refused, as is a number too
    // large for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    values.push_back(value);
  }
  return values;
}

// The path that ends at trees[at]: identifiers joined by `::`.
std::string path_to(std::span<const TokenTree> trees, std::size_t at) {
  // trees[at] must be an identifier. The path is built backwards, three trees at a time, and a
  // leading `::` is left out: in `::core::x` the walk goes from index 5 to index 2 and stops
  // there, giving `core::x`.
  std::string path(trees[at].as_ident()->to_string());
  while (at >= 3 && is_punct(trees[at - 1], ':', Spacing::Alone) && is_punct(trees[at - 2], ':', Spacing::Joint) &&
         trees[at - 3].as_ident() != nullptr) {
    at -= 3;
    path = std::string(trees[at].as_ident()->to_string()) + "::" + path;
  }
  return path;
}

// A call is an identifier directly followed by a parenthesized group, at any depth. A macro
// invocation does not match, since its `!` stands between the name and the group.
std::vector<FoundCall> find_calls(const TokenStream& expansion) {
  std::vector<FoundCall> found;
  proc_macro::TreeWalk walk(expansion.trees());
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    // A group comes up a second time, with `end` set, once its contents are done; it was looked at
    // on the first visit.
    if (step->end) continue;
    const std::span<const TokenTree> trees = step->siblings;
    const std::size_t at = step->index;
    const Group* arguments = at + 1 < trees.size() ? trees[at + 1].as_group() : nullptr;
    if (arguments != nullptr && arguments->delimiter() == Delimiter::Parenthesis && trees[at].as_ident() != nullptr) {
      found.push_back({{path_to(trees, at), integer_arguments(*arguments)}, arguments});
    }
    // Asks for the contents of a group to be visited next, so calls nested in blocks and in other
    // calls' arguments are found too.
    walk.enter();
  }
  return found;
}

// 2024 and 2000 are leap years, 1900 is not. Negative years work as well, since only a remainder
// of zero is tested for.
constexpr bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// How many constructor calls of each kind an expansion holds; check_const_block compares them with
// what the macro may emit.
struct Counts {
  int dates = 0, times = 0, offsets = 0, counts = 0;
};

// The integers of a constructor call, which must be exactly `count` of them.
const std::vector<std::int64_t>& constructor_arguments(const FoundCall& found, std::size_t count,
                                                       const TokenStream& expansion) {
  // The result refers into `found`, so it is valid only as long as that is.
  if (!found.call.integers || found.call.integers->size() != count) {
    fail("emitted call arguments that are not integers each followed by `,`",
         found.call.path + source::to_string(*found.arguments) + "\n" + source::to_string(expansion));
  }
  return *found.call.integers;
}

// Finds every constructor call in the tree and checks its values.
Counts check_values(const TokenStream& expansion) {
  Counts counts;
  auto out_of_range = [&](std::string_view what) { fail(what, source::to_string(expansion)); };
  for (const FoundCall& found : find_calls(expansion)) {
    const std::string_view path = found.call.path;
    // Constructors are told apart by the end of their path, so the leading segments do not matter.
    // A call whose path has none of these endings is passed over and not counted.
    if (path.ends_with("__from_ordinal_date_unchecked")) {
      ++counts.dates;
      const auto& v = constructor_arguments(found, 2, expansion);
      if (v[0] < -999'999 || v[0] > 999'999) out_of_range("year out of range");
      // February 29 is ordinal 31 + 29 = 60. Ordinal 366 passes for 2024 and is a finding for
      // 2023.
      if (v[1] < 1 || v[1] > (is_leap_year(v[0]) ? 366 : 365)) out_of_range("ordinal out of its year");
    } else if (path.ends_with("__from_hms_nanos_unchecked")) {
      ++counts.times;
      const auto& v = constructor_arguments(found, 4, expansion);
      if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59 || v[3] < 0 || v[3] > 999'999'999) {
        out_of_range("time field out of range");
      }
    } else if (path.ends_with("__from_hms_unchecked")) {
      ++counts.offsets;
      const auto& v = constructor_arguments(found, 3, expansion);
      if (v[0] < -25 || v[0] > 25 || v[1] < -59 || v[1] > 59 || v[2] < -59 || v[2] > 59) {
        out_of_range("offset field out of range");
      }
      // The sign is repeated in every field that is not zero: `-05:30` has to arrive as -5, -30,
      // 0, and -5, 30, 0 is a finding. Zero agrees with either sign.
      const bool positive = v[0] > 0 || v[1] > 0 || v[2] > 0;
      const bool negative = v[0] < 0 || v[1] < 0 || v[2] < 0;
      if (positive && negative) out_of_range("offset fields of different signs");
    } else if (path.ends_with("new_unchecked")) {
      ++counts.counts;
      // This constructor takes one literal without a trailing comma, which integer_arguments turns
      // down, so the trees are read directly here.
      const auto t = found.arguments->stream().trees();
      const proc_macro::Literal* literal = t.size() == 1 ? t[0].as_literal() : nullptr;
      if (literal == nullptr) out_of_range("NonZero::new_unchecked without one literal");
      std::int64_t count = 0;
      const std::string_view text = literal->to_string();
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
      // Zero would break the promise made to an unchecked NonZero constructor, and 65535 is the
      // largest 16-bit count.
      if (ec != std::errc() || end != text.data() + text.size() || count < 1 || count > 65535) {
        out_of_range("Ignore count out of range");
      }
    }
  }
  return counts;
}

// `const { ... }` holding the calls that `macro` emits.
void check_const_block(std::string_view macro, const TokenStream& expansion) {
  // The stream must not be empty, because t[0] is read whatever the size; check_expansion calls
  // this only with two trees.
  const auto t = expansion.trees();
  const Group* body = t.size() == 2 ? t[1].as_group() : nullptr;
  if (!is_ident(t[0], "const") || body == nullptr || body->delimiter() != Delimiter::Brace) {
    fail("expansion is neither compile_error! nor a const block", source::to_string(expansion));
  }
  // Values are checked while counting, so a bad value is reported before a wrong number of calls.
  const Counts counts = check_values(expansion);
  struct Expected {
    std::string_view macro;
    int dates, times, min_offsets, max_offsets;
  };
  // Only `datetime` has a range: its offset may be left out, giving no offset call or one. The
  // last row allows no date, time or offset, and only that macro may emit `new_unchecked` counts.
  static constexpr Expected expected[] = {{"date", 1, 0, 0, 0},     {"time", 0, 1, 0, 0},
                                          {"offset", 0, 0, 1, 1},   {"datetime", 1, 1, 0, 1},
                                          {"utc_datetime", 1, 1, 0, 0}, {"format_description", 0, 0, 0, 0}};
  for (const Expected& e : expected) {
    if (e.macro != macro) continue;
    if (counts.dates != e.dates || counts.times != e.times || counts.offsets < e.min_offsets ||
        counts.offsets > e.max_offsets || (macro != "format_description" && counts.counts != 0)) {
      fail("const block with the wrong constructor calls for " + std::string(macro), source::to_string(expansion));
    }
    return;
  }
  fail("no such macro", macro);
}

// A token as it reads back from printed text: invisible groups are their
// contents, a negative literal is a `-` and the literal, and a punctuation
// character is joint only when punctuation follows it.
struct FlatToken {
  // Equality compares every field, so those that mean nothing for a kind must keep their defaults:
  // `delimiter` is set for Open and Close only, `joint` for Punct only.
  enum class Kind : std::uint8_t { Open, Close, Ident, Punct, Literal } kind;
  std::string text;
  Delimiter delimiter = Delimiter::None;
  bool joint = false;
  friend bool operator==(const FlatToken&, const FlatToken&) = default;
};

std::vector<FlatToken> flatten(const TokenStream& stream) {
  using Kind = FlatToken::Kind;
  std::vector<FlatToken> out;
  proc_macro::TreeWalk walk(stream.trees());
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    const TokenTree& tree = *step->tree;
    if (const Group* group = tree.as_group()) {
      // An invisible group leaves no trace in printed text, so it adds no token, yet it is still
      // entered for its contents.
      if (group->delimiter() != Delimiter::None) out.push_back({step->end ? Kind::Close : Kind::Open, {}, group->delimiter()});
      walk.enter();
    } else if (const proc_macro::Punct* punct = tree.as_punct()) {
      out.push_back({Kind::Punct, std::string(1, punct->as_char()), Delimiter::None, punct->spacing() == Spacing::Joint});
    } else if (const proc_macro::Literal* literal = tree.as_literal()) {
      std::string_view text = literal->to_string();
      // A constructor can make `-5` a single literal, but its printed form lexes as `-` and then
      // `5`.
      if (text.starts_with('-')) {
        out.push_back({Kind::Punct, "-"});
        text.remove_prefix(1);
      }
      out.push_back({Kind::Literal, std::string(text)});
    } else {
      out.push_back({Kind::Ident, std::string(tree.as_ident()->to_string())});
    }
  }
  // Needs a pass of its own, because the token that follows is known only once groups are
  // flattened. A joint `=` before an identifier becomes alone; before the literal `-5` it stays
  // joint, as the next flat token is the `-`.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind == Kind::Punct && (i + 1 == out.size() || out[i + 1].kind != Kind::Punct)) out[i].joint = false;
  }
  return out;
}

// The trees that `text` lexes to as source text, or nothing when it does not lex.
std::optional<TokenStream> lex_text(std::string_view text) {
  source::SourceMap map("text.rs", std::string(text));
  source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty()) return std::nullopt;
  return std::move(lexed.stream);
}

// Spans play no part in this comparison, as flat tokens hold none.
void check_reads_back(const TokenStream& expansion) {
  const std::string text = source::to_string(expansion);
  source::SourceMap map("expansion.rs", text);
  const source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty()) fail("printed expansion does not lex: " + lexed.errors.front().diagnostic.message, text);
  if (flatten(lexed.stream) != flatten(expansion)) fail("printed expansion lexes to other tokens", text);
}

// --- what the compiler's bridge hands over -------------------------------------------

bool is_one_ident(std::string_view text) {
  // Comparing with the whole text also refuses surroundings that the lexer drops: ` a` lexes to
  // one identifier, but that identifier is `a`.
  const std::optional<TokenStream> lexed = lex_text(text);
  return lexed && lexed->size() == 1 && is_ident(lexed->trees()[0], text);
}

// A number literal, as the lexer reads it.
bool is_number_literal(std::string_view text) {
  // Any literal that makes up the whole text passes here; that it is a number rests on the caller,
  // which has already seen a leading digit.
  const std::optional<TokenStream> lexed = lex_text(text);
  if (!lexed || lexed->size() != 1) return false;
  const proc_macro::Literal* literal = lexed->trees()[0].as_literal();
  return literal != nullptr && literal->to_string() == text;
}

// prefix? quote body quote suffix?: a string, byte string or C string, raw or
// not, a character or a byte. Escapes are only skipped over: whether they mean
// anything is for the literal's reader.
bool is_quoted_literal(std::string_view text) {
  std::size_t i = 0;
  const bool byte = !text.empty() && text[0] == 'b';
  // At most one `b` or `c`, then at most one `r`, which admits `b`, `c`, `r`, `br` and `cr`.
  if (i < text.size() && (text[i] == 'b' || text[i] == 'c')) ++i;
  const bool raw = i < text.size() && text[i] == 'r';
  if (raw) ++i;
  std::size_t hashes = 0;
  while (raw && i < text.size() && text[i] == '#') {
    ++hashes;
    ++i;
  }
  // A text that is all prefix, such as `br##`, has no quote left to read.
  if (i == text.size()) return false;
  // From here `i` is 1 only when there was no prefix. The character case uses that to allow `'a'`
  // and `b'a'` but not `c'a'`.
  const char quote = text[i++];
  std::size_t end = std::string_view::npos;  // just past the closing quote and its `#`s
  if (quote == '"' && raw) {
    // Only a quote followed by as many `#` as opened the string ends it: in `r#"a"b"#` the quote
    // after `a` is passed over.
    const std::string closing = "\"" + std::string(hashes, '#');
    const std::size_t at = text.find(closing, i);
    if (at != std::string_view::npos) end = at + closing.size();
  } else if (quote == '"') {
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    // A backslash as the last character carries `i` past the end, so this is a comparison and not
    // a test for equality; the literal then counts as unclosed.
    if (i < text.size()) end = i + 1;
  } else if (quote == '\'' && !raw && (i == 1 || byte) && i < text.size()) {
    // One character, or an escape running to the closing quote.
    if (text[i] == '\\') {
      // The search starts after the escaped character, so in `'\''` it skips the quote at index 2
      // and finds the one at index 3. When there is none, `i` becomes npos and the test below
      // fails.
      i = text.find('\'', i + 2);
    } else if (text[i] != '\'') {
      // A character may take several bytes, as `é` does, and the closing quote must come right
      // after the last.
      i += proc_macro::utf8::decode(text, i).length;
    }
    if (i < text.size() && text[i] == '\'') end = i + 1;
  }
  if (end == std::string_view::npos) return false;
  const std::string_view suffix = text.substr(end);
  // What follows the closing quote must be one plain identifier, such as the `b` of `"a"b`; the
  // lexer decides, but a raw identifier is refused beforehand.
  return suffix.empty() || (!suffix.starts_with("r#") && is_one_ident(suffix));
}

std::optional<std::string> literal_not_from_compiler(const proc_macro::Literal& literal) {
  std::string_view text = literal.to_string();
  if (literal.kind() != proc_macro::Literal::Kind::Other) return "an input literal made by an integer constructor: " + std::string(literal.to_string());
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const bool number = !text.empty() && text[0] >= '0' && text[0] <= '9';
  // A minus sign is accepted only before a number: `-5` passes and `-"a"` does not.
  if (number ? is_number_literal(text) : !negative && is_quoted_literal(text)) return std::nullopt;
  return "a literal's text that is not one literal: " + std::string(literal.to_string());
}

// Judges one tree by itself and gives the reason when it does not fit. Text is tested for UTF-8
// first, so only valid text goes on to the lexer.
std::optional<std::string> tree_not_from_compiler(const TokenTree& tree) {
  if (const proc_macro::Ident* ident = tree.as_ident()) {
    if (!is_utf8(ident->to_string())) return "an identifier's text that is not UTF-8";
    if (is_one_ident(ident->to_string())) return std::nullopt;
    return "an identifier's text that is not one identifier: " + std::string(ident->to_string());
  }
  if (const proc_macro::Punct* punct = tree.as_punct()) {
    // Brackets and the double quote are absent because they arrive as groups and literals. The
    // single quote is there because a lifetime arrives as `'` followed by an identifier.
    if (std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(punct->as_char()) != std::string_view::npos) return std::nullopt;
    return "punctuation the compiler has not: " + std::to_string(static_cast<unsigned char>(punct->as_char()));
  }
  if (const proc_macro::Literal* literal = tree.as_literal()) {
    if (!is_utf8(literal->to_string())) return "a literal's text that is not UTF-8";
    return literal_not_from_compiler(*literal);
  }
  const Group& group = *tree.as_group();
  const proc_macro::Text* text = group.source_text();
  if (group.delimiter() == Delimiter::None) {
    if (text != nullptr) return "an invisible group with a text";
    return std::nullopt;
  }
  if (text == nullptr) return "a delimited group without its text";
  const std::string_view written = *text;
  if (!is_utf8(written)) return "a group's text that is not UTF-8";
  // The compiler prints a group as its delimiters around its contents; the
  // contents need not lex again (it writes `0o3` `.` as `0o3.`).
  const std::string_view pair = group.delimiter() == Delimiter::Parenthesis ? "()"
                                : group.delimiter() == Delimiter::Brace     ? "{}"
                                                                            : "[]";
  // The size is tested first, since an empty text has no front or back and the two delimiters must
  // be separate characters.
  if (written.size() < 2 || written.front() != pair[0] || written.back() != pair[1]) {
    return "a group's text that is not what its delimiter says: " + std::string(written);
  }
  return std::nullopt;
}

// --- the golden record -----------------------------------------------------------------

struct Record {
  // Null while nothing is being recorded. The string belongs to the caller of start_record.
  std::string* out = nullptr;
  std::vector<std::pair<Span, std::string>> names;  // of the input's spans
};
Record& the_record() {
  static Record record;
  return record;
}

// Where a diagnostic at `span` points: the invocation, or a token of the input.
std::string span_name(Span span) {
  if (!span.is_backend()) return "the invocation";
  for (const auto& [named, name] : the_record().names) {
    // The first match in walking order wins, so a group that shares its location with a token
    // inside it gives its own name.
    if (named.location() == span.location()) return "`" + name + "`";
  }
  return "#" + std::to_string(span.index());
}

// Keeps a message on one line of the record: a newline is written as `\n`, and quotes and
// backslashes are escaped so the end of the text stays clear.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void record_expansion(std::string_view macro, const TokenStream& expansion) {
  std::string line = std::string(macro) + " => ";
  if (const std::optional<CompileError> error = compile_error(expansion)) {
    line += "error " + quoted(error->message);
    line += error->start == error->end ? " at " + span_name(error->start)
                                       : " from " + span_name(error->start) + " to " + span_name(error->end);
  } else {
    line += source::to_string(expansion);
  }
  *the_record().out += line + "\n";
}

}  // namespace

// Recording comes last, so an expansion with a finding never reaches the record.
void check_expansion(std::string_view macro, const TokenStream& expansion) {
  if (expansion.size() == 8) {
    check_compile_error(expansion);
  } else if (expansion.size() == 2) {
    check_const_block(macro, expansion);
  } else {
    fail("expansion is neither compile_error! nor a const block", source::to_string(expansion));
  }
  check_reads_back(expansion);
  if (recording()) record_expansion(macro, expansion);
}

void check_same(const TokenStream& first, const TokenStream& second) {
  // The encoded bytes decide, so anything the wire carries counts as a difference, even where the
  // two printed forms in the report look alike.
  if (proc_macro::wire::encode(first) != proc_macro::wire::encode(second)) {
    fail("the same input expanded twice gave different output", source::to_string(first) + "\n---\n" + source::to_string(second));
  }
}

TokenStream expand_through_c_boundary(std::string_view macro, const TokenStream& input) {
  const proc_macro::Vector<std::uint8_t> bytes = proc_macro::wire::encode(input);
  zendal_macros_v1_buffer output{};
  const std::int32_t status = zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(macro.data()),
                                                      macro.size(), bytes.data(), bytes.size(), &output);
  if (status != zendal_macros_v1_ok) {
    // The buffer's pointer may be null, as it is when memory ran out, and a string must not be
    // built from a null pointer.
    fail("the C boundary did not expand",
         std::string(reinterpret_cast<const char*>(output.data), output.data ? output.length : 0));
  }
  proc_macro::wire::Decoded decoded = proc_macro::wire::decode({output.data, output.length});
  // The library allocated this buffer and has to release it. Decoding comes first, and the decoded
  // stream is used after the release, so it cannot rely on these bytes.
  zendal_macros_v1_free_buffer(output);
  if (decoded.error) fail("the C boundary's output does not decode", decoded.error->message);
  return std::move(decoded.stream);
}

std::optional<std::string> not_from_compiler(const TokenStream& input) {
  proc_macro::TreeWalk walk(input.trees());
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) continue;
    if (std::optional<std::string> why = tree_not_from_compiler(*step->tree)) return why;
    const Group* group = step->tree->as_group();
    // Only invisible groups are entered. A delimited group is judged by its text alone, because
    // its contents need not lex again.
    if (group != nullptr && group->delimiter() == Delimiter::None) walk.enter();
  }
  return std::nullopt;
}

// Keeps the paths and integers and drops the pointers into the expansion, so the result may
// outlive it.
std::vector<Call> calls(const TokenStream& expansion) {
  std::vector<Call> out;
  for (FoundCall& found : find_calls(expansion)) out.push_back(std::move(found.call));
  return out;
}

// Calls are separated by a space and arguments that are not plain integers shown as dots, as in
// `a::b(2024, 60) c(...)`.
std::string describe(const std::vector<Call>& calls) {
  std::string out;
  for (const Call& call : calls) {
    if (!out.empty()) out += ' ';
    out += call.path + "(";
    if (!call.integers) out += "...";
    for (std::size_t i = 0; call.integers && i < call.integers->size(); ++i) {
      out += (i ? ", " : "") + std::to_string((*call.integers)[i]);
    }
    out += ")";
  }
  return out;
}

// Nothing means a size other than eight. Eight trees of another shape are a finding and abort
// instead of giving nothing.
std::optional<CompileError> compile_error(const TokenStream& expansion) {
  if (expansion.size() != 8) return std::nullopt;
  return check_compile_error(expansion);
}

// `out` is written through until stop_record, so it must live that long. Lines are appended to
// what it already holds.
void start_record(std::string& out) { the_record() = {&out, {}}; }
void stop_record() { the_record() = {}; }
bool recording() { return the_record().out != nullptr; }

void record(std::string_view line, const TokenStream* input) {
  Record& record = the_record();
  if (record.out == nullptr) return;
  *record.out += std::string(line) + "\n";
  // Cleared before the test for a null input, so that names from an earlier input are not given to
  // spans of the next expansion.
  record.names.clear();
  if (input == nullptr) return;
  proc_macro::TreeWalk walk(input->trees());
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) continue;
    const TokenTree& tree = *step->tree;
    const Group* group = tree.as_group();
    const proc_macro::Text* text = group != nullptr ? group->source_text() : nullptr;
    // Every token is named, at every depth, by the text it was written with where a group has one
    // and by its printed form otherwise. span_name looks these up, so this has to run before the
    // expansion of the same input is checked.
    record.names.emplace_back(tree.span(), text != nullptr ? std::string(*text) : source::to_string(tree));
    walk.enter();
  }
}

}  // namespace zendal_fuzz
