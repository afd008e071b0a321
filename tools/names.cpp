#include "tools/names.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proc_macro/tree_walk.hpp"
#include "src/lib.hpp"
#include "tools/tokens.hpp"

namespace zendal_macros::tools {

namespace {

using proc_macro::Group;
using proc_macro::TokenStream;
using Trees = std::span<const TokenTree>;

// ---- Elements ---------------------------------------------------------------
//
// An attribute stands in front of an element: an item or statement in a
// module, block, impl or trait body; a field, variant, argument or element
// in a comma-separated list; an arm in a match. Where the element ends is
// read from the tokens, without parsing the language.

enum class Context : std::uint8_t {
  Items,  // items and statements: they end at `;` or at a closing brace
  List,   // comma-separated
  Arms,   // a match body: an arm ends at `,`, or after a block as its body
};

std::size_t skip_attributes(Trees trees, std::size_t at, bool inner) {
  while (const std::optional<std::size_t> bracket = attribute_at(trees, at, inner)) at = *bracket + 1;
  return at;
}

// Past a visibility: `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`.
std::size_t skip_visibility(Trees trees, std::size_t at) {
  if (at >= trees.size() || !is_keyword(trees[at], "pub")) return at;
  ++at;
  const Group* group = at < trees.size() ? as_group(trees[at], Delimiter::Parenthesis) : nullptr;
  if (group == nullptr || group->stream().empty()) return at;
  const TokenTree& first = group->stream().trees()[0];
  const bool restriction = is_keyword(first, "crate") || is_keyword(first, "self") || is_keyword(first, "super") ||
                           is_keyword(first, "in");
  return restriction ? at + 1 : at;
}

// Whether an item or statement starts at trees[at] (after its attributes and visibility).
bool starts_item(Trees trees, std::size_t at) {
  static constexpr std::string_view words[] = {"let",   "fn",     "use",   "mod",   "struct",      "enum", "impl",
                                               "trait", "type",   "static", "const", "extern",      "unsafe",
                                               "async", "return", "if",     "match", "macro_rules", "loop",
                                               "while", "for"};
  if (at >= trees.size()) return false;
  const auto is_word = [&](std::string_view word) { return is_keyword(trees[at], word); };
  if (std::any_of(std::begin(words), std::end(words), is_word)) return true;
  return is_keyword(trees[at], "union") && at + 1 < trees.size() && trees[at + 1].as_ident() != nullptr;
}

// A group's contents as elements. Parentheses and brackets hold lists; a
// brace group is a match body if `=>` stands in it, items if `;` does or no
// comma does, a list (fields, variants, a struct expression) otherwise,
// unless it starts with an item.
Context context_of(const Group& group) {
  if (group.delimiter() != Delimiter::Brace) return Context::List;
  const Trees trees = group.stream().trees();
  bool semicolon = false;
  bool comma = false;
  for (std::size_t at = 0; at < trees.size(); ++at) {
    if (is_fat_arrow(trees, at)) return Context::Arms;
    semicolon = semicolon || is_punct(trees[at], ';');
    comma = comma || is_punct(trees[at], ',');
  }
  if (semicolon || !comma) return Context::Items;
  const std::size_t first = skip_visibility(trees, skip_attributes(trees, skip_attributes(trees, 0, true), false));
  return starts_item(trees, first) ? Context::Items : Context::List;
}

bool at_element_start(Context context, Trees trees, std::size_t at) {
  if (at == 0) return true;
  const TokenTree& before = trees[at - 1];
  // After the inner attributes that open a group.
  if (at >= 3 && as_group(before, Delimiter::Bracket) != nullptr && is_punct(trees[at - 2], '!') &&
      is_punct(trees[at - 3], '#')) {
    return true;
  }
  const bool brace = as_group(before, Delimiter::Brace) != nullptr;
  switch (context) {
    case Context::Items: return is_punct(before, ';') || brace;
    case Context::List: return is_punct(before, ',');
    case Context::Arms: return is_punct(before, ',') || brace;
  }
  return false;
}

// Whether an element goes on after a closing brace followed by `next`:
// `else`, a method call, `?`, a cast, an operator that cannot start a statement.
bool goes_on_after_brace(const TokenTree& next) {
  if (is_keyword(next, "else") || is_keyword(next, "as")) return true;
  const proc_macro::Punct* punct = next.as_punct();
  return punct != nullptr && std::string_view(".?=+/%^>").find(punct->as_char()) != std::string_view::npos;
}

// Items that end at their `;` whatever braces they hold.
bool ends_at_semicolon(Trees trees, std::size_t at) {
  if (at >= trees.size()) return false;
  const TokenTree& word = trees[at];
  if (is_keyword(word, "let") || is_keyword(word, "use") || is_keyword(word, "static") || is_keyword(word, "type")) {
    return true;
  }
  if (at + 1 >= trees.size()) return false;
  const TokenTree& next = trees[at + 1];
  if (is_keyword(word, "extern")) return is_keyword(next, "crate");
  if (is_keyword(word, "mod")) return at + 2 < trees.size() && is_punct(trees[at + 2], ';');
  if (!is_keyword(word, "const")) return false;
  return !(is_keyword(next, "fn") || is_keyword(next, "unsafe") || is_keyword(next, "async") ||
           is_keyword(next, "extern") || as_group(next, Delimiter::Brace) != nullptr);
}

// One past the first `separator` from `at`, or the end.
std::size_t through(Trees trees, std::size_t at, char separator) {
  while (at < trees.size() && !is_punct(trees[at], separator)) ++at;
  return std::min(at + 1, trees.size());
}

// One past the last tree of the element that starts at `start` (its attributes first).
std::size_t element_end(Trees trees, std::size_t start, Context context) {
  std::size_t at = skip_attributes(trees, start, false);
  if (context == Context::List) return through(trees, at, ',');
  if (context == Context::Items && ends_at_semicolon(trees, skip_visibility(trees, at))) return through(trees, at, ';');
  const char separator = context == Context::Items ? ';' : ',';
  bool body = context == Context::Items;  // in an arm, braces before `=>` are a pattern's
  for (; at < trees.size(); ++at) {
    if (is_punct(trees[at], separator)) return at + 1;
    if (!body) {
      body = is_fat_arrow(trees, at);
      continue;
    }
    if (as_group(trees[at], Delimiter::Brace) == nullptr) continue;
    if (at + 1 == trees.size()) return trees.size();
    if (is_punct(trees[at + 1], separator)) return at + 2;
    if (!goes_on_after_brace(trees[at + 1])) return at + 1;
  }
  return trees.size();
}

// What the run of attributes from `at` means; `at` ends past it.
AttributeEffect read_attributes(Trees trees, std::size_t& at, bool inner, const Configuration& configuration) {
  AttributeEffect effect;
  while (const std::optional<std::size_t> bracket = attribute_at(trees, at, inner)) {
    apply_attribute(trees[*bracket].as_group()->stream().trees(), configuration, effect);
    at = *bracket + 1;
  }
  return effect;
}

// What the attributes in front of the item whose keyword is trees[at] mean
// (a visibility may stand between).
AttributeEffect attributes_before(Trees trees, std::size_t at, const Configuration& configuration) {
  if (at >= 1 && is_keyword(trees[at - 1], "pub")) {
    at -= 1;
  } else if (at >= 2 && as_group(trees[at - 1], Delimiter::Parenthesis) != nullptr &&
             is_keyword(trees[at - 2], "pub")) {
    at -= 2;
  }
  AttributeEffect effect;
  while (at >= 2 && as_group(trees[at - 1], Delimiter::Bracket) != nullptr && is_punct(trees[at - 2], '#')) {
    apply_attribute(trees[at - 1].as_group()->stream().trees(), configuration, effect);
    at -= 2;
  }
  return effect;
}

// `macro_rules! name { ... }` at trees[at].
bool is_macro_rules(Trees trees, std::size_t at) {
  return is_keyword(trees[at], "macro_rules") && at + 3 < trees.size() && is_punct(trees[at + 1], '!') &&
         trees[at + 2].as_ident() != nullptr && trees[at + 3].as_group() != nullptr;
}

// `mod name;` at trees[at].
bool is_file_module(Trees trees, std::size_t at) {
  return is_keyword(trees[at], "mod") && at + 2 < trees.size() && trees[at + 1].as_ident() != nullptr &&
         is_punct(trees[at + 2], ';');
}

// `name!(...)` at trees[at], with any delimiter but none.
bool is_invocation(Trees trees, std::size_t at) {
  if (trees[at].as_ident() == nullptr || at + 2 >= trees.size() || !is_punct(trees[at + 1], '!')) return false;
  const Group* arguments = trees[at + 2].as_group();
  return arguments != nullptr && arguments->delimiter() != Delimiter::None;
}

// The index where the path in front of trees[name] begins: `a::b::name` or `::a::name`.
std::size_t path_start(Trees trees, std::size_t name) {
  std::size_t start = name;
  while (start >= 2 && is_punct(trees[start - 1], ':', Spacing::Alone) &&
         is_punct(trees[start - 2], ':', Spacing::Joint)) {
    if (start >= 3 && trees[start - 3].as_ident() != nullptr) {
      start -= 3;
    } else {
      start -= 2;  // a leading `::`
      break;
    }
  }
  return start;
}

// ---- Targets ----------------------------------------------------------------

enum class Namespace : std::uint8_t { Type, Macro };

// What a name or path resolves to.
struct Target {
  enum class Kind : std::uint8_t {
    Nothing,  // no such name
    Foreign,  // something not ours: the user's own, another crate's
    Unseen,   // cannot be told from the text (`why`)
    Ours,     // one of the six macros (`macro`)
    Zendal,   // the crate `zendal`
    Macros,   // what holds the six: `zendal::macros`, the crate `zendal_macros`
    Library,  // `std`, `core`, `alloc` or one of their modules
    Module,   // a module of this file (`scope`)
  };
  Kind kind = Kind::Nothing;
  std::string_view macro{};  // Ours
  std::int32_t scope = -1;   // Module
  Unseen why{};              // Unseen
};

Target of_kind(Target::Kind kind) { return Target{kind}; }

enum class State : std::uint8_t { Unresolved, Resolving, Resolved };

// ---- Paths and imports ------------------------------------------------------

// One segment of a path, linked to the one before it. The imports of one
// `use` item share the nodes of their common prefix, and with them what the
// prefix resolves to, so that a long prefix is read and resolved once.
struct PathNode {
  std::int32_t parent;     // the segment before, or -1
  std::string segment;     // as the compiler compares names: `r#date` is `date`
  bool absolute;           // a first segment written after `::`
  std::int32_t scope;      // where the path is written
  State state = State::Unresolved;
  Target module{};         // what the path up to here names in the type namespace
};

// Path nodes, by index; a deque, so that a node stays put as others are added.
class Paths {
 public:
  std::int32_t add(std::int32_t parent, std::string_view segment, bool absolute, std::int32_t scope) {
    nodes_.push_back({parent, std::string(segment), absolute, scope});
    return static_cast<std::int32_t>(nodes_.size() - 1);
  }
  PathNode& operator[](std::int32_t node) { return nodes_[static_cast<std::size_t>(node)]; }

