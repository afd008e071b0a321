#include "tools/cfg.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source/lexer.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/string_literal.hpp"
#include "tools/tokens.hpp"

namespace zendal_macros::tools {

namespace {

using proc_macro::TokenTree;
using Trees = std::span<const TokenTree>;

// A string literal's value, if the tree is one as `cfg` takes it: plain or
// raw, without prefix or suffix.
std::optional<std::string> string_value(const TokenTree& tree) {
  const proc_macro::Literal* literal = tree.as_literal();
  if (literal == nullptr) return std::nullopt;
  const std::string_view text = literal->to_string();
  // No byte or C string, no suffix.
  const bool plain = text.starts_with('"') && text.ends_with('"');
  const bool raw = text.starts_with('r') && (text.ends_with('"') || text.ends_with('#'));
  if (!plain && !raw) return std::nullopt;
  MacroResult<std::pair<proc_macro::Span, proc_macro::Vector<std::uint8_t>>> decoded = string_literal::parse(*literal);
  if (!decoded) return std::nullopt;
  return std::string(decoded->second.begin(), decoded->second.end());
}

// ---- Predicates -------------------------------------------------------------
//
// The compiler reads a predicate in two steps. First as a meta item:
//   meta := literal | path [ "=" literal | "(" [meta ("," meta)* [","]] ")" ]
// where any other shape is a syntax error, which makes it ignore the whole
// attribute. Then for its meaning:
//   predicate := "true" | "false" | name | name "=" string
//              | "all" "(" predicate,* ")" | "any" "(" predicate,* ")" | "not" "(" predicate ")"
// where a meta item of any other meaning (a literal, a path, another list,
// a value that is no string, `not` of other than one) is an error that
// `all` and `any` leave out of their operands and that `not` passes on.

enum class Reading : std::uint8_t { Holds, Fails, Refused /* a meaning error */, Malformed /* a syntax error */ };

constexpr std::size_t deepest_predicate = 256;

// The items of a parenthesized list, split at its top-level commas; a comma
// may end the list. Nullopt when an item is empty.
std::optional<std::vector<Trees>> list_items(Trees trees) {
  std::vector<Trees> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= trees.size(); ++i) {
    if (i < trees.size() && !is_punct(trees[i], ',')) continue;
    if (i == start) {
      const bool trailing = i == trees.size() && !items.empty();
      if (!trailing && !trees.empty()) return std::nullopt;
    } else {
      items.push_back(trees.subspan(start, i - start));
    }
    start = i + 1;
  }
  return items;
}

bool is_meta_literal(const TokenTree& tree) {
  return tree.as_literal() != nullptr || is_keyword(tree, "true") || is_keyword(tree, "false");
}

// A meta item read for its shape: how many trees its path takes (0 for a
// literal), and what follows it.
struct Meta {
  enum class Kind : std::uint8_t { Literal, Word, NameValue, List } kind;
  bool simple_path;  // one identifier, no leading `::`
  Trees path;
  const TokenTree* value;  // NameValue: the literal; List: the group
};

std::optional<Meta> read_meta(Trees item) {
  if (item.size() == 1 && is_meta_literal(item[0])) return Meta{Meta::Kind::Literal, false, {}, &item[0]};
  std::size_t at = is_path_separator(item, 0) ? 2 : 0;
  const bool leading = at == 2;
  std::size_t segments = 0;
  while (at < item.size() && item[at].as_ident() != nullptr && !is_meta_literal(item[at])) {
    ++segments;
    ++at;
    if (!is_path_separator(item, at)) break;
    at += 2;
  }
  if (segments == 0 || (at > 0 && is_punct(item[at - 1], ':'))) return std::nullopt;
  const Meta path{Meta::Kind::Word, segments == 1 && !leading, item.first(at), nullptr};
  const Trees rest = item.subspan(at);
  if (rest.empty()) return path;
  if (rest.size() == 2 && is_punct(rest[0], '=', Spacing::Alone) && is_meta_literal(rest[1])) {
    return Meta{Meta::Kind::NameValue, path.simple_path, path.path, &rest[1]};
  }
  if (rest.size() == 1 && as_group(rest[0], Delimiter::Parenthesis) != nullptr) {
    return Meta{Meta::Kind::List, path.simple_path, path.path, &rest[0]};
  }
  return std::nullopt;
}

Reading read_predicate(Trees item, const Configuration& configuration, std::size_t depth);

Reading from_bool(bool value) { return value ? Reading::Holds : Reading::Fails; }

// `all(...)`, `any(...)` or `not(...)` over the items of `list`.
Reading read_operator(std::string_view op, Trees list, const Configuration& configuration, std::size_t depth) {
  const std::optional<std::vector<Trees>> items = list_items(list);
  if (!items) return Reading::Malformed;
  std::vector<Reading> operands;
  for (Trees item : *items) operands.push_back(read_predicate(item, configuration, depth + 1));
  // A syntax error anywhere spoils the whole attribute, so none is left unread.
  if (std::find(operands.begin(), operands.end(), Reading::Malformed) != operands.end()) return Reading::Malformed;
  if (op == "not") {
    if (operands.size() != 1) return Reading::Refused;
    if (operands[0] == Reading::Refused) return Reading::Refused;
    return from_bool(operands[0] == Reading::Fails);
  }
  const bool all = op == "all";
  bool value = all;
  for (Reading operand : operands) {
    if (operand == Reading::Refused) continue;
    value = all ? value && operand == Reading::Holds : value || operand == Reading::Holds;
  }
  return from_bool(value);
}

Reading read_predicate(Trees item, const Configuration& configuration, std::size_t depth) {
  if (depth > deepest_predicate) return Reading::Malformed;
  const std::optional<Meta> meta = read_meta(item);
  if (!meta) return Reading::Malformed;
  if (meta->kind == Meta::Kind::List) {
    // Its items are read for their shape even where its meaning is refused.
    const Trees list = meta->value->as_group()->stream().trees();
    const std::optional<std::string_view> op = ident_name(meta->path.back());
    const bool known = meta->simple_path && (op == "all" || op == "any" || op == "not");
    const Reading reading = read_operator(known ? *op : "any", list, configuration, depth);
    return known || reading == Reading::Malformed ? reading : Reading::Refused;
  }
  if (meta->kind == Meta::Kind::Literal) {
    if (is_keyword(*meta->value, "true")) return Reading::Holds;
    return is_keyword(*meta->value, "false") ? Reading::Fails : Reading::Refused;
  }
  if (!meta->simple_path) return Reading::Refused;
  const std::string_view name = *ident_name(meta->path[0]);
  if (meta->kind == Meta::Kind::Word) return from_bool(configuration.has(name));
  const std::optional<std::string> value = string_value(*meta->value);
  return value ? from_bool(configuration.has(name, *value)) : Reading::Refused;
}

// ---- Attributes -------------------------------------------------------------

// The attribute's name, when it is one identifier (`cfg`, `r#cfg`), and its
// arguments' parenthesized group, if that is all that follows.
struct AttributeShape {
  std::optional<std::string_view> name;
  const proc_macro::Group* arguments;
};

AttributeShape shape_of(Trees contents) {
  if (contents.empty()) return {std::nullopt, nullptr};
  const std::optional<std::string_view> name = ident_name(contents[0]);
  const proc_macro::Group* arguments =
      contents.size() == 2 ? as_group(contents[1], Delimiter::Parenthesis) : nullptr;
  return {name, arguments};
}

// `cfg(predicate)`: whether the element stays. Anything the compiler refuses keeps it.
bool cfg_keeps(const proc_macro::Group* arguments, const Configuration& configuration) {
  if (arguments == nullptr) return true;
  const std::optional<std::vector<Trees>> items = list_items(arguments->stream().trees());
  if (!items || items->size() != 1) return true;
  return read_predicate((*items)[0], configuration, 0) != Reading::Fails;
}

// `cfg_attr(predicate, attributes...)`: the attributes it brings, or, when
// the predicate is not even a meta item, nullopt: the compiler then drops
// the element.
std::optional<std::vector<Trees>> cfg_attr_brings(const proc_macro::Group* arguments,
                                                  const Configuration& configuration) {
  if (arguments == nullptr) return std::vector<Trees>{};
  const Trees trees = arguments->stream().trees();
  const auto is_comma = [](const TokenTree& tree) { return is_punct(tree, ','); };
  const auto comma = std::find_if(trees.begin(), trees.end(), is_comma);
  if (comma == trees.end()) return std::vector<Trees>{};
  const auto predicate_length = static_cast<std::size_t>(comma - trees.begin());
  const Reading reading = read_predicate(trees.first(predicate_length), configuration, 0);
  if (reading == Reading::Malformed) return std::nullopt;
  if (reading != Reading::Holds) return std::vector<Trees>{};
  std::optional<std::vector<Trees>> attributes = list_items(trees.subspan(predicate_length + 1));
  return attributes ? std::move(*attributes) : std::vector<Trees>{};
}

}  // namespace

