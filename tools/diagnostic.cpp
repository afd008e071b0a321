#include "tools/diagnostic.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

#include "proc_macro/utf8.hpp"
#include "tools/column_width.hpp"

namespace zendal_macros::tools {

namespace {

// ---- The styled buffer ------------------------------------------------------

enum class Style : std::uint8_t { Plain, Level, Header, LineNumber, Primary, Secondary, HelpLevel, Addition, Removal };

// What the compiler writes before a run of each style on a terminal; every
// styled run ends with a reset.
std::string_view escape_sequence(Style style) {
  switch (style) {
    case Style::Plain: return "";
    case Style::Level:
    case Style::Primary: return "\x1b[1m\x1b[91m";
    case Style::Header: return "\x1b[1m";
    case Style::LineNumber:
    case Style::Secondary: return "\x1b[1m\x1b[94m";
    case Style::HelpLevel: return "\x1b[1m\x1b[96m";
    case Style::Addition: return "\x1b[92m";
    case Style::Removal: return "\x1b[91m";
  }
  return "";
}

// Rows of styled characters, each written at any column; a cell never
// written is a plain space. The compiler composes a diagnostic the same way,
// so later writes overwrite earlier ones exactly where it overwrites them.
class StyledBuffer {
 public:
  std::size_t num_lines() const noexcept { return rows_.size(); }

  void putc(std::size_t row, std::size_t col, char32_t c, Style style) {
    if (row >= rows_.size()) rows_.resize(row + 1);
    std::vector<Cell>& cells = rows_[row];
    if (col >= cells.size()) cells.resize(col + 1, Cell{U' ', Style::Plain});
    cells[col] = {c, style};
  }
  // One cell per character.
  void puts(std::size_t row, std::size_t col, std::string_view text, Style style) {
    for (std::size_t i = 0; i < text.size();) {
      const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(text, i);
      putc(row, col++, d.c, style);
      i += d.length;
    }
  }
  void append(std::size_t row, std::string_view text, Style style) {
    puts(row, row < rows_.size() ? rows_[row].size() : 0, text, style);
  }
  // The cells of `row` from `begin` to `end` that are written, in `style`.
  void restyle(std::size_t row, std::size_t begin, std::size_t end, Style style) {
    if (row >= rows_.size()) return;
    for (std::size_t col = begin; col < end && col < rows_[row].size(); ++col) rows_[row][col].style = style;
  }

  std::string render(bool colour) const {
    std::string out;
    for (const std::vector<Cell>& cells : rows_) {
      for (std::size_t i = 0; i < cells.size();) {
        const Style style = cells[i].style;
        const bool styled = colour && style != Style::Plain;
        if (styled) out += escape_sequence(style);
        for (; i < cells.size() && cells[i].style == style; ++i) proc_macro::utf8::append(out, cells[i].c);
        if (styled) out += "\x1b[0m";
      }
      out += '\n';
    }
    return out;
  }

