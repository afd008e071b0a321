// Diagnostics laid out as the compiler lays them out for a terminal, colours
// included: the header, the location, the source lines with their carets and
// labels, the notes and helps, the suggested edits.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "source/diagnostic.hpp"
#include "source/source_map.hpp"

namespace zendal_macros::tools {

using source::ByteRange;
using source::Diagnostic;

// The diagnostic as the compiler prints it, ending with an empty line; with
// `colour`, in the compiler's terminal colours. Lines too wide for
// `terminal_width` columns (0: not a terminal, where the compiler assumes
// 140) are cut as the compiler cuts them.
std::string render(const Diagnostic& diagnostic, const source::SourceMap& map, bool colour,
                   std::size_t terminal_width = 0);

// What the compiler prints after its diagnostics when some had a code
// (`E0765`): where to read about them. Empty when none had.
std::string explain_codes(const std::vector<std::string>& codes, bool colour);

}  // namespace zendal_macros::tools