void apply_attribute(Trees contents, const Configuration& configuration, AttributeEffect& effect) {
  // A worklist rather than recursion: `cfg_attr` nests as deep as groups do.
  std::vector<Trees> pending{contents};
  while (!pending.empty()) {
    const Trees attribute = pending.back();
    pending.pop_back();
    const AttributeShape shape = shape_of(attribute);
    if (shape.name == "cfg") {
      effect.on = effect.on && cfg_keeps(shape.arguments, configuration);
    } else if (shape.name == "cfg_attr") {
      const std::optional<std::vector<Trees>> brought = cfg_attr_brings(shape.arguments, configuration);
      if (!brought) effect.on = false;
      if (brought) pending.insert(pending.end(), brought->rbegin(), brought->rend());
    } else if (shape.name == "macro_use") {
      effect.macro_use = true;
    } else if (shape.name == "macro_export") {
      effect.macro_export = true;
    } else if (shape.name == "path" && attribute.size() == 3 && is_punct(attribute[1], '=')) {
      if (std::optional<std::string> path = string_value(attribute[2])) effect.path = std::move(path);
    }
  }
}

// ---- Configurations ---------------------------------------------------------

void Configuration::set(std::string_view name, std::optional<std::string_view> value) {
  Entry entry{std::string(name), value ? std::optional<std::string>(*value) : std::nullopt};
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry);
  if (at == entries_.end() || *at != entry) entries_.insert(at, std::move(entry));
}