 private:
  std::deque<PathNode> nodes_;
};

// What one `use` item brings: a name bound to a path, or a glob of one.
struct Import {
  std::string name;   // empty for a glob
  std::int32_t path;  // its last node
};

// The comma-separated items of a list; empty ones left out.
std::vector<Trees> split_commas(Trees trees) {
  std::vector<Trees> items;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= trees.size(); ++at) {
    if (at < trees.size() && !is_punct(trees[at], ',')) continue;
    if (at > start) items.push_back(trees.subspan(start, at - start));
    start = at + 1;
  }
  return items;
}

// Reads the use trees of one `use` item, written in `scope`.
class UseReader {
 public:
  UseReader(Paths& paths, std::int32_t scope) : paths_(paths), scope_(scope) {}

  // The imports of the trees between `use` and `;`.
  std::vector<Import> read(Trees trees) {
    // A worklist, since braces nest as deep as groups do.
    read_tree(trees, -1);
    while (!pending_.empty()) {
      const auto [prefix, list] = pending_.back();
      pending_.pop_back();
      for (Trees item : split_commas(list)) read_tree(item, prefix);
    }
    return std::move(imports_);
  }

 private:
  // One use tree after the path `path`; a braced list goes on `pending_`.
  //   use_tree := ["::"] (path ["::" ("*" | "{" use_tree,* "}")] ["as" name] | "*" | "{" use_tree,* "}")
  void read_tree(Trees tree, std::int32_t path) {
    std::size_t at = is_path_separator(tree, 0) ? 2 : 0;
    const bool absolute = at == 2 && path < 0;
    while (at < tree.size()) {
      if (is_punct(tree[at], '*')) {
        imports_.push_back({"", path});
        return;
      }
      if (const Group* list = as_group(tree[at], Delimiter::Brace)) {
        pending_.emplace_back(path, list->stream().trees());
        return;
      }
      const std::optional<std::string_view> segment = ident_name(tree[at]);
      if (!segment) return;
      // `a::{self}` names `a` itself.
      if (*segment != "self" || path < 0) path = paths_.add(path, *segment, absolute && path < 0, scope_);
      if (is_path_separator(tree, ++at)) {
        at += 2;
        continue;
      }
      std::string name = paths_[path].segment;
      if (at + 1 < tree.size() && is_keyword(tree[at], "as")) {
        name = std::string(ident_name(tree[at + 1]).value_or("_"));
      }
      if (name != "_" && name != "self") imports_.push_back({std::move(name), path});
      return;
    }
  }

