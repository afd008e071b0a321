// Which invocations of a file the compiler expands as ours: names resolved
// as the compiler resolves macro names, over what `#[cfg]` keeps. Every
// fixture labels its invocations by their arguments; the result lists the
// labels of those taken as ours (`label=macro` when the name is another),
// and `?label` for those left undecided.
#include "tools/names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "tools/expand.hpp"
#include "tools/tokens.hpp"

namespace zendal_macros::tools {
namespace {

Configuration linux_like() {
  Configuration configuration;
  for (std::string_view setting : {"unix", "target_os=\"linux\"", "feature=\"a\""}) configuration.set_from_text(setting);
  return configuration;
}

std::string label(const MacroSite& site) {
  const proc_macro::Group* arguments = site.trees[site.name + 2].as_group();
  std::string text;
  for (const proc_macro::TokenTree& tree : arguments->stream()) text += source::to_string(tree);
  const std::string_view written = *ident_name(site.trees[site.name]);
  return written == site.macro || site.macro.empty() ? text : text + "=" + std::string(site.macro);
}

std::string resolved(std::string_view text, FileRole role = FileRole::CrateRoot,
                     const Configuration& configuration = linux_like()) {
  source::SourceMap map("test.rs", std::string(text));
  const source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty()) return "lex error: " + lexed.errors.front().diagnostic.message;
  const Resolution resolution = resolve_macros(lexed.stream, map, role, configuration);
  std::vector<std::pair<std::uint32_t, std::string>> found;
  for (const MacroSite& site : resolution.ours) found.emplace_back(map.range(site.trees[site.name].span())->begin, label(site));
  for (const auto& [site, why] : resolution.undecided) {
    found.emplace_back(map.range(site.trees[site.name].span())->begin, "?" + label(site));
  }
  std::sort(found.begin(), found.end());
  std::string out;
  for (const auto& [at, name] : found) out += (out.empty() ? "" : " ") + name;
  return out;
}

struct Case {
  std::string_view text;
  std::string_view ours;
};

void expect_resolved(std::initializer_list<Case> cases, FileRole role = FileRole::CrateRoot) {
  for (const Case& c : cases) EXPECT_EQ(resolved(c.text, role), c.ours) << c.text;
}

TEST(Names, Imports) {
  expect_resolved({
      {"date!(1); fn f() { time!(2) }", ""},
      {"use zendal::macros::date; date!(1); time!(2);", "1"},
      {"use zendal::macros::{date, time as t}; date!(1); t!(2); time!(3);", "1 2=time"},
      {"use zendal::{macros::{self, offset}, Date}; offset!(1); macros::time!(2);", "1 2"},
      {"use zendal::macros::{self as m}; m::date!(1); macros::date!(2);", "1"},
      {"use zendal::macros::*; date!(1); println!(2); r#format_description!(3);", "1 3"},
      {"use zendal::macros; macros::datetime!(1); macros::nothing!(2);", "1"},
      {"use zendal as z; z::macros::date!(1);", "1"},
      {"use ::zendal::macros::date as d; d!(1); d!{2} d![3]", "1=date 2=date 3=date"},
      {"use zendal::macros::date as _; date!(1);", ""},
      {"extern crate zendal as z; z::macros::date!(1); zendal::macros::date!(2);", "1 2"},
      {"fn f() { zendal::macros::date!(1); ::zendal::macros::time!(2); zendal_macros::offset!(3); }", "1 2 3"},
      {"fn f() { zendal::macros::r#date!(1); r#zendal::macros::time!(2); zendal::date!(3); other::date!(4); }", "1 2"},
      {"use zendal_macros::*; date!(1);", "1"},
      {"use zendal::*; macros::date!(1); date!(2);", "1"},
      // An import from elsewhere is not ours, and shadows a glob; a module
      // of the standard library brings no macro.
      {"use other::time; use zendal::macros::*; time!(1); date!(2);", "2"},
      {"use std::time; use zendal::macros::*; time!(1);", "1"},
      {"use zendal::macros::date; use other::date as d; d!(1);", ""},
      // A local module shadows the crate of that name.
      {"mod zendal { pub mod macros {} } fn f() { zendal::macros::date!(1); }", ""},
      {"use zendal::macros::date; use date as d; d!(1);", "1=date"},
  });
}

TEST(Names, ModulesAndBlocks) {
  expect_resolved({
      // Imports do not reach into nested modules; `use super::*` brings them.
      {"use zendal::macros::*; mod m { fn f() { date!(1); } }", ""},
      {"use zendal::macros::*; mod tests { use super::*; fn f() { date!(1); } }", "1"},
      {"mod m { use zendal::macros::date; mod n { use super::*; fn f() { date!(1); } } }", "1"},
      // A glob from elsewhere brings only what is public.
      {"mod p { use zendal::macros::date; } use p::*; date!(1);", ""},
      {"mod p { pub use zendal::macros::date; } use p::*; date!(1); p::date!(2);", "1 2"},
      {"mod p { pub(crate) use zendal::macros::*; } use self::p::*; time!(1); crate::p::time!(2);", "1 2"},
      {"mod a { pub mod b { pub use zendal::macros::date as when; } } use a::b::when; when!(1); a::b::when!(2);",
       "1=date 2=date"},
      {"mod m { pub use super::zendal_path::*; } mod zendal_path { pub use zendal::macros::*; } use m::*; time!(1);",
       "1"},
      // A `use` in a block serves that block and the blocks in it.
      {"fn f() { use zendal::macros::date; date!(1); { date!(2); } } fn g() { date!(3); }", "1 2"},
      {"fn f() { { use zendal::macros::date; } date!(1); }", ""},
      {"use zendal::macros::date; fn f() { use other::date; date!(1); } fn g() { date!(2); }", "2"},
      {"mod m { fn f() { use super::*; date!(1); } } use zendal::macros::date;", "1"},
      // An import after its use still counts: items are not ordered.
      {"fn f() { date!(1); } use zendal::macros::date;", "1"},
  });
}

TEST(Names, UserMacroRules) {
  expect_resolved({
      // A `macro_rules!` is in scope after its definition, and wins over an import.
      {"use zendal::macros::*; time!(1); macro_rules! time { () => {} } time!(2); date!(3);", "1 3"},
      {"use zendal::macros::time; macro_rules! time { () => {} } fn f() { time!(1); }", ""},
      // Its body is a template: nothing in it is expanded.
      {"use zendal::macros::*; macro_rules! m { () => { date!(1) } } m!(); date!(2);", "2"},
      // Its scope ends with its module or block, unless `#[macro_use]` carries it on.
      {"use zendal::macros::*; mod m { macro_rules! date { () => {} } } date!(1);", "1"},
      {"use zendal::macros::*; #[macro_use] mod m { macro_rules! date { () => {} } } date!(1);", ""},
      {"use zendal::macros::*; #[cfg_attr(unix, macro_use)] mod m { macro_rules! date { () => {} } } date!(1);", ""},
      {"use zendal::macros::*; fn f() { macro_rules! date { () => {} } date!(1); } fn g() { date!(2); }", "2"},
      // It reaches into the modules after it.
      {"macro_rules! date { () => {} } mod m { use zendal::macros::*; fn f() { date!(1); time!(2); } }", "2"},
      // `#[macro_export]` puts it at the crate root, before its definition too.
      {"use zendal::macros::*; fn f() { time!(1); } #[macro_export] macro_rules! time { () => {} }", ""},
      {"use zendal::macros::*; fn f() { time!(1); } mod m { #[macro_export] macro_rules! time { () => {} } }", ""},
      {"use zendal::macros::*; fn f() { time!(1); } #[cfg(windows)] #[macro_export] macro_rules! time { () => {} }",
       "1"},
      // A `macro_rules!` has no path: only what the glob brings does.
      {"macro_rules! time { () => {} } use zendal::macros::*; fn f() { crate::time!(1); }", "1"},
      // A removed definition defines nothing.
      {"use zendal::macros::*; #[cfg(windows)] macro_rules! date { () => {} } date!(1);", "1"},
  });
}

// What the text cannot decide is not ours; the six names are noted as undecided.
TEST(Names, WhatTheTextCannotDecide) {
  expect_resolved({
      {"use other::*; date!(1); println!(2);", "?1"},
      {"use other::*; use zendal::macros::date; date!(1); time!(2);", "1 ?2"},
      {"use other::*; use zendal::macros::*; date!(1);", "1"},
      {"use other::*; zendal::macros::date!(1);", "1"},
      {"use zendal::macros::date; fn f() { use other::*; date!(1); }", "1"},
      {"mod util; use util::*; date!(1);", "?1"},
      {"mod util; util::date!(1); use crate::util::time; time!(2);", "?1 ?2"},
      {"#[macro_use] extern crate other; date!(1);", "?1"},
      {"#[macro_use] extern crate zendal_macros; date!(1); fn f() { time!(2); }", "1 2"},
      {"extern crate zendal_macros; date!(1);", ""},
      {"#[macro_use] extern crate std; date!(1);", ""},
  });
  // A file that is a module: its parent may import what it uses.
  expect_resolved(
      {
          {"date!(1); use zendal::macros::time; time!(2); zendal::macros::offset!(3);", "?1 2 3"},
          {"use super::*; date!(1); super::date!(2); crate::date!(3); self::date!(4);", "?1 ?2 ?3 ?4"},
          {"mod m { use zendal::macros::*; } use m::*; date!(1); println!(2);", "?1"},
      },
      FileRole::Module);
}

TEST(Names, CyclesAndDepthEndQuietly) {
  expect_resolved({
      {"mod a { pub use super::b::*; } mod b { pub use super::a::*; } use a::*; date!(1);", ""},
      {"use a::date; use b::a; use a::b; date!(1);", ""},
      {"use date; date!(1);", ""},
  });
  std::string chain = "use m0::date; ";
  for (int i = 0; i < 200; ++i) chain += "mod m" + std::to_string(i) + " { pub use super::m" + std::to_string(i + 1) + "::*; } ";
  chain += "mod m200 { pub use zendal::macros::*; } date!(1);";
  EXPECT_EQ(resolved(chain), "");  // deeper than resolution goes
  // Nesting far deeper than a recursive reading would survive.
  const int depth = 20000;
  std::string nested;
  for (int i = 0; i < depth; ++i) nested += "{ use zendal::macros::*; ";
  nested += "date!(1);" + std::string(depth, '}');
  EXPECT_EQ(resolved("fn f() " + nested), "1");
  std::string braces;
  for (int i = 0; i < depth; ++i) braces += "macros::{";
  EXPECT_EQ(resolved("use zendal::" + braces + "date" + std::string(depth, '}') + "; date!(1);"), "");
}

TEST(Names, CfgRemovesElements) {
  expect_resolved({
      {"use zendal::macros::*; #[cfg(windows)] fn f() { date!(1); } #[cfg(unix)] fn g() { date!(2); }", "2"},
      {"use zendal::macros::*; #[cfg(any())] mod m { fn f() { date!(1); } } date!(2);", "2"},
      {"use zendal::macros::*; mod m { #![cfg(any())] fn f() { date!(1); } } date!(2);", "2"},
      {"#![cfg(windows)] use zendal::macros::*; date!(1);", ""},
      {"#![allow(unused)] #[cfg(windows)] use zendal::macros::*; date!(1);", ""},
      {"#[cfg(windows)] use zendal::macros::date; #[cfg(unix)] use zendal::macros::time as date; date!(1);",
       "1=time"},
      {"use zendal::macros::*; #[cfg_attr(unix, cfg(any()))] const A: D = date!(1); const B: D = date!(2);", "2"},
      {"use zendal::macros::*; /// doc\n#[cfg(any())] const A: D = date!(1); date!(2);", "2"},
      // Statements, to where each ends.
      {"use zendal::macros::*; fn f() { #[cfg(any())] let x = S { a: date!(1) }; date!(2); }", "2"},
      {"use zendal::macros::*; fn f() { #[cfg(any())] if a { } else { date!(1) } date!(2) }", "2"},
      {"use zendal::macros::*; fn f() { #[cfg(any())] x = if a { b } else { c }.max(date!(1)); date!(2); }", "2"},
      {"use zendal::macros::*; fn f() { #[cfg(any())] { date!(1); } date!(2); }", "2"},
      {"use zendal::macros::*; fn f() { #[cfg(any())] date!(1); date!(2); }", "2"},
      {"use zendal::macros::*; #[cfg(any())] const _: () = { date!(1); }; date!(2);", "2"},
      {"use zendal::macros::*; #[cfg(any())] impl<A, B> T for S<A, B> { fn f() { date!(1); } } date!(2);", "2"},
      // Fields, elements, arguments and arms.
      {"use zendal::macros::*; const X: S = S { #[cfg(any())] a: date!(1), a: date!(2), b: 0 };", "2"},
      {"use zendal::macros::*; const X: [D; 1] = [#[cfg(any())] date!(1), date!(2)];", "2"},
      {"use zendal::macros::*; fn f() { g(#[cfg(any())] date!(1), (#[cfg(windows)] date!(2), date!(3))); }", "3"},
      {"use zendal::macros::*; fn f() { match x { #[cfg(windows)] 1 => date!(1), #[cfg(unix)] 2 => date!(2), "
       "#[cfg(windows)] 3 => { date!(3) } _ => date!(4) } }",
       "2 4"},
      {"use zendal::macros::*; fn f() { match x { #[cfg(any())] S { a } | T { a } => date!(1), _ => date!(2) } }", "2"},
      // Inside another macro's arguments, as the compiler sees them once they are code.
      {"use zendal::macros::*; fn f() { println!(\"{:?}\", date!(1)); vec![#[cfg(any())] date!(2)]; }", "1"},
  });
  // An element the configuration keeps in one build and not in another.
  Configuration with_test = linux_like();
  with_test.set("test");
  const std::string_view tests = "use zendal::macros::*; #[cfg(test)] mod tests { use super::*; fn f() { date!(1); } } date!(2);";
  EXPECT_EQ(resolved(tests), "2");
  EXPECT_EQ(resolved(tests, FileRole::CrateRoot, with_test), "1 2");
}

TEST(Names, ByNameTakesEverySixNameAndEveryCfgAsOn) {
  source::SourceMap map("test.rs", "#[cfg(any())] fn f() { date!(1); } macro_rules! m { () => { time!(2) } } "
                                   "x::y::offset!(3); foo!(4); r#datetime!(date!(5));");
  const source::LexResult lexed = source::lex(map);
  std::string found;
  for (const MacroSite& site : sites_by_name(lexed.stream)) found += label(site) + " ";
  EXPECT_EQ(found, "1 3 date!(5) ");
}

// ---- What zendal-expand makes of it ----------------------------------------

TEST(ResolveInvocations, FileContextFollowsCargosLayout) {
  const struct {
    std::string_view path;
    FileRole role;
    std::size_t builds;  // 2: with and without `test`
    bool test;           // 1 build: whether it has `test`
  } cases[] = {
      {"src/main.rs", FileRole::CrateRoot, 2, false},
      {"./src/lib.rs", FileRole::CrateRoot, 2, false},
      {"src/util.rs", FileRole::Module, 2, false},
      {"src/util/mod.rs", FileRole::Module, 2, false},
      {"src/bin/tool.rs", FileRole::CrateRoot, 2, false},
      {"src/bin/tool/main.rs", FileRole::CrateRoot, 2, false},
      {"src/bin/tool/args.rs", FileRole::Module, 2, false},
      {"tests/it.rs", FileRole::CrateRoot, 1, true},
      {"tests/it/main.rs", FileRole::CrateRoot, 1, true},
      {"tests/common/mod.rs", FileRole::Module, 1, true},
      {"benches/b.rs", FileRole::CrateRoot, 1, true},
      {"examples/demo.rs", FileRole::CrateRoot, 1, false},
      {"/home/u/tests/crate/src/lib.rs", FileRole::CrateRoot, 2, false},  // the nearest folder decides
      {"C:\\crate\\examples\\demo\\util.rs", FileRole::Module, 1, false},
      {"build.rs", FileRole::CrateRoot, 1, false},
      {"fine.rs", FileRole::CrateRoot, 2, false},
      {"<stdin>", FileRole::CrateRoot, 2, false},
  };
  Configuration base;
  base.set("unix");
  for (const auto& c : cases) {
    const FileContext context = file_context(c.path, base);
    EXPECT_EQ(context.role, c.role) << c.path;
    ASSERT_EQ(context.configurations.size(), c.builds) << c.path;
    if (c.builds == 1) {
      EXPECT_EQ(context.configurations[0].has("test"), c.test) << c.path;
    }
    EXPECT_TRUE(context.configurations[0].has("unix")) << c.path;
  }
}

Resolved resolved_file(std::string_view name, std::string_view text, const Configuration& base = linux_like()) {
  source::SourceMap map{std::string(name), std::string(text)};
  const source::LexResult lexed = source::lex(map);
  EXPECT_TRUE(lexed.errors.empty());
  return resolve_invocations(lexed.stream, map, file_context(name, base));
}

// Every build of a file counts, each invocation once; the note names a
// macro as the compiler does, raw identifiers without their `r#`.
TEST(ResolveInvocations, MergesBuildsAndNamesMacrosAsTheCompiler) {
  const Resolved resolved = resolved_file("src/lib.rs",
                                          "use zendal::macros::*; use zendal::macros::date as d;\n"
                                          "#[cfg(test)] mod tests { use super::*; const A: D = r#date!(1); }\n"
                                          "const B: D = zendal::macros::r#date!(2); const C: D = d!(3);\n"
                                          "#[cfg(not(test))] const E: D = ::zendal::macros::time!(4);\n");
  std::vector<std::string> found;
  for (const Invocation& invocation : resolved.invocations) found.push_back(invocation.macro + " " + invocation.path);
  EXPECT_EQ(found, (std::vector<std::string>{"date date", "date zendal::macros::date", "date d", "time ::zendal::macros::time"}));
  EXPECT_TRUE(resolved.notes.empty());
}

TEST(ResolveInvocations, NotesWhatIsLeftUnchecked) {
  const struct {
    std::string_view name, text;
    std::vector<std::string_view> notes;
  } cases[] = {
      {"src/main.rs", "use zendal::macros::time;\nuse other::*;\nfn f() { date!(1); }\nconst T: T = time!(1);\n",
       {"`date!` on line 3 of src/main.rs is not checked: `use other::*;` (line 2) may bring a macro of that name, "
        "and zendal-expand does not see what it brings"}},
      {"src/main.rs", "pub use other::{\n  self, *\n};\ndate!(1);\ntime!(2);\ndate!(3);\n",
       {"3 invocations of `date!` and `time!` in src/main.rs (the first on line 4) are not checked: "
        "`pub use other::{ self, * };` (line 1) may bring macros of those names, and zendal-expand does not see what it "
        "brings"}},
      {"src/util.rs", "fn f() { date!(1); }\nmod helpers;\nfn g() { helpers::time!(2); }\n",
       {"`date!` on line 1 of src/util.rs is not checked: nothing in this file imports that name, and the module's "
        "parent, which zendal-expand does not see, may bring it",
        "`helpers::time!` on line 3 of src/util.rs is not checked: `mod helpers;` (line 2) is a module in a file of its "
        "own, which zendal-expand does not read with this one"}},
      {"src/main.rs", "#[macro_use]\nextern crate chrono_like;\nfn f() { offset!(1); }\n",
       {"`offset!` on line 3 of src/main.rs is not checked: `extern crate chrono_like;` (line 2), under "
        "`#[macro_use]`, may bring a macro of that name"}},
      // Checked in one build: nothing to note.
      {"src/main.rs", "use other::*;\n#[cfg(test)] use zendal::macros::date;\nfn f() { date!(1); }\n", {}},
  };
  for (const auto& c : cases) {
    const Resolved resolved = resolved_file(c.name, c.text);
    EXPECT_EQ(std::vector<std::string_view>(resolved.notes.begin(), resolved.notes.end()), c.notes) << c.text;
  }
}

// The `mod x;` items whose files the compiler reads: those the
// configuration keeps, in modules (not in function bodies), each with its
// `#[path]` (through `cfg_attr` too) and the inline modules around it, once
// for each build that keeps it.
TEST(ResolveInvocations, ModuleDeclarationsAndTheBuildsThatKeepThem) {
  const Resolved resolved = resolved_file("src/lib.rs",
                                          "mod plain;\n"
                                          "#[cfg(windows)] mod on_windows;\n"
                                          "#[cfg(test)] mod tests;\n"
                                          "#[cfg_attr(unix, path = \"sys/unix.rs\")] pub(crate) mod sys;\n"
                                          "#[path = \"outer\"] mod a { mod b { #[path = \"x.rs\"] mod c; mod d; } }\n"
                                          "fn f() { mod in_body; }\n"
                                          "#[cfg(any())] mod off { mod never; }\n"
                                          "macro_rules! m { () => { mod template; } }\n");
  std::vector<std::string> found;
  for (const auto& [declaration, configurations] : resolved.modules) {
    std::string folders;
    for (const std::string& folder : declaration.folders) folders += folder + "/";
    found.push_back(folders + declaration.name + (declaration.path ? " @" + *declaration.path : "") + " x" +
                    std::to_string(configurations.size()));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"plain x2", "tests x1", "sys @sys/unix.rs x2", "outer/b/c @x.rs x2",
                                             "outer/b/d x2"}));
  const auto& tests = resolved.modules[1].second;
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_TRUE(tests[0].has("test"));
}

