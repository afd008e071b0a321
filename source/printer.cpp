// The compiler's token-stream printer, reproduced exactly.
//
// Printing happens in two steps. The first walks the tokens and lays them out
// as a sequence of pretty-printer operations: text, breakable spaces, and
// boxes that group them. The second is an Oppen pretty printer with a margin
// of 78 columns that turns those operations into text, breaking lines where a
// box does not fit.
//
// Layout of a stream: its trees, with a breakable space between two trees
// where the spacing rules call for a space, all in an inconsistent box of
// indent 0. A parenthesis or bracket group is its open delimiter, its contents
// in such a box, then its close delimiter. A brace group is a consistent box
// of indent 4 holding `{`, a break, the contents' box, a break that goes back
// 4 columns, and `}`; the two breaks are there only when the contents are not
// empty and the `{` has Alone spacing (the compiler gives the outermost group
// of a macro's input Alone delimiters; nested ones keep their source spacing,
// so `{a}` inside a group prints as written). A none-delimited group is its
// contents' box alone. A doc comment is followed by a forced line break.
#include "source/printer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "source/readable_layout.hpp"

namespace source {

using proc_macro::TokenStream;
using proc_macro::TokenTree;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Punct;
using proc_macro::Delimiter;
using proc_macro::Spacing;

// A named namespace rather than an anonymous one: StreamPrinter::State, a
// member of a class with external linkage, holds a tokenizer and a layout.
namespace printing {

// ---------------------------------------------------------------------------
// The pretty printer.

constexpr std::int64_t margin = 78;
// A broken line never offers less room than this, however deep its indent.
constexpr std::int64_t min_space = 60;
// The blank of a forced break: wider than any line, so every box around it
// breaks.
constexpr std::int32_t infinite_blank = 0xffff;
// The size given to an operation once what follows it no longer fits the
// line: larger than any room a line offers.
constexpr std::int64_t size_infinity = 0xffff;

struct Op {
  enum class Kind : std::uint8_t { Text, Break, Begin, End };
  Kind kind;
  bool consistent = false;  // Begin: every break of the box breaks once it does
  std::int32_t blank = 0;   // Break: spaces printed when it does not break
  std::int32_t offset = 0;  // Break: indent change of the next line; Begin: of the box
  std::string text;         // Text
};

// Oppen's pretty printer, streaming. Each operation needs to know the width
// it takes on the current line: a text, its length; a break, its blank and
// everything up to the next break of the same box; a box, everything from
// its start to the next break after it. Operations wait in a queue until
// their width is known (the scan stack holds those still open), or until
// what follows them is already wider than the room left on the line, which
// decides them as well. Either way the queue never holds much more than a
// line of text.
class PrettyPrinter {
 public:
  explicit PrettyPrinter(TextSink& out) : out_(out) {}

  void begin(bool consistent, std::int32_t offset) {
    if (scan_.empty()) reset();
    scan_.push_back(enqueue({Op::Kind::Begin, consistent, 0, offset, {}}, -right_total_));
  }

  void end() {
    if (scan_.empty()) {
      print_end();
    } else {
      scan_.push_back(enqueue({Op::Kind::End, false, 0, 0, {}}, -1));
    }
  }

  void brk(std::int32_t blank, std::int32_t offset) {
    if (scan_.empty()) {
      reset();
    } else {
      close_at_break();
    }
    scan_.push_back(enqueue({Op::Kind::Break, false, blank, offset, {}}, -right_total_));
    right_total_ += blank;
  }

  void text(std::string text) {
    if (scan_.empty()) {
      print_text(text);
      return;
    }
    const auto length = static_cast<std::int64_t>(text.size());
    enqueue({Op::Kind::Text, false, 0, 0, std::move(text)}, length);
    right_total_ += length;
    decide_overflowing();
  }

  // The end of the text closes everything still open.
  void finish() {
    while (!scan_.empty()) {
      Entry& entry = at(scan_.back());
      entry.size = entry.op.kind == Op::Kind::End ? 1 : entry.size + right_total_;
      scan_.pop_back();
    }
    print_known();
  }

 private:
  struct Entry {
    Op op;
    std::int64_t size;  // negative while open: minus the total where the operation began
  };

  std::size_t enqueue(Op op, std::int64_t size) {
    queue_.push_back({std::move(op), size});
    return first_ + queue_.size() - 1;
  }
  Entry& at(std::size_t index) { return queue_[index - first_]; }

