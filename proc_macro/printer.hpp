// Text of token sequences laid out exactly as the compiler prints them
// (spaces between tokens, breaks in long lines, doc comments).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "proc_macro/print_token.hpp"
#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"

namespace proc_macro {

// Prints a balanced sequence of tokens (Open and Close paired).
std::string print_tokens(std::span<const PrintToken> tokens);

// The model's streams, as the compiler prints a stream that a macro built:
// punctuation glued by its Joint spacing, every other token Alone.
std::vector<PrintToken> to_print_tokens(const TokenStream& stream);
std::string print_stream(const TokenStream& stream);
std::string print_group(const Group& group);

// Prints a stream handed over piece by piece exactly as print_stream prints
// it whole. Only what the layout still has to decide is kept: the tokens
// of about one line, and the groups open around them.
class StreamPrinter final : public TokenSink {
 public:
  StreamPrinter();
  ~StreamPrinter();

  void push(TokenTree tree) override;
  void open(Delimiter delimiter) override;
  void close() override;

  // The text; groups still open are closed. The printer is not used after.
  std::string finish() &&;

 private:
  friend std::string print_stream(const TokenStream& stream);
  friend std::string print_group(const Group& group);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace proc_macro
