/*
 * Builds the tokens of modifier values and records. A record starts from its default and has the
 * given fields assigned one by one, whereas `Ignore` is built by passing its count to a
 * constructor call.
 */
#include "src/format_description/public/modifier.hpp"

namespace zendal_macros::format_description::public_::modifier {

namespace {

// `R :: default ( )`
void append_default_call(TokenStream& stream, std::string_view record) {
  append_relative_path(stream, {record, "default"});
  stream.push(group(Delimiter::Parenthesis, TokenStream()));
}

}  // namespace

void append_value(TokenStream& stream, bool value) { stream.push(to_token_tree(value)); }

void append_enumeration_member(TokenStream& stream, std::string_view enumeration, std::string_view member) {
  append_relative_path(stream, {enumeration, member});
}

TokenTree record_tree(std::string_view record, std::vector<FieldAssignment> assignments) {
  TokenStream body;
  if (assignments.empty()) {
    append_default_call(body, record);
    // With nothing to assign, the default call is the whole expression, so no block or variable is
    // needed.
    return group(Delimiter::None, std::move(body));
  }
  // let mut value = R :: default ( ) ;
  body.push(ident("let"));
  body.push(ident("mut"));
  body.push(ident("value"));
  body.push(punct('='));
  // Fields without an assignment keep what this call gives them.
  append_default_call(body, record);
  body.push(punct(';'));
  // value . f = V ;
  for (FieldAssignment& assignment : assignments) {
    body.push(ident("value"));
    body.push(punct('.'));
    body.push(ident(assignment.field));
    body.push(punct('='));
    body.extend(std::move(assignment.value));
    body.push(punct(';'));
  }
  // With no semicolon after it, this is the block's result: one assignment gives `{ let mut value
  // = R::default(); value.f = V; value }`.
  body.push(ident("value"));
  return group(Delimiter::Brace, std::move(body));
}

// { Ignore :: count ( n ) }
TokenTree Ignore::into_token_tree() const {
  TokenStream body;
  append_relative_path(body, {name, "count"});
  body.push(group(Delimiter::Parenthesis, TokenStream(to_token_tree(count))));
  return group(Delimiter::Brace, std::move(body));
}

}  // namespace zendal_macros::format_description::public_::modifier