  // Nothing waits: the totals start again.
  void reset() {
    left_total_ = right_total_ = 1;
    first_ += queue_.size();
    queue_.clear();
  }

  // Closes the widths that a break ends: the previous break of the same box,
  // and every break and box of the boxes closed since.
  void close_at_break() {
    std::size_t depth = 0;
    while (!scan_.empty()) {
      Entry& entry = at(scan_.back());
      switch (entry.op.kind) {
        case Op::Kind::Begin:
          if (depth == 0) return;
          scan_.pop_back();
          entry.size += right_total_;
          --depth;
          break;
        case Op::Kind::End:
          scan_.pop_back();
          entry.size = 1;
          ++depth;
          break;
        default:
          scan_.pop_back();
          entry.size += right_total_;
          if (depth == 0) return;
          break;
      }
    }
  }

  // While the queued text is wider than the room left, the first operation
  // cannot fit either: if it is still open it is decided as too wide, and
  // whatever is decided is printed.
  void decide_overflowing() {
    while (right_total_ - left_total_ > space_) {
      if (!scan_.empty() && scan_.front() == first_) {
        scan_.pop_front();
        queue_.front().size = size_infinity;
      }
      print_known();
      if (queue_.empty()) break;
    }
  }

  // Prints the operations at the front of the queue whose widths are known.
  void print_known() {
    while (!queue_.empty() && queue_.front().size >= 0) {
      Entry entry = std::move(queue_.front());
      queue_.pop_front();
      ++first_;
      switch (entry.op.kind) {
        case Op::Kind::Text:
          left_total_ += static_cast<std::int64_t>(entry.op.text.size());
          print_text(entry.op.text);
          break;
        case Op::Kind::Break:
          left_total_ += entry.op.blank;
          print_break(entry.op, entry.size);
          break;
        case Op::Kind::Begin: print_begin(entry.op, entry.size); break;
        case Op::Kind::End: print_end(); break;
      }
    }
  }

  void print_begin(const Op& op, std::int64_t size) {
    if (size > space_) {
      frames_.push_back({false, op.consistent, indent_});
      indent_ += op.offset;
    } else {
      frames_.push_back({true, op.consistent, indent_});
    }
  }

  void print_end() {
    indent_ = frames_.back().outer_indent;
    frames_.pop_back();
  }

  void print_break(const Op& op, std::int64_t size) {
    bool fits;
    if (frames_.empty()) {
      fits = size <= space_;
    } else if (frames_.back().fits) {
      fits = true;
    } else {
      fits = !frames_.back().consistent && size <= space_;
    }
    if (fits) {
      pending_ += op.blank;
      space_ -= op.blank;
    } else {
      out_.write("\n");
      pending_ = indent_ + op.offset;
      space_ = std::max(margin - pending_, min_space);
    }
  }

  // Indentation is written only when text follows, so lines never end in blanks.
  void print_text(std::string_view text) {
    write_spaces(out_, static_cast<std::size_t>(std::max<std::int64_t>(pending_, 0)));
    pending_ = 0;
    out_.write(text);
    space_ -= static_cast<std::int64_t>(text.size());
  }

  // Scanning: the queue, whose first entry has the index `first_`, and the
  // indexes of its entries whose widths are still open, oldest first.
  std::deque<Entry> queue_;
  std::size_t first_ = 0;
  std::deque<std::size_t> scan_;
  std::int64_t left_total_ = 1;   // the width of everything printed
  std::int64_t right_total_ = 1;  // the width of everything queued or printed

