// A readable layout of the code a macro expands to, for people rather than
// for messages: the ecosystem's formatter's defaults for such code. A line
// holds at most 100 columns; `::` and `.` are unspaced; a group stays on one
// line when it fits there and, for a struct literal, when its fields take at
// most 18 columns, for a call's arguments or an array's items (two or more)
// at most 60.
// Otherwise it is broken: its items one a line, indented 4 columns deeper,
// each with a trailing comma (not in a macro's arguments; a block's
// statements one a line), except that a
// list of one item that is itself a block, a struct literal or a call
// (`f({`, `&[X {`, `&[f(`) keeps the item on the line of its delimiter and
// breaks the item instead. A
// method called on a broken group starts a line of its own.
//
// Every decision looks ahead at most a few lines of text, so the layout keeps
// a bounded number of tokens whatever the length of the expansion. Its
// indentation stops growing at 64 columns: deeper groups are laid out at that
// indentation, so lines stay bounded (and the text linear in the expansion)
// at any depth of nesting, where the formatter would give up on the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/print_token.hpp"
#include "source/text_sink.hpp"

namespace source {

// Where the text goes in a file.
struct Placement {
  std::size_t column = 0;   // the column its first character takes
  std::size_t indent = 0;   // the indentation of that line
  std::size_t reserve = 0;  // the width of what follows it on its last line
  // The right-hand side of an assignment (`let x = `, `const X: T = `): it
  // starts the next line, 4 columns deeper, when it fits there on one line
  // and not here. The blanks after the `=` are then the layout's to write:
  std::optional<std::string> gap = std::nullopt;
};

// What the spacing of a token depends on: the token before it.
struct LastToken {
  PrintToken::Kind kind;  // Close for a whole group
  std::string text;       // punctuation's and identifiers'
};

// How a group is laid out once it does not fit on one line.
enum class GroupShape : std::uint8_t {
  Block,   // `{ statements }`
  Struct,  // `Path { field: value }`
  Uses,    // `use a::{b, c}`
  List,    // `(arguments)`, `[items]`
  Macro,   // `name!(arguments)`, which takes no trailing comma
  Inline,  // broken inside its only item: `f({ ... })`
  Type,    // `[T]` after `as`: never broken, where a trailing comma would be an error
};

class FlatWriter;

class ReadableLayout {
 public:
  ReadableLayout(TextSink& out, const Placement& placement);
  ~ReadableLayout();
  ReadableLayout(const ReadableLayout&) = delete;
  ReadableLayout& operator=(const ReadableLayout&) = delete;

  void token(PrintToken token);
  // Lays out what still waits; groups still open are closed.
  void finish();

 private:
  // A group printed over lines (or inline), its items still coming.
  struct Frame {
    GroupShape shape;
    proc_macro::Delimiter delimiter;
    std::size_t outer;  // the indentation its close goes back to
    std::size_t inner;  // the indentation of its items
    std::size_t first_line;
    bool item_open = false;      // a broken group: the current item has begun
    bool comma_waiting = false;  // Inline: a comma, dropped if the group closes next
    std::optional<LastToken> last = std::nullopt;
    bool last_broken = false;  // the last token closed a group that took several lines
    bool in_type = false;      // after `as`, up to the next `,` or `;`

    static Frame make(GroupShape shape, proc_macro::Delimiter delimiter, std::size_t outer, std::size_t inner,
                      std::size_t first_line) {
      Frame frame{shape, delimiter, outer, inner, first_line};
      return frame;
    }
  };
  struct Pending;

  void hold_head(PrintToken token);
  void release_head(bool next_line);
  void place(PrintToken token);
  void pend(PrintToken token);
  void start_pending(PrintToken open);
  void decide(bool at_end);
  void open_broken(GroupShape shape, proc_macro::Delimiter delimiter);
  void close_frame();
  void write(std::string_view text);
  void newline(std::size_t indent);

  TextSink& out_;
  std::size_t reserve_;
  std::size_t column_;
  std::size_t line_indent_;
  std::size_t lines_ = 0;
  bool indent_waiting_ = false;  // a line begun whose indentation is not yet written
  std::vector<Frame> frames_;
  std::unique_ptr<Pending> pending_;
  // The right-hand side of an assignment, held until it is known whether it
  // fits on one line, with the blanks before it.
  std::optional<std::string> gap_;
  std::vector<PrintToken> head_;
  std::unique_ptr<FlatWriter> head_width_;
};

}  // namespace source
