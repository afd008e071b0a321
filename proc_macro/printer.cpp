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
#include "proc_macro/printer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace proc_macro {

namespace {

// ---------------------------------------------------------------------------
// The pretty printer.

constexpr std::int64_t margin = 78;
// A broken line never offers less room than this, however deep its indent.
constexpr std::int64_t min_space = 60;
// The blank of a forced break: wider than any line, so every box around it
// breaks.
constexpr std::int64_t infinite_blank = 0xffff;

struct Op {
  enum class Kind : std::uint8_t { Text, Break, Begin, End };
  Kind kind;
  bool consistent = false;  // Begin: every break of the box breaks once it does
  std::int32_t blank = 0;   // Break: spaces printed when it does not break
  std::int32_t offset = 0;  // Break: indent change of the next line; Begin: of the box
  std::string_view text;    // Text
};

// The width each operation needs on the current line: a text, its length; a
// break, its blank and everything up to the next break of the same box; a box,
// everything from its start to the next break after it. The scan stack holds
// the operations whose width is still open, as in Oppen's scanner.
std::vector<std::int64_t> measure(const std::vector<Op>& ops) {
  std::vector<std::int64_t> size(ops.size(), 0);
  std::vector<std::size_t> open;
  std::int64_t total = 0;

  // Closes the widths that the break at `total` ends: the previous break of
  // the same box, and every break and box of the boxes closed since.
  auto close_at_break = [&] {
    std::size_t depth = 0;
    while (!open.empty()) {
      std::size_t index = open.back();
      switch (ops[index].kind) {
        case Op::Kind::Begin:
          if (depth == 0) return;
          open.pop_back();
          size[index] += total;
          --depth;
          break;
        case Op::Kind::End:
          open.pop_back();
          ++depth;
          break;
        default:
          open.pop_back();
          size[index] += total;
          if (depth == 0) return;
          break;
      }
    }
  };

  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    switch (op.kind) {
      case Op::Kind::Text:
        size[i] = static_cast<std::int64_t>(op.text.size());
        total += size[i];
        break;
      case Op::Kind::Break:
        close_at_break();
        open.push_back(i);
        size[i] = -total;
        total += op.blank;
        break;
      case Op::Kind::Begin:
        open.push_back(i);
        size[i] = -total;
        break;
      case Op::Kind::End:
        open.push_back(i);
        break;
    }
  }
  // The end of the text closes everything still open.
  for (std::size_t index : open) {
    if (ops[index].kind != Op::Kind::End) size[index] += total;
  }
  return size;
}

std::string render(const std::vector<Op>& ops) {
  const std::vector<std::int64_t> size = measure(ops);

  struct Frame {
    bool fits;
    bool consistent;
    std::int64_t outer_indent;  // restored when the box ends
  };
  std::vector<Frame> frames;
  std::string out;
  std::int64_t space = margin;
  std::int64_t indent = 0;
  // Indentation is written only when text follows, so lines never end in blanks.
  std::int64_t pending = 0;

  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    switch (op.kind) {
      case Op::Kind::Begin:
        if (size[i] > space) {
          frames.push_back({false, op.consistent, indent});
          indent += op.offset;
        } else {
          frames.push_back({true, op.consistent, indent});
        }
        break;
      case Op::Kind::End:
        indent = frames.back().outer_indent;
        frames.pop_back();
        break;
      case Op::Kind::Break: {
        bool fits;
        if (frames.empty()) {
          fits = size[i] <= space;
        } else if (frames.back().fits) {
          fits = true;
        } else {
          fits = !frames.back().consistent && size[i] <= space;
        }
        if (fits) {
          pending += op.blank;
          space -= op.blank;
        } else {
          out += '\n';
          pending = indent + op.offset;
          space = std::max(margin - pending, min_space);
        }
        break;
      }
      case Op::Kind::Text:
        out.append(static_cast<std::size_t>(std::max<std::int64_t>(pending, 0)), ' ');
        pending = 0;
        out += op.text;
        space -= static_cast<std::int64_t>(op.text.size());
        break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Spacing rules.

// `_` and the strict and reserved keywords of edition 2021.
bool is_reserved_word(std::string_view word) {
  static constexpr std::array<std::string_view, 51> words = {
      "_",      "as",       "break",   "const",  "continue", "crate", "else",  "enum",    "extern",
      "false",  "fn",       "for",     "if",     "impl",     "in",    "let",   "loop",    "match",
      "mod",    "move",     "mut",     "pub",    "ref",      "return", "self", "Self",    "static",
      "struct", "super",    "trait",   "true",   "type",     "unsafe", "use",  "where",   "while",
      "async",  "await",    "dyn",     "abstract", "become", "box",   "do",    "final",   "macro",
      "override", "priv",   "typeof",  "unsized", "virtual", "yield"};
  return word == "try" || std::find(words.begin(), words.end(), word) != words.end();
}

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

class Layout {
 public:
  void text(std::string_view text) { ops_.push_back({Op::Kind::Text, false, 0, 0, text}); }
  void space() { ops_.push_back({Op::Kind::Break, false, 1, 0, {}}); }
  void forced_break() { ops_.push_back({Op::Kind::Break, false, infinite_blank, 0, {}}); }
  void break_with_offset(std::int32_t offset) { ops_.push_back({Op::Kind::Break, false, 1, offset, {}}); }
  void begin(bool consistent, std::int32_t offset) { ops_.push_back({Op::Kind::Begin, consistent, 0, offset, {}}); }
  void end() { ops_.push_back({Op::Kind::End, false, 0, 0, {}}); }

  std::string render() const { return proc_macro::render(ops_); }

 private:
  std::vector<Op> ops_;
};

constexpr std::int32_t brace_indent = 4;

std::string_view open_text(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Parenthesis: return "(";
    case Delimiter::Bracket: return "[";
    case Delimiter::Brace: return "{";
    case Delimiter::None: break;
  }
  return "";
}

std::string_view close_text(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Parenthesis: return ")";
    case Delimiter::Bracket: return "]";
    case Delimiter::Brace: return "}";
    case Delimiter::None: break;
  }
  return "";
}