  Paths& paths_;
  std::int32_t scope_;
  std::vector<std::pair<std::int32_t, Trees>> pending_;
  std::vector<Import> imports_;
};

// ---- Scopes -----------------------------------------------------------------

// A name a `use`, `mod`, `extern crate` or `#[macro_export]` binds.
struct Binding {
  std::string name{};
  bool is_pub = false;
  std::int32_t path = -1;  // an import's: resolved in each namespace when needed
  Target fixed{};          // otherwise, in `fixed_in`
  Namespace fixed_in = Namespace::Type;
  State state[2] = {State::Unresolved, State::Unresolved};
  Target resolved[2] = {};
};

struct Glob {
  std::int32_t path;  // what it brings the items of
  bool is_pub;
  ByteRange item;     // the `use` item, for what a note says of it
};

// The result of a lookup in one scope: a glob's answer yields to a name
// bound in a scope around it.
struct Found {
  Target target;
  bool from_glob = false;
};

// What a name finds in a scope and the blocks around it up to their module:
// a name bound there, and the first glob on the way that may bring it unseen.
struct Lexical {
  Target found{};
  std::optional<Target> maybe{};
};

// A module, or a block with items of its own.
struct Scope {
  explicit Scope(bool module) : is_module(module) {}

  bool is_module;
  std::int32_t outer = -1;   // a block: the scope around it
  std::int32_t module = -1;  // the module `self` names: itself, or the one around the block
  std::int32_t parent = -1;  // a module: the module it is declared in
  std::size_t depth = 0;     // a module: how many modules it is nested in
  Trees items{};             // a module's items, read when first needed
  bool read = false;
  std::deque<Binding> bindings;  // a deque: the index below points into it
  std::unordered_multimap<std::string_view, std::size_t> by_name;
  std::vector<Glob> globs;
  // What a name resolves to here, by namespace and by whether private items count.
  std::unordered_map<std::string, Found> found[2][2];
  std::unordered_map<std::string, Lexical> lexical[2];  // by namespace
};


Target ours(const MacroEntry& entry) {
  Target target{Target::Kind::Ours};
  target.macro = entry.name;
  return target;
}

Target unseen(Unseen::Kind kind, ByteRange range = {}) {
  Target target{Target::Kind::Unseen};
  target.why = {kind, range};
  return target;
}

Target module_target(std::int32_t scope) {
  Target target{Target::Kind::Module};
  target.scope = scope;
  return target;
}

// What two glob imports of one scope bring under one name: the same thing,
// or an ambiguity the compiler reports (not ours either way). A known
// answer wins over an unseen one.
Target combine(const Target& a, const Target& b) {
  if (b.kind == Target::Kind::Nothing || b.kind == Target::Kind::Unseen) return a.kind == Target::Kind::Nothing ? b : a;
  if (a.kind == Target::Kind::Nothing || a.kind == Target::Kind::Unseen) return b;
  const bool same = a.kind == b.kind && a.macro == b.macro && a.scope == b.scope;
  return same ? a : of_kind(Target::Kind::Foreign);
}

// A crate by its name: this project's two, the standard ones, or another.
Target crate_named(std::string_view name) {
  if (name == "zendal") return of_kind(Target::Kind::Zendal);
  if (name == "zendal_macros") return of_kind(Target::Kind::Macros);
  static constexpr std::string_view standard[] = {"std", "core", "alloc", "proc_macro", "test"};
  const bool library = std::find(std::begin(standard), std::end(standard), name) != std::end(standard);
  if (library) return of_kind(Target::Kind::Library);
  return of_kind(Target::Kind::Foreign);
}

// Resolution through chains of imports and globs goes no deeper than this:
// what lies further finds nothing.
constexpr std::size_t deepest_resolution = 64;

// The scopes of one file and the names they bind, read lazily: a module's
// items when a lookup first needs them, a block's when the walk enters it.
class Resolver {
 public:
  Resolver(const source::SourceMap& map, FileRole role, const Configuration& configuration, Trees file)
      : map_(map), role_(role), configuration_(configuration) {
    Scope root(true);
    root.module = 0;
    root.items = file;
    scopes_.push_back(std::move(root));
    if (role == FileRole::CrateRoot) bind_exported_macros(file);
  }