 private:
  struct Cell {
    char32_t c;
    Style style;
  };
  std::vector<std::vector<Cell>> rows_;
};

// ---- Source lines as the compiler draws them -------------------------------

bool is_bidi_control(char32_t c) noexcept { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// The columns of a character as drawn: a tab as four spaces, a control
// character as its symbol, a bidirectional-text control as U+FFFD.
std::uint32_t char_width(char32_t c) noexcept {
  if (c == '\t') return 4;
  if (c < 0x20 || c == 0x7F || is_bidi_control(c)) return 1;
  return column_width(c);
}

// The drawn form of a character; the zero-width joiner is left out, so that
// terminals draw what it joins alike.
void append_drawn(std::string& out, char32_t c) {
  if (c == '\t') {
    out += "    ";
  } else if (c < 0x20) {
    proc_macro::utf8::append(out, 0x2400 + c);
  } else if (c == 0x7F) {
    proc_macro::utf8::append(out, 0x2421);
  } else if (is_bidi_control(c)) {
    proc_macro::utf8::append(out, 0xFFFD);
  } else if (c != 0x200D) {
    proc_macro::utf8::append(out, c);
  }
}

struct ShownLine {
  std::string text;                    // as drawn
  std::vector<char32_t> chars;         // as written
  std::vector<std::uint32_t> columns;  // the display column before each character, and after the last
};

ShownLine show(std::string_view line) {
  ShownLine shown;
  shown.columns.push_back(0);
  for (std::size_t i = 0; i < line.size();) {
    const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(line, i);
    append_drawn(shown.text, d.c);
    shown.chars.push_back(d.c);
    shown.columns.push_back(shown.columns.back() + char_width(d.c));
    i += d.length;
  }
  return shown;
}

// The lines of a message, as the compiler splits it: at every line break,
// so that one at its end leaves an empty last line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// A label's text as drawn: each line as a source line is, the line breaks
// kept (the compiler writes them as they are).
std::string drawn_label(std::string_view text) {
  std::string out;
  for (std::string_view line : split_lines(text)) {
    if (line.data() != text.data()) out += '\n';
    out += show(line).text;
  }
  return out;
}

// `char::is_whitespace`.
bool is_whitespace(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// ---- Annotations ------------------------------------------------------------

// A column of a source line: where it is drawn, and which character it is.
struct Column {
  std::uint32_t display, file;
  friend auto operator<=>(const Column&, const Column&) = default;
};

enum class Kind : std::uint8_t { Singleline, MultilineStart, MultilineEnd, MultilineLine };

// What is drawn under one source line for one range.
struct Annotation {
  Column start, end;
  bool primary;
  std::string label;
  Kind kind = Kind::Singleline;
  std::uint32_t depth = 0;  // of a multiline range: its column left of the code, from 1

  bool has_label() const noexcept { return !label.empty(); }
  bool takes_space() const noexcept { return kind == Kind::MultilineStart || kind == Kind::MultilineEnd; }
  std::uint32_t len() const noexcept {
    return start.display > end.display ? start.display - end.display : end.display - start.display;
  }
};

struct Line {
  std::uint32_t index;  // 1-based
  std::vector<Annotation> annotations;
};

struct Location {
  std::uint32_t line;
  Column column;
};

// Whether `offset` is the end of a text that ends with a line break. The
// compiler starts no line there: the end belongs to the last line, one
// character past its break, which takes a column.
bool past_last_break(const source::SourceMap& map, std::uint32_t offset) {
  return offset > 0 && offset == map.text().size() && map.text().back() == '\n';
}

// The line and (1-based) column the compiler gives `offset`.
source::LineColumn line_column(const source::SourceMap& map, std::uint32_t offset) {
  if (!past_last_break(map, offset)) return map.line_column(offset);
  const source::LineColumn at_break = map.line_column(offset - 1);
  return {at_break.line, at_break.column + 1};
}

Location locate(const source::SourceMap& map, std::uint32_t offset) {
  const source::LineColumn position = line_column(map, offset);
  const ShownLine shown = show(map.line_text(position.line));
  const std::uint32_t file = position.column - 1;
  const std::size_t index = std::min<std::size_t>(file, shown.chars.size());
  const std::uint32_t break_width = past_last_break(map, offset) ? 1 : 0;
  return {position.line, {shown.columns[index] + break_width, file}};
}

bool num_overlap(std::uint32_t a_start, std::uint32_t a_end, std::uint32_t b_start, std::uint32_t b_end,
                 bool inclusive) {
  const std::uint32_t extra = inclusive ? 1 : 0;
  return (a_start >= b_start && a_start < b_end + extra) || (b_start >= a_start && b_start < a_end + extra);
}

bool overlaps(const Annotation& a1, const Annotation& a2, std::uint32_t padding) {
  return num_overlap(a1.start.display, a1.end.display + padding, a2.start.display, a2.end.display, false);
}

// A range over several lines, before it becomes annotations of its lines.
struct Multiline {
  std::uint32_t depth, line_start, line_end;
  Column start, end;
  bool primary;
  std::string label;
  bool overlaps_exactly = false;

  bool same_span(const Multiline& other) const {
    return line_start == other.line_start && line_end == other.line_end && start == other.start && end == other.end;
  }
  Annotation as_start() const {
    return {start, {start.display + 1, start.file + 1}, primary, {}, Kind::MultilineStart, depth};
  }
  Annotation as_end() const {
    const Column before{end.display > 0 ? end.display - 1 : 0, end.file > 0 ? end.file - 1 : 0};
    return {before, end, primary, label, Kind::MultilineEnd, depth};
  }
  Annotation as_line() const { return {{0, 0}, {0, 0}, primary, {}, Kind::MultilineLine, depth}; }
};

class AnnotatedFile {
 public:
  std::vector<Line> lines;  // in order
  std::uint32_t multiline_depth = 0;

  void add(std::uint32_t line, Annotation annotation) {
    auto it = std::lower_bound(lines.begin(), lines.end(), line, [](const Line& l, std::uint32_t i) { return l.index < i; });
    if (it == lines.end() || it->index != line) it = lines.insert(it, Line{line, {}});
    it->annotations.push_back(std::move(annotation));
  }
};

// Whether a line counts as code when deciding how much of a multiline range
// to show: not blank, not a lone delimiter, not a comment (a doc comment is).
bool shows_code(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return false;
  line = line.substr(first, line.find_last_not_of(" \t\r\n\f\v") - first + 1);
  if (line.starts_with("//") && !line.starts_with("///") && !line.starts_with("//!")) return false;
  return !(line.size() == 1 && std::string_view("{}()[]").find(line[0]) != std::string_view::npos);
}

// Adds the ranges within one line to `file`; returns those over several.
std::vector<Multiline> add_single_line_ranges(AnnotatedFile& file, const Diagnostic& diagnostic,
                                              const source::SourceMap& map) {
  struct Range {
    ByteRange bytes;
    bool primary;
    const std::string* label;
  };
  std::vector<Range> ranges{{diagnostic.primary.range, true, &diagnostic.primary.text}};
  for (const Diagnostic::Label& label : diagnostic.labels) ranges.push_back({label.range, label.primary, &label.text});

  std::vector<Multiline> multilines;
  for (const Range& range : ranges) {
    Location lo = locate(map, range.bytes.begin);
    Location hi = locate(map, range.bytes.end);
    if (lo.line == hi.line) {
      // Within the line as drawn: the end of a text past its last line break is at its end.
      const std::uint32_t width = show(map.line_text(lo.line)).columns.back();
      lo.column.display = std::min(lo.column.display, width);
      hi.column.display = std::min(hi.column.display, width);
    }
    // An empty range is drawn as one caret.
    if (lo.column.display == hi.column.display && lo.line == hi.line) {
      ++hi.column.display;
      ++hi.column.file;
    }
    if (lo.line != hi.line) {
      multilines.push_back({1, lo.line, hi.line, lo.column, hi.column, range.primary, drawn_label(*range.label)});
    } else {
      file.add(lo.line, {lo.column, hi.column, range.primary, drawn_label(*range.label)});
    }
  }
  return multilines;
}

// Overlapping multiline ranges are drawn at different depths; returns the
// deepest.
std::uint32_t assign_depths(std::vector<Multiline>& multilines) {
  std::stable_sort(multilines.begin(), multilines.end(), [](const Multiline& a, const Multiline& b) {
    return a.line_start != b.line_start ? a.line_start < b.line_start : a.line_end > b.line_end;
  });
  const std::vector<Multiline> sorted = multilines;
  for (const Multiline& ann : sorted) {
    for (Multiline& a : multilines) {
      const bool same = ann.same_span(a);
      if (!same && num_overlap(ann.line_start, ann.line_end, a.line_start, a.line_end, true)) {
        ++a.depth;
      } else if (same && (ann.depth != a.depth || ann.primary != a.primary || ann.label != a.label)) {
        a.overlaps_exactly = true;
      } else {
        break;
      }
    }
  }
  std::uint32_t deepest = 0;
  for (const Multiline& ann : multilines) deepest = std::max(deepest, ann.depth);
  return deepest;
}

// Adds a multiline range to the lines it is drawn on: its first, some of
// those between, its last. One drawn exactly over another shows only its end,
// as a range of that line.
void add_multiline(AnnotatedFile& file, const Multiline& ann, const source::SourceMap& map) {
  Annotation end = ann.as_end();
  if (!ann.overlaps_exactly) {
    file.add(ann.line_start, ann.as_start());
    // Up to three lines after the first are shown, not counting blank
    // ones at their end, and the line before the last.
    const std::uint32_t middle = std::min(ann.line_start + 4, ann.line_end);
    std::uint32_t until = ann.line_start;
    for (std::uint32_t line = middle; line-- > ann.line_start;) {
      if (shows_code(map.line_text(line))) {
        until = line + 1;
        break;
      }
    }
    for (std::uint32_t line = ann.line_start + 1; line < until; ++line) file.add(line, ann.as_line());
    const std::uint32_t before_end = ann.line_end - 1;
    if (middle < before_end && shows_code(map.line_text(before_end))) file.add(before_end, ann.as_line());
  } else {
    end.kind = Kind::Singleline;
  }
  file.add(ann.line_end, std::move(end));
}

// The diagnostic's ranges as annotations of the lines they are drawn on.
AnnotatedFile annotate(const Diagnostic& diagnostic, const source::SourceMap& map) {
  AnnotatedFile file;
  std::vector<Multiline> multilines = add_single_line_ranges(file, diagnostic, map);
  file.multiline_depth = assign_depths(multilines);
  for (const Multiline& ann : multilines) add_multiline(file, ann, map);
  return file;
}

// ---- Drawing ------------------------------------------------------------------

// The characters of a range's underline and connectors, primary or secondary.
char32_t underline(bool primary) noexcept { return primary ? U'^' : U'-'; }
Style style_of(bool primary) noexcept { return primary ? Style::Primary : Style::Secondary; }

void draw_col_separator(StyledBuffer& buffer, std::size_t row, std::size_t col) {
  buffer.putc(row, col, U'|', Style::LineNumber);
}

void draw_multiline_line(StyledBuffer& buffer, std::size_t row, std::uint32_t width_offset, std::uint32_t depth,
                         Style style) {
  buffer.putc(row, width_offset + depth - 1, U'|', style);
}

// Which part of the lines is shown, as the compiler decides it: deep
// indentation is cut, and lines wider than the terminal are cut around the
// ranges and their labels, `...` marking each cut. Its units are the
// compiler's: columns for the ranges, bytes for a line's length, characters
// where a line is cut.
class Margin {
 public:
  // The compiler's width when it does not know the terminal's.
  static constexpr std::size_t default_width = 140;

  Margin(std::size_t whitespace_left, std::size_t span_left, std::size_t span_right, std::size_t label_right,
         std::size_t column_width, std::size_t max_line_len)
      : whitespace_left_(whitespace_left > 6 ? whitespace_left - 6 : 0),
        span_left_(span_left > 6 ? span_left - 6 : 0),
        span_right_(span_right + 6),
        column_width_(column_width),
        label_right_(label_right + 6) {
    // Room for `...`. More than 20 columns of whitespace on the left are cut.
    computed_left_ = whitespace_left_ > 20 ? whitespace_left_ - 16 : 0;
    computed_right_ = std::max(max_line_len, computed_left_);
    if (computed_right_ - computed_left_ > column_width_) {
      if (label_right_ - whitespace_left_ <= column_width_) {
        computed_left_ = whitespace_left_;
        computed_right_ = computed_left_ + column_width_;
      } else if (label_right_ - span_left_ <= column_width_) {
        const std::size_t padding_left = (column_width_ - (label_right_ - span_left_)) / 2;
        computed_left_ = span_left_ > padding_left ? span_left_ - padding_left : 0;
        computed_right_ = computed_left_ + column_width_;
      } else if (span_right_ - span_left_ <= column_width_) {
        const std::size_t padding_left = (column_width_ - (span_right_ - span_left_)) / 5 * 2;
        computed_left_ = span_left_ > padding_left ? span_left_ - padding_left : 0;
        computed_right_ = computed_left_ + column_width_;
      } else {
        computed_left_ = span_left_;
        computed_right_ = span_right_;
      }
    }
  }

  bool was_cut_left() const noexcept { return computed_left_ > 0; }
  bool was_cut_right(std::size_t line_len) const noexcept {
    return computed_right_ < line_len && computed_left_ + column_width_ < line_len;
  }
  std::size_t left(std::size_t line_len) const noexcept { return std::min(computed_left_, line_len); }
  std::size_t right(std::size_t line_len) const noexcept {
    const std::size_t rest = line_len > computed_left_ ? line_len - computed_left_ : 0;
    return rest <= column_width_ ? line_len : std::min(line_len, computed_right_);
  }

 private:
  std::size_t whitespace_left_, span_left_, span_right_, computed_left_ = 0, computed_right_ = 0, column_width_,
      label_right_;
};

// Where the parts of a diagnostic go: the gutter is `width_offset` columns
// wide, line numbers and their separator included; the code starts at
// `code_offset`, right of the columns of the multiline ranges.
struct Layout {
  std::uint32_t number_width;  // of the last line number
  std::uint32_t width_offset;
  std::uint32_t code_offset;
  Margin margin;
};

// The characters of a drawn line, and their widths.
std::vector<std::pair<char32_t, std::uint32_t>> drawn_chars(std::string_view text) {
  std::vector<std::pair<char32_t, std::uint32_t>> chars;
  for (std::size_t i = 0; i < text.size();) {
    const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(text, i);
    chars.push_back({d.c, char_width(d.c)});
    i += d.length;
  }
  return chars;
}

void draw_line(StyledBuffer& buffer, const std::string& text, std::uint32_t line_index, std::size_t row,
               const Layout& layout) {
  const Margin& margin = layout.margin;
  const std::size_t left = margin.left(text.size());
  const std::size_t right = margin.right(text.size());
  const auto chars = drawn_chars(text);
  // The characters that start at or after column `left`, as many as fit
  // before `right`.
  std::size_t i = 0;
  for (std::size_t column = 0; i < chars.size() && column < left; ++i) column += chars[i].second;
  std::vector<std::pair<char32_t, std::uint32_t>> code;
  for (std::size_t taken = 0; i < chars.size() && taken + chars[i].second <= right - left; ++i) {
    code.push_back(chars[i]);
    taken += chars[i].second;
  }
  // A cut is marked with `...` in place of the characters at that end that
  // take its three columns.
  std::size_t head = 0;
  std::size_t head_width = 0;
  if (margin.was_cut_left()) {
    for (; head < code.size() && head_width < 3; ++head) head_width += code[head].second;
    buffer.puts(row, layout.code_offset, "...", Style::LineNumber);
  }
  std::size_t tail = code.size();
  const bool cut_right = i < chars.size() && margin.was_cut_right(text.size());
  for (std::size_t tail_width = 0; cut_right && tail > head && tail_width < 3;) tail_width += code[--tail].second;
  std::size_t col = layout.code_offset + head_width;
  for (std::size_t k = head; k < tail; ++k) buffer.putc(row, col++, code[k].first, Style::Plain);
  if (cut_right) buffer.puts(row, col, "...", Style::LineNumber);
  const std::string number = std::to_string(line_index);
  buffer.puts(row, 0, std::string(layout.width_offset - 3 - number.size(), ' ') + number, Style::LineNumber);
  draw_col_separator(buffer, row, layout.width_offset - 2);
}

using Depths = std::vector<std::pair<std::uint32_t, Style>>;

// The display columns of a line cut off on the left.
std::size_t columns_cut_left(const ShownLine& shown, const Margin& margin) {
  std::size_t left = 0;
  for (const auto& [c, width] : drawn_chars(shown.text)) {
    if (left >= margin.left(shown.text.size())) break;
    left += width;
  }
  return left;
}

// Where one source line and what is under it are drawn: the line's row, the
// gutter's and the code's columns, and the columns cut off on the left,
// which every annotation moves by.
struct LineCanvas {
  StyledBuffer& buffer;
  std::size_t row;
  std::uint32_t width_offset, code_offset;
  std::size_t left;

  std::size_t at(std::size_t column) const noexcept { return column > left ? column - left : 0; }
};

// A multiline range that starts at the first character of its line is
// drawn with a `/` left of the code instead of an underline to it. The
// depths of those ranges when every annotation of the line is one of them
// or a line between; nullopt when the line is drawn with underlines.
std::optional<Depths> short_starts(const Line& line, const ShownLine& shown) {
  Depths depths;
  for (const Annotation& ann : line.annotations) {
    if (ann.kind == Kind::MultilineStart) {
      const auto before = shown.chars.begin() + std::min<std::size_t>(ann.start.file, shown.chars.size());
      if (!std::all_of(shown.chars.begin(), before, is_whitespace)) return std::nullopt;
      depths.push_back({ann.depth, style_of(ann.primary)});
    } else if (ann.kind != Kind::MultilineLine) {
      return std::nullopt;
    }
  }
  return depths;
}

// Each annotation with the row of its label: 0 beside its underline, n on
// the n-th row below.
using LabelPositions = std::vector<std::pair<std::size_t, const Annotation*>>;

struct LabelLayout {
  LabelPositions positions;
  std::size_t line_len;  // the rows below the underline that connectors and labels take
};

// The rows of the labels, rightmost annotation first: the connectors of the
// ones further left must not cross its label.
LabelLayout place_labels(const Line& line) {
  std::vector<const Annotation*> annotations;
  for (const Annotation& ann : line.annotations) annotations.push_back(&ann);
  std::stable_sort(annotations.begin(), annotations.end(),
                   [](const Annotation* a, const Annotation* b) { return a->start > b->start; });

  LabelLayout labels{{}, 0};
  std::size_t p = 0;
  for (std::size_t i = 0; i < annotations.size(); ++i) {
    const Annotation& annotation = *annotations[i];
    for (std::size_t j = i + 1; j < annotations.size(); ++j) {
      const Annotation& next = *annotations[j];
      if (overlaps(next, annotation, 0) && annotation.has_label() && p == 0) {
        // An unlabelled annotation over the same range is drawn as one with it.
        if (next.start == annotation.start && next.end == annotation.end && !next.has_label()) continue;
        ++p;
        break;
      }
    }
    labels.positions.push_back({p, &annotation});
    for (std::size_t j = i + 1; j < annotations.size(); ++j) {
      const Annotation& next = *annotations[j];
      const std::uint32_t padding = next.has_label() ? static_cast<std::uint32_t>(next.label.size()) + 2 : 0;
      if ((overlaps(next, annotation, padding) && annotation.has_label() && next.has_label()) ||
          (annotation.takes_space() && next.has_label()) || (annotation.has_label() && next.takes_space()) ||
          (annotation.takes_space() && next.takes_space()) ||
          (overlaps(next, annotation, padding) && next.end.display <= annotation.end.display && next.has_label() &&
           p == 0)) {
        ++p;
        break;
      }
    }
    labels.line_len = std::max(labels.line_len, p);
  }
  if (labels.line_len != 0) ++labels.line_len;
  return labels;
}

// Several ranges starting here: their horizontal lines nest, the first
// lowest.
void nest_starts(LabelLayout& labels) {
  if (labels.positions.empty() ||
      !std::all_of(labels.positions.begin(), labels.positions.end(),
                   [](const auto& pa) { return pa.second->kind == Kind::MultilineStart; })) {
    return;
  }
  std::size_t max_pos = 0;
  for (const auto& [pos, ann] : labels.positions) max_pos = std::max(max_pos, pos);
  for (auto& [pos, ann] : labels.positions) pos = max_pos - pos;
  if (labels.line_len > 0) --labels.line_len;
}

// The connectors below the underlines, and the horizontal lines of
// multiline ranges.
void draw_connectors(const LineCanvas& canvas, const LabelLayout& labels) {
  StyledBuffer& buffer = canvas.buffer;
  const std::size_t line_offset = canvas.row;
  for (const auto& [position, annotation] : labels.positions) {
    const Style style = style_of(annotation->primary);
    const std::size_t pos = position + 1;
    const std::size_t start = canvas.at(canvas.code_offset + annotation->start.display);
    const std::size_t depth_col = canvas.width_offset + annotation->depth - 1;
    if (pos > 1 && (annotation->has_label() || annotation->takes_space())) {
      for (std::size_t row = line_offset + 1; row <= line_offset + pos; ++row) buffer.putc(row, start, U'|', style);
    }
    if (annotation->kind == Kind::MultilineStart) {
      buffer.putc(line_offset + pos, depth_col, U' ', style);
      for (std::size_t col = depth_col + 1; col < start; ++col) buffer.putc(line_offset + pos, col, U'_', style);
      // Below its horizontal line, the range goes on down at its depth.
      for (std::size_t row = line_offset + pos + 1; row <= line_offset + labels.line_len + 1; ++row) {
        draw_multiline_line(buffer, row, canvas.width_offset, annotation->depth, style);
      }
    } else if (annotation->kind == Kind::MultilineEnd) {
      for (std::size_t row = line_offset; row < line_offset + pos; ++row) buffer.putc(row, depth_col, U'|', style);
      buffer.putc(line_offset + pos, depth_col, U'|', style);
      for (std::size_t col = depth_col + 1; col < start; ++col) buffer.putc(line_offset + pos, col, U'_', style);
    }
  }
}

// The labels: beside the underline, or below its connector.
void draw_labels(const LineCanvas& canvas, const ShownLine& shown, const LabelPositions& positions) {
  for (const auto& [pos, annotation] : positions) {
    if (!annotation->has_label()) continue;
    std::size_t row = 0;
    std::size_t col = 0;
    if (pos == 0) {
      row = 1;
      if (annotation->end.file == 0) {
        // Clamped as `at` clamps: the line may be cut on the left of it.
        col = canvas.at(shown.columns[std::min<std::size_t>(annotation->start.file, shown.chars.size())]) + 2;
      } else {
        col = canvas.at(annotation->end.display + (annotation->end.file == annotation->start.file ? 2 : 1));
      }
    } else {
      row = pos + 2;
      col = canvas.at(annotation->start.display);
    }
    canvas.buffer.puts(canvas.row + row, canvas.code_offset + col, annotation->label, style_of(annotation->primary));
  }
}

// The underlines, longest first, so that shorter ones inside them show.
void sort_longest_first(LabelPositions& positions) {
  std::stable_sort(positions.begin(), positions.end(), [](const auto& a, const auto& b) {
    if (a.second->len() != b.second->len()) return a.second->len() > b.second->len();
    return !a.second->primary && b.second->primary;
  });
}

void draw_underlines(const LineCanvas& canvas, const LabelPositions& positions) {
  const std::size_t row = canvas.row + 1;
  for (const auto& [pos, annotation] : positions) {
    const char32_t c = underline(annotation->primary);
    const Style style = style_of(annotation->primary);
    for (std::uint32_t col = annotation->start.display; col < annotation->end.display; ++col) {
      canvas.buffer.putc(row, canvas.at(canvas.code_offset + col), c, style);
    }
    if (annotation->takes_space() || (pos != 0 && annotation->has_label())) {
      canvas.buffer.putc(row, canvas.at(canvas.code_offset + annotation->start.display), c, style);
    }
  }
}

// Draws one source line and its annotations; returns the depths of the
// multiline ranges that start or end on it.
Depths render_source_line(StyledBuffer& buffer, const source::SourceMap& map, const Line& line,
                          const Layout& layout) {
  const ShownLine shown = show(map.line_text(line.index));
  const LineCanvas canvas{buffer, buffer.num_lines(), layout.width_offset, layout.code_offset,
                          columns_cut_left(shown, layout.margin)};
  draw_line(buffer, shown.text, line.index, canvas.row, layout);
  if (const std::optional<Depths> starts = short_starts(line, shown)) {
    for (const auto& [depth, style] : *starts) buffer.putc(canvas.row, layout.width_offset + depth - 1, U'/', style);
    return *starts;
  }

  LabelLayout labels = place_labels(line);
  nest_starts(labels);
  for (std::size_t pos = 0; pos <= labels.line_len; ++pos) {
    draw_col_separator(buffer, canvas.row + pos + 1, layout.width_offset - 2);
  }
  draw_connectors(canvas, labels);
  draw_labels(canvas, shown, labels.positions);
  sort_longest_first(labels.positions);
  draw_underlines(canvas, labels.positions);

  Depths depths;
  for (const auto& [pos, annotation] : labels.positions) {
    if (annotation->takes_space()) depths.push_back({annotation->depth, style_of(annotation->primary)});
  }
  return depths;
}

// Pattern_White_Space, what the compiler's lexer skips as whitespace.
bool is_pattern_whitespace(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029;
}

Margin margin_of(const AnnotatedFile& file, const source::SourceMap& map, std::size_t column_width) {
  std::size_t whitespace = SIZE_MAX;
  std::size_t span_left = SIZE_MAX;
  std::size_t span_right = 0;
  std::size_t label_right = 0;
  std::size_t max_line_len = 0;
  for (const Line& line : file.lines) {
    const std::string text = show(map.line_text(line.index)).text;
    max_line_len = std::max(max_line_len, text.size());
    std::size_t leading = 0;
    bool code = false;
    for (std::size_t i = 0; i < text.size();) {
      const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(text, i);
      if (!is_pattern_whitespace(d.c)) {
        code = true;
        break;
      }
      ++leading;
      i += d.length;
    }
    if (code) whitespace = std::min(whitespace, leading);
    for (const Annotation& ann : line.annotations) {
      span_left = std::min<std::size_t>({span_left, ann.start.display, ann.end.display});
      span_right = std::max<std::size_t>({span_right, ann.start.display, ann.end.display});
      label_right = std::max<std::size_t>(label_right, ann.end.display + (ann.has_label() ? ann.label.size() + 1 : 0));
    }
  }
  return Margin(whitespace == SIZE_MAX ? 0 : whitespace, span_left == SIZE_MAX ? 0 : span_left, span_right,
                label_right, column_width, max_line_len);
}

// The gutter's width from the last line number shown, the code's column
// right of the deepest multiline range, and the margin for the terminal.
Layout layout_of(const Diagnostic& diagnostic, const AnnotatedFile& file, const source::SourceMap& map,
                 std::size_t terminal_width) {
  std::uint32_t last_line = line_column(map, diagnostic.primary.range.end).line;
  for (const Diagnostic::Label& label : diagnostic.labels) {
    last_line = std::max(last_line, line_column(map, label.range.end).line);
  }
  const std::uint32_t number_width = static_cast<std::uint32_t>(std::to_string(last_line).size());
  const std::uint32_t width_offset = 3 + number_width;
  const std::uint32_t code_offset = width_offset + (file.multiline_depth == 0 ? 0 : file.multiline_depth + 1);
  const std::size_t width = terminal_width == 0 ? Margin::default_width : terminal_width;
  return {number_width, width_offset, code_offset, margin_of(file, map, width > code_offset ? width - code_offset : 0)};
}

// Writes `text` from `col` of `row` on, each line after the first on the
// next row, indented to `col`; returns the row after the last line.
std::size_t put_lines(StyledBuffer& buffer, std::size_t row, std::size_t col, const std::vector<std::string>& lines,
                      Style style) {
  for (std::size_t i = 0; i < lines.size(); ++i, ++row) {
    if (i > 0) buffer.puts(row, 0, std::string(col, ' '), Style::Plain);
    buffer.puts(row, col, lines[i], style);
  }
  return row;
}

// `error[code]: message` (each line of the message under the first, its
// tabs and control characters drawn as in source lines), ` --> file:line:col`
// and the empty gutter line below.
void draw_header(StyledBuffer& buffer, const Diagnostic& diagnostic, const source::SourceMap& map,
                 std::uint32_t number_width) {
  const std::string level = diagnostic.code.empty() ? "error" : "error[" + diagnostic.code + "]";
  buffer.append(0, level, Style::Level);
  buffer.append(0, ": ", Style::Header);
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(diagnostic.message)) lines.push_back(show(line).text);
  std::size_t row = put_lines(buffer, 0, level.size() + 2, lines, Style::Header);
  const source::LineColumn start = line_column(map, diagnostic.primary.range.begin);
  buffer.append(row, std::string(number_width, ' '), Style::Plain);
  buffer.append(row, "--> ", Style::LineNumber);
  buffer.append(row, map.name() + ":" + std::to_string(start.line) + ":" + std::to_string(start.column), Style::Plain);
  draw_col_separator(buffer, row + 1, number_width + 1);
}

// Multiline ranges open on the lines being drawn, by depth.
using OpenRanges = std::map<std::uint32_t, Style>;

// What comes between `line` and the next line shown, `next_index`: one line
// between two shown lines is shown too; more are `...`. The ranges open
// across them, or starting on `line`, go on through it.
void draw_gap(StyledBuffer& buffer, const source::SourceMap& map, const Line& line, std::uint32_t next_index,
              const Layout& layout, const OpenRanges& multilines) {
  const std::uint32_t gap = next_index - line.index;
  if (gap < 2) return;
  const std::size_t row = buffer.num_lines();
  if (gap > 2) {
    buffer.puts(row, 0, "...", Style::LineNumber);
  } else {
    draw_line(buffer, show(map.line_text(line.index + 1)).text, line.index + 1, row, layout);
  }
  for (const auto& [depth, style] : multilines) draw_multiline_line(buffer, row, layout.width_offset, depth, style);
  for (const Annotation& ann : line.annotations) {
    if (ann.kind == Kind::MultilineStart) {
      draw_multiline_line(buffer, row, layout.width_offset, ann.depth, style_of(ann.primary));
    }
  }
}

// The annotated lines in order, each with the multiline ranges open across
// it, and the gaps between them.
void draw_source_lines(StyledBuffer& buffer, const AnnotatedFile& file, const source::SourceMap& map,
                       const Layout& layout) {
  OpenRanges multilines;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const Line& line = file.lines[i];
    const std::size_t first_row = buffer.num_lines();
    OpenRanges to_add;
    for (const auto& [depth, style] : render_source_line(buffer, map, line, layout)) {
      if (multilines.erase(depth) == 0) to_add[depth] = style;
    }
    for (const auto& [depth, style] : multilines) {
      for (std::size_t row = first_row; row < buffer.num_lines(); ++row) {
        draw_multiline_line(buffer, row, layout.width_offset, depth, style);
      }
    }
    if (i + 1 < file.lines.size()) draw_gap(buffer, map, line, file.lines[i + 1].index, layout, multilines);
    multilines.merge(to_add);
  }
}

// The `= note: ...` and `= help: ...` lines, below an empty gutter line
// (drawn before suggestions too); a child's later lines under its first, as
// written.
void draw_children(StyledBuffer& buffer, const Diagnostic& diagnostic, std::uint32_t number_width) {
  if (!diagnostic.children.empty() || !diagnostic.suggestions.empty()) {
    draw_col_separator(buffer, buffer.num_lines(), number_width + 1);
  }
  for (const Diagnostic::Child& child : diagnostic.children) {
    const std::size_t row = buffer.num_lines();
    buffer.puts(row, number_width + 1, "= ", Style::LineNumber);
    buffer.append(row, child.level, Style::Header);
    buffer.append(row, ": ", Style::Plain);
    std::vector<std::string> lines;
    for (std::string_view line : split_lines(child.text)) lines.emplace_back(line);
    put_lines(buffer, row, number_width + 5 + child.level.size(), lines, Style::Plain);
  }
}

// ---- Suggestions --------------------------------------------------------------

// Rust's `str::trim`: White_Space left out at both ends.
std::string_view trim_whitespace(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(text, i);
    if (!is_whitespace(d.c)) {
      begin = std::min(begin, i);
      end = i + d.length;
    }
    i += d.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// When `replacement` is `original` with text around it: the bytes of
// `original` before the added text and after it.
std::optional<std::pair<std::size_t, std::size_t>> added_around(std::string_view original, std::string_view replacement) {
  std::size_t prefix = 0;
  while (prefix < original.size() && prefix < replacement.size() && original[prefix] == replacement[prefix]) ++prefix;
  while (prefix > 0 && prefix < original.size() && (static_cast<unsigned char>(original[prefix]) & 0xC0) == 0x80) --prefix;
  const std::string_view rest = original.substr(prefix);
  if (!replacement.substr(prefix).ends_with(rest)) return std::nullopt;
  return std::pair{prefix, rest.size()};
}

std::string_view original_text(const source::SourceMap& map, ByteRange range) {
  return map.text().substr(range.begin, range.end - range.begin);
}

// An edit as the compiler keeps it: of a replacement that only adds text
// around what it replaces, the added text alone (`r"a"` for `"a"` inserts `r`).
Diagnostic::Edit trimmed(const Diagnostic::Edit& edit, const source::SourceMap& map) {
  if (edit.text.empty()) return edit;
  const std::optional<std::pair<std::size_t, std::size_t>> around = added_around(original_text(map, edit.range), edit.text);
  if (!around) return edit;
  const auto [prefix, suffix] = *around;
  return {{static_cast<std::uint32_t>(edit.range.begin + prefix), static_cast<std::uint32_t>(edit.range.end - suffix)},
          edit.text.substr(prefix, edit.text.size() - prefix - suffix)};
}

// Whether an edit takes away something that is not whitespace: a deletion,
// or a replacement that does not keep the replaced text whole. Such
// suggestions are shown as the lines before and after.
bool takes_away(const Diagnostic::Edit& edit, const source::SourceMap& map) {
  const std::string_view original = trim_whitespace(original_text(map, edit.range));
  if (original.empty()) return false;
  const std::string_view replacement = trim_whitespace(edit.text);
  return replacement.empty() || !added_around(original, replacement);
}

// The display column of byte `at` of a line drawn as a source line.
std::size_t display_column(std::string_view line, std::size_t at) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < at && i < line.size();) {
    const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(line, i);
    column += char_width(d.c);
    i += d.length;
  }
  return column;
}

// A line drawn from `col` of `row` on as source lines are, the characters
// within `marked` byte ranges in `style`.
void draw_code(StyledBuffer& buffer, std::size_t row, std::size_t col, std::string_view text,
               const std::vector<ByteRange>& marked, Style style) {
  for (std::size_t i = 0; i < text.size();) {
    const proc_macro::utf8::Decoded d = proc_macro::utf8::decode(text, i);
    const bool in = std::any_of(marked.begin(), marked.end(), [i](ByteRange r) { return r.begin <= i && i < r.end; });
    std::string drawn;
    append_drawn(drawn, d.c);
    for (std::size_t k = 0; k < drawn.size();) {
      const proc_macro::utf8::Decoded e = proc_macro::utf8::decode(drawn, k);
      buffer.putc(row, col++, e.c, in ? style : Style::Plain);
      k += e.length;
    }
    i += d.length;
  }
}

// The source lines a suggestion's edits touch, before and after them, and
// where the edits are in each (byte ranges of the two texts).
struct EditedLines {
  std::uint32_t line;  // the first one
  std::string before, after;
  std::vector<ByteRange> removed, added;
};

EditedLines edited_lines(const std::vector<Diagnostic::Edit>& edits, const source::SourceMap& map) {
  EditedLines lines;
  lines.line = map.line_column(edits.front().range.begin).line;
  const std::string_view first = map.line_text(lines.line);
  const std::string_view last = map.line_text(map.line_column(edits.back().range.end).line);
  const auto begin = static_cast<std::uint32_t>(first.data() - map.text().data());
  const auto end = static_cast<std::uint32_t>(last.data() + last.size() - map.text().data());
  lines.before = std::string(original_text(map, {begin, std::max(begin, end)}));
  std::uint32_t copied = begin;
  for (const Diagnostic::Edit& edit : edits) {
    lines.after += map.text().substr(copied, edit.range.begin - copied);
    const auto at = static_cast<std::uint32_t>(lines.after.size());
    lines.after += edit.text;
    lines.added.push_back({at, static_cast<std::uint32_t>(lines.after.size())});
    lines.removed.push_back({edit.range.begin - begin, edit.range.end - begin});
    copied = std::max(copied, edit.range.end);
  }
  if (end > copied) lines.after += map.text().substr(copied, end - copied);
  return lines;
}

// `+` under what an edit adds (past leading whitespace, unless it adds only
// whitespace), `~` under what it replaces.
void draw_additions(StyledBuffer& buffer, std::size_t row, std::size_t col, const EditedLines& lines,
                    const std::vector<Diagnostic::Edit>& edits, const source::SourceMap& map) {
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const std::string_view text = edits[i].text;
    if (text == original_text(map, edits[i].range)) continue;
    const std::string_view trimmed_text = trim_whitespace(text);
    const std::string_view shown = trimmed_text.empty() ? text : trimmed_text;
    const std::size_t lead = trimmed_text.empty() ? 0 : static_cast<std::size_t>(trimmed_text.data() - text.data());
    const std::size_t start = display_column(lines.after, lines.added[i].begin + lead);
    const std::size_t width = display_column(shown, shown.size());
    const bool addition = trim_whitespace(original_text(map, edits[i].range)).empty();
    for (std::size_t k = 0; k < width; ++k) buffer.putc(row, col + start + k, addition ? U'+' : U'~', Style::Addition);
  }
}

