// The format-description compiler as one call: decoded description bytes in,
// the owned item trees of its top-level items out.
//
// The pipeline is four lazy stages, each pulling from the one before: the
// lexer yields tokens, the parser one top-level syntax-tree item per request,
// resolution one format item per syntax-tree item, and the conversion one
// owned item tree per format item. `compile` drives the chain one top-level
// item at a time and stops at the first error, so the error reported is the
// first one in reading order.
#pragma once

#include <cstddef>

#include "proc_macro/optional.hpp"
#include "proc_macro/vector.hpp"
#include "src/format_description/emitted/owned_format_item.hpp"
#include "src/format_description/stage.hpp"

namespace zendal_macros::format_description {

using proc_macro::Vector;

// The first error of a description, and the index of the top-level item it
// ended.
struct Failure {
  StageError error;
  std::size_t item;
};

// Receives the top-level items of a description in order, each as it is made.
class ItemSink {
 public:
  virtual void item(emitted::OwnedFormatItem item) = 0;

 protected:
  ItemSink() = default;
  ItemSink(const ItemSink&) = default;
  ItemSink& operator=(const ItemSink&) = default;
  ~ItemSink() = default;
};

// One description of the given version compiled, each top-level item handed
// to `sink` as it is made, or its first error with all that the stage knows
// of it (the items before it handed over already).
Optional<Failure> compile(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span,
                               ItemSink& sink);
// The same, the items collected.
Result<Vector<emitted::OwnedFormatItem>, Failure> compile(FormatDescriptionVersion version, Bytes bytes,
                                                          proc_macro::Span literal_span);

}  // namespace zendal_macros::format_description
