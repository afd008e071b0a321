/*
 * Writes an item tree as nested `BorrowedFormatItem` expressions. append_to picks the member by
 * kind; Compound and First pass their children through slice, which calls append_to on each child
 * in turn, so the recursion is as deep as the tree. Writing uses the tree up, since children are
 * moved from on the way.
 */
#include "src/format_description/emitted/owned_format_item.hpp"

#include "src/foundation/internal_error.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::format_description::emitted {

namespace {

// `BorrowedFormatItem :: Member`
void append_member(TokenStream& stream, TextView member) {
  append_relative_path(stream, {"BorrowedFormatItem", member});
}

// `{ 0 : contents }`
TokenTree braced_field(TokenStream contents) {
  TokenStream body;
  // The index has to be unsuffixed: in Rust `0` names the field of a tuple variant, while `0usize`
  // does not.
  body.push(Literal::usize_unsuffixed(0));
  body.push(punct(':'));
  body.extend(std::move(contents));
  return group(Delimiter::Brace, std::move(body));
}

// `& [ item , item , ... ]`, every item followed by a comma.
TokenStream slice(Vector<OwnedFormatItem> items) {
  TokenStream list;
  for (OwnedFormatItem& item : items) {
    std::move(item).append_to(list);
    list.push(punct(','));
  }
  TokenStream reference;
  reference.push(punct('&'));
  reference.push(group(Delimiter::Bracket, std::move(list)));
  return reference;
}

}  // namespace

void OwnedFormatItem::append_to(TokenStream& stream) && {
  switch (kind) {
    case Kind::Literal:
      append_member(stream, "Literal");
      stream.push(group(Delimiter::Parenthesis, TokenStream(proc_macro::Literal::byte_string(bytes))));
      return;
    case Kind::Component:
      append_member(stream, "Component");
      stream.push(braced_field(into_token_stream(component)));
      return;
    case Kind::Compound:
      append_member(stream, "Compound");
      stream.push(braced_field(slice(std::move(items))));
      return;
    case Kind::Optional: {
      // The emitted form is `& item`, not a slice, so a sequence must already have been folded
      // into one Compound. The count is checked before anything is appended.
      if (items.size() != 1) unreachable("an optional item holds exactly one item");
      append_member(stream, "Optional");
      TokenStream reference;
      reference.push(punct('&'));
      std::move(items.front()).append_to(reference);
      stream.push(braced_field(std::move(reference)));
      return;
    }
    case Kind::First:
      append_member(stream, "First");
      stream.push(braced_field(slice(std::move(items))));
      return;
  }
}

}  // namespace zendal_macros::format_description::emitted