  // The scope of the body of an inline module, the group tree `group`
  // declared in `around`: the walk and the reading of items find one.
  std::int32_t module_of(const TokenTree* group, std::int32_t around) {
    if (const auto it = module_scopes_.find(group); it != module_scopes_.end()) return it->second;
    return add_module(group, scopes_[around].module);
  }

  // The scope of a block with `items`: a new one if they bind names, else `around`.
  std::int32_t enter_block(Trees items, std::int32_t around) {
    Scope block(false);
    block.outer = around;
    block.module = scopes_[around].module;
    block.items = items;
    const auto index = static_cast<std::int32_t>(scopes_.size());
    scopes_.push_back(std::move(block));
    read(index);
    // A block without items of its own (nearly every one) adds no scope.
    if (scopes_[index].bindings.empty() && scopes_[index].globs.empty()) {
      scopes_.pop_back();
      return around;
    }
    return index;
  }

  // A macro name alone, `date!`, in `scope`.
  Target resolve_bare(std::int32_t scope, std::string_view name) {
    return lookup_lexical(scope, name, Namespace::Macro);
  }

  // What the path ending at `node` names in `ns`.
  Target resolve(std::int32_t node, Namespace ns);

  // The path written in trees[first, end), in `scope`: its last node.
  std::int32_t path_at(std::int32_t scope, Trees trees, std::size_t first, std::size_t end) {
    const bool absolute = is_path_separator(trees, first);
    std::int32_t node = -1;
    for (std::size_t at = first; at < end; ++at) {
      const std::optional<std::string_view> name = ident_name(trees[at]);
      if (name) node = paths_.add(node, *name, absolute && node < 0, scope);
    }
    return node;
  }

 private:
  struct DepthGuard {
    std::size_t& depth;
    ~DepthGuard() { --depth; }
  };

  std::int32_t add_module(const TokenTree* group, std::int32_t parent) {
    Scope module(true);
    module.parent = parent;
    module.depth = scopes_[parent].depth + 1;
    module.items = group->as_group()->stream().trees();
    const auto index = static_cast<std::int32_t>(scopes_.size());
    module.module = index;
    scopes_.push_back(std::move(module));
    module_scopes_.emplace(group, index);
    return index;
  }

  void bind(std::int32_t scope, Binding binding) {
    Scope& into = scopes_[scope];
    into.bindings.push_back(std::move(binding));
    into.by_name.emplace(into.bindings.back().name, into.bindings.size() - 1);
  }

  void bind_exported_macros(Trees file);
  void read(std::int32_t scope);
  void read_item(std::int32_t scope, Trees item, const AttributeEffect& effect);
  void read_extern_crate(std::int32_t scope, Trees item, std::size_t name, bool is_pub, bool macro_use);
  void read_mod(std::int32_t scope, Trees item, std::size_t name, bool is_pub);
  Target module_of_path(std::int32_t node);
  Target first_segment(std::int32_t node, Namespace ns);
  Target binding_target(Binding& binding, Namespace ns);
  Found lookup_in(std::int32_t scope, std::string_view name, Namespace ns, bool private_visible);
  Found lookup_uncached(std::int32_t scope, std::string_view name, Namespace ns, bool private_visible);
  Target lookup_lexical(std::int32_t scope, std::string_view name, Namespace ns);
  Lexical lexical_chain(std::int32_t scope, std::string_view name, Namespace ns);
  Target prelude(std::string_view name, Namespace ns) const;
  Target member(const Target& container, std::string_view name, Namespace ns, const Glob* via, std::int32_t importer);
  Target extern_crate(std::string_view name) const;
  Target parent_of(const Target& module) const;
  bool within(std::int32_t module, std::int32_t ancestor) const;
  ByteRange range_of(Trees trees) const;