// Edits that leave several lines: each line as they leave it, marked `+`
// when they wrote all of it, else `~`.
void draw_edited_lines(StyledBuffer& buffer, std::size_t& row, const EditedLines& lines, std::uint32_t number_width) {
  std::uint32_t begin = 0;
  for (std::uint32_t number = lines.line; begin <= lines.after.size(); ++number, ++row) {
    const std::size_t newline = lines.after.find('\n', begin);
    const auto end = static_cast<std::uint32_t>(std::min(newline, lines.after.size()));
    std::vector<ByteRange> marked;
    for (ByteRange added : lines.added) {
      const std::uint32_t from = std::max(added.begin, begin);
      const std::uint32_t to = std::min(added.end, end);
      if (from < to) marked.push_back({from - begin, to - begin});
    }
    const bool whole = marked.size() == 1 && marked[0].begin == 0 && marked[0].end == end - begin;
    buffer.puts(row, 0, std::to_string(number), Style::LineNumber);
    if (marked.empty()) {
      draw_col_separator(buffer, row, number_width + 1);
    } else {
      buffer.puts(row, number_width + 1, whole ? "+ " : "~ ", Style::Addition);
    }
    draw_code(buffer, row, number_width + 3, std::string_view(lines.after).substr(begin, end - begin), marked,
              Style::Addition);
    begin = end + 1;
  }
}

