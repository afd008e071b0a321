// The token model's Optional: trivial where its value is, and an owning value
// (Text, which allocates, so that a lost or doubled destruction shows under
// the sanitizers) kept whole through copies, moves and assignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/span.hpp"
#include "proc_macro/text.hpp"

namespace proc_macro {
namespace {

// Triviality has to follow the contained type: a `Span` or an integer may be copied bytewise,
// whereas `Text` owns storage and needs real copy and destroy steps. The nothrow move matters to
// containers such as `std::vector`, which copy elements on growth when a move might throw.
static_assert(std::is_trivially_copyable_v<Optional<Span>>);
static_assert(std::is_trivially_copyable_v<Optional<std::uint16_t>>);
static_assert(!std::is_trivially_copyable_v<Optional<Text>>);
static_assert(std::is_nothrow_move_constructible_v<Optional<Text>>);

constexpr std::string_view long_text = "2024-02-29 12:00 +01:00";

// The view points into `value`, so the optional must outlive it. A temporary argument is fine
// within a single full expression, as in the `EXPECT_EQ` over the cases below.
std::string_view text_of(const Optional<Text>& value) { return value ? std::string_view(*value) : "<none>"; }

TEST(Optional, EmptyReadIsAnInternalError) {
  Optional<Text> empty = none;
  const Optional<Span> span;
  EXPECT_FALSE(empty.has_value());
  // The unary plus turns each captureless lambda into a plain function pointer, giving the list
  // one element type. The three reads go through different operators: `*` on an lvalue, `->`, and
  // `*` on an rvalue.
  for (auto read : {+[](Optional<Text>& o) { (void)*o; }, +[](Optional<Text>& o) { (void)o->append(""); },
                    +[](Optional<Text>& o) { (void)*std::move(o); }}) {
    try {
      read(empty);
      ADD_FAILURE() << "an empty optional was read without an error";
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string_view(e.what()), std::string(internal_error_prefix) + "an empty optional was read");
    }
  }
  EXPECT_THROW((void)*span, InternalError);
  // `value_or` is the read that accepts an empty optional: it returns the fallback and does not
  // throw.
  EXPECT_EQ(span.value_or(Span::mixed_site()), Span::mixed_site());
}

TEST(Optional, OwnedValueThroughCopiesMovesAndAssignments) {
  const Optional<Text> full = Text(long_text);
  const Optional<Text> empty;
  // Each `run` returns its result by value, so the optional it worked on is also copied or moved
  // out and destroyed once per row.
  struct Case {
    const char* name;
    Optional<Text> (*run)(const Optional<Text>& full, const Optional<Text>& empty);
    std::string_view expected;
  };
  const Case cases[] = {
      {"copy", [](const Optional<Text>& f, const Optional<Text>&) { return Optional<Text>(f); }, long_text},
      {"copy of none", [](const Optional<Text>&, const Optional<Text>& e) { return Optional<Text>(e); }, "<none>"},
      {"move", [](const Optional<Text>& f, const Optional<Text>&) { Optional<Text> m = f; return Optional<Text>(std::move(m)); },
       long_text},
      {"copy over a value",
       [](const Optional<Text>& f, const Optional<Text>&) { Optional<Text> o = Text("old"); o = f; return o; }, long_text},
      {"none over a value",
       [](const Optional<Text>&, const Optional<Text>& e) { Optional<Text> o = Text("old"); o = e; return o; }, "<none>"},
      {"move over a value",
       [](const Optional<Text>& f, const Optional<Text>&) {
         // `m` is a copy of the shared source, so moving from it leaves `full` intact for the rows
         // that follow.
         Optional<Text> o = Text("old"), m = f;
         o = std::move(m);
         return o;
       },
       long_text},
      {"self-assignment",
       [](const Optional<Text>& f, const Optional<Text>&) {
         // Going through a reference makes source and target the same object, first for copy
         // assignment and then for move assignment. An assignment that destroyed the old value
         // before reading the source would lose the text here.
         Optional<Text> o = f;
         Optional<Text>& same = o;
         o = same;
         o = std::move(same);
         return o;
       },
       long_text},
      {"emplace over a value",
       [](const Optional<Text>& f, const Optional<Text>&) { Optional<Text> o = f; o.emplace("new"); return o; }, "new"},
      {"reset", [](const Optional<Text>& f, const Optional<Text>&) { Optional<Text> o = f; o.reset(); return o; }, "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.run(full, empty)), c.expected) << c.name;
  EXPECT_EQ(text_of(full), long_text);  // copies leave their source alone
}

// Two empty optionals are equal, and an empty one differs from a full one whichever side it stands
// on, so neither order may read the missing value.
TEST(Optional, EqualityComparesPresenceThenValue) {
  const Optional<std::uint16_t> none_a, none_b, one = std::uint16_t{1}, two = std::uint16_t{2};
  EXPECT_TRUE(none_a == none_b);
  EXPECT_TRUE(one == Optional<std::uint16_t>(std::uint16_t{1}));
  EXPECT_FALSE(one == two);
  EXPECT_FALSE(one == none_a);
  EXPECT_FALSE(none_a == one);
}

}  // namespace
}  // namespace proc_macro