  const source::SourceMap& map_;
  FileRole role_;
  const Configuration& configuration_;
  std::deque<Scope> scopes_;  // 0 is the file's own module; a deque keeps references to them valid
  Paths paths_;
  std::unordered_map<const TokenTree*, std::int32_t> module_scopes_;
  std::vector<std::pair<std::string, Target>> extern_aliases_;  // the crate root's `extern crate x as y;`
  Target macro_use_{};  // what the crate root's `#[macro_use] extern crate`s bring of the six
  std::size_t depth_ = 0;
};

// `#[macro_export]` puts a `macro_rules!` at the crate root, wherever it is defined.
void Resolver::bind_exported_macros(Trees file) {
  proc_macro::TreeWalk walk(file);
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) continue;
    if (step->tree->as_group() != nullptr) {
      walk.enter();
    } else if (is_macro_rules(step->siblings, step->index)) {
      const AttributeEffect effect = attributes_before(step->siblings, step->index, configuration_);
      if (effect.on && effect.macro_export) {
        Binding binding{std::string(*ident_name(step->siblings[step->index + 2])), true};
        binding.fixed = of_kind(Target::Kind::Foreign);
        binding.fixed_in = Namespace::Macro;
        bind(0, std::move(binding));
      }
      walk.skip(3);
    }
  }
}

void Resolver::read(std::int32_t scope) {
  if (scopes_[scope].read) return;
  scopes_[scope].read = true;
  const Trees items = scopes_[scope].items;
  std::size_t at = 0;
  if (!read_attributes(items, at, true, configuration_).on) return;
  while (at < items.size()) {
    const std::size_t end = element_end(items, at, Context::Items);
    std::size_t item = at;
    const AttributeEffect effect = read_attributes(items, item, false, configuration_);
    if (effect.on && item < end) read_item(scope, items.subspan(item, end - item), effect);
    at = end;
  }
}

void Resolver::read_item(std::int32_t scope, Trees item, const AttributeEffect& effect) {
  const std::size_t at = skip_visibility(item, 0);
  const bool is_pub = at > 0;
  if (at + 1 >= item.size()) return;
  if (is_keyword(item[at], "use")) {
    const std::size_t end = is_punct(item.back(), ';') ? item.size() - 1 : item.size();
    for (Import& import : UseReader(paths_, scope).read(item.subspan(at + 1, end - at - 1))) {
      if (import.name.empty()) {
        scopes_[scope].globs.push_back({import.path, is_pub, range_of(item)});
      } else {
        bind(scope, Binding{std::move(import.name), is_pub, import.path});
      }
    }
  } else if (is_keyword(item[at], "extern") && at + 2 < item.size() && is_keyword(item[at + 1], "crate")) {
    read_extern_crate(scope, item, at + 2, is_pub, effect.macro_use);
  } else if (is_keyword(item[at], "mod")) {
    read_mod(scope, item, at + 1, is_pub);
  }
}

//   extern_crate := "extern" "crate" name ["as" alias] ";"
void Resolver::read_extern_crate(std::int32_t scope, Trees item, std::size_t name, bool is_pub, bool macro_use) {
  const std::optional<std::string_view> crate = ident_name(item[name]);
  if (!crate) return;
  std::string alias(*crate);
  if (name + 2 < item.size() && is_keyword(item[name + 1], "as")) alias = ident_name(item[name + 2]).value_or(alias);
  const Target target = crate_named(*crate);
  Binding binding{alias, is_pub};
  binding.fixed = target;
  bind(scope, std::move(binding));
  if (scope != 0 || role_ != FileRole::CrateRoot) return;
  // At the crate root it names the crate everywhere, and `#[macro_use]`
  // brings its exported macros into every scope of the crate.
  extern_aliases_.emplace_back(std::move(alias), target);
  if (!macro_use || macro_use_.kind == Target::Kind::Macros) return;
  if (target.kind == Target::Kind::Macros) {
    macro_use_ = target;
  } else if (target.kind == Target::Kind::Foreign && macro_use_.kind == Target::Kind::Nothing) {
    macro_use_ = unseen(Unseen::Kind::MacroUseCrate, range_of(item));
  }
}

//   mod := "mod" name ("{" items "}" | ";")
void Resolver::read_mod(std::int32_t scope, Trees item, std::size_t name, bool is_pub) {
  const std::optional<std::string_view> module = ident_name(item[name]);
  if (!module) return;
  Binding binding{std::string(*module), is_pub};
  if (name + 1 < item.size() && as_group(item[name + 1], Delimiter::Brace) != nullptr) {
    binding.fixed = module_target(module_of(&item[name + 1], scope));
  } else {
    binding.fixed = unseen(Unseen::Kind::FileModule, range_of(item));
  }
  bind(scope, std::move(binding));
}

Target Resolver::resolve(std::int32_t node, Namespace ns) {
  if (node < 0) return {};
  if (ns == Namespace::Type) return module_of_path(node);
  const std::int32_t parent = paths_[node].parent;
  if (parent < 0) return first_segment(node, ns);
  return member(module_of_path(parent), paths_[node].segment, ns, nullptr, -1);
}

// What the path ending at `node` names in the type namespace. Each
// prefix's answer is kept; one being resolved (a cycle of imports) names
// nothing.
Target Resolver::module_of_path(std::int32_t node) {
  std::vector<std::int32_t> chain;  // the nodes to resolve, last first
  for (std::int32_t at = node; at >= 0 && paths_[at].state == State::Unresolved; at = paths_[at].parent) {
    chain.push_back(at);
  }
  for (std::int32_t at : chain) paths_[at].state = State::Resolving;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    const std::int32_t parent = paths_[*at].parent;
    Target target;
    if (parent < 0) {
      target = first_segment(*at, Namespace::Type);
    } else {
      const Target before = paths_[parent].state == State::Resolved ? paths_[parent].module : Target{};
      const std::string& segment = paths_[*at].segment;
      target = segment == "super" ? parent_of(before) : member(before, segment, Namespace::Type, nullptr, -1);
    }
    paths_[*at].module = target;
    paths_[*at].state = State::Resolved;
  }
  return paths_[node].state == State::Resolved ? paths_[node].module : Target{};
}

