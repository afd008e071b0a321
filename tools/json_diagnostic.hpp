// Diagnostics in the compiler's JSON form (`rustc --error-format=json`,
// what `cargo --message-format=json` hands on): one object per line, read by
// editors and CI annotators that read the compiler's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "source/diagnostic.hpp"
#include "source/source_map.hpp"

namespace zendal_macros::tools {

// `text` as a JSON string, quotes included.
std::string json_string(std::string_view text);

// The macro whose expansion reported an error: every span of the error
// carries it, as the compiler's do.
struct MacroExpansion {
  std::string name;              // as the invocation names it: `date`, `zendal::macros::date`
  source::ByteRange invocation;  // the whole invocation, path included
};

// One line: `diagnostic` (its children are the compiler's children, without
// the "originates in the macro" note, which `rendered` holds), `rendered`
// being its human text.
std::string json_diagnostic(const source::Diagnostic& diagnostic, const source::SourceMap& map,
                            const std::optional<MacroExpansion>& expansion, std::string_view rendered);

// One line for a message with no place in any file: a note of the tool's
// own (`level` "note") or the compiler's closing pointer to `rustc
// --explain` (`level` "failure-note").
std::string json_message(std::string_view level, std::string_view message, std::string_view rendered);

}  // namespace zendal_macros::tools
