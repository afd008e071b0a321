/*
 * Turns an Error into a message, a pair of spans and the tokens of a `compile_error!` call. The
 * token builder rests on the other methods: the message becomes the string literal, and the two
 * spans place the path and the argument. Broken internal assumptions do not travel as an Error but
 * are thrown as InternalError.
 */
#include "src/error.hpp"

#include "src/to_tokens.hpp"

namespace zendal_macros {

namespace {

// The spans of the variants that store optional ones.
struct StoredSpans {
  std::optional<Span> start, end;
};

template <class V>
StoredSpans stored_spans(const V& error) {
  // Chosen at compile time by whether the variant has the member, so one without spans yields two
  // empty optionals and needs no overload.
  if constexpr (requires { error.span_start; }) {
    return {error.span_start, error.span_end};
  } else {
    return {};
  }
}

}  // namespace

std::string Error::to_string() const {
  struct Message {
    std::string operator()(const MissingComponent& e) const { return "missing component: " + std::string(e.name); }
    std::string operator()(const InvalidComponent& e) const {
      return "invalid component: " + std::string(e.name) + " was " + e.value;
    }
    std::string operator()(const ExpectedStringLiteral&) const { return "expected string literal"; }
    std::string operator()(const UnexpectedToken& e) const { return "unexpected token: " + e.tree.to_string(); }
    std::string operator()(const UnexpectedEndOfInput&) const { return "unexpected end of input"; }
    std::string operator()(const Custom& e) const { return std::string(e.text()); }
  };
  // Message needs an overload for each alternative of the variant; a new alternative without one
  // does not compile.
  return std::visit(Message{}, value_);
}

Span Error::span_start() const {
  // This variant keeps its place in the tree, so the generic lookup below would find nothing and
  // fall back to the invocation.
  if (const auto* e = get_if<UnexpectedToken>()) return e->tree.span();
  StoredSpans spans = std::visit([](const auto& e) { return stored_spans(e); }, value_);
  return spans.start.value_or(Span::mixed_site());
}

Span Error::span_end() const {
  if (const auto* e = get_if<UnexpectedToken>()) return e->tree.span();
  StoredSpans spans = std::visit([](const auto& e) { return stored_spans(e); }, value_);
  // An error with only a start ends where it starts; with neither, span_start() supplies the
  // invocation.
  return spans.end.value_or(span_start());
}

TokenStream Error::to_compile_error() const {
  // Every token resolves as the macro's own code does, so `::core` names the
  // core library whatever the user's edition (in 2015 a path starting with
  // `::` names the user's crate root), while pointing at the error's place.
  const Span start = Span::mixed_site().located_at(span_start());
  const Span end = Span::mixed_site().located_at(span_end());
  auto at_start = [start](auto tree) {
    tree.set_span(start);
    return TokenTree(std::move(tree));
  };

  TokenStream message;
  Literal text = Literal::string(to_string());
  text.set_span(end);
  message.push(std::move(text));
  Group arguments(Delimiter::Parenthesis, std::move(message));
  arguments.set_span(end);

  TokenStream out;
  // Joint ties this colon to the next one, so the two read as a single `::`.
  out.push(at_start(Punct(':', Spacing::Joint)));
  out.push(at_start(Punct(':', Spacing::Alone)));
  out.push(Ident("core", start));
  out.push(at_start(Punct(':', Spacing::Joint)));
  out.push(at_start(Punct(':', Spacing::Alone)));
  out.push(Ident("compile_error", start));
  out.push(at_start(Punct('!', Spacing::Alone)));
  out.push(std::move(arguments));
  return out;
}

void unreachable(std::string_view what) {
  throw InternalError(std::string(internal_error_prefix) + std::string(what));
}

}  // namespace zendal_macros