// A first segment: `::crate_name`, `crate`, `self`, `super`, or a name in scope.
Target Resolver::first_segment(std::int32_t node, Namespace ns) {
  const PathNode& first = paths_[node];
  const std::string& name = first.segment;
  const bool keyword = first.absolute || name == "crate" || name == "self" || name == "super";
  if (!keyword) return lookup_lexical(first.scope, name, ns);
  if (ns != Namespace::Type) return {};
  if (first.absolute) return extern_crate(name);
  const Target own = module_target(scopes_[first.scope].module);
  if (name == "self") return own;
  if (name == "super") return parent_of(own);
  return role_ == FileRole::CrateRoot ? module_target(0) : unseen(Unseen::Kind::Parent);
}

Target Resolver::binding_target(Binding& binding, Namespace ns) {
  if (binding.path < 0) return binding.fixed_in == ns ? binding.fixed : Target{};
  const auto n = static_cast<std::size_t>(ns);
  if (binding.state[n] == State::Resolved) return binding.resolved[n];
  if (binding.state[n] == State::Resolving) return {};  // a cycle of imports
  binding.state[n] = State::Resolving;
  binding.resolved[n] = resolve(binding.path, ns);
  binding.state[n] = State::Resolved;
  return binding.resolved[n];
}

Found Resolver::lookup_in(std::int32_t scope, std::string_view name, Namespace ns, bool private_visible) {
  // Every chain of imports, globs and paths goes through here.
  if (depth_ >= deepest_resolution) return {};
  ++depth_;
  const DepthGuard guard{depth_};
  read(scope);
  const std::string key(name);
  auto& cache = scopes_[scope].found[static_cast<std::size_t>(ns)][private_visible ? 1 : 0];
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  cache.emplace(key, Found{});  // a cycle through globs finds nothing
  const Found found = lookup_uncached(scope, name, ns, private_visible);
  scopes_[scope].found[static_cast<std::size_t>(ns)][private_visible ? 1 : 0][key] = found;
  return found;
}

// Names bound in the scope itself first, then what its globs bring.
Found Resolver::lookup_uncached(std::int32_t scope, std::string_view name, Namespace ns, bool private_visible) {
  Scope& in = scopes_[scope];
  const auto [first, last] = in.by_name.equal_range(name);
  for (auto it = first; it != last; ++it) {
    Binding& binding = in.bindings[it->second];
    if (!private_visible && !binding.is_pub) continue;
    const Target target = binding_target(binding, ns);
    if (target.kind != Target::Kind::Nothing) return {target, false};
  }
  Target brought;
  for (Glob& glob : in.globs) {
    if (!private_visible && !glob.is_pub) continue;
    const Target container = resolve(glob.path, Namespace::Type);
    brought = combine(brought, member(container, name, ns, &glob, in.module));
  }
  return {brought, true};
}

// A name in `scope` and the blocks around it up to their module, then in
// the preludes. What a glob may bring unseen yields to a name bound further
// out, and to a crate or macro the preludes know.
Target Resolver::lookup_lexical(std::int32_t scope, std::string_view name, Namespace ns) {
  const Lexical lexical = lexical_chain(scope, name, ns);
  if (lexical.found.kind != Target::Kind::Nothing) return lexical.found;
  const Target known = prelude(name, ns);
  const bool definite = known.kind == Target::Kind::Ours || known.kind == Target::Kind::Zendal ||
                        known.kind == Target::Kind::Macros || known.kind == Target::Kind::Library;
  return lexical.maybe && !definite ? *lexical.maybe : known;
}

// What `name` finds from `scope` out to its module. Each scope's answer is
// kept, so that blocks nested deep find theirs in steps of one scope.
Lexical Resolver::lexical_chain(std::int32_t scope, std::string_view name, Namespace ns) {
  const std::string key(name);
  const auto n = static_cast<std::size_t>(ns);
  std::vector<std::int32_t> chain;  // the scopes whose answer is not yet known, innermost first
  Lexical outer;
  for (std::int32_t at = scope; at >= 0; at = scopes_[at].is_module ? -1 : scopes_[at].outer) {
    if (const auto it = scopes_[at].lexical[n].find(key); it != scopes_[at].lexical[n].end()) {
      outer = it->second;
      break;
    }
    chain.push_back(at);
  }
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    const Found found = lookup_in(*at, name, ns, true);
    Lexical here = outer;
    if (found.target.kind == Target::Kind::Unseen && found.from_glob) {
      here.maybe = found.target;
    } else if (found.target.kind != Target::Kind::Nothing) {
      here = {found.target, std::nullopt};
    }
    scopes_[*at].lexical[n].insert_or_assign(key, here);
    outer = here;
  }
  return outer;
}

// The extern prelude for types; for macros, the macro_use prelude (the
// standard one holds none of the six).
Target Resolver::prelude(std::string_view name, Namespace ns) const {
  if (ns == Namespace::Type) return extern_crate(name);
  const MacroEntry* entry = find_macro(name);
  if (entry == nullptr) return {};
  if (role_ == FileRole::Module) return unseen(Unseen::Kind::Parent);
  return macro_use_.kind == Target::Kind::Macros ? ours(*entry) : macro_use_;
}

