/*
 * Closing a group pops its frame and pushes the finished Group into the frame below, down to the
 * stream's own bottom frame.
 */
#include "proc_macro/token_sink.hpp"

#include <utility>

namespace proc_macro {

void TokenStreamBuilder::close() {
  // The bottom frame is never popped, so an unmatched close does nothing.
  if (frames_.size() == 1) return;
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  push(Group(frame.delimiter, std::move(frame.stream)));
}

TokenStream TokenStreamBuilder::finish() && {
  while (frames_.size() > 1) close();
  return std::move(frames_.back().stream);
}

}  // namespace proc_macro
