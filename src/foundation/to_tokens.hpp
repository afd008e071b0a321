// Values turned into tokens, and the small builders every emitter uses.
//
// A ToTokenStream type has `void append_to(TokenStream&) const` (or `&&` for
// owning trees); `into_token_stream` starts from an empty stream.
// Conventions of all emitted code: identifiers get the mixed-site span, so
// emitted names neither see nor capture the user's; punctuation, literals and
// groups keep the call-site span their constructors give; `::` is a Joint `:`
// followed by an Alone `:`; every other punctuation character is Alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "proc_macro/text_view.hpp"
#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"
#include "src/foundation/non_zero.hpp"

namespace zendal_macros {

using proc_macro::Delimiter;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Literal;
using proc_macro::Punct;
using proc_macro::Spacing;
using proc_macro::TextView;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

TokenTree to_token_tree(std::int8_t value);
TokenTree to_token_tree(std::uint8_t value);
TokenTree to_token_tree(std::uint16_t value);
TokenTree to_token_tree(std::int32_t value);
TokenTree to_token_tree(std::uint32_t value);
TokenTree to_token_tree(bool value);
// `{ unsafe { ::core::num::NonZero::<::core::primitive::u16>::new_unchecked(n) } }`
TokenTree to_token_tree(NonZeroU16 value);

template <class T>
TokenStream into_token_stream(T&& value) {
  TokenStream stream;
  std::forward<T>(value).append_to(stream);
  return stream;
}

// Builders, all following the conventions above.
Ident ident(TextView name);                 // mixed-site identifier
inline Punct punct(char ch) { return Punct(ch, Spacing::Alone); }
void append_path_sep(TokenStream& stream);          // `::`
// `::first::second...`, an absolute path.
void append_path(TokenStream& stream, std::initializer_list<TextView> segments);
// `a::b::c`, a relative path (the table of format_description! names).
void append_relative_path(TokenStream& stream, std::initializer_list<TextView> segments);
inline Group group(Delimiter delimiter, TokenStream contents) { return Group(delimiter, std::move(contents)); }
// `unsafe { contents }`
void append_unsafe(TokenStream& stream, TokenStream contents);
// `const {`: what every macro expands to. The caller writes the block's
// contents to `out` and closes it.
void open_const_block(proc_macro::TokenSink& out);

inline TokenStream argument_tokens(TokenTree tree) { return TokenStream(std::move(tree)); }
inline TokenStream argument_tokens(TokenStream tokens) { return tokens; }

// `::first::second...(argument, argument,)`: a call through an absolute path,
// every argument followed by `,`, the last one too. An argument is a tree or
// a stream.
template <class... Arguments>
void append_call(TokenStream& stream, std::initializer_list<TextView> path, Arguments&&... arguments) {
  TokenStream list;
  ((list.extend(argument_tokens(std::forward<Arguments>(arguments))), list.push(punct(','))), ...);
  append_path(stream, path);
  stream.push(group(Delimiter::Parenthesis, std::move(list)));
}

}  // namespace zendal_macros
