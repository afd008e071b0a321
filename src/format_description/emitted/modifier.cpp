#include "src/format_description/emitted/modifier.hpp"

#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::format_description::emitted::modifier {

namespace {

// `R :: default ( )`
void append_default_call(TokenStream& stream, TextView record) {
  append_relative_path(stream, {record, "default"});
  stream.push(group(Delimiter::Parenthesis, TokenStream()));
}

// `true`, `Enumeration :: Member` or the count's `NonZero` expression.
void append_value(TokenStream& stream, const Field& field, std::uint16_t value) {
  switch (field.type) {
    case FieldType::Bool:
      stream.push(to_token_tree(value != 0));
      return;
    case FieldType::Enumeration:
      append_relative_path(stream, {field.enumeration->name, field.enumeration->members[value]});
      return;
    case FieldType::Count:
      stream.push(to_token_tree(NonZeroU16{value}));
      return;
  }
}

// { Ignore :: count ( n ) }
TokenTree constructor_tree(const Record& record, const Values& values) {
  TokenStream arguments;
  append_value(arguments, record.fields[0], values[0]);
  TokenStream body;
  append_relative_path(body, {record.name, record.fields[0].name});
  body.push(group(Delimiter::Parenthesis, std::move(arguments)));
  return group(Delimiter::Brace, std::move(body));
}

// The block's local. A `let` pattern resolves item names at the call site
// whatever the identifier's span (a user's `const value` would be matched,
// not shadowed), so the name is one no user item has.
constexpr TextView local = "__zendal_value";

}  // namespace

TokenTree record_tree(const Record& record, const Values& values) {
  if (record.fields.size() == 1 && record.fields[0].type == FieldType::Count) return constructor_tree(record, values);

  TokenStream assignments;
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const Field& field = record.fields[i];
    if (values[i] == field.default_value) continue;
    // __zendal_value . f = V ;
    assignments.push(ident(local));
    assignments.push(punct('.'));
    assignments.push(ident(field.name));
    assignments.push(punct('='));
    append_value(assignments, field, values[i]);
    assignments.push(punct(';'));
  }

  TokenStream body;
  if (assignments.empty()) {
    append_default_call(body, record.name);
    return group(Delimiter::None, std::move(body));
  }
  // let mut __zendal_value = R :: default ( ) ;
  body.push(ident("let"));
  body.push(ident("mut"));
  body.push(ident(local));
  body.push(punct('='));
  append_default_call(body, record.name);
  body.push(punct(';'));
  body.extend(std::move(assignments));
  body.push(ident(local));
  return group(Delimiter::Brace, std::move(body));
}

}  // namespace zendal_macros::format_description::emitted::modifier
