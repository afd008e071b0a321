// Deeply nested descriptions: brackets nest up to the documented limit, and
// deeper input is rejected with the limit's own error before any stage can
// recurse further. The deepest accepted description is compiled on a thread
// with a painted stack, to measure what the recursion needs.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "format_description_support.hpp"

namespace zendal_macros::testing {
namespace {

using format_description::max_nesting_depth;
using format_description::nesting_too_deep;

// `groups` levels of `[optional [a` ... `]]` around `inner`: two bracket
// levels per group, and one more for a component inside. (The `a` keeps
// version 1 from reading `[[` as an escaped bracket.)
std::string nested_optional(std::size_t groups, std::string_view inner = "[day]") {
  std::string description;
  for (std::size_t i = 0; i < groups; ++i) description += "[optional [a";
  description += inner;
  for (std::size_t i = 0; i < groups; ++i) description += "]]";
  return description;
}

// The same with `[first [a` ... `] [x]]`: the limit is met in the first alternative.
std::string nested_first(std::size_t groups, std::string_view inner = "[day]") {
  std::string description;
  for (std::size_t i = 0; i < groups; ++i) description += "[first [a";
  description += inner;
  for (std::size_t i = 0; i < groups; ++i) description += "] [x]]";
  return description;
}

constexpr std::size_t deepest_groups = (max_nesting_depth - 1) / 2;  // 255 groups and a component: 511 levels
static_assert(2 * deepest_groups + 1 <= max_nesting_depth && 2 * (deepest_groups + 1) + 1 > max_nesting_depth);

TEST(FormatDescriptionNesting, UpToTheLimit) {
  for (auto version : {V1, V2}) {
    EXPECT_EQ(error_of(version, nested_optional(deepest_groups)), "ok");
    EXPECT_EQ(error_of(version, nested_first(deepest_groups)), "ok");
    // exactly the limit: the innermost nested description is empty
    EXPECT_EQ(error_of(version, nested_optional(max_nesting_depth / 2, "")), "ok");
  }
}

// Past the limit the limit's error is reported, also where a syntax error
// follows it, inside a `first` alternative (whose other errors end the list
// quietly), and far beyond the limit.
TEST(FormatDescriptionNesting, BeyondTheLimit) {
  const std::string unclosed = nested_optional(deepest_groups + 1).substr(0, 12 * (deepest_groups + 1) + 5);
  for (auto version : {V1, V2}) {
    for (const std::string& description :
         {nested_optional(deepest_groups + 1), nested_first(deepest_groups + 1), unclosed,
          nested_optional(max_nesting_depth / 2 + 1, ""), "x[day]" + nested_optional(100'000)}) {
      EXPECT_EQ(error_of(version, description), nesting_too_deep) << description.substr(0, 40);
    }
  }
  // an error in reading order before the deep group is still the one reported
  EXPECT_EQ(error_of(V1, "[days]" + nested_optional(100'000)), "invalid component");
}

// Runs `body` on a thread whose stack is a buffer painted with a pattern, and
// returns how many bytes of it were touched.
std::size_t stack_used(void (*body)(), std::size_t size) {
  constexpr unsigned char paint = 0xA5;
  constexpr std::size_t page = 4096;
  std::vector<unsigned char> buffer(size + page, paint);
  void* base = buffer.data();
  std::size_t space = buffer.size();
  std::align(page, size, base, space);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, base, size);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    reinterpret_cast<void (*)()>(f)();
    return nullptr;
  };
  EXPECT_EQ(pthread_create(&thread, &attributes, run, reinterpret_cast<void*>(body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // the stack grows down from the end of the buffer
  const auto* bottom = static_cast<const unsigned char*>(base);
  std::size_t untouched = 0;
  while (untouched < size && bottom[untouched] == paint) ++untouched;
  return size - untouched;
}

// The whole macro body, emission and the destruction of every tree included.
void compile_deepest() {
  const std::string source = "\"" + nested_optional(deepest_groups / 2, nested_first(deepest_groups - deepest_groups / 2)) + "\"";
  proc_macro::TokenStreamBuilder table;
  EXPECT_FALSE(format_description_body(TokenStream(proc_macro::Literal::from_source(source, test_literal_span)), table));
  (void)std::move(table).finish();
}

TEST(FormatDescriptionNesting, DeepestDescriptionNeedsLittleStack) {
  constexpr std::size_t stack_size = 8 << 20;
  const std::size_t used = stack_used(compile_deepest, stack_size);
  std::printf("stack used at %zu levels: %zu KiB\n", max_nesting_depth, used / 1024);
  // The compiler runs macros on a thread with an 8 MiB stack. Measured here:
  // about 230 KiB optimised; AddressSanitizer's larger frames about 0.8 MiB
  // with g++ and 1.6 MiB with clang. A quarter of the thread's stack leaves
  // room for the compiler's own frames below ours.
  EXPECT_LT(used, stack_size / 4);
}

}  // namespace
}  // namespace zendal_macros::testing

namespace zendal_macros::testing {
namespace {

// Every description of up to five pieces drawn from brackets, whitespace, a
// backslash, text and the openings of the two groups compiles or fails with
// an error, in both versions: none reaches an internal error.
TEST(FormatDescriptionNesting, NoInputReachesAnInternalError) {
  constexpr std::string_view pieces[] = {"[", "]", " ", "\\", "x", "[optional ", "[first "};
  constexpr std::size_t count = std::size(pieces);
  for (std::size_t length = 0; length <= 5; ++length) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < length; ++i) total *= count;
    for (std::size_t n = 0; n < total; ++n) {
      std::string description;
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= count) description += pieces[rest % count];
      for (auto version : {V1, V2}) {
        try {
          (void)format_description::compile(version, bytes_of(description), test_literal_span);
        } catch (const InternalError& error) {
          ADD_FAILURE() << error.what() << " for v" << (version == V1 ? 1 : 2) << " " << description;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zendal_macros::testing
