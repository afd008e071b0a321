/*
 * Compiles a description into a vector of owned items by pulling resolved items one at a time
 * through the lexer, parser and resolver, converting each before the next is requested. An absent
 * version is settled before that chain is built.
 */
#include "src/format_description/mod.hpp"

#include <limits>

#include "src/format_description/ast.hpp"
#include "src/format_description/format_item.hpp"
#include "src/format_description/lexer.hpp"
#include "src/format_description/public/mod.hpp"

namespace zendal_macros::format_description {

MacroResult<std::vector<public_::OwnedFormatItem>> parse(FormatDescriptionVersion version, Bytes bytes,
                                                        proc_macro::Span literal_span) {
  // Locations are 32-bit byte indexes.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    // `Lexer::location` narrows each index to 32 bits, so a longer description would get wrapped
    // positions.
    return zendal_macros::Error(Error{"format description too long", literal_span});
  }
  format_item::Resolver items = format_item::parse(ast::parse(version, lexer::lex(version, bytes, literal_span)));
  std::vector<public_::OwnedFormatItem> owned;
  while (std::optional<StageResult<format_item::Item>> item = items.next()) {
    // The first error ends the loop and drops the items already in `owned`; a caller gets the
    // whole list or none.
    if (!*item) return zendal_macros::Error(item->error());
    owned.push_back(format_item::into_owned(std::move(item->value())));
  }
  return owned;
}

MacroResult<std::vector<public_::OwnedFormatItem>> parse_with_version(std::optional<FormatDescriptionVersion> version,
                                                                     Bytes bytes, proc_macro::Span literal_span) {
  return parse(version.value_or(FormatDescriptionVersion::V1), bytes, literal_span);
}

}  // namespace zendal_macros::format_description