// `name` inside `container`; `via` the glob that asks, from the module `importer`.
Target Resolver::member(const Target& container, std::string_view name, Namespace ns, const Glob* via,
                        std::int32_t importer) {
  switch (container.kind) {
    case Target::Kind::Zendal:
      return ns == Namespace::Type && name == "macros" ? of_kind(Target::Kind::Macros) : Target{};
    case Target::Kind::Macros: {
      const MacroEntry* entry = ns == Namespace::Macro ? find_macro(name) : nullptr;
      return entry != nullptr ? ours(*entry) : Target{};
    }
    case Target::Kind::Library: return ns == Namespace::Type ? container : Target{};
    case Target::Kind::Foreign:
    case Target::Kind::Unseen:
      if (via != nullptr) return unseen(Unseen::Kind::Glob, via->item);
      return container;
    case Target::Kind::Module:
      return lookup_in(container.scope, name, ns, via == nullptr || within(importer, container.scope)).target;
    case Target::Kind::Nothing:
    case Target::Kind::Ours: break;
  }
  return {};
}

Target Resolver::extern_crate(std::string_view name) const {
  for (const auto& [alias, target] : extern_aliases_) {
    if (alias == name) return target;
  }
  return crate_named(name);
}

Target Resolver::parent_of(const Target& module) const {
  if (module.kind == Target::Kind::Unseen) return module;
  if (module.kind != Target::Kind::Module) return {};
  const std::int32_t parent = scopes_[module.scope].parent;
  if (parent >= 0) return module_target(parent);
  return module.scope == 0 && role_ == FileRole::Module ? unseen(Unseen::Kind::Parent) : Target{};
}

bool Resolver::within(std::int32_t module, std::int32_t ancestor) const {
  if (ancestor == 0) return true;  // the file's module holds every other
  const std::size_t depth = scopes_[ancestor].depth;
  for (std::int32_t at = module; at >= 0 && scopes_[at].depth >= depth; at = scopes_[at].parent) {
    if (at == ancestor) return true;
  }
  return false;
}

ByteRange Resolver::range_of(Trees trees) const {
  const ByteRange first = map_.range(trees.front().span()).value_or(ByteRange{});
  const ByteRange last = map_.range(trees.back().span()).value_or(first);
  return {first.begin, std::max(first.begin, last.end)};
}

// ---- The walk ---------------------------------------------------------------

// Visits every tree of the file in order, keeping what resolution needs at
// each place: the scope, the element context, the `macro_rules!` in
// textual scope. Without a resolver it takes every name of the six as ours
// and every `cfg` as on.
class Walker {
 public:
  Walker(Resolver* resolver, const source::SourceMap* map, const Configuration* configuration)
      : resolver_(resolver), map_(map), configuration_(configuration) {}

  Resolution run(Trees file);

 private:
  using Step = proc_macro::TreeWalk::Step;

  struct Frame {
    Context context;
    std::int32_t scope;
    std::size_t textual_height;  // textual_'s size when the group was entered
    bool keeps_textual;          // a `#[macro_use]` module: its `macro_rules!` stay in scope after it
    bool module;                 // the file or an inline module, whose `mod x;` are files
  };

  bool skip_if_off(proc_macro::TreeWalk& walk, const Step& step);
  void enter(proc_macro::TreeWalk& walk, const Step& step);
  void leave();
  void define(std::string_view name);
  Target decide(const Step& step, std::size_t first, std::string_view name);
  void on_invocation(proc_macro::TreeWalk& walk, const Step& step);
  void on_file_module(const Step& step);

  Resolver* resolver_;
  const source::SourceMap* map_;
  const Configuration* configuration_;
  std::vector<Frame> frames_;
  std::vector<std::string> textual_;  // the `macro_rules!` defined so far and still in scope
  std::unordered_map<std::string, std::size_t> textual_count_;
  std::vector<std::string> folders_;  // of the inline modules entered, outermost first
  Resolution result_;
};

Resolution Walker::run(Trees file) {
  frames_.push_back({Context::Items, 0, 0, false, true});
  std::size_t at = 0;
  if (resolver_ != nullptr && !read_attributes(file, at, true, *configuration_).on) return {};
  proc_macro::TreeWalk walk(file);
  while (const proc_macro::Optional<Step> step = walk.next()) {
    if (step->end) {
      leave();
      continue;
    }
    const Trees trees = step->siblings;
    const std::size_t index = step->index;
    if (trees[index].as_group() != nullptr) {
      enter(walk, *step);
    } else if (is_punct(trees[index], '#') && skip_if_off(walk, *step)) {
      continue;
    } else if (is_file_module(trees, index)) {
      on_file_module(*step);
    } else if (is_macro_rules(trees, index)) {
      // Its body is a template, not code: nothing in it is expanded until it is used.
      define(*ident_name(trees[index + 2]));
      walk.skip(3);
    } else if (is_invocation(trees, index)) {
      on_invocation(walk, *step);
    }
  }
  return std::move(result_);
}

// A module of the file or an inline one declares a module file; `mod x;`
// in a function body is an error the compiler reports.
void Walker::on_file_module(const Step& step) {
  if (resolver_ == nullptr || !frames_.back().module) return;
  const AttributeEffect effect = attributes_before(step.siblings, step.index, *configuration_);
  const std::uint32_t at = map_->range(step.siblings[step.index].span()).value_or(ByteRange{}).begin;
  result_.file_modules.push_back({std::string(*ident_name(step.siblings[step.index + 1])), effect.path, folders_, at});
}

