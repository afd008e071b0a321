// Test support for the format-description compiler: descriptions compiled
// from their decoded bytes, whole invocations lexed from source text, and
// emitted tokens rendered one space apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/lexer.hpp"
#include "source/source_map.hpp"
#include "src/format_description/pipeline.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/to_tokens.hpp"
#include "src/macros/format_description.hpp"
#include "tests/cpp/token_text.hpp"

namespace zendal_macros::testing {

using format_description::FormatDescriptionVersion;

inline constexpr FormatDescriptionVersion V1 = FormatDescriptionVersion::V1;
inline constexpr FormatDescriptionVersion V2 = FormatDescriptionVersion::V2;

// A span no real input has, standing for the description's string literal.
inline constexpr proc_macro::Span test_literal_span = proc_macro::Span::from_index(7);

inline format_description::Bytes bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string text_of(format_description::Bytes bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each top-level item's emitted expression, or the error's message.
struct Compiled {
  std::vector<std::string> items;
  std::optional<std::string> error;
};

inline Compiled compile(FormatDescriptionVersion version, std::string_view description) {
  auto result = format_description::compile(version, bytes_of(description), test_literal_span);
  if (!result) {
    const format_description::StageError& error = result.error().error;
    // Every description error is reported over the whole literal.
    EXPECT_EQ(error.literal_span, test_literal_span) << description;
    return {{}, std::string(error.message)};
  }
  Compiled compiled;
  for (auto& item : result.value()) compiled.items.push_back(render(into_token_stream(std::move(item))));
  return compiled;
}

// The one emitted item of a description, or "error: message".
inline std::string compile_one(FormatDescriptionVersion version, std::string_view description) {
  Compiled compiled = compile(version, description);
  if (compiled.error) return "error: " + *compiled.error;
  if (compiled.items.size() != 1) return "got " + std::to_string(compiled.items.size()) + " items";
  return compiled.items.front();
}

// The message of a description that must fail, or "ok".
inline std::string error_of(FormatDescriptionVersion version, std::string_view description) {
  Compiled compiled = compile(version, description);
  return compiled.error ? *compiled.error : "ok";
}

// A whole `format_description!` invocation's input lexed from source text.
struct Expansion {
  std::string tokens;    // the emitted table, when it compiled
  std::string message;   // otherwise the error's message
  std::string reported;  // and the source text it is reported over ("<invocation>" without a span)
};

inline Expansion expand(std::string_view input) {
  source::SourceMap map("input.rs", std::string(input));
  source::LexResult lexed = source::lex(map);
  if (!lexed.errors.empty()) {
    ADD_FAILURE() << "the test input does not lex: " << lexed.errors.front().diagnostic.message;
    return {};
  }
  proc_macro::TokenStreamBuilder table;
  const proc_macro::Optional<Error> result = format_description_body(std::move(lexed.stream), table);
  if (!result) return {render(std::move(table).finish()), "", ""};
  const Error& error = *result;
  const auto start = map.range(error.span_start());
  const auto end = map.range(error.span_end());
  std::string reported = "<invocation>";
  if (start && end) reported = std::string(map.text().substr(start->begin, end->end - start->begin));
  return {"", std::string(error.to_string()), reported};
}

}  // namespace zendal_macros::testing