bool Configuration::set_from_text(std::string_view setting) {
  source::SourceMap map("--cfg", std::string(setting));
  const source::LexResult lexed = source::lex(map);
  const Trees trees = lexed.stream.trees();
  if (!lexed.errors.empty() || trees.empty() || trees[0].as_ident() == nullptr) return false;
  const std::string_view name = *ident_name(trees[0]);
  if (trees.size() == 1) {
    set(name);
    return true;
  }
  if (trees.size() != 3 || !is_punct(trees[1], '=')) return false;
  const std::optional<std::string> value = string_value(trees[2]);
  if (!value) return false;
  set(name, *value);
  return true;
}

bool Configuration::has(std::string_view name) const noexcept {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name && !e.second; });
}

bool Configuration::has(std::string_view name, std::string_view value) const noexcept {
  const auto matches = [&](const Entry& e) { return e.first == name && e.second == value; };
  return std::any_of(entries_.begin(), entries_.end(), matches);
}

std::vector<Configuration> test_configurations(const Configuration& base, TestBuild test) {
  Configuration with = base;
  with.set("test");
  switch (test) {
    case TestBuild::Without: return {base};
    case TestBuild::With: return {with};
    case TestBuild::Both: break;
  }
  if (with == base) return {base};
  return {base, with};
}

