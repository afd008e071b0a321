// One source text and the spans the source backend made for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/span.hpp"

namespace source {

// [begin, end) byte offsets into a source text.
struct ByteRange {
  std::uint32_t begin, end;
  friend bool operator==(ByteRange, ByteRange) = default;
};

// 1-based; the column counts characters, as the compiler's diagnostics do.
struct LineColumn {
  std::uint32_t line, column;
  friend bool operator==(LineColumn, LineColumn) = default;
};

class SourceMap {
 public:
  SourceMap(std::string name, std::string text);

  const std::string& name() const noexcept { return name_; }
  std::string_view text() const noexcept { return text_; }

  // A new backend span for `range`.
  proc_macro::Span make_span(ByteRange range);
  // The byte range of a span this map made; nullopt for call site, mixed
  // site and spans of another table.
  std::optional<ByteRange> range(proc_macro::Span span) const;

  LineColumn line_column(std::uint32_t offset) const;
  // The text of a 1-based line, without its line break.
  std::string_view line_text(std::uint32_t line) const;

 private:
  std::string name_;
  std::string text_;
  std::vector<std::uint32_t> line_starts_;  // offset of the first byte of each line
  std::vector<ByteRange> spans_;
};

}  // namespace source
