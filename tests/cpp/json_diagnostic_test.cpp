// Diagnostics in the compiler's JSON form: positions as the compiler counts
// them (1-based lines, columns in characters), the lines a span covers with
// their highlights, the expansion record on every span of a macro's error,
// suggestions as children.
#include "tools/json_diagnostic.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zendal_macros::tools {
namespace {

using source::ByteRange;
using source::Diagnostic;

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "<no " + from + ">";
  return text.substr(start, text.find(to, start) - start);
}

TEST(JsonDiagnostic, PositionsCountCharacters) {
  // "é" and "日" are one column each, as the compiler counts them; a tab is one too.
  const source::SourceMap map("src/main.rs", "é日\tdate!(x)\nnext");
  const Diagnostic diagnostic{"bad", {{6, 14}, "here", true}, {}, {}};
  const std::string line = json_diagnostic(diagnostic, map, std::nullopt, "error: bad\n");
  EXPECT_EQ(between(line, "\"byte_start\"", ", \"is_primary\""),
            "\"byte_start\": 6, \"byte_end\": 14, \"line_start\": 1, \"line_end\": 1, \"column_start\": 4, "
            "\"column_end\": 12");
  EXPECT_NE(line.find("\"text\": [{\"text\": \"é日\\tdate!(x)\", \"highlight_start\": 4, \"highlight_end\": 12}]"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("\"label\": \"here\""), std::string::npos);
  EXPECT_NE(line.find("\"expansion\": null"), std::string::npos);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line
}

TEST(JsonDiagnostic, SpanOverLinesHighlightsEachLine) {
  const source::SourceMap map("a.rs", "ab\ncdé\nef");
  const Diagnostic diagnostic{"m", {{1, 9}, {}, true}, {}, {}};
  const std::string line = json_diagnostic(diagnostic, map, std::nullopt, "");
  EXPECT_NE(line.find("\"text\": [{\"text\": \"ab\", \"highlight_start\": 2, \"highlight_end\": 3}, "
                      "{\"text\": \"cdé\", \"highlight_start\": 1, \"highlight_end\": 4}, "
                      "{\"text\": \"ef\", \"highlight_start\": 1, \"highlight_end\": 2}]"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("\"line_start\": 1, \"line_end\": 3, \"column_start\": 2, \"column_end\": 2"), std::string::npos);
  EXPECT_NE(line.find("\"label\": null"), std::string::npos);
}

TEST(JsonDiagnostic, MacroErrorsCarryTheExpansionAndSuggestionsAreChildren) {
  const source::SourceMap map("src/lib.rs", "const D: () = zendal::macros::date!(2023-02-29);");
  Diagnostic diagnostic{"invalid component: day was 29", {{44, 46}, {}, true}, {}, {{"help", "a help"}}};
  diagnostic.suggestions.push_back({"write it so", {{{44, 46}, "28"}}});
  diagnostic.code = "E0001";
  const std::string line =
      json_diagnostic(diagnostic, map, MacroExpansion{"zendal::macros::date", {14, 47}}, "rendered\n");
  EXPECT_NE(line.find("\"macro_decl_name\": \"zendal::macros::date!\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"expansion\": {\"span\": {\"file_name\": \"src/lib.rs\", \"byte_start\": 14, \"byte_end\": 47"),
            std::string::npos);
  EXPECT_NE(line.find("\"code\": {\"code\": \"E0001\", \"explanation\": null}"), std::string::npos);
  EXPECT_NE(line.find("{\"message\": \"a help\", \"code\": null, \"level\": \"help\", \"spans\": [], "
                      "\"children\": [], \"rendered\": null}"),
            std::string::npos);
  EXPECT_NE(line.find("\"suggested_replacement\": \"28\", \"suggestion_applicability\": \"MaybeIncorrect\""),
            std::string::npos);
  EXPECT_NE(line.find("\"rendered\": \"rendered\\n\"}"), std::string::npos);
}

TEST(JsonDiagnostic, StringsEscapeWhatJsonMust) {
  EXPECT_EQ(json_string("a\"b\\c\n\t\r\x01é"), "\"a\\\"b\\\\c\\n\\t\\r\\u0001é\"");
  EXPECT_EQ(json_message("failure-note", "For more", "For more\n"),
            "{\"$message_type\": \"diagnostic\", \"message\": \"For more\", \"code\": null, \"level\": "
            "\"failure-note\", \"spans\": [], \"children\": [], \"rendered\": \"For more\\n\"}\n");
}

}  // namespace
}  // namespace zendal_macros::tools
