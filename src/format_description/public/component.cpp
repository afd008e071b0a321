#include "src/format_description/public/component.hpp"

namespace zendal_macros::format_description::public_::component {

void Component::append_to(TokenStream& stream) const {
  std::visit(
      [&stream]<class R>(const R& record) {
        append_relative_path(stream, {"Component", R::name});
        stream.push(group(Delimiter::Parenthesis, into_token_stream(record)));
      },
      value);
}

}  // namespace zendal_macros::format_description::public_::component
