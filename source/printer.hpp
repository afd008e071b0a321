// Text of token sequences laid out exactly as the compiler prints them
// (spaces between tokens, breaks in long lines, doc comments), or, for an
// expansion spliced into a file, as the ecosystem's formatter lays such code
// out (source/readable_layout.hpp).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"
#include "source/print_token.hpp"
#include "source/readable_layout.hpp"
#include "source/text_sink.hpp"

namespace source {

// Prints a balanced sequence of tokens (Open and Close paired).
std::string print_tokens(std::span<const PrintToken> tokens);

// The model's streams, as the compiler prints a stream that a macro built:
// punctuation glued by its Joint spacing, every other token Alone.
std::vector<PrintToken> to_print_tokens(const proc_macro::TokenStream& stream);
std::string print_stream(const proc_macro::TokenStream& stream);
std::string print_group(const proc_macro::Group& group);

// The text of a stream, a group or a tree as the compiler prints it; a group
// that came with its backend's text (every group of a macro's input) prints
// that text.
std::string to_string(const proc_macro::TokenStream& stream);
std::string to_string(const proc_macro::Group& group);
std::string to_string(const proc_macro::TokenTree& tree);

// Prints a stream handed over piece by piece exactly as print_stream prints
// it whole. Only what the layout still has to decide is kept: the tokens
// of about one line, and the groups open around them; the text decided is
// written out at once.
class StreamPrinter final : public proc_macro::TokenSink {
 public:
  // The compiler's layout, the text collected for finish().
  StreamPrinter();
  // The compiler's layout, written to `out`.
  explicit StreamPrinter(TextSink& out);
  // The readable layout, written to `out`, for text that starts where `placement` says.
  StreamPrinter(TextSink& out, const Placement& placement);
  ~StreamPrinter();

  void push(proc_macro::TokenTree tree) override;
  void open(proc_macro::Delimiter delimiter) override;
  void close() override;

  // Ends the text (groups still open are closed) and returns it, when the
  // printer collects it; empty when it writes to a sink. The printer is not
  // used after.
  std::string finish() &&;

 private:
  friend std::string print_stream(const proc_macro::TokenStream& stream);
  friend std::string print_group(const proc_macro::Group& group);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace source
