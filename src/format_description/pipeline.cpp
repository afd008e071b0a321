/*
 * Drives the lexer, parser, resolver and conversion from a single loop that hands each finished
 * item to a sink. The collecting overload runs the same loop with a local sink that appends to a
 * vector.
 */
#include "src/format_description/pipeline.hpp"

#include <cstdint>

#include "proc_macro/optional.hpp"
#include "src/format_description/ast.hpp"
#include "src/format_description/resolve.hpp"
#include "src/format_description/lexer.hpp"

namespace zendal_macros::format_description {

Optional<Failure> compile(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span,
                               ItemSink& sink) {
  // Locations are 32-bit byte indexes.
  if (bytes.size() > UINT32_MAX) {
    // Index 0, because no item has been requested yet.
    return Failure{StageError{"format description too long", literal_span}, 0};
  }
  Resolver items = resolve(ast::parse(version, lexer::lex(version, bytes, literal_span)));
  for (std::size_t index = 0;; ++index) {
    Optional<StageResult<Item>> item = items.next();
    if (!item) return none;
    // `index` equals the number of items already handed over: if the third item fails, it is 2 and
    // the sink has received two.
    if (!*item) return Failure{item->error(), index};
    sink.item(into_owned(std::move(item->value())));
  }
}

Result<Vector<emitted::OwnedFormatItem>, Failure> compile(FormatDescriptionVersion version, Bytes bytes,
                                                          proc_macro::Span literal_span) {
  struct Collect final : ItemSink {
    Vector<emitted::OwnedFormatItem> items;
    void item(emitted::OwnedFormatItem item) override { items.push_back(std::move(item)); }
  } collect;
  // On failure the items collected so far are discarded with `collect`.
  if (Optional<Failure> failure = compile(version, bytes, literal_span, collect)) return std::move(*failure);
  return std::move(collect.items);
}

}  // namespace zendal_macros::format_description
