#include "source/readable_layout.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace source {

using proc_macro::Delimiter;

namespace readable {

constexpr std::size_t max_width = 100;
constexpr std::size_t indent_step = 4;
constexpr std::size_t max_indent = 64;
// How far past the end of the line a group is read to learn whether it is
// a list of one item (which breaks inline) or of several.
constexpr std::size_t lookahead = 1000;

bool is_punct(const PrintToken& token, std::string_view text) {
  return token.kind == PrintToken::Kind::Punct && token.text == text;
}
bool is_punct(const LastToken& token, std::string_view text) {
  return token.kind == PrintToken::Kind::Punct && token.text == text;
}
bool is_open(const PrintToken& token, Delimiter delimiter) {
  return token.kind == PrintToken::Kind::Open && token.delimiter == delimiter;
}
bool is_keyword(const LastToken& token) {
  return token.kind == PrintToken::Kind::Ident && is_reserved_word(token.text);
}

LastToken last_of(const PrintToken& token) {
  const bool keeps_text = token.kind == PrintToken::Kind::Punct || token.kind == PrintToken::Kind::Ident;
  return {token.kind, keeps_text ? token.text : std::string()};
}

// The shape of a group that opens after `last`: a brace after a name is a
// struct literal, after `::` a list of imports, anywhere else a block.
GroupShape shape_after(const std::optional<LastToken>& last, Delimiter delimiter) {
  if (delimiter == Delimiter::Parenthesis && last && is_punct(*last, "!")) return GroupShape::Macro;
  if (delimiter != Delimiter::Brace) return GroupShape::List;
  if (last && is_punct(*last, "::")) return GroupShape::Uses;
  if (last && last->kind == PrintToken::Kind::Ident && !is_keyword(*last)) return GroupShape::Struct;
  return GroupShape::Block;
}

bool is_list(GroupShape shape) { return shape == GroupShape::List || shape == GroupShape::Macro; }

// The widest a group's contents may be and stay on one line; a list of one
// item may take the whole line.
std::size_t width_limit(GroupShape shape, bool several) {
  if (shape == GroupShape::Struct) return 18;
  if (is_list(shape) && several) return 60;
  return max_width;
}

// Whether a space goes between `last` and `next` on a line. A group's own
// delimiters decide the spaces inside it.
bool space_between(const std::optional<LastToken>& last, const PrintToken& next) {
  if (!last || last->kind == PrintToken::Kind::Open || next.kind == PrintToken::Kind::Close) return false;
  if (next.kind == PrintToken::Kind::Punct) {
    const std::string_view t = next.text;
    // In an expansion `<` and `>` only ever delimit generic arguments.
    if (t == "," || t == ";" || t == "." || t == ":" || t == "?" || t == ">") return false;
    // `a::b`, but `use ::a` and `= ::a`
    if (t == "::") return is_keyword(*last) || is_punct(*last, "=");
    // `name!`
    if (t == "!" && last->kind == PrintToken::Kind::Ident && !is_keyword(*last)) return false;
  }
  if (last->kind == PrintToken::Kind::Punct) {
    const std::string_view t = last->text;
    // In an expansion `&` and `-` are always prefixes, `!` follows a macro's name.
    return !(t == "::" || t == "." || t == "&" || t == "-" || t == "!" || t == "#" || t == "$" || t == "<");
  }
  if (next.kind == PrintToken::Kind::Open && next.delimiter != Delimiter::Brace) {
    // `f(x)`, `x[0]`, but `as (x)`
    if (last->kind == PrintToken::Kind::Ident) return is_keyword(*last) && last->text != "Self";
    return last->kind != PrintToken::Kind::Close;
  }
  return true;
}

// The columns `text` takes: one per character.
std::size_t width_of(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

}  // namespace readable

// Writes tokens on one line: no trailing commas, `{ a }` spaced, imports
// with the glob last. It also tells whether the text may stay on one line
// (no statements in a block, no group wider than its limit). `last` is the
// token before the first, which tells what a group opened first is.
class FlatWriter {
 public:
  FlatWriter(TextSink* out, std::optional<LastToken> last) : out_(out) {
    levels_.emplace_back().last = std::move(last);
  }

