// Positions, the stage error and the pipeline of the format-description compiler.
#pragma once

#include <cstdint>
#include <string_view>

#include "proc_macro/span.hpp"

namespace zendal_macros::format_description {

enum class FormatDescriptionVersion : std::uint8_t { V1, V2 };

// An error of a format-description stage. Every one is reported over the
// whole string literal, so only that span is kept.
struct Error {
  std::string_view message;  // static text
  proc_macro::Span literal_span;
};

}  // namespace zendal_macros::format_description