// An element whose attributes remove it is passed over whole.
bool Walker::skip_if_off(proc_macro::TreeWalk& walk, const Step& step) {
  if (resolver_ == nullptr || !at_element_start(frames_.back().context, step.siblings, step.index)) return false;
  std::size_t after = step.index;
  if (read_attributes(step.siblings, after, false, *configuration_).on) return false;
  walk.skip(element_end(step.siblings, step.index, frames_.back().context) - step.index - 1);
  return true;
}

void Walker::enter(proc_macro::TreeWalk& walk, const Step& step) {
  const TokenTree& tree = step.siblings[step.index];
  const Group& group = *tree.as_group();
  const Frame& around = frames_.back();
  Frame frame{resolver_ != nullptr ? context_of(group) : Context::List, around.scope, textual_.size(), false, false};
  if (resolver_ != nullptr) {
    std::size_t at = 0;
    if (!read_attributes(group.stream().trees(), at, true, *configuration_).on) return;  // `#![cfg]` removes it
    const bool module = step.index >= 2 && is_keyword(step.siblings[step.index - 2], "mod") &&
                        step.siblings[step.index - 1].as_ident() != nullptr && group.delimiter() == Delimiter::Brace;
    if (module) {
      frame.context = Context::Items;
      frame.scope = resolver_->module_of(&tree, around.scope);
      const AttributeEffect effect = attributes_before(step.siblings, step.index - 2, *configuration_);
      frame.keeps_textual = effect.macro_use;
      frame.module = around.module;
      if (frame.module) folders_.push_back(effect.path.value_or(std::string(*ident_name(step.siblings[step.index - 1]))));
    } else if (frame.context == Context::Items && group.delimiter() == Delimiter::Brace) {
      frame.scope = resolver_->enter_block(group.stream().trees(), around.scope);
    }
  }
  frames_.push_back(frame);
  walk.enter();
}

void Walker::leave() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (frame.module) folders_.pop_back();
  if (frame.keeps_textual) return;
  while (textual_.size() > frame.textual_height) {
    --textual_count_[textual_.back()];
    textual_.pop_back();
  }
}

void Walker::define(std::string_view name) {
  textual_.emplace_back(name);
  ++textual_count_[textual_.back()];
}

Target Walker::decide(const Step& step, std::size_t first, std::string_view name) {
  if (resolver_ == nullptr) {
    const MacroEntry* entry = find_macro(name);
    return entry != nullptr ? ours(*entry) : Target{};
  }
  const std::int32_t scope = frames_.back().scope;
  if (first < step.index) {
    return resolver_->resolve(resolver_->path_at(scope, step.siblings, first, step.index + 1), Namespace::Macro);
  }
  // A `macro_rules!` in textual scope comes before any import.
  const auto textual = textual_count_.find(std::string(name));
  if (textual != textual_count_.end() && textual->second > 0) return of_kind(Target::Kind::Foreign);
  return resolver_->resolve_bare(scope, name);
}

void Walker::on_invocation(proc_macro::TreeWalk& walk, const Step& step) {
  const std::size_t first = path_start(step.siblings, step.index);
  const std::string_view name = *ident_name(step.siblings[step.index]);
  const Target target = decide(step, first, name);
  MacroSite site{step.siblings, first, step.index, target.macro};
  if (target.kind == Target::Kind::Ours) {
    result_.ours.push_back(site);
    walk.skip(2);  // the arguments are the macro's input, not searched
  } else if (target.kind == Target::Kind::Unseen && find_macro(name) != nullptr) {
    Unseen why = target.why;
    if (why.kind == Unseen::Kind::Parent) {
      const ByteRange begin = map_->range(step.siblings[first].span()).value_or(ByteRange{});
      const ByteRange end = map_->range(step.siblings[step.index + 2].span()).value_or(begin);
      why.range = {begin.begin, std::max(begin.begin, end.end)};
    }
    result_.undecided.emplace_back(site, why);
  }
}

}  // namespace

Resolution resolve_macros(const TokenStream& file, const source::SourceMap& map, FileRole role,
                          const Configuration& configuration) {
  Resolver resolver(map, role, configuration, file.trees());
  return Walker(&resolver, &map, &configuration).run(file.trees());
}

std::vector<MacroSite> sites_by_name(const TokenStream& file) {
  return Walker(nullptr, nullptr, nullptr).run(file.trees()).ours;
}

std::vector<ModuleFile> module_file_candidates(const ModuleFile& parent, const ModuleDeclaration& declaration) {
  namespace fs = std::filesystem;
  const fs::path file(parent.path);
  // The folder `mod` declarations of this file start from: `src/x/` for `src/x.rs`.
  fs::path folder = parent.owns_folder ? file.parent_path() : file.parent_path() / file.stem();
  for (const std::string& inline_folder : declaration.folders) folder /= inline_folder;
  if (declaration.path) {
    // Outside inline modules, `#[path]` is relative to the file's own folder.
    const fs::path base = declaration.folders.empty() ? file.parent_path() : folder;
    return {{(base / *declaration.path).generic_string(), true}};
  }
  return {{(folder / (declaration.name + ".rs")).generic_string(), false},
          {(folder / declaration.name / "mod.rs").generic_string(), true}};
}

}  // namespace zendal_macros::tools
