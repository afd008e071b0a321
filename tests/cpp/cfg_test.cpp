// `cfg` predicates, `cfg_attr` and configurations: what an attribute leaves
// of its element, against what the compiler (rustc 1.95) was seen to do with
// the same attribute, refused ones included.
#include "tools/cfg.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "source/lexer.hpp"

namespace zendal_macros::tools {
namespace {

// A host of this test's own, so that no answer depends on where it runs.
Configuration linux_like() {
  Configuration configuration;
  for (std::string_view setting : {"unix", "debug_assertions", "target_os=\"linux\"", "feature=\"a\"", "feature=\"b\""}) {
    EXPECT_TRUE(configuration.set_from_text(setting)) << setting;
  }
  return configuration;
}

// What the attributes written in `attributes` (each `#[...]`) leave of an
// element, in `configuration`.
AttributeEffect effect_of(std::string_view attributes, const Configuration& configuration) {
  source::SourceMap map("test.rs", std::string(attributes));
  const source::LexResult lexed = source::lex(map);
  EXPECT_TRUE(lexed.errors.empty()) << attributes;
  AttributeEffect effect;
  const auto trees = lexed.stream.trees();
  for (std::size_t at = 0; at + 1 < trees.size(); at += 2) {
    apply_attribute(trees[at + 1].as_group()->stream().trees(), configuration, effect);
  }
  return effect;
}

struct Case {
  std::string_view attributes;
  bool on;
};

void expect_on(std::initializer_list<Case> cases) {
  const Configuration configuration = linux_like();
  for (const Case& c : cases) EXPECT_EQ(effect_of(c.attributes, configuration).on, c.on) << c.attributes;
}

TEST(Cfg, Predicates) {
  expect_on({
      {"#[cfg(unix)]", true},
      {"#[cfg(windows)]", false},
      {"#[cfg(target_os = \"linux\")]", true},
      {"#[cfg(target_os = \"windows\")]", false},
      {"#[cfg(target_os = r\"linux\")]", true},
      {"#[cfg(target_os)]", false},  // a name with values is not set alone
      {"#[cfg(feature = \"a\")]", true},
      {"#[cfg(feature = \"b\")]", true},
      {"#[cfg(feature = \"c\")]", false},
      {"#[cfg(all())]", true},
      {"#[cfg(any())]", false},
      {"#[cfg(not(any()))]", true},
      {"#[cfg(all(unix, not(windows), feature = \"a\",))]", true},
      {"#[cfg(any(windows, all(unix, debug_assertions)))]", true},
      {"#[cfg(any(windows, test))]", false},
      {"#[cfg(true)]", true},
      {"#[cfg(false)]", false},
      {"#[cfg(not(false))]", true},
      {"#[cfg(r#true)]", false},  // a name, not the literal
      {"#[cfg(r#unix)]", true},
      {"#[cfg(r#any())]", false},
      {"#[r#cfg(any())]", false},
      {"#[cfg(unix,)]", true},
      {"#[cfg(all)]", false},  // a name, never set
      {"#[cfg(unix)] #[cfg(windows)]", false},
      {"#[derive(Debug)] #[doc = \"x\"]", true},
  });
}

// The compiler reports these and keeps the element; inside `all` and `any`
// a refused predicate is left out, a syntax error spoils the whole attribute.
TEST(Cfg, PredicatesTheCompilerRefuses) {
  expect_on({
      {"#[cfg]", true},
      {"#[cfg = \"unix\"]", true},
      {"#[cfg[windows]]", true},
      {"#[cfg()]", true},
      {"#[cfg(windows, unix)]", true},
      {"#[cfg(not())]", true},
      {"#[cfg(not(unix, windows))]", true},
      {"#[cfg(not(weird(a)))]", true},
      {"#[cfg(weird(a))]", true},
      {"#[cfg(foo = 1)]", true},
      {"#[cfg(feature = b\"x\")]", true},
      {"#[cfg(target_os(\"linux\"))]", true},
      {"#[cfg(all(windows, foo::bar))]", false},
      {"#[cfg(any(unix, foo::bar))]", true},
      {"#[cfg(not(all(windows, foo::bar)))]", true},
      {"#[cfg(any(windows, weird(a)))]", false},
      {"#[cfg(all(weird(a)))]", true},
      {"#[cfg(any(weird(a)))]", false},
      {"#[cfg(any(windows, not(not())))]", false},
      {"#[cfg(all(unix, not(unix, unix)))]", true},
      {"#[cfg(not(any(unix, not(unix, unix))))]", false},
      {"#[cfg(any(windows, \"x\"))]", false},
      {"#[cfg(any(windows, 1))]", false},
      {"#[cfg(any(windows, ::unix))]", false},
      {"#[cfg(any(windows, unix(a)))]", false},
      {"#[cfg(any(windows, all = \"x\"))]", false},
      // Syntax errors.
      {"#[cfg(any(windows unix))]", true},
      {"#[cfg(any(windows, unix = ))]", true},
      {"#[cfg(any(windows, true = \"x\"))]", true},
      {"#[cfg(any(windows, all[unix]))]", true},
      {"#[cfg(any(windows, all{unix}))]", true},
      {"#[cfg(any(windows, -))]", true},
      {"#[cfg(any(windows, unix = \"x\" = \"y\"))]", true},
      {"#[cfg(any(windows, unix,,))]", true},
      {"#[cfg(feature = \"a\" \"b\")]", true},
  });
}

TEST(Cfg, CfgAttrBringsItsAttributesWhenItsPredicateHolds) {
  expect_on({
      {"#[cfg_attr(unix, cfg(any()))]", false},
      {"#[cfg_attr(windows, cfg(any()))]", true},
      {"#[cfg_attr(all(), cfg(any()), cfg(all()))]", false},
      {"#[cfg_attr(unix, cfg_attr(unix, cfg(windows)))]", false},
      {"#[cfg_attr(unix, cfg_attr(windows, cfg(any())))]", true},
      {"#[cfg_attr(unix, derive(Debug), cfg(any()),)]", false},
      {"#[cfg_attr(any(unix, foo::bar), cfg(any()))]", false},
      {"#[cfg_attr(unix, cfg(a, b))]", true},
      // Refused predicates bring nothing; one that is no meta item drops the element.
      {"#[cfg_attr(weird(a), cfg(any()))]", true},
      {"#[cfg_attr(not(), cfg(any()))]", true},
      {"#[cfg_attr(any(windows unix), cfg(any()))]", false},
      {"#[cfg_attr(unix)]", true},
      {"#[cfg_attr(unix,)]", true},
  });
  const Configuration configuration = linux_like();
  EXPECT_TRUE(effect_of("#[cfg_attr(unix, macro_use)]", configuration).macro_use);
  EXPECT_FALSE(effect_of("#[cfg_attr(windows, macro_use)]", configuration).macro_use);
  EXPECT_TRUE(effect_of("#[macro_export(local_inner_macros)]", configuration).macro_export);
  EXPECT_TRUE(effect_of("#[doc = \"x\"] #[cfg_attr(unix, doc = \"y\", macro_export)]", configuration).macro_export);
}

// Nesting far deeper than a recursive reading would survive neither
// overflows the stack nor hangs: a predicate too deep to read keeps its
// element.
TEST(Cfg, DeepNestingIsBounded) {
  const std::size_t depth = 20000;
  std::string predicate;
  for (std::size_t i = 0; i < depth; ++i) predicate += "all(";
  predicate += std::string(depth, ')');
  expect_on({{"#[cfg(" + predicate + ")]", true}});
  std::string attribute;
  for (std::size_t i = 0; i < depth; ++i) attribute += "cfg_attr(unix, ";
  attribute += "cfg(any())" + std::string(depth, ')');
  EXPECT_FALSE(effect_of("#[" + attribute + "]", linux_like()).on);
}

TEST(Cfg, ConfigurationTexts) {
  const struct {
    std::string_view setting;
    bool valid;
    std::string_view name, value;  // value empty: set alone
  } cases[] = {
      {"unix", true, "unix", ""},
      {"feature=\"x\"", true, "feature", "x"},
      {"feature = \"x y\"", true, "feature", "x y"},
      {"target_abi=\"\"", true, "target_abi", ""},
      {"k=\"a\\\"b\"", true, "k", "a\"b"},
      {"k=r\"a\\b\"", true, "k", "a\\b"},
      {"r#k", true, "k", ""},
      {"k=1", false, "", ""},
      {"k=b\"x\"", false, "", ""},
      {"a b", false, "", ""},
      {"\"x\"", false, "", ""},
      {"k=\"x", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    Configuration configuration;
    ASSERT_EQ(configuration.set_from_text(c.setting), c.valid) << c.setting;
    if (!c.valid) {
      EXPECT_EQ(configuration, Configuration{}) << c.setting;
    } else if (c.setting.find('=') == std::string_view::npos) {
      EXPECT_TRUE(configuration.has(c.name)) << c.setting;
    } else {
      EXPECT_TRUE(configuration.has(c.name, c.value)) << c.setting;
      EXPECT_FALSE(configuration.has(c.name)) << c.setting;
    }
  }
}

TEST(Cfg, TestConfigurations) {
  Configuration base;
  base.set("unix");
  Configuration with_test = base;
  with_test.set("test");
  EXPECT_EQ(test_configurations(base, TestBuild::Without), (std::vector{base}));
  EXPECT_EQ(test_configurations(base, TestBuild::With), (std::vector{with_test}));
  EXPECT_EQ(test_configurations(base, TestBuild::Both), (std::vector{base, with_test}));
  EXPECT_EQ(test_configurations(with_test, TestBuild::Both), (std::vector{with_test}));
}

}  // namespace
}  // namespace zendal_macros::tools
