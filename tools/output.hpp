// What zendal-expand writes: the expanded text and the JSON lines, each
// written as it is made, and the expanded text laid out by rustfmt when it
// can be.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "proc_macro/token_sink.hpp"
#include "source/readable_layout.hpp"
#include "source/source_map.hpp"
#include "source/text_sink.hpp"
#include "tools/expand.hpp"

namespace zendal_macros::tools {

// Text written to a stream.
class StreamSink final : public source::TextSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void write(std::string_view text) override { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }

 private:
  std::ostream& out_;
};

// Text held until it passes `limit` bytes; from then on it is written to
// `overflow`, what was held first.
class CappedSink final : public source::TextSink {
 public:
  CappedSink(std::size_t limit, source::TextSink& overflow) : limit_(limit), overflow_(overflow) {}
  void write(std::string_view text) override;
  bool overflowed() const { return overflowed_; }
  std::string& text() { return text_; }

 private:
  std::size_t limit_;
  source::TextSink& overflow_;
  std::string text_;
  bool overflowed_ = false;
};

// Tokens dropped as they come: --check needs only whether a macro fails.
class DiscardTokens final : public proc_macro::TokenSink {
 public:
  void push(proc_macro::TokenTree) override {}
  void open(proc_macro::Delimiter) override {}
  void close() override {}
};

// `text` as a JSON string, quotes included.
void write_json_string(std::ostream& out, std::string_view text);

// Runs one invocation for --json and writes its line as the expansion is
// made: `{"file": F, "macro": M, "span": [s, e], "expansion": "..."}`, or
// "error" or "panic" instead of "expansion".
Outcome write_json_line(std::ostream& out, std::string_view file, const Invocation& invocation,
                        const source::SourceMap& map);

// How an expansion is laid out in the expanded text.
enum class ExpansionLayout {
  Compiler,  // as the compiler prints tokens, today's layout (--no-format)
  Readable,  // as the formatter would lay it out, spliced into the user's line
};

// Runs one invocation for the expanded text and writes the user's text
// `before` it, then what replaces it: the expansion, an error's
// compile_error!, or a compile_error! for a panic, each of which compiles
// (or fails to) as the invocation does.
Outcome write_expansion(source::TextSink& out, std::string_view before, const Invocation& invocation,
                        const source::SourceMap& map, ExpansionLayout layout);

// Where the text of `range` stands on its line, for the readable layout.
source::Placement placement_of(const source::SourceMap& map, source::ByteRange range);

// The edition of the crate of the file at `path`: from the manifest of the
// nearest directory above it that has one (`edition = "..."` of [package],
// or of [workspace.package] above it when inherited; 2015 when the package
// names none), 2021 when no manifest is found.
std::string crate_edition(std::string_view path);

// rustfmt on PATH run over `text` (`rustfmt --edition E --emit stdout`): its
// output, or nothing with `why` set when it failed, or nothing with `why`
// empty when there is no rustfmt to run (or this platform cannot run it).
std::optional<std::string> run_rustfmt(std::string_view text, std::string_view edition, std::string& why);

}  // namespace zendal_macros::tools