  void token(const PrintToken& token) {
    Level& level = levels_.back();
    if (level.uses) {
      level.uses->push_back(token);
      if (token.kind == PrintToken::Kind::Open) ++level.uses_depth;
      if (token.kind != PrintToken::Kind::Close || level.uses_depth-- > 0) return;
      level.uses->pop_back();
      write_uses(*level.uses);
      level.uses.reset();
    }
    if (level.comma) {
      level.comma = false;
      if (token.kind != PrintToken::Kind::Close) {
        emit(",", {PrintToken::Kind::Punct, ","});
        level.several = true;
      }
    }
    if (token.kind == PrintToken::Kind::Close) return close();
    if (level.brace_space) {
      level.brace_space = false;
      put(" ");
    }
    if (readable::is_punct(token, ",")) {
      levels_.back().comma = true;
      return;
    }
    if (readable::is_punct(token, ";") && level.shape == GroupShape::Block) breaks_ = true;
    // The space before the first token is its caller's.
    if (!first_ && readable::space_between(level.last, token)) put(" ");
    first_ = false;
    if (token.kind == PrintToken::Kind::Open) return open(token);
    emit(token.text, readable::last_of(token));
  }

  std::size_t width() const { return width_; }
  bool breaks() const { return breaks_; }

 private:
  struct Level {
    GroupShape shape = GroupShape::Block;
    std::size_t start = 0;  // the width written before its contents
    std::optional<LastToken> last;
    Delimiter delimiter = Delimiter::None;
    bool comma = false;
    bool several = false;  // an item after a comma
    bool brace_space = false;  // `{` written, its space waits for contents
    std::optional<std::vector<PrintToken>> uses;  // a list of imports, held to be sorted
    std::size_t uses_depth = 0;
  };

  void open(const PrintToken& token) {
    const GroupShape shape = readable::shape_after(levels_.back().last, token.delimiter);
    put(open_text(token.delimiter));
    Level& level = levels_.emplace_back();
    level.shape = shape;
    level.start = width_;
    level.delimiter = token.delimiter;
    if (shape == GroupShape::Uses) {
      level.uses.emplace();
    } else if (token.delimiter == Delimiter::Brace) {
      level.brace_space = true;
    }
  }

  void close() {
    if (levels_.size() == 1) return;
    const Level level = std::move(levels_.back());
    levels_.pop_back();
    // Struct fields are measured without the spaces inside the braces.
    const bool spaced = level.delimiter == Delimiter::Brace && level.shape != GroupShape::Uses && level.last;
    const std::size_t contents = width_ - level.start - (spaced ? 1 : 0);
    if (contents > readable::width_limit(level.shape, level.several)) breaks_ = true;
    if (spaced) put(" ");
    emit(close_text(level.delimiter), {PrintToken::Kind::Close, {}});
  }

  // `{b::*, *}`: the items of a list of imports, globs last, as the formatter sorts them.
  void write_uses(const std::vector<PrintToken>& tokens) {
    std::vector<std::string> named, globs;
    std::size_t depth = 0;
    std::vector<PrintToken> item;
    auto flush = [&] {
      if (item.empty()) return;
      StringSink text;
      FlatWriter writer(&text, std::nullopt);
      for (const PrintToken& t : item) writer.token(t);
      (item.size() == 1 && readable::is_punct(item[0], "*") ? globs : named).push_back(std::move(text.text));
      item.clear();
    };
    for (const PrintToken& t : tokens) {
      if (t.kind == PrintToken::Kind::Open) ++depth;
      if (t.kind == PrintToken::Kind::Close) --depth;
      if (depth == 0 && readable::is_punct(t, ",")) {
        flush();
      } else {
        item.push_back(t);
      }
    }
    flush();
    named.insert(named.end(), globs.begin(), globs.end());
    for (std::size_t i = 0; i < named.size(); ++i) {
      if (i > 0) put(", ");
      put(named[i]);
    }
    levels_.back().last = LastToken{PrintToken::Kind::Punct, "*"};
  }

  void emit(std::string_view text, LastToken last) {
    put(text);
    levels_.back().last = std::move(last);
  }

  void put(std::string_view text) {
    width_ += readable::width_of(text);
    if (out_ != nullptr) out_->write(text);
  }