namespace {

// `rustc --print cfg` for the hosts this tool is built on most, as rustc
// 1.95 prints it, less what every host shares (added below).
std::string_view host_specific() {
#if defined(__x86_64__) && defined(__linux__) && defined(__GLIBC__)
  return R"(target_arch="x86_64" target_env="gnu" target_family="unix" target_os="linux" target_vendor="unknown"
            target_feature="fxsr" target_feature="sse" target_feature="sse2" unix)";
#elif defined(__x86_64__) && defined(__linux__)
  return R"(target_arch="x86_64" target_env="musl" target_family="unix" target_os="linux" target_vendor="unknown"
            target_feature="crt-static" target_feature="fxsr" target_feature="sse" target_feature="sse2" unix)";
#elif defined(__aarch64__) && defined(__linux__)
  return R"(target_arch="aarch64" target_env="gnu" target_family="unix" target_os="linux" target_vendor="unknown"
            target_feature="neon" target_has_atomic="128" unix)";
#elif defined(__aarch64__) && defined(__APPLE__)
  return R"(target_arch="aarch64" target_env="" target_family="unix" target_os="macos" target_vendor="apple"
            target_feature="aes" target_feature="crc" target_feature="dit" target_feature="dotprod"
            target_feature="dpb" target_feature="dpb2" target_feature="fcma" target_feature="fhm"
            target_feature="flagm" target_feature="fp16" target_feature="frintts" target_feature="jsconv"
            target_feature="lor" target_feature="lse" target_feature="neon" target_feature="paca"
            target_feature="pacg" target_feature="pan" target_feature="pmuv3" target_feature="ras"
            target_feature="rcpc" target_feature="rcpc2" target_feature="rdm" target_feature="sb"
            target_feature="sha2" target_feature="sha3" target_feature="ssbs" target_feature="vh"
            target_has_atomic="128" unix)";
#elif defined(__x86_64__) && defined(__APPLE__)
  return R"(target_arch="x86_64" target_env="" target_family="unix" target_os="macos" target_vendor="apple"
            target_feature="cmpxchg16b" target_feature="fxsr" target_feature="sse" target_feature="sse2"
            target_feature="sse3" target_feature="sse4.1" target_feature="ssse3" target_has_atomic="128" unix)";
#elif defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
  return R"(target_arch="x86_64" target_family="windows" target_os="windows" target_vendor="pc"
            target_feature="cmpxchg16b" target_feature="fxsr" target_feature="sse" target_feature="sse2"
            target_feature="sse3" target_has_atomic="128" windows)";
#elif defined(_WIN32) && (defined(__aarch64__) || defined(_M_ARM64))
  return R"(target_arch="aarch64" target_family="windows" target_os="windows" target_vendor="pc"
            target_feature="neon" target_has_atomic="128" windows)";
#elif defined(_WIN32)
  return R"(target_family="windows" target_os="windows" target_vendor="pc" windows)";
#else
  return R"(target_family="unix" target_vendor="unknown" unix)";
#endif
}

// What the preprocessor tells of the host beyond the table: the pointer
// width, the byte order and the atomics every listed host has.
void add_common(Configuration& configuration) {
  configuration.set("debug_assertions");
  configuration.set("panic", "unwind");
  configuration.set("target_abi", "");
  configuration.set("target_pointer_width", std::to_string(sizeof(void*) * CHAR_BIT));
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  configuration.set("target_endian", "big");
#else
  configuration.set("target_endian", "little");
#endif
#if defined(_WIN32) && defined(_MSC_VER)
  configuration.set("target_env", "msvc");
#elif defined(_WIN32)
  configuration.set("target_env", "gnu");
#endif
  for (std::string_view width : {"8", "16", "32", "64", "ptr"}) configuration.set("target_has_atomic", width);
}

}  // namespace

Configuration host_configuration() {
  Configuration configuration;
  add_common(configuration);
  std::string_view settings = host_specific();
  while (!settings.empty()) {
    const std::size_t start = settings.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(settings.find_first_of(" \n", start), settings.size());
    configuration.set_from_text(settings.substr(start, end - start));
    settings.remove_prefix(end);
  }
  return configuration;
}

}  // namespace zendal_macros::tools
