// Text of token sequences laid out exactly as the compiler prints them
// (spaces between tokens, breaks in long lines, doc comments).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"
#include "source/print_token.hpp"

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
// of about one line, and the groups open around them.
class StreamPrinter final : public proc_macro::TokenSink {
 public:
  StreamPrinter();
  ~StreamPrinter();

  void push(proc_macro::TokenTree tree) override;
  void open(proc_macro::Delimiter delimiter) override;
  void close() override;

  // The text; groups still open are closed. The printer is not used after.
  std::string finish() &&;

 private:
  friend std::string print_stream(const proc_macro::TokenStream& stream);
  friend std::string print_group(const proc_macro::Group& group);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace source
