// Which invocations in a file the compiler expands as one of the six
// macros: macro names resolved per module as the compiler resolves them, as
// far as the text of the file shows them, over the items a configuration
// keeps.
//
// Resolved: `use` declarations (renames, nested braces, `self`, globs, `pub`
// re-exports between the file's inline modules, `use` inside blocks),
// `extern crate` with renames (`#[macro_use]` included), full paths
// (`zendal::macros::date!`, `::zendal::macros::date!`, `zendal_macros::date!`,
// `self::`, `super::`, `crate::` into the file's own modules), raw
// identifiers, and the user's `macro_rules!`: in scope after its definition
// in its block or module and the modules nested after it, carried on past a
// `#[macro_use]` module, with `#[macro_export]` adding it to the crate root;
// a textually scoped `macro_rules!` wins over an import of the same name.
// The crates named `zendal` and `zendal_macros` are taken to be this
// project's, and `std`, `core` and `alloc` to hold none of the six.
//
// What text cannot decide is `Unseen`: a glob import from another crate
// (`use other::*;`), a module in a file of its own (`mod util;`), the parent
// of a file that is itself a module, `#[macro_use] extern crate other;`.
// An invocation that may name one of ours only through something unseen is
// not taken as ours. What the text of other files could change the other
// way (a `macro_rules! date` in the parent before `mod this_file;`, or in a
// `#[macro_use] mod util;`) is assumed absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proc_macro/token_stream.hpp"
#include "source/source_map.hpp"
#include "tools/cfg.hpp"

namespace zendal_macros::tools {

using source::ByteRange;

// Where a file stands in its crate.
enum class FileRole : std::uint8_t {
  CrateRoot,  // what the compiler is given: src/main.rs, src/lib.rs, a file of tests/, ...
  Module,     // the file of a `mod name;`, whose parent is not seen
};

// An invocation of a macro, by where its path stands in its stream.
struct MacroSite {
  std::span<const proc_macro::TokenTree> trees;  // the stream it stands in
  std::size_t path_start;                        // its first tree: `::`, `zendal`, `date`
  std::size_t name;                              // its last path segment; `!` and the arguments follow
  std::string_view macro;                        // Ours: which of the six (`date` for `d!` after `use ...::date as d`)
};

// What keeps the text from telling which macro an invocation names.
struct Unseen {
  enum class Kind : std::uint8_t {
    Glob,           // a glob import of another crate or of an unseen module: its `use` item
    FileModule,     // a path through a module in a file of its own: its `mod` item
    Parent,         // this file is a module, its parent not seen: the invocation
    MacroUseCrate,  // `#[macro_use] extern crate other;`: the item
  };
  Kind kind;
  ByteRange range;  // what stands in the way, in the text
};

// A `mod name;` that the configuration keeps: a module whose items are in a
// file of its own.
struct ModuleDeclaration {
  std::string name;
  std::optional<std::string> path;  // its `#[path = "..."]`
  // The inline modules (`mod a { ... }`) it stands in, outermost first, each
  // as the folder it stands for: its name, or its own `#[path]`.
  std::vector<std::string> folders;
  std::uint32_t at = 0;  // where its `mod` stands in the text

  friend bool operator==(const ModuleDeclaration&, const ModuleDeclaration&) = default;
};

struct Resolution {
  std::vector<MacroSite> ours;  // in source order
  std::vector<ModuleDeclaration> file_modules;  // in source order
  // Invocations named like one of the six that may name it through
  // something unseen, and so are not among `ours`; in source order.
  std::vector<std::pair<MacroSite, Unseen>> undecided;
};

// The invocations of `file` (lexed from `map`) that the compiler expands as
// one of ours in `configuration`: outside items that `#[cfg]` removes,
// outside `macro_rules!` bodies, and not inside another of ours.
Resolution resolve_macros(const proc_macro::TokenStream& file, const source::SourceMap& map, FileRole role,
                          const Configuration& configuration);

// A module file, and whether it holds the folder of its own `mod x;` files:
// a crate root, a `mod.rs` or a file named by `#[path]` does (`mod x;` in
// src/lib.rs is src/x.rs), another file does not (`mod y;` in src/x.rs is
// src/x/y.rs).
struct ModuleFile {
  std::string path;
  bool owns_folder;
};

// Where the compiler looks for the file of `declaration`, made in `parent`:
// one path when `#[path]` names it, else `name.rs` then `name/mod.rs`.
std::vector<ModuleFile> module_file_candidates(const ModuleFile& parent, const ModuleDeclaration& declaration);

// Every invocation named like one of the six, every `cfg` taken as on: for
// text written for the macros alone (tests, benchmarks, fuzzing).
std::vector<MacroSite> sites_by_name(const proc_macro::TokenStream& file);

}  // namespace zendal_macros::tools