// Where the compiler looks for a module's file: beside a crate root or a
// mod.rs, in a folder named after any other file, under the inline modules'
// folders; `#[path]` relative to the file's folder, or to the inline
// modules' folder inside them.
TEST(ModuleFiles, CandidatesFollowTheCompilersRules) {
  const struct {
    ModuleFile parent;
    ModuleDeclaration declaration;
    std::vector<std::string> paths;  // `+` after one that owns its folder
  } cases[] = {
      {{"src/lib.rs", true}, {"util", {}, {}}, {"src/util.rs", "src/util/mod.rs+"}},
      {{"src/util.rs", false}, {"inner", {}, {}}, {"src/util/inner.rs", "src/util/inner/mod.rs+"}},
      {{"src/util/mod.rs", true}, {"inner", {}, {}}, {"src/util/inner.rs", "src/util/inner/mod.rs+"}},
      {{"src/lib.rs", true}, {"a", {}, {"x", "y"}}, {"src/x/y/a.rs", "src/x/y/a/mod.rs+"}},
      {{"src/util.rs", false}, {"a", {}, {"x"}}, {"src/util/x/a.rs", "src/util/x/a/mod.rs+"}},
      {{"src/util.rs", false}, {"a", "other.rs", {}}, {"src/other.rs+"}},
      {{"src/util.rs", false}, {"a", "other.rs", {"x"}}, {"src/util/x/other.rs+"}},
      {{"src/lib.rs", true}, {"a", "../shared/a.rs", {}}, {"src/../shared/a.rs+"}},
      {{"main.rs", true}, {"a", {}, {}}, {"a.rs", "a/mod.rs+"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    for (const ModuleFile& file : module_file_candidates(c.parent, c.declaration)) {
      paths.push_back(file.path + (file.owns_folder ? "+" : ""));
    }
    EXPECT_EQ(paths, c.paths) << c.parent.path << " " << c.declaration.name;
  }
}

}  // namespace
}  // namespace zendal_macros::tools
