// Where printed text goes, piece by piece: a printer writes each piece as
// soon as it is decided, so a long text is never held whole unless the sink
// holds it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace source {

class TextSink {
 public:
  virtual void write(std::string_view text) = 0;

 protected:
  TextSink() = default;
  TextSink(const TextSink&) = default;
  TextSink& operator=(const TextSink&) = default;
  ~TextSink() = default;
};

// Holds the text, for callers that want it as a string.
class StringSink final : public TextSink {
 public:
  void write(std::string_view piece) override { text += piece; }
  std::string text;
};

// Writes `count` spaces.
void write_spaces(TextSink& out, std::size_t count);

}  // namespace source