  TextSink* out_;
  std::vector<Level> levels_;
  std::size_t width_ = 0;
  bool breaks_ = false;
  bool first_ = true;
};

// A group read ahead: its tokens from its Open, then those after its Close
// up to the next place a line may end, until it is known whether it fits on
// the line.
struct ReadableLayout::Pending {
  std::vector<PrintToken> tokens;
  GroupShape shape;
  std::size_t room;  // the columns left on the line where its Open goes
  FlatWriter writer{nullptr, std::nullopt};
  std::size_t depth = 0;      // groups open in it, its own included
  std::size_t group_end = 0;  // the group's own tokens, once it is closed
  bool comma = false;         // a comma at its top level, maybe a trailing one
  bool several = false;       // an item after such a comma
  bool first_nests = false;   // its first item holds a block, a struct literal or a call
  std::size_t ending = 0;     // the width of the `,` or `;` after it
};

ReadableLayout::ReadableLayout(TextSink& out, const Placement& placement)
    : out_(out),
      reserve_(placement.reserve),
      column_(placement.column),
      line_indent_(placement.indent),
      gap_(placement.gap) {
  frames_.push_back(Frame::make(GroupShape::Inline, Delimiter::None, line_indent_, line_indent_, 0));
  if (gap_) head_width_ = std::make_unique<FlatWriter>(nullptr, std::nullopt);
}

ReadableLayout::~ReadableLayout() = default;

void ReadableLayout::token(PrintToken token) {
  // An invisible group prints its contents alone.
  if ((token.kind == PrintToken::Kind::Open || token.kind == PrintToken::Kind::Close) &&
      token.delimiter == Delimiter::None) {
    return;
  }
  if (head_width_) {
    hold_head(std::move(token));
  } else if (pending_) {
    pend(std::move(token));
  } else {
    place(std::move(token));
  }
}

void ReadableLayout::finish() {
  if (head_width_) {
    const std::size_t width = head_width_->width() + reserve_;
    release_head(readable::max_width < column_ + width);
  }
  if (pending_) decide(true);
  while (frames_.size() > 1) close_frame();
  Frame& top = frames_.back();
  if (top.comma_waiting) write(",");
  top.comma_waiting = false;
}

// A token of an assignment's right-hand side while it may still fit on
// the next line.
void ReadableLayout::hold_head(PrintToken token) {
  head_width_->token(token);
  head_.push_back(std::move(token));
  const std::size_t next_line = line_indent_ + readable::indent_step;
  if (head_width_->breaks() || next_line + head_width_->width() + reserve_ > readable::max_width) release_head(false);
}

// Lays the right-hand side out after its blanks, or on the next line.
void ReadableLayout::release_head(bool next_line) {
  head_width_.reset();
  if (next_line) {
    newline(line_indent_ + readable::indent_step);
  } else {
    column_ -= readable::width_of(*gap_);  // the placement's column is after the blanks
    write(*gap_);
  }
  std::vector<PrintToken> held = std::move(head_);
  for (PrintToken& held_token : held) token(std::move(held_token));
}

// A token of the open frame, when nothing is read ahead.
void ReadableLayout::place(PrintToken token) {
  Frame& frame = frames_.back();
  if (token.kind == PrintToken::Kind::Close) return close_frame();
  if (frame.comma_waiting) {
    frame.comma_waiting = false;
    write(",");
    frame.last = LastToken{PrintToken::Kind::Punct, ","};
  }
  const bool broken = frame.shape != GroupShape::Inline;
  if (!broken && readable::is_punct(token, ",")) {
    frame.comma_waiting = true;
    return;
  }
  if (broken && !frame.item_open) {
    newline(frame.inner);
    frame.item_open = true;
    frame.last.reset();
  } else if (readable::is_punct(token, ".") && frame.last_broken) {
    newline(line_indent_);  // a method called on a broken group
  } else if (readable::space_between(frame.last, token)) {
    write(" ");
  }
  if (token.kind == PrintToken::Kind::Open) return start_pending(std::move(token));
  write(token.text);
  frame.last = readable::last_of(token);
  frame.last_broken = false;
  if (token.kind == PrintToken::Kind::Ident && token.text == "as") frame.in_type = true;
  if (readable::is_punct(token, ",") || readable::is_punct(token, ";")) frame.in_type = false;
  const bool ends_item = frame.shape == GroupShape::Block ? readable::is_punct(token, ";")
                                                          : readable::is_punct(token, ",");
  if (broken && ends_item) frame.item_open = false;
}

void ReadableLayout::start_pending(PrintToken open) {
  pending_ = std::make_unique<Pending>();
  Pending& p = *pending_;
  p.shape = frames_.back().in_type ? GroupShape::Type : readable::shape_after(frames_.back().last, open.delimiter);
  p.room = readable::max_width > column_ ? readable::max_width - column_ : 0;
  p.depth = 1;
  p.writer = FlatWriter(nullptr, frames_.back().last);
  p.writer.token(open);
  p.tokens.push_back(std::move(open));
}

// A token read ahead; decides the group once its fit is known.
void ReadableLayout::pend(PrintToken token) {
  Pending& p = *pending_;
  if (p.group_end == 0) {
    const bool top = p.depth == 1;
    if (token.kind == PrintToken::Kind::Close) --p.depth;
    if (top && token.kind != PrintToken::Kind::Close) {
      if (readable::is_punct(token, ",")) {
        p.comma = true;
      } else if (p.comma) {
        p.several = true;
      } else if (token.kind == PrintToken::Kind::Open && token.delimiter != Delimiter::Bracket) {
        p.first_nests = true;
      }
    }
    if (token.kind == PrintToken::Kind::Open) ++p.depth;
    p.writer.token(token);
    p.tokens.push_back(std::move(token));
    if (p.depth == 0) p.group_end = p.tokens.size();
  } else {
    const bool ends = token.kind == PrintToken::Kind::Close || readable::is_punct(token, ",") ||
                      readable::is_punct(token, ";");
    if (ends) {
      p.ending = token.kind == PrintToken::Kind::Close ? 0 : 1;
      p.tokens.push_back(std::move(token));
      return decide(false);
    }
    p.writer.token(token);
    p.tokens.push_back(std::move(token));
  }
  // Too wide already: a list of one nesting item reads on to learn that it is one.
  const bool undecided_single = p.group_end == 0 && readable::is_list(p.shape) && p.first_nests && !p.several;
  const bool waits = undecided_single || p.shape == GroupShape::Type;
  const std::size_t limit = waits ? std::max(p.room, readable::lookahead) : p.room;
  if ((p.writer.breaks() && !waits) || p.writer.width() > limit) decide(false);
}

// Lays the group read ahead out, flat or broken, then hands what followed it
// on to the layout again.
void ReadableLayout::decide(bool at_end) {
  std::unique_ptr<Pending> p = std::move(pending_);
  const bool closed = p->group_end != 0;
  const std::size_t end = closed ? p->group_end : p->tokens.size();
  const std::size_t width = p->writer.width() + p->ending + (at_end ? reserve_ : 0);
  if (closed && (p->shape == GroupShape::Type || (!p->writer.breaks() && width <= p->room))) {
    StringSink text;
    FlatWriter writer(&text, frames_.back().last);
    for (std::size_t i = 0; i < end; ++i) writer.token(p->tokens[i]);
    write(text.text);
    Frame& frame = frames_.back();
    frame.last = LastToken{PrintToken::Kind::Close, {}};
    frame.last_broken = false;
  } else {
    const Delimiter delimiter = p->tokens.front().delimiter;
    const bool single = closed && !p->several;
    const bool inline_item = readable::is_list(p->shape) && p->first_nests &&
                             (single || (p->tokens.size() > 1 && readable::is_open(p->tokens[1], Delimiter::Brace)));
    open_broken(inline_item ? GroupShape::Inline : p->shape, delimiter);
    for (std::size_t i = 1; i < end; ++i) token(std::move(p->tokens[i]));
  }
  for (std::size_t i = end; i < p->tokens.size(); ++i) token(std::move(p->tokens[i]));
  if (at_end && pending_) decide(true);
}

void ReadableLayout::open_broken(GroupShape shape, Delimiter delimiter) {
  write(open_text(delimiter));
  const std::size_t inner = line_indent_ + readable::indent_step <= readable::max_indent
                                ? line_indent_ + readable::indent_step
                                : std::max(line_indent_, readable::max_indent);
  frames_.push_back(Frame::make(shape, delimiter, line_indent_, inner, lines_));
}

void ReadableLayout::close_frame() {
  if (frames_.size() == 1) return;
  const Frame frame = std::move(frames_.back());
  frames_.pop_back();
  if (frame.shape == GroupShape::Inline) {
    write(close_text(frame.delimiter));
  } else {
    if (frame.item_open && frame.shape != GroupShape::Block && frame.shape != GroupShape::Macro) write(",");
    newline(frame.outer);
    write(close_text(frame.delimiter));
  }
  Frame& outer = frames_.back();
  outer.last = LastToken{PrintToken::Kind::Close, {}};
  outer.last_broken = lines_ != frame.first_line;
}

void ReadableLayout::write(std::string_view text) {
  if (text.empty()) return;
  if (indent_waiting_) {
    write_spaces(out_, line_indent_);
    indent_waiting_ = false;
  }
  out_.write(text);
  column_ += readable::width_of(text);
}

void ReadableLayout::newline(std::size_t indent) {
  out_.write("\n");
  ++lines_;
  line_indent_ = indent;
  column_ = indent;
  indent_waiting_ = true;
}

}  // namespace source