// `help: message`, then the lines as the edits leave them, with `+` under
// what they add; or, when they take something away, the lines before
// (`-`) and after (`+`).
void draw_suggestion(StyledBuffer& buffer, const Diagnostic::Suggestion& suggestion, const source::SourceMap& map,
                     std::uint32_t number_width) {
  std::vector<Diagnostic::Edit> edits;
  for (const Diagnostic::Edit& edit : suggestion.edits) edits.push_back(trimmed(edit, map));
  if (edits.empty()) return;
  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.range.begin < b.range.begin; });
  const bool diff = std::any_of(edits.begin(), edits.end(), [&](const auto& edit) { return takes_away(edit, map); });
  const EditedLines lines = edited_lines(edits, map);
  const std::string number = std::to_string(lines.line);
  const std::size_t code = number_width + 3;

  std::size_t row = buffer.num_lines();
  buffer.puts(row, 0, "help", Style::HelpLevel);
  buffer.append(row, ": ", Style::Plain);
  std::vector<std::string> message;
  for (std::string_view line : split_lines(suggestion.message)) message.emplace_back(line);
  row = put_lines(buffer, row, 6, message, Style::Plain);
  draw_col_separator(buffer, row++, number_width + 1);
  if (lines.after.find('\n') != std::string::npos) {
    draw_edited_lines(buffer, row, lines, number_width);
    draw_col_separator(buffer, row, number_width + 1);
    return;
  }
  if (diff) {
    buffer.puts(row, 0, number, Style::LineNumber);
    buffer.puts(row, number_width + 1, "- ", Style::Removal);
    draw_code(buffer, row, code, lines.before, {}, Style::Plain);
    // What is taken away is marked from its column on, as many cells as it has bytes.
    for (ByteRange removed : lines.removed) {
      const std::size_t from = code + display_column(lines.before, removed.begin);
      buffer.restyle(row, from, from + (removed.end - removed.begin), Style::Removal);
    }
    ++row;
  }
  buffer.puts(row, 0, number, Style::LineNumber);
  buffer.puts(row, number_width + 1, diff ? "+ " : "| ", diff ? Style::Addition : Style::LineNumber);
  draw_code(buffer, row++, code, lines.after, lines.added, Style::Addition);
  draw_col_separator(buffer, row, number_width + 1);
  if (!diff) draw_additions(buffer, row, code, lines, edits, map);
}

}  // namespace

