/*
 * Builds the JSON text of one diagnostic line by joining strings, with no document tree in
 * between. json_diagnostic writes the primary span, then the labels, and leaves notes and
 * suggestions to children; both go through span for each place in the source. Byte offsets are
 * written as given, while lines and columns come from the source map. Text from outside is quoted
 * by json_string, but spans and children are passed around as finished JSON and must not be quoted
 * again.
 */
#include "tools/json_diagnostic.hpp"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/output.hpp"

namespace zendal_macros::tools {

namespace {

using source::ByteRange;
using source::Diagnostic;
using source::SourceMap;

std::string number(std::uint32_t value) { return std::to_string(value); }

// Missing text gives a bare null; text that is present but empty still gives a quoted empty
// string.
std::string string_or_null(const std::optional<std::string>& text) { return text ? json_string(*text) : "null"; }

// Characters (not bytes) in `text`, as the compiler counts columns.
std::uint32_t characters(std::string_view text) {
  // In UTF-8 each byte after a character's first has the form 10xxxxxx. For the bytes C3 A9 (one
  // character), C3 & C0 is C0 and counts, A9 & C0 is 80 and does not: 2 - 1 = 1.
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  return static_cast<std::uint32_t>(text.size() - std::count_if(text.begin(), text.end(), continuation));
}

// The lines a span covers, each with the columns it highlights there
// (1-based, end exclusive; a line it runs past is highlighted to its end).
std::string span_lines(const SourceMap& map, ByteRange range) {
  const source::LineColumn start = map.line_column(range.begin);
  const source::LineColumn end = map.line_column(range.end);
  std::string out = "[";
  for (std::uint32_t line = start.line; line <= end.line; ++line) {
    const std::string_view text = map.line_text(line);
    const std::uint32_t from = line == start.line ? start.column : 1;
    // The end is exclusive, hence the + 1: a line of 10 characters is highlighted up to 11.
    const std::uint32_t to = line == end.line ? end.column : characters(text) + 1;
    if (line != start.line) out += ", ";
    out += "{\"text\": " + json_string(text) + ", \"highlight_start\": " + number(from) +
           ", \"highlight_end\": " + number(to) + "}";
  }
  return out + "]";
}

// What a span says besides its place.
struct SpanParts {
  // Callers fill this struct by position, so the order of the fields matters to each braced list
  // below.
  bool primary = false;
  std::optional<std::string> label;
  std::optional<std::string> replacement;  // a suggestion's
  // Borrowed from the caller of json_diagnostic; null for spans that carry no expansion.
  const std::optional<MacroExpansion>* expansion = nullptr;
};

// Declared ahead because span and expansion_record call each other.
std::string span(const SourceMap& map, ByteRange range, const SpanParts& parts);

// The compiler's expansion record: the invocation and the macro's
// definition. The definition lies in the proc macro's own source, which this
// tool does not see: its span is a placeholder of no length.
std::string expansion_record(const SourceMap& map, const MacroExpansion& expansion) {
  const std::string definition =
      "{\"file_name\": \"<zendal-macros>\", \"byte_start\": 0, \"byte_end\": 0, \"line_start\": 1, "
      "\"line_end\": 1, \"column_start\": 1, \"column_end\": 1, \"is_primary\": false, \"text\": [], "
      "\"label\": null, \"suggested_replacement\": null, \"suggestion_applicability\": null, \"expansion\": null}";
  // The empty parts leave the expansion pointer null, so the invocation's span writes no record of
  // its own and the recursion stops after one level.
  return "{\"span\": " + span(map, expansion.invocation, {}) + ", \"macro_decl_name\": " +
         json_string(expansion.name + "!") + ", \"def_site_span\": " + definition + "}";
}

std::string span(const SourceMap& map, ByteRange range, const SpanParts& parts) {
  const source::LineColumn start = map.line_column(range.begin);
  const source::LineColumn end = map.line_column(range.end);
  // The lexer's suggestions do not say how sure they are; the compiler marks
  // most such edits "MaybeIncorrect".
  const std::string applicability = parts.replacement ? "\"MaybeIncorrect\"" : "null";
  // The pointer may be null, or point to an empty optional when no macro is involved. Both are
  // ruled out here, before the double dereference below.
  const bool expanded = parts.expansion != nullptr && parts.expansion->has_value();
  return "{\"file_name\": " + json_string(map.name()) + ", \"byte_start\": " + number(range.begin) +
         ", \"byte_end\": " + number(range.end) + ", \"line_start\": " + number(start.line) +
         ", \"line_end\": " + number(end.line) + ", \"column_start\": " + number(start.column) +
         ", \"column_end\": " + number(end.column) + ", \"is_primary\": " + (parts.primary ? "true" : "false") +
         ", \"text\": " + span_lines(map, range) + ", \"label\": " + string_or_null(parts.label) +
         ", \"suggested_replacement\": " + string_or_null(parts.replacement) +
         ", \"suggestion_applicability\": " + applicability +
         ", \"expansion\": " + (expanded ? expansion_record(map, **parts.expansion) : "null") + "}";
}

// An empty label is written as null, not as an empty string.
std::optional<std::string> label_text(const Diagnostic::Label& label) {
  return label.text.empty() ? std::nullopt : std::optional<std::string>(label.text);
}

// A child as the compiler writes it: no code, no rendering of its own.
std::string child(std::string_view level, std::string_view message, std::string_view spans) {
  // The message and level are raw text and get quoted here; the spans are already JSON, joined by
  // commas, and go in unchanged.
  return "{\"message\": " + json_string(message) + ", \"code\": null, \"level\": " + json_string(level) +
         ", \"spans\": [" + std::string(spans) + "], \"children\": [], \"rendered\": null}";
}

std::string children(const Diagnostic& diagnostic, const SourceMap& map) {
  std::vector<std::string> out;
  for (const Diagnostic::Child& note : diagnostic.children) out.push_back(child(note.level, note.text, ""));
  for (const Diagnostic::Suggestion& suggestion : diagnostic.suggestions) {
    std::string spans;
    // All edits of one suggestion become spans of a single help child, which marks them as parts
    // of one change.
    for (const Diagnostic::Edit& edit : suggestion.edits) {
      if (!spans.empty()) spans += ", ";
      // An edit with empty text, a deletion, still holds a value, so it is written as an empty
      // replacement rather than null.
      spans += span(map, edit.range, {true, std::nullopt, edit.text, nullptr});
    }
    out.push_back(child("help", suggestion.message, spans));
  }
  std::string joined;
  for (const std::string& one : out) joined += (joined.empty() ? "" : ", ") + one;
  return "[" + joined + "]";
}

}  // namespace

std::string json_string(std::string_view text) {
  std::ostringstream out;
  write_json_string(out, text);
  // Calling str on an rvalue lets the stream hand over its buffer instead of copying it.
  return std::move(out).str();
}

std::string json_diagnostic(const Diagnostic& diagnostic, const SourceMap& map,
                            const std::optional<MacroExpansion>& expansion, std::string_view rendered) {
  // The primary span comes first and is never empty text, so each label after it can add its comma
  // without a check.
  std::string spans = span(map, diagnostic.primary.range, {true, label_text(diagnostic.primary), std::nullopt, &expansion});
  for (const Diagnostic::Label& label : diagnostic.labels) {
    spans += ", " + span(map, label.range, {label.primary, label_text(label), std::nullopt, &expansion});
  }
  const std::string code = diagnostic.code.empty()
                               ? "null"
                               : "{\"code\": " + json_string(diagnostic.code) + ", \"explanation\": null}";
  return "{\"$message_type\": \"diagnostic\", \"message\": " + json_string(diagnostic.message) + ", \"code\": " +
         code + ", \"level\": \"error\", \"spans\": [" + spans + "], \"children\": " + children(diagnostic, map) +
         ", \"rendered\": " + json_string(rendered) + "}\n";
}

// Keeps the same top-level keys as json_diagnostic, so a key added to one belongs in the other
// too.
std::string json_message(std::string_view level, std::string_view message, std::string_view rendered) {
  return "{\"$message_type\": \"diagnostic\", \"message\": " + json_string(message) +
         ", \"code\": null, \"level\": " + json_string(level) +
         ", \"spans\": [], \"children\": [], \"rendered\": " + json_string(rendered) + "}\n";
}

}  // namespace zendal_macros::tools