// Lays out a balanced token sequence one token at a time: the open streams
// (the outermost first), each with the tree printed last in it, decide the
// separators, and the boxes open and close with the groups.
class TokenLayout {
 public:
  TokenLayout() { layout_.begin(false, 0); }

  // `empty`: the group's Close comes next.
  void open(const PrintToken& token, bool empty) {
    separate({PrintToken::Kind::Open, {}, token.delimiter});
    const bool spaced = token.delimiter == Delimiter::Brace && token.spacing == PrintSpacing::Alone && !empty;
    levels_.push_back({false, {PrintToken::Kind::Ident, {}}, token.delimiter, spaced});
    if (token.delimiter == Delimiter::Brace) {
      layout_.begin(true, brace_indent);
      layout_.text("{");
      if (spaced) layout_.space();
    } else {
      layout_.text(open_text(token.delimiter));
    }
    layout_.begin(false, 0);
  }

  // Ends the innermost group, which becomes the previous tree of the stream
  // around it. A close delimiter with no group open is ignored.
  void close(PrintSpacing spacing) {
    if (levels_.size() == 1) return;
    const Level done = levels_.back();
    levels_.pop_back();
    layout_.end();
    if (done.delimiter == Delimiter::Brace) {
      if (done.spaced && done.has_prev) layout_.break_with_offset(-brace_indent);
      layout_.text("}");
      layout_.end();
    } else {
      layout_.text(close_text(done.delimiter));
    }
    printed({PrintToken::Kind::Open, {}, done.delimiter, spacing});
  }

  void leaf(const PrintToken& token) {
    const TreeInfo tree{token.kind, token.text, Delimiter::None, token.spacing};
    separate(tree);
    layout_.text(token.text);
    if (token.kind == PrintToken::Kind::LineDocComment || token.kind == PrintToken::Kind::BlockDocComment) {
      layout_.forced_break();
    }
    printed(tree);
  }

  // Closes what an unbalanced sequence left open, so the boxes pair up.
  std::string finish() && {
    while (levels_.size() > 1) close(PrintSpacing::Alone);
    layout_.end();
    return layout_.render();
  }

 private:
  // An open stream: the previous tree printed in it, if any.
  struct Level {
    bool has_prev = false;
    TreeInfo prev{PrintToken::Kind::Ident, {}};
    Delimiter delimiter = Delimiter::None;
    bool spaced = false;  // a brace group whose `{` is followed by a space
  };

  // The separator before `next` in the innermost stream.
  void separate(const TreeInfo& next) {
    const Level& level = levels_.back();
    if (level.has_prev && space_between(level.prev, next)) layout_.space();
  }

