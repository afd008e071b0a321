/*
 * Writes a component as its path followed by one parenthesised group, leaving record_tree to turn
 * the values into the modifier expression.
 */
#include "src/format_description/emitted/component.hpp"

#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::format_description::emitted {

void Component::append_to(TokenStream& stream) const {
  append_relative_path(stream, {"Component", record->name});
  stream.push(group(Delimiter::Parenthesis, TokenStream(modifier::record_tree(*record, values))));
}

}  // namespace zendal_macros::format_description::emitted
