#include "src/macros/format_description.hpp"

#include <cstdint>

#include "proc_macro/optional.hpp"
#include "proc_macro/vector.hpp"
#include "src/format_description/pipeline.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros {

using format_description::FormatDescriptionVersion;

namespace {

Error custom_at(TextView message, Optional<Span> span) { return Custom{message, span, span}; }

// A description's error as the macro reports it: a Custom error over the
// whole string literal.
Error to_macro_error(const format_description::StageError& error) {
  return custom_at(error.message, error.literal_span);
}

// The description compiled, its items handed to `sink`; its first error as
// the macro reports it.
Optional<Error> compile_reporting(FormatDescriptionVersion version, format_description::Bytes bytes, Span literal_span,
                             format_description::ItemSink& sink) {
  Optional<format_description::Failure> failure = format_description::compile(version, bytes, literal_span, sink);
  if (failure) return to_macro_error(failure->error);
  return none;
}

// `use ::zendal::format_description::{*, modifier::*};`
void append_use_declaration(TokenStream& stream) {
  stream.push(ident("use"));
  append_path(stream, {"zendal", "format_description"});
  append_path_sep(stream);
  TokenStream imports;
  imports.push(punct('*'));
  imports.push(punct(','));
  imports.push(ident("modifier"));
  append_path_sep(imports);
  imports.push(punct('*'));
  stream.push(group(Delimiter::Brace, std::move(imports)));
  stream.push(punct(';'));
}

// Writes each item of the table, followed by `,`, as it is made.
class TableItems final : public format_description::ItemSink {
 public:
  explicit TableItems(proc_macro::TokenSink& out) : out_(out) {}
  void item(format_description::emitted::OwnedFormatItem item) override {
    TokenStream trees;
    std::move(item).append_to(trees);
    trees.push(punct(','));
    out_.extend(std::move(trees));
  }

 private:
  proc_macro::TokenSink& out_;
};

// const { use ...; &[item, ...] as &[BorrowedFormatItem] } for a description
// known to compile, compiled again as the items are written: the table is
// never held whole, nor a list of its items.
void emit_table(FormatDescriptionVersion version, format_description::Bytes bytes, Span literal_span,
                proc_macro::TokenSink& out) {
  open_const_block(out);
  TokenStream head;
  append_use_declaration(head);
  head.push(punct('&'));
  out.extend(std::move(head));
  out.open(Delimiter::Bracket);
  TableItems items(out);
  if (compile_reporting(version, bytes, literal_span, items)) unreachable("a checked description failed");
  out.close();
  TokenStream tail;
  tail.push(ident("as"));
  tail.push(punct('&'));
  tail.push(group(Delimiter::Bracket, TokenStream(ident("BorrowedFormatItem"))));
  out.extend(std::move(tail));
  out.close();
}

// prefix := ( "version" "=" ( "1" | "2" ) "," )?
// Leaves the cursor on the first token after it (untouched when there is none).
MacroResult<Optional<FormatDescriptionVersion>> parse_format_description_version(Cursor& cursor) {
  const TokenTree* first = cursor.peek();
  if (first == nullptr) return Error(ExpectedStringLiteral{});
  const proc_macro::Ident* keyword = first->as_ident();
  if (keyword == nullptr || keyword->to_string() != "version") return Optional<FormatDescriptionVersion>();
  (void)cursor.next();

  const TokenTree* equals = cursor.peek();
  if (equals == nullptr) return custom_at("expected `=`", none);
  const proc_macro::Punct* punct = equals->as_punct();
  if (punct == nullptr || punct->as_char() != '=') return custom_at("expected `=`", equals->span());
  (void)cursor.next();

  const Optional<TokenTree> number = cursor.next();
  if (!number) return custom_at("expected 1 or 2", none);
  const proc_macro::Literal* literal = number->as_literal();
  if (literal == nullptr) return custom_at("expected 1 or 2", number->span());
  Optional<FormatDescriptionVersion> version;
  if (literal->to_string() == "1") {
    version = FormatDescriptionVersion::V1;
  } else if (literal->to_string() == "2") {
    version = FormatDescriptionVersion::V2;
  } else {
    return custom_at("invalid format description version", literal->span());
  }

  MacroResult<Span> comma = consume_punct(',', cursor);
  if (!comma) return std::move(comma.error());
  return version;
}

// What comes before the description's compilation: the version and the
// decoded literal.
struct Description {
  Optional<FormatDescriptionVersion> version;
  Span literal_span;
  Vector<std::uint8_t> bytes;
};

MacroResult<Description> read_description(TokenStream input) {
  Cursor cursor(std::move(input));
  MacroResult<Optional<FormatDescriptionVersion>> version = parse_format_description_version(cursor);
  if (!version) return std::move(version.error());
  auto literal = get_string_literal(std::move(cursor));
  if (!literal) return std::move(literal.error());
  auto& [literal_span, bytes] = literal.value();
  return Description{version.value(), literal_span, std::move(bytes)};
}

}  // namespace

Optional<Error> format_description_body(TokenStream input, proc_macro::TokenSink& out) {
  MacroResult<Description> description = read_description(std::move(input));
  if (!description) return std::move(description.error());
  const Description& d = description.value();
  const FormatDescriptionVersion version = d.version.value_or(FormatDescriptionVersion::V1);
  // An error anywhere in the description is the whole output, so the whole
  // description is compiled once, keeping nothing, before anything is written.
  struct Discard final : format_description::ItemSink {
    void item(format_description::emitted::OwnedFormatItem) override {}
  } discard;
  if (Optional<Error> error = compile_reporting(version, d.bytes, d.literal_span, discard)) return error;
  emit_table(version, d.bytes, d.literal_span, out);
  return none;
}

Optional<DescriptionFailure> describe_failure(TokenStream input) {
  MacroResult<Description> description = read_description(std::move(input));
  if (!description) return none;
  Description& d = description.value();
  auto items = format_description::compile(d.version.value_or(FormatDescriptionVersion::V1), d.bytes, d.literal_span);
  if (items) return none;
  return DescriptionFailure{items.error().error, items.error().item, std::move(d.bytes)};
}

}  // namespace zendal_macros
