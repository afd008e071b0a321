// zendal-expand's writers: JSON escaped as it is written, where an expansion
// stands on its line, the crate's edition, and rustfmt run or not.
#include "tools/output.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/lexer.hpp"

namespace zendal_macros::tools {
namespace {

namespace fs = std::filesystem;

// The explicit length, 16, counts bytes: `é` takes two of them. The quote, the backslash and the
// control characters below 0x20 are escaped, with short forms for newline, return and tab. The
// byte 0x7f and the UTF-8 bytes of `é` go through unchanged.
TEST(Output, JsonStringsEscapeWhatJsonNeeds) {
  std::ostringstream out;
  write_json_string(out, std::string("q\"b\\n\nr\rt\t\x01\x1f\x7f é", 16));
  EXPECT_EQ(out.str(), "\"q\\\"b\\\\n\\nr\\rt\\t\\u0001\\u001f\x7f \xc3\xa9\"");
}

// An expansion's JSON line written as it is printed holds what printing it
// whole gives; an error's line has no expansion key.
TEST(Output, JsonLinesHoldTheWholeExpansion) {
  // The expected line is put together from what `run` returns for the same invocation, so the test
  // pins the agreement between the two paths and the layout of the JSON, not the wording of an
  // expansion or an error.
  source::SourceMap map("a.rs", "date!(2024-02-29); format_description!(\"[year] [optional [x]]\"); time!(25:00);");
  const source::LexResult lexed = source::lex(map);
  const std::vector<Invocation> invocations = find_invocations(lexed.stream, map);
  ASSERT_EQ(invocations.size(), 3u);
  for (const Invocation& invocation : invocations) {
    std::ostringstream line;
    const Outcome written = write_json_line(line, "a.rs", invocation, map);
    const Outcome whole = run(invocation, map);
    std::ostringstream expected;
    expected << "{\"file\": \"a.rs\", \"macro\": \"" << invocation.macro << "\", \"span\": [" << invocation.range.begin
             << ", " << invocation.range.end << "], ";
    if (whole.kind == Outcome::Kind::Expansion) {
      expected << "\"expansion\": ";
      write_json_string(expected, whole.text);
    } else {
      expected << "\"error\": {\"message\": ";
      write_json_string(expected, whole.text);
      // This brace closes the inner `error` object; the one written after the branches closes the
      // line's own object in both cases.
      expected << ", \"span\": [" << whole.range.begin << ", " << whole.range.end << "]}";
    }
    expected << "}\n";
    EXPECT_EQ(written.kind, whole.kind);
    EXPECT_EQ(line.str(), expected.str());
  }
}

// The column counts characters before the invocation, with a tab as 4: `\tconst D: Date=` gives 4
// + 14 = 18. The reserve counts what must still fit after it: 1 for a semicolon or comma, 2 for
// `))`. The gap is the whitespace between a plain `=` and the invocation, so the rows with `==`
// and `+=` expect none.
TEST(Output, PlacementOfAnInvocation) {
  struct Case {
    const char* name;
    const char* text;
    const char* invocation;  // its first occurrence in the text
    source::Placement expected;
  };
  const Case cases[] = {
      {"a statement", "fn f() {\n    let d = date!(x);\n}", "date!(x)", {12, 4, 1, " "}},
      {"a comment after it is not counted", "    let d =  date!(x); // the day\n", "date!(x)", {13, 4, 1, "  "}},
      {"up to the first comma", "    f(date!(x), date!(y));\n", "date!(x)", {6, 4, 1}},
      {"what closes around it", "    f(g(date!(y)))\n", "date!(y)", {8, 4, 2}},
      {"a tab takes 4 columns", "\tconst D: Date=date!(x);\n", "date!(x)", {18, 4, 1, ""}},
      {"characters, not bytes", "    let é = date!(x);\n", "date!(x)", {12, 4, 1, " "}},
      {"a comparison is no assignment", "    x == date!(x)\n", "date!(x)", {9, 4, 0}},
      {"nor is a compound one", "    x += date!(x);\n", "date!(x)", {9, 4, 1}},
      {"the first line", "date!(x)", "date!(x)", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source::SourceMap map("a.rs", c.text);
    // The range is in bytes, while the column that comes back is in characters, which is why the
    // row with `é` expects 12 and not 13.
    const auto begin = static_cast<std::uint32_t>(map.text().find(c.invocation));
    const auto end = static_cast<std::uint32_t>(begin + std::string_view(c.invocation).size());
    const source::Placement placement = placement_of(map, {begin, end});
    EXPECT_EQ(placement.column, c.expected.column);
    EXPECT_EQ(placement.indent, c.expected.indent);
    EXPECT_EQ(placement.reserve, c.expected.reserve);
    EXPECT_EQ(placement.gap, c.expected.gap);
  }
}

// With a limit of 5, `abcde` fills the sink exactly and is still held. The sixth byte tips it
// over: the held text goes to `overflow` first, then `f`, and later writes follow directly, so
// nothing is lost or reordered.
TEST(Output, CappedSinkHoldsThenPassesEverythingOnInOrder) {
  source::StringSink overflow;
  CappedSink held(5, overflow);
  held.write("abc");
  held.write("de");
  EXPECT_FALSE(held.overflowed());
  EXPECT_EQ(held.text(), "abcde");
  EXPECT_TRUE(overflow.text.empty());
  held.write("f");
  held.write("gh");
  EXPECT_TRUE(held.overflowed());
  EXPECT_EQ(overflow.text, "abcdefgh");
}

// A scratch directory, removed after the test.
struct ScratchDirectory {
  // The running test's name is part of the path, which keeps two tests from sharing a directory.
  fs::path path = fs::temp_directory_path() /
                  ("zendal-output-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  ScratchDirectory() {
    // Leftovers of a run that ended before its destructor are cleared first, so that an old
    // manifest cannot influence the result.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDirectory() { fs::remove_all(path); }
  // A failed `ASSERT_TRUE` returns from this function only; the test that called it carries on
  // with the failure recorded.
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((path / name).parent_path());
    std::ofstream file(path / name);
    file << text;
    ASSERT_TRUE(file.good()) << name;
  }
};

// Only manifests are written. The `.rs` paths in the cases do not exist, so the edition has to be
// found from the path alone by walking up its directories. The last row also relies on no
// `Cargo.toml` standing above the temporary directory.
TEST(Output, EditionOfTheFilesCrate) {
  const ScratchDirectory root;
  root.write("own/Cargo.toml", "[package]\nname = \"own\"\nedition = \"2018\"\n\n[dependencies]\nedition = \"no\"\n");
  root.write("none/Cargo.toml", "[package]\nname = \"none\"\n");
  root.write("ws/Cargo.toml", "[workspace]\nmembers = [\"member\"]\n\n[workspace.package]\nedition = \"2024\"\n");
  root.write("ws/member/Cargo.toml", "[package]\nname = \"member\"\nedition.workspace = true\n");
  root.write("ws/Cargo.toml.bak", "");
  struct Case {
    const char* file;
    const char* edition;
  };
  const Case cases[] = {
      {"own/src/main.rs", "2018"},           // [package]'s, not another table's
      {"own/src/bin/tool/main.rs", "2018"},  // the nearest manifest above
      {"none/src/lib.rs", "2015"},           // a package that names none
      {"ws/member/tests/t.rs", "2024"},      // inherited from the workspace
      {"loose.rs", "2021"},                  // no manifest above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(crate_edition((root.path / c.file).string()), c.edition);
  }
}

#if __has_include(<unistd.h>)
// rustfmt on PATH, as a script: what it prints, how it fails, or none at all.
TEST(Output, RustfmtRunsWhenOnPath) {
  const ScratchDirectory root;
  const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  const auto with_rustfmt = [&](const std::string& script) {
    // The script sets its own PATH because it inherits one that holds nothing but the scratch
    // `bin`, where `cat` would not be found.
    root.write("bin/rustfmt", "#!/bin/sh\nPATH=/usr/bin:/bin\n" + script + "\n");
    fs::permissions(root.path / "bin/rustfmt", fs::perms::owner_all);
    // PATH is replaced, not extended, so an installed rustfmt cannot be picked up by mistake. The
    // change affects the whole process, hence the restore at the end of the test.
    setenv("PATH", (root.path / "bin").c_str(), 1);
  };
  std::string why;
  // It reads the text on its standard input and is told the edition.
  with_rustfmt("printf '%s %s %s %s|' \"$1\" \"$2\" \"$3\" \"$4\"; cat");
  EXPECT_EQ(run_rustfmt("fn f() {}\n", "2018", why), "--edition 2018 --emit stdout|fn f() {}\n");
  EXPECT_EQ(why, "");
  // Output printed before a failing exit is dropped: the result is `nullopt`, not `partial`.
  with_rustfmt("echo partial; echo 'error: expected item' >&2; exit 1");
  EXPECT_EQ(run_rustfmt("fn", "2021", why), std::nullopt);
  EXPECT_EQ(why, "rustfmt exited with status 1");
  with_rustfmt("kill -9 $$");
  EXPECT_EQ(run_rustfmt("fn", "2021", why), std::nullopt);
  EXPECT_EQ(why, "rustfmt was killed");
  setenv("PATH", (root.path / "nothing").c_str(), 1);
  EXPECT_EQ(run_rustfmt("fn", "2021", why), std::nullopt);
  // `why` still held the message of the killed run, so the call itself has to clear it.
  EXPECT_EQ(why, "") << "no rustfmt is no failure";
  setenv("PATH", saved_path.c_str(), 1);
}
#endif

}  // namespace
}  // namespace zendal_macros::tools
