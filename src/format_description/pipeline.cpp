#include "src/format_description/pipeline.hpp"

#include <limits>

#include "src/format_description/ast.hpp"
#include "src/format_description/format_item.hpp"
#include "src/format_description/lexer.hpp"

namespace zendal_macros::format_description {

namespace {

// A stage error as the macro reports it: a Custom error over the literal.
zendal_macros::Error to_macro_error(const Error& error) {
  return Custom{.message = error.message, .span_start = error.literal_span, .span_end = error.literal_span};
}

}  // namespace

std::optional<Failure> compile(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span,
                               ItemSink& sink) {
  // Locations are 32-bit byte indexes.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return Failure{Error{"format description too long", literal_span}, 0};
  }
  format_item::Resolver items = format_item::parse(ast::parse(version, lexer::lex(version, bytes, literal_span)));
  for (std::size_t index = 0;; ++index) {
    std::optional<StageResult<format_item::Item>> item = items.next();
    if (!item) return std::nullopt;
    if (!*item) return Failure{item->error(), index};
    sink.item(format_item::into_owned(std::move(item->value())));
  }
}

Result<std::vector<emitted::OwnedFormatItem>, Failure> compile(FormatDescriptionVersion version, Bytes bytes,
                                                               proc_macro::Span literal_span) {
  struct Collect final : ItemSink {
    std::vector<emitted::OwnedFormatItem> items;
    void item(emitted::OwnedFormatItem item) override { items.push_back(std::move(item)); }
  } collect;
  if (std::optional<Failure> failure = compile(version, bytes, literal_span, collect)) return std::move(*failure);
  return std::move(collect.items);
}

std::optional<zendal_macros::Error> parse(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span,
                                          ItemSink& sink) {
  if (std::optional<Failure> failure = compile(version, bytes, literal_span, sink)) return to_macro_error(failure->error);
  return std::nullopt;
}

MacroResult<std::vector<emitted::OwnedFormatItem>> parse(FormatDescriptionVersion version, Bytes bytes,
                                                         proc_macro::Span literal_span) {
  Result<std::vector<emitted::OwnedFormatItem>, Failure> items = compile(version, bytes, literal_span);
  if (!items) return to_macro_error(items.error().error);
  return std::move(items.value());
}

}  // namespace zendal_macros::format_description
