#include "src/foundation/error.hpp"

#include "src/foundation/to_tokens.hpp"

namespace zendal_macros {

namespace {

// An input token as the compiler prints it. Every group of a macro's input
// carries its backend's text of it (over the bridge, the compiler's own), so
// no printer is needed.
Text input_text(const TokenTree& tree) {
  if (const proc_macro::Group* group = tree.as_group()) {
    if (group->source_text() == nullptr) unreachable("a group of the input has no text");
    return *group->source_text();
  }
  if (const proc_macro::Ident* ident = tree.as_ident()) return Text(ident->to_string());
  if (const proc_macro::Punct* punct = tree.as_punct()) return Text(punct->to_string());
  return Text(tree.as_literal()->to_string());
}

}  // namespace

Error::Error(UnexpectedToken e)
    : kind_(Kind::UnexpectedToken), text_(input_text(e.tree)), start_(e.tree.span()), end_(e.tree.span()) {}

Text Error::to_string() const {
  Text out;
  switch (kind_) {
    case Kind::MissingComponent: out.append("missing component: ").append(name_); break;
    case Kind::InvalidComponent: out.append("invalid component: ").append(name_).append(" was ").append(text_.text()); break;
    case Kind::ExpectedStringLiteral: out.append("expected string literal"); break;
    case Kind::UnexpectedToken: out.append("unexpected token: ").append(text_.text()); break;
    case Kind::UnexpectedEndOfInput: out.append("unexpected end of input"); break;
    case Kind::Custom: out.append(text_.text()); break;
  }
  return out;
}

TokenStream Error::to_compile_error() const {
  // Every token resolves as the macro's own code does, so `::core` names the
  // core library whatever the user's edition (in 2015 a path starting with
  // `::` names the user's crate root), while pointing at the error's place:
  // the path and `!` at the start, the message at the end.
  const Span start = Span::mixed_site().located_at(span_start());
  const Span end = Span::mixed_site().located_at(span_end());
  TokenStream path;
  append_path(path, {"core", "compile_error"});
  path.push(punct('!'));
  TokenStream out;
  for (TokenTree& tree : std::move(path).into_trees()) {
    tree.set_span(start);
    out.push(std::move(tree));
  }
  Literal message = Literal::string(to_string());
  message.set_span(end);
  Group arguments = group(Delimiter::Parenthesis, TokenStream(std::move(message)));
  arguments.set_span(end);
  out.push(std::move(arguments));
  return out;
}

}  // namespace zendal_macros
