/*
 * Emits a component as a path made of `Component` and its record's name, followed by the
 * parenthesised modifier record tree.
 */
#include "src/format_description/public/component.hpp"

namespace zendal_macros::format_description::public_::component {

void Component::append_to(TokenStream& stream) const {
  append_relative_path(stream, {"Component", record->name});
  stream.push(group(Delimiter::Parenthesis, TokenStream(modifier::record_tree(*record, values))));
}

}  // namespace zendal_macros::format_description::public_::component