  void printed(const TreeInfo& tree) {
    levels_.back().has_prev = true;
    levels_.back().prev = tree;
  }

  Layout layout_;
  std::vector<Level> levels_ = std::vector<Level>(1);
};

}  // namespace

std::string print_tokens(std::span<const PrintToken> tokens) {
  TokenLayout layout;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const PrintToken& token = tokens[i];
    switch (token.kind) {
      case PrintToken::Kind::Open:
        layout.open(token, i + 1 < tokens.size() && tokens[i + 1].kind == PrintToken::Kind::Close);
        break;
      case PrintToken::Kind::Close:
        layout.close(token.spacing);
        break;
      default:
        layout.leaf(token);
        break;
    }
  }
  return std::move(layout).finish();
}

namespace {

PrintSpacing print_spacing(Spacing spacing) {
  return spacing == Spacing::Joint ? PrintSpacing::Joint : PrintSpacing::Alone;
}

}  // namespace

std::vector<PrintToken> to_print_tokens(const TokenStream& stream) {
  std::vector<PrintToken> out;
  // The streams being walked, innermost last, with the position in each.
  struct Walk {
    std::span<const TokenTree> trees;
    std::size_t next;
    Delimiter delimiter;
  };
  std::vector<Walk> walks{{stream.trees(), 0, Delimiter::None}};

  while (!walks.empty()) {
    Walk& walk = walks.back();
    if (walk.next == walk.trees.size()) {
      Delimiter delimiter = walk.delimiter;
      walks.pop_back();
      if (!walks.empty()) out.push_back({PrintToken::Kind::Close, {}, delimiter, PrintSpacing::Alone});
      continue;
    }
    const TokenTree& tree = walk.trees[walk.next++];
    if (const Group* group = tree.as_group()) {
      out.push_back({PrintToken::Kind::Open, {}, group->delimiter(), PrintSpacing::Alone});
      walks.push_back({group->stream().trees(), 0, group->delimiter()});
    } else if (const Ident* ident = tree.as_ident()) {
      out.push_back({PrintToken::Kind::Ident, ident->to_string()});
    } else if (const Literal* literal = tree.as_literal()) {
      std::string_view text = literal->to_string();
      if (text.starts_with('-')) {
        out.push_back({PrintToken::Kind::Punct, "-", Delimiter::None, PrintSpacing::JointHidden});
        text.remove_prefix(1);
      }
      out.push_back({PrintToken::Kind::Literal, std::string(text)});
    } else if (const Punct* punct = tree.as_punct()) {
      // A Joint `'` before an identifier is a lifetime.
      if (punct->as_char() == '\'' && punct->spacing() == Spacing::Joint && walk.next < walk.trees.size()) {
        if (const Ident* name = walk.trees[walk.next].as_ident()) {
          out.push_back({PrintToken::Kind::Lifetime, "'" + name->to_string()});
          ++walk.next;
          continue;
        }
      }
      // Glue what follows a Joint character into one operator while it forms one.
      PrintToken op{PrintToken::Kind::Punct, punct->to_string(), Delimiter::None, print_spacing(punct->spacing())};
      Spacing spacing = punct->spacing();
      while (spacing == Spacing::Joint && walk.next < walk.trees.size()) {
        const Punct* following = walk.trees[walk.next].as_punct();
        if (following == nullptr || !glues(op.text, following->as_char())) break;
        op.text += following->as_char();
        spacing = following->spacing();
        ++walk.next;
      }
      op.spacing = print_spacing(spacing);
      out.push_back(std::move(op));
    }
  }
  return out;
}

std::string print_stream(const TokenStream& stream) {
  std::vector<PrintToken> tokens = to_print_tokens(stream);
  return print_tokens(tokens);
}

std::string print_group(const Group& group) {
  TokenStream stream;
  stream.push(group);
  return print_stream(stream);
}

// The token model's text forms. They live here, not in token_stream.cpp, so
// that the proc macro links the model without the printer.

std::string TokenStream::to_string() const { return print_stream(*this); }

std::string Group::to_string() const {
  if (const std::string* text = source_text()) return *text;
  return print_group(*this);
}

std::string TokenTree::to_string() const {
  if (const Group* group = as_group()) return group->to_string();
  if (const Ident* ident = as_ident()) return ident->to_string();
  if (const Punct* punct = as_punct()) return punct->to_string();
  return as_literal()->to_string();
}

}  // namespace proc_macro
