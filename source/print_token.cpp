/*
 * Rebuilds the printer's tokens from model trees, appending them to `out_` in source order. At
 * most one operator is held back in `waiting_`, since the next tree may still extend it or turn it
 * into a lifetime. Whatever cannot join it flushes it first, which keeps the order. The operator
 * can outlive a call to `tree`, so the output is complete only after `finish`.
 */
#include "source/print_token.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "proc_macro/tree_walk.hpp"

namespace source {

using proc_macro::Delimiter;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Punct;
using proc_macro::Spacing;
using proc_macro::TokenTree;

namespace {

// `JointHidden` never comes from here; `leaf` sets it itself for the minus of a negative literal.
PrintSpacing print_spacing(Spacing spacing) {
  return spacing == Spacing::Joint ? PrintSpacing::Joint : PrintSpacing::Alone;
}

}  // namespace

// The walk visits nested groups without recursion here: `enter` descends into the group just
// opened, and its end step later emits the matching Close.
void PrintTokenizer::tree(const TokenTree& tree) {
  proc_macro::TreeWalk walk(std::span(&tree, 1));
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) {
      close();
    } else if (const Group* group = step->tree->as_group()) {
      open(group->delimiter());
      walk.enter();
    } else {
      leaf(*step->tree);
    }
  }
}

void PrintTokenizer::open(Delimiter delimiter) {
  flush();
  out_.push_back({PrintToken::Kind::Open, {}, delimiter, PrintSpacing::Alone});
  open_.push_back(delimiter);
}

void PrintTokenizer::close() {
  // An unmatched close returns before the flush, so a waiting operator can still be extended by
  // the next tree.
  if (open_.empty()) return;
  flush();
  out_.push_back({PrintToken::Kind::Close, {}, open_.back(), PrintSpacing::Alone});
  open_.pop_back();
}

void PrintTokenizer::finish() {
  while (!open_.empty()) close();
  // Needed when no group was open, as `close` has already flushed otherwise.
  flush();
}

void PrintTokenizer::leaf(const TokenTree& tree) {
  if (const Punct* punct = tree.as_punct()) {
    if (waiting_) {
      // Joint `<`, Joint `<`, Alone `=` grow the operator from `<` to `<<` to `<<=`, which the
      // Alone then releases.
      if (glues(waiting_->text, punct->as_char())) {
        waiting_->text += punct->as_char();
        if (punct->spacing() != Spacing::Joint) {
          waiting_->spacing = PrintSpacing::Alone;
          flush();
        }
        return;
      }
      // The old operator keeps its Joint spacing, as punctuation does follow it: `::` before `<`.
      flush();
    }
    PrintToken op{PrintToken::Kind::Punct, std::string(punct->to_string()), Delimiter::None, print_spacing(punct->spacing())};
    if (punct->spacing() == Spacing::Joint) {
      waiting_ = std::move(op);
    } else {
      out_.push_back(std::move(op));
    }
    return;
  }
  if (const Ident* ident = tree.as_ident()) {
    // Only Joint operators ever wait, so a quote found here directly precedes the identifier.
    if (waiting_ && waiting_->text == "'") {
      waiting_->kind = PrintToken::Kind::Lifetime;
      waiting_->text += ident->to_string();
      waiting_->spacing = PrintSpacing::Alone;
      out_.push_back(std::move(*waiting_));
      waiting_.reset();
      return;
    }
    flush();
    out_.push_back({PrintToken::Kind::Ident, std::string(ident->to_string())});
    return;
  }
  // Flushing first keeps a waiting `<` before the literal `-1` as `<`, `-`, `1`; the minus is
  // never glued into `<-`.
  flush();
  std::string_view text = tree.as_literal()->to_string();
  if (text.starts_with('-')) {
    out_.push_back({PrintToken::Kind::Punct, "-", Delimiter::None, PrintSpacing::JointHidden});
    text.remove_prefix(1);
  }
  out_.push_back({PrintToken::Kind::Literal, std::string(text)});
}

void PrintTokenizer::flush() {
  if (!waiting_) return;
  out_.push_back(std::move(*waiting_));
  // Moving the token out leaves the optional engaged, so without the reset it would be emitted
  // twice.
  waiting_.reset();
}

// Compares whole words, case included, so `r#if` is not reserved.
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

bool glues(std::string_view op, char next) {
  static constexpr std::array<std::string_view, 25> operators = {
      "::", "==", "=>", "<=", "<<", "<<=", "<-", ">=", ">>", ">>=", "!=", "+=", "-=",
      "*=", "/=", "%=", "^=", "&=", "|=", "&&", "||", "->", "..", "...", "..="};
  if (op.empty() || op.size() >= 3) return false;  // no operator is longer than three characters
  // With one character in `op`, the third slot is filler that `candidate` leaves out: `<` and `=`
  // give `<=`.
  const char joined[3] = {op[0], op.size() > 1 ? op[1] : next, next};
  const std::string_view candidate(joined, op.size() + 1);
  // Operators grow one character at a time, so `..=` is reachable only because `..` is listed too.
  return std::find(operators.begin(), operators.end(), candidate) != operators.end();
}

std::string_view open_text(proc_macro::Delimiter delimiter) {
  switch (delimiter) {
    case proc_macro::Delimiter::Parenthesis: return "(";
    case proc_macro::Delimiter::Bracket: return "[";
    case proc_macro::Delimiter::Brace: return "{";
    case proc_macro::Delimiter::None: break;
  }
  return "";
}

// Has to pair with `open_text` case by case.
std::string_view close_text(proc_macro::Delimiter delimiter) {
  switch (delimiter) {
    case proc_macro::Delimiter::Parenthesis: return ")";
    case proc_macro::Delimiter::Bracket: return "]";
    case proc_macro::Delimiter::Brace: return "}";
    case proc_macro::Delimiter::None: break;
  }
  return "";
}

}  // namespace source