std::string explain_codes(const std::vector<std::string>& codes, bool colour) {
  std::vector<std::string> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return {};
  StyledBuffer buffer;
  if (sorted.size() == 1) {
    buffer.puts(0, 0, "For more information about this error, try `rustc --explain " + sorted[0] + "`.", Style::Header);
  } else {
    std::string list;
    for (const std::string& code : sorted) list += (list.empty() ? "" : ", ") + code;
    buffer.puts(0, 0, "Some errors have detailed explanations: " + list + ".", Style::Header);
    buffer.puts(1, 0, "For more information about an error, try `rustc --explain " + sorted[0] + "`.", Style::Header);
  }
  return buffer.render(colour);
}

std::string render(const Diagnostic& diagnostic, const source::SourceMap& map, bool colour,
                   std::size_t terminal_width) {
  const AnnotatedFile file = annotate(diagnostic, map);
  const Layout layout = layout_of(diagnostic, file, map, terminal_width);
  StyledBuffer buffer;
  draw_header(buffer, diagnostic, map, layout.number_width);
  draw_source_lines(buffer, file, map, layout);
  draw_children(buffer, diagnostic, layout.number_width);
  for (const Diagnostic::Suggestion& suggestion : diagnostic.suggestions) {
    draw_suggestion(buffer, suggestion, map, layout.number_width);
  }
  return buffer.render(colour) + "\n";
}

}  // namespace zendal_macros::tools
