// An error over ranges of one source text, as the compiler reports it: what
// the lexer finds, and what zendal-expand lays out (tools/diagnostic.hpp).
#pragma once

#include <string>
#include <vector>

#include "source/source_map.hpp"

namespace source {

struct Diagnostic {
  // A range, underlined with `^` (primary) or `-`, and its text, if any,
  // beside or below it.
  struct Label {
    ByteRange range;
    std::string text;
    bool primary = false;
  };
  // `= note: ...` or `= help: ...` after the source lines.
  struct Child {
    std::string level;
    std::string text;
  };
  // Text to put in place of a range (empty: an insertion).
  struct Edit {
    ByteRange range;
    std::string text;
  };
  // `help: message`, then the source lines as the edits leave them.
  struct Suggestion {
    std::string message;
    std::vector<Edit> edits;
  };

  std::string message;
  Label primary;                        // where the error is reported: ` --> file:line:col`
  std::vector<Label> labels;            // more ranges, primary or not
  std::vector<Child> children;
  std::vector<Suggestion> suggestions = {};  // after the children
  std::string code = {};                // `E0765`: `error[E0765]: ...`
};

}  // namespace source
