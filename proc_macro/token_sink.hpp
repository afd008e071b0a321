// A token stream handed over piece by piece: whole trees, and groups whose
// trees follow between `open` and `close`. A consumer that encodes or prints
// as the pieces come (wire::Encoder, StreamPrinter) never holds a long
// stream whole; TokenStreamBuilder collects the pieces into a TokenStream.
#pragma once

#include "proc_macro/token_stream.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro {

class TokenSink {
 public:
  // The next tree of the innermost open group (or of the stream).
  virtual void push(TokenTree tree) = 0;
  // Begins a group with the call-site span; the trees pushed until the
  // matching `close` are its contents.
  virtual void open(Delimiter delimiter) = 0;
  virtual void close() = 0;

  // Pushes every tree of `stream`, in order.
  void extend(TokenStream stream) {
    for (TokenTree& tree : std::move(stream).into_trees()) push(std::move(tree));
  }

 protected:
  TokenSink() = default;
  TokenSink(const TokenSink&) = default;
  TokenSink& operator=(const TokenSink&) = default;
  ~TokenSink() = default;
};

class TokenStreamBuilder final : public TokenSink {
 public:
  TokenStreamBuilder() : frames_(1) {}

  void push(TokenTree tree) override { frames_.back().stream.push(std::move(tree)); }
  void open(Delimiter delimiter) override { frames_.push_back({delimiter, {}}); }
  void close() override;

  // The stream; groups still open are closed.
  TokenStream finish() &&;

 private:
  struct Frame {
    Delimiter delimiter = Delimiter::None;
    TokenStream stream;
  };
  Vector<Frame> frames_;
};

}  // namespace proc_macro
