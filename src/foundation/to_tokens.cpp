/*
 * Builds pieces of generated Rust code: values become single token trees, and the append functions
 * push onto a stream the caller owns, in source order. Identifiers come from `ident`, so they
 * share one hygiene.
 */
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros {

TokenTree to_token_tree(std::int8_t value) { return Literal::i8_unsuffixed(value); }
TokenTree to_token_tree(std::uint8_t value) { return Literal::u8_unsuffixed(value); }
TokenTree to_token_tree(std::uint16_t value) { return Literal::u16_unsuffixed(value); }
TokenTree to_token_tree(std::int32_t value) { return Literal::i32_unsuffixed(value); }
TokenTree to_token_tree(std::uint32_t value) { return Literal::u32_unsuffixed(value); }
TokenTree to_token_tree(bool value) { return ident(value ? "true" : "false"); }

// 5 becomes `{ unsafe { ::core::num::NonZero::<::core::primitive::u16>::new_unchecked(5) } }`, a
// single tree. The value must not be 0, as `new_unchecked` does not test it.
TokenTree to_token_tree(NonZeroU16 value) {
  TokenStream call;
  append_path(call, {"core", "num", "NonZero"});
  append_path_sep(call);
  call.push(punct('<'));
  // The primitive by its absolute path: a type of the user's named `u16`
  // must not take its place.
  append_path(call, {"core", "primitive", "u16"});
  call.push(punct('>'));
  append_path_sep(call);
  call.push(ident("new_unchecked"));
  call.push(group(Delimiter::Parenthesis, TokenStream(Literal::u16_unsuffixed(value.value))));

  TokenStream block;
  append_unsafe(block, std::move(call));
  return group(Delimiter::Brace, std::move(block));
}

// Leaves the brace open: the caller pushes the contents and closes it.
void open_const_block(proc_macro::TokenSink& out) {
  out.push(ident("const"));
  out.open(Delimiter::Brace);
}

void append_unsafe(TokenStream& stream, TokenStream contents) {
  stream.push(ident("unsafe"));
  stream.push(group(Delimiter::Brace, std::move(contents)));
}

// With mixed-site hygiene, local variables named here stay apart from the user's.
Ident ident(TextView name) { return Ident(name, proc_macro::Span::mixed_site()); }

void append_path_sep(TokenStream& stream) {
  // Joint makes the two colons read as one `::` rather than two separate `:`.
  stream.push(Punct(':', Spacing::Joint));
  stream.push(Punct(':', Spacing::Alone));
}

void append_path(TokenStream& stream, std::initializer_list<TextView> segments) {
  for (TextView segment : segments) {
    append_path_sep(stream);
    stream.push(ident(segment));
  }
}

// Gives `a::b` where append_path gives `::a::b`; an empty list pushes nothing.
void append_relative_path(TokenStream& stream, std::initializer_list<TextView> segments) {
  bool first = true;
  for (TextView segment : segments) {
    if (!first) append_path_sep(stream);
    first = false;
    stream.push(ident(segment));
  }
}

}  // namespace zendal_macros
