/*
 * Finds the line starts once, at construction, so that an offset becomes a line and column by
 * binary search and a line's text is a direct lookup. Spans are indexes into a separate table of
 * byte ranges that only grows, so earlier spans stay valid.
 */
#include "source/source_map.hpp"

#include <algorithm>

namespace source {

using proc_macro::Span;


SourceMap::SourceMap(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {
  // Offset 0 starts a line even in an empty text, so the lookups below always find a line at or
  // before an offset.
  line_starts_.push_back(0);
  for (std::size_t i = text_.find('\n'); i != std::string::npos; i = text_.find('\n', i + 1)) {
    line_starts_.push_back(static_cast<std::uint32_t>(i + 1));
  }
}

Span SourceMap::make_span(ByteRange range) {
  spans_.push_back(range);
  return Span::from_index(static_cast<std::uint32_t>(spans_.size() - 1));
}

std::optional<ByteRange> SourceMap::range(Span span) const {
  if (!span.is_backend() || span.index() >= spans_.size()) return std::nullopt;
  return spans_[span.index()];
}

LineColumn SourceMap::line_column(std::uint32_t offset) const {
  offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text_.size()));
  auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  std::uint32_t line_start = *(next - 1);
  // Characters before `offset` on its line: bytes that do not continue a UTF-8 sequence.
  std::uint32_t column = 1;
  for (std::uint32_t i = line_start; i < offset; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  return {static_cast<std::uint32_t>(next - line_starts_.begin()), column};
}

std::string_view SourceMap::line_text(std::uint32_t line) const {
  if (line == 0 || line > line_starts_.size()) return {};
  std::uint32_t begin = line_starts_[line - 1];
  std::uint32_t end = line < line_starts_.size() ? line_starts_[line] - 1 : static_cast<std::uint32_t>(text_.size());
  std::string_view text = std::string_view(text_).substr(begin, end - begin);
  // Only a `\r` before a `\n` belongs to the line break; one ending the last line is kept.
  if (!text.empty() && text.back() == '\r' && line < line_starts_.size()) text.remove_suffix(1);
  return text;
}

}  // namespace source