  // Printing.
  struct Frame {
    bool fits;
    bool consistent;
    std::int64_t outer_indent;  // restored when the box ends
  };
  std::vector<Frame> frames_;
  TextSink& out_;
  std::int64_t space_ = margin;
  std::int64_t indent_ = 0;
  std::int64_t pending_ = 0;
};

// ---------------------------------------------------------------------------
// Spacing rules.

// What the spacing rules need to know of a printed tree.
struct TreeInfo {
  PrintToken::Kind kind;  // Open stands for a whole group
  std::string_view text;
  Delimiter delimiter = Delimiter::None;
  PrintSpacing spacing = PrintSpacing::Alone;
};

bool is_punct(const TreeInfo& tree) { return tree.kind == PrintToken::Kind::Punct; }
bool is_punct(const TreeInfo& tree, std::string_view text) { return is_punct(tree) && tree.text == text; }
bool is_group(const TreeInfo& tree, Delimiter delimiter) {
  return tree.kind == PrintToken::Kind::Open && tree.delimiter == delimiter;
}

// Whether a space goes between two consecutive trees of a stream.
bool space_between(const TreeInfo& prev, const TreeInfo& next) {
  if (prev.spacing != PrintSpacing::Alone) return false;
  // A line doc comment ends with a line break instead.
  if (prev.kind == PrintToken::Kind::LineDocComment) return false;
  // `x.y`, `.0`
  if (is_punct(prev, ".") && !is_punct(next)) return false;
  // `$name`
  if (is_punct(prev, "$") && next.kind == PrintToken::Kind::Ident) return false;
  // `x,`, `x;`, `x.`
  if (!is_punct(prev) && (is_punct(next, ",") || is_punct(next, ";") || is_punct(next, "."))) return false;
  if (prev.kind == PrintToken::Kind::Ident) {
    std::string_view word = prev.text;
    bool plain = !is_reserved_word(word) || word.starts_with("r#");
    // `f(x)`, `fn(x)`, but `if (x)`
    if (is_group(next, Delimiter::Parenthesis) && (plain || word == "fn" || word == "Self" || word == "pub")) {
      return false;
    }
    // `name!`, but `if !x`
    if (is_punct(next, "!") && plain) return false;
  }
  // `#[attr]`
  if (is_punct(prev, "#") && is_group(next, Delimiter::Bracket)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Layout.

constexpr std::int32_t brace_indent = 4;

// Lays out a balanced token sequence one token at a time: the open streams
// (the outermost first), each with the tree printed last in it, decide the
// separators, and the boxes open and close with the groups. An Open waits
// for the next token, which tells whether its group is empty.
class TokenLayout {
 public:
  explicit TokenLayout(TextSink& out) : printer_(out) { printer_.begin(false, 0); }

  void token(PrintToken token) {
    if (waiting_open_) {
      const bool empty = token.kind == PrintToken::Kind::Close;
      open(*waiting_open_, empty);
      waiting_open_.reset();
    }
    switch (token.kind) {
      case PrintToken::Kind::Open: waiting_open_ = {token.delimiter, token.spacing}; break;
      case PrintToken::Kind::Close: close(token.spacing); break;
      default: leaf(std::move(token)); break;
    }
  }

  // Closes what an unbalanced sequence left open, so the boxes pair up.
  void finish() {
    if (waiting_open_) open(*waiting_open_, false);
    while (levels_.size() > 1) close(PrintSpacing::Alone);
    printer_.end();
    printer_.finish();
  }

 private:
  // What the spacing rules need of the tree printed last in a stream: its
  // text only where a rule looks at it (punctuation, identifiers).
  struct Previous {
    PrintToken::Kind kind = PrintToken::Kind::Ident;
    std::string text;
    Delimiter delimiter = Delimiter::None;
    PrintSpacing spacing = PrintSpacing::Alone;

    TreeInfo info() const { return {kind, text, delimiter, spacing}; }
  };

  // An open stream: the previous tree printed in it, if any.
  struct Level {
    bool has_prev = false;
    Previous prev;
    Delimiter delimiter = Delimiter::None;
    bool spaced = false;  // a brace group whose `{` is followed by a space
  };

  // An Open, its group's delimiter and the spacing after it.
  struct OpenToken {
    Delimiter delimiter;
    PrintSpacing spacing;
  };

  // `empty`: the group's Close comes next.
  void open(const OpenToken& token, bool empty) {
    separate({PrintToken::Kind::Open, {}, token.delimiter});
    const bool spaced = token.delimiter == Delimiter::Brace && token.spacing == PrintSpacing::Alone && !empty;
    levels_.push_back({false, {}, token.delimiter, spaced});
    if (token.delimiter == Delimiter::Brace) {
      printer_.begin(true, brace_indent);
      printer_.text("{");
      if (spaced) printer_.brk(1, 0);
    } else {
      printer_.text(std::string(open_text(token.delimiter)));
    }
    printer_.begin(false, 0);
  }

  // Ends the innermost group, which becomes the previous tree of the stream
  // around it. A close delimiter with no group open is ignored.
  void close(PrintSpacing spacing) {
    if (levels_.size() == 1) return;
    const bool spaced = levels_.back().spaced && levels_.back().has_prev;
    const Delimiter delimiter = levels_.back().delimiter;
    levels_.pop_back();
    printer_.end();
    if (delimiter == Delimiter::Brace) {
      if (spaced) printer_.brk(1, -brace_indent);
      printer_.text("}");
      printer_.end();
    } else {
      printer_.text(std::string(close_text(delimiter)));
    }
    printed({PrintToken::Kind::Open, {}, delimiter, spacing});
  }

  void leaf(PrintToken token) {
    const bool doc_comment =
        token.kind == PrintToken::Kind::LineDocComment || token.kind == PrintToken::Kind::BlockDocComment;
    Previous tree{token.kind, {}, Delimiter::None, token.spacing};
    if (token.kind == PrintToken::Kind::Punct || token.kind == PrintToken::Kind::Ident) tree.text = token.text;
    separate(tree.info());
    printer_.text(std::move(token.text));
    if (doc_comment) printer_.brk(infinite_blank, 0);
    printed(std::move(tree));
  }

  // The separator before `next` in the innermost stream.
  void separate(const TreeInfo& next) {
    const Level& level = levels_.back();
    if (level.has_prev && space_between(level.prev.info(), next)) printer_.brk(1, 0);
  }

  void printed(Previous tree) {
    levels_.back().has_prev = true;
    levels_.back().prev = std::move(tree);
  }

  PrettyPrinter printer_;
  std::vector<Level> levels_ = std::vector<Level>(1);
  std::optional<OpenToken> waiting_open_;
};

}  // namespace printing

void write_spaces(TextSink& out, std::size_t count) {
  static constexpr std::string_view spaces = "                                                                ";
  for (; count > spaces.size(); count -= spaces.size()) out.write(spaces);
  out.write(spaces.substr(0, count));
}

std::string print_tokens(std::span<const PrintToken> tokens) {
  StringSink out;
  printing::TokenLayout layout(out);
  for (const PrintToken& token : tokens) layout.token(token);
  layout.finish();
  return std::move(out.text);
}

std::vector<PrintToken> to_print_tokens(const TokenStream& stream) {
  std::vector<PrintToken> out;
  PrintTokenizer tokenizer(out);
  for (const TokenTree& tree : stream) tokenizer.tree(tree);
  tokenizer.finish();
  return out;
}

// Model trees to tokens, tokens to the layout, as they come.
struct StreamPrinter::State {
  StringSink collected;  // the text, when no sink is given
  std::vector<PrintToken> tokens;  // made and not yet laid out
  PrintTokenizer tokenizer{tokens};
  std::optional<printing::TokenLayout> compiler;
  std::optional<ReadableLayout> readable;

  void drain() {
    for (PrintToken& token : tokens) {
      if (compiler) {
        compiler->token(std::move(token));
      } else {
        readable->token(std::move(token));
      }
    }
    tokens.clear();
  }
  void tree(const TokenTree& tree) {
    tokenizer.tree(tree);
    drain();
  }
};

std::string print_stream(const TokenStream& stream) {
  StreamPrinter printer;
  for (const TokenTree& tree : stream) printer.state_->tree(tree);
  return std::move(printer).finish();
}

std::string print_group(const Group& group) {
  StreamPrinter printer;
  printer.state_->tree(group);
  return std::move(printer).finish();
}

StreamPrinter::StreamPrinter() : state_(std::make_unique<State>()) { state_->compiler.emplace(state_->collected); }

StreamPrinter::StreamPrinter(TextSink& out) : state_(std::make_unique<State>()) { state_->compiler.emplace(out); }

StreamPrinter::StreamPrinter(TextSink& out, const Placement& placement) : state_(std::make_unique<State>()) {
  state_->readable.emplace(out, placement);
}

StreamPrinter::~StreamPrinter() = default;

void StreamPrinter::push(TokenTree tree) { state_->tree(tree); }

void StreamPrinter::open(Delimiter delimiter) {
  state_->tokenizer.open(delimiter);
  state_->drain();
}

void StreamPrinter::close() {
  state_->tokenizer.close();
  state_->drain();
}

std::string StreamPrinter::finish() && {
  state_->tokenizer.finish();
  state_->drain();
  if (state_->compiler) {
    state_->compiler->finish();
  } else {
    state_->readable->finish();
  }
  return std::move(state_->collected.text);
}

std::string to_string(const TokenStream& stream) { return print_stream(stream); }

std::string to_string(const Group& group) {
  if (const proc_macro::Text* text = group.source_text()) return std::string(*text);
  return print_group(group);
}

std::string to_string(const TokenTree& tree) {
  if (const Group* group = tree.as_group()) return to_string(*group);
  if (const Ident* ident = tree.as_ident()) return std::string(ident->to_string());
  if (const Punct* punct = tree.as_punct()) return std::string(punct->to_string());
  return std::string(tree.as_literal()->to_string());
}

}  // namespace source
