// The token model's Vector with elements that own memory and count
// themselves: a lost or doubled destruction shows in the count (and, under
// the sanitizers, as a leak or a double free), and a copy that fails part way
// leaves the vector, and the one it copies from, as they were.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "proc_macro/text.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro {
namespace {

// A type of its own, so that EXPECT_THROW accepts only the planned failure and not, say, a
// `std::bad_alloc`.
struct CopyFailed {};

// An element holding a Text, counted while alive, whose copy can be made to
// throw once a number of copies have succeeded.
struct Tracked {
  // Signed, so that one destruction too many shows as a negative count.
  static inline int live = 0;
  // With 2, two copies succeed and bring it down to 0, and the third throws. It then stays at 0,
  // so further copies throw as well until a test sets it again.
  static inline int copies_before_failure = -1;  // negative: copies never fail

  Text text;

  Tracked() noexcept { ++live; }
  explicit Tracked(TextView t) : text(t) { ++live; }
  // The text is copied before the count goes up. When that copy throws, the count is untouched and
  // no destructor runs for the unfinished element, so the two stay in balance.
  Tracked(const Tracked& other) : text(copy_or_fail(other.text)) { ++live; }
  // Moves bypass `copy_or_fail`, so a planned failure hits copies only. The moved-from element
  // still counts as alive until it is destroyed.
  Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++live; }
  // With this declared, no move assignment is generated either, so a Vector that assigned elements
  // in any way would not compile.
  Tracked& operator=(const Tracked&) = delete;  // Vector only constructs and destroys
  ~Tracked() { --live; }

  friend bool operator==(const Tracked& a, const Tracked& b) { return a.text == TextView(b.text); }

 private:
  static Text copy_or_fail(const Text& text) {
    if (copies_before_failure == 0) throw CopyFailed{};
    if (copies_before_failure > 0) --copies_before_failure;
    return text;
  }
};
// A move that threw halfway through growth could leave the elements split between two storages,
// with no sure way back.
static_assert(std::is_nothrow_move_constructible_v<Tracked>);

// A text long enough that it is obviously on the heap, different for each i.
std::string text_for(std::size_t i) { return "element number " + std::to_string(i) + " of the vector"; }

// Element i depends only on i, so `numbered(2)` is a prefix of `numbered(3)`. The elements are
// built from strings, which uses up none of the planned copies.
Vector<Tracked> numbered(std::size_t count) {
  Vector<Tracked> v;
  for (std::size_t i = 0; i < count; ++i) v.emplace_back(text_for(i));
  return v;
}

// Returns plain strings, so the result stays valid when the vector changes and does not affect the
// count of live elements.
std::vector<std::string> texts_of(const Vector<Tracked>& v) {
  std::vector<std::string> texts;
  for (const Tracked& t : v) texts.emplace_back(std::string_view(t.text));
  return texts;
}

// Every test ends with as many elements destroyed as made.
class VectorTest : public ::testing::Test {
 protected:
  // Both counters are static and outlive a test, so they are reset even after a failure; otherwise
  // one broken test would spoil the ones after it.
  void TearDown() override {
    EXPECT_EQ(Tracked::live, 0) << "elements leaked or destroyed twice";
    Tracked::live = 0;
    Tracked::copies_before_failure = -1;
  }
};

TEST_F(VectorTest, GrowthKeepsEveryElement) {
  {
    Vector<Tracked> v;
    const Tracked lvalue(TextView("copied"));
    for (std::size_t i = 0; i < 100; ++i) {
      // Mixes the three ways of appending, so that each meets growth at some point. Indices 2, 5,
      // 8 and so on hold the text of `lvalue`, the others their own.
      switch (i % 3) {
        case 0: v.emplace_back(text_for(i)); break;
        case 1: v.push_back(Tracked(text_for(i))); break;
        default: v.push_back(lvalue); break;
      }
      EXPECT_LE(v.size(), v.capacity());
    }
    ASSERT_EQ(v.size(), 100u);
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(std::string_view(v[i].text), i % 3 == 2 ? "copied" : text_for(i)) << i;
    }
    // The 100 elements and `lvalue`; the temporaries passed to `push_back` must be gone by now.
    EXPECT_EQ(Tracked::live, 101);
    EXPECT_EQ(&v.front(), v.data());
    EXPECT_EQ(&v.back(), v.data() + 99);
  }
}

TEST_F(VectorTest, PushBackOfItsOwnElement) {
  {
    // Copies of the first and of the last element, through every growth up
    // to 64: at each full capacity the argument lives in the storage being
    // replaced.
    Vector<Tracked> v = numbered(1);
    std::vector<std::string> expected = {text_for(0)};
    bool pushed_at_capacity = false;
    while (v.size() < 64) {
      // Noted before the push, since afterwards the capacity may have grown. The check after the
      // loop proves that the case under test did occur.
      pushed_at_capacity |= v.size() == v.capacity();
      const bool first = v.size() % 2 == 0;
      // The same choice is made on a std::vector, which the standard requires to accept its own
      // elements. As everything starts from one element, all 64 texts must be equal, and an
      // element read after it was moved from can show up as a different text.
      expected.push_back(first ? expected.front() : expected.back());
      v.push_back(first ? v[0] : v.back());
    }
    EXPECT_TRUE(pushed_at_capacity);
    EXPECT_EQ(texts_of(v), expected);
  }
}

TEST_F(VectorTest, CopiesMovesAndAssignments) {
  {
    const Vector<Tracked> source = numbered(5);
    const std::vector<std::string> five = texts_of(source);
    struct Case {
      const char* name;
      Vector<Tracked> (*run)(const Vector<Tracked>& source);
      std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"copy", [](const Vector<Tracked>& s) { return Vector<Tracked>(s); }, five},
        {"copy of an empty vector", [](const Vector<Tracked>&) { const Vector<Tracked> e; return Vector<Tracked>(e); },
         {}},
        {"move",
         [](const Vector<Tracked>& s) {
           Vector<Tracked> m = s;
           Vector<Tracked> moved(std::move(m));
           // Looking at `m` after the move is intended: it must have given up its storage, not
           // just its elements.
           EXPECT_TRUE(m.empty());
           EXPECT_EQ(m.data(), nullptr);
           return moved;
         },
         five},
        {"copy over a longer vector",
         [](const Vector<Tracked>& s) { Vector<Tracked> o = numbered(9); o = s; return o; }, five},
        {"copy over a shorter vector",
         [](const Vector<Tracked>& s) { Vector<Tracked> o = numbered(1); o = s; return o; }, five},
        {"empty over a vector",
         [](const Vector<Tracked>& s) { Vector<Tracked> o = s; o = Vector<Tracked>(); return o; }, {}},
        {"move over a vector",
         [](const Vector<Tracked>& s) {
           // The two elements already in `o` must be destroyed when it takes over those of `m`;
           // the live count after each case shows whether they were.
           Vector<Tracked> o = numbered(2), m = s;
           o = std::move(m);
           return o;
         },
         five},
        {"self-assignment",
         [](const Vector<Tracked>& s) {
           Vector<Tracked> o = s;
           // Names the same object, so the copy and then the move below assign `o` to itself.
           // Releasing the old elements before taking the new ones would lose all five.
           Vector<Tracked>& same = o;
           o = same;
           o = std::move(same);
           return o;
         },
         five},
        {"swap",
         [](const Vector<Tracked>& s) {
           Vector<Tracked> o = numbered(2), other = s;
           o.swap(other);
           EXPECT_EQ(other.size(), 2u);
           return o;
         },
         five},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(texts_of(c.run(source)), c.expected) << c.name;
      // The vector returned by `run` died at the end of the previous statement, and the expected
      // values are strings, which are not counted.
      EXPECT_EQ(Tracked::live, 5) << c.name;  // only the source's are left
    }
    EXPECT_EQ(texts_of(source), five);
  }
}

TEST_F(VectorTest, ResizeClearAndPopBack) {
  {
    Vector<Tracked> v = numbered(3);
    v.resize(10);  // grows the storage
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(std::string_view(v[2].text), text_for(2));
    EXPECT_TRUE(v[9].text == "");
    EXPECT_EQ(Tracked::live, 10);
    v.resize(2);
    EXPECT_EQ(texts_of(v), (std::vector<std::string>{text_for(0), text_for(1)}));
    EXPECT_EQ(Tracked::live, 2);
    v.pop_back();
    EXPECT_EQ(texts_of(v), (std::vector<std::string>{text_for(0)}));
    EXPECT_EQ(Tracked::live, 1);
    const std::size_t capacity = v.capacity();
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.capacity(), capacity);  // kept for what comes next
    EXPECT_EQ(Tracked::live, 0);
    v.push_back(Tracked(TextView("after clear")));
    EXPECT_EQ(texts_of(v), (std::vector<std::string>{"after clear"}));
  }
  // New elements are value-initialised, also where old ones were.
  Vector<int> ints = {7, 7, 7, 7};
  // Shrinking to 1 and growing to 4 reuses slots that held 7. They must read 0 afterwards, so
  // growing has to initialise them and not merely raise the size.
  ints.resize(1);
  ints.resize(4);
  EXPECT_TRUE(ints == (Vector<int>{7, 0, 0, 0}));
  EXPECT_TRUE(Vector<int>(3) == (Vector<int>{0, 0, 0}));
}

TEST_F(VectorTest, ConstructorsFromValues) {
  {
    const Tracked a(TextView("a")), b(TextView("b"));
    const Vector<Tracked> listed = {a, b, a};
    EXPECT_EQ(texts_of(listed), (std::vector<std::string>{"a", "b", "a"}));

    const Tracked array[] = {Tracked(TextView("x")), Tracked(TextView("y"))};
    const Vector<Tracked> copied(array, array + 2);
    EXPECT_EQ(texts_of(copied), (std::vector<std::string>{"x", "y"}));
    const Vector<Tracked> none(array, array);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.data(), nullptr);  // nothing allocated

    // In order: `a` and `b`, the three in `listed`, the two in `array` and the two in `copied`;
    // `none` adds nothing.
    EXPECT_EQ(Tracked::live, 2 + 3 + 2 + 2);
  }
  // Each value converted to the element type.
  const char* const names[] = {"second", "minute"};
  const Vector<Text> converted(names, names + 2);
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_TRUE(converted[0] == "second" && converted[1] == "minute");
}

TEST_F(VectorTest, EqualityComparesSizeThenElements) {
  {
    struct Case {
      const char* name;
      Vector<Tracked> a, b;
      bool equal;
    };
    const Case cases[] = {
        {"same elements", numbered(3), numbered(3), true},
        {"both empty", {}, {}, true},
        {"a prefix", numbered(2), numbered(3), false},
        {"empty and not", {}, numbered(1), false},
        {"last element differs", numbered(2), {Tracked(TextView(text_for(0))), Tracked(TextView("other"))}, false},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(c.a == c.b, c.equal) << c.name;
      // Compared both ways round, because a comparison that looked only at the left side's length
      // would find a prefix equal to the longer vector.
      EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
    Vector<Tracked> roomy = numbered(2);
    roomy.reserve(100);
    EXPECT_TRUE(roomy == numbered(2));  // capacity is not compared
  }
}

TEST_F(VectorTest, FailedCopyLeavesNoLeakAndTheSourceWhole) {
  {
    const Vector<Tracked> source = numbered(6);
    const std::vector<std::string> six = texts_of(source);
    Vector<Tracked> target = numbered(2);
    // The source has six elements, so 0 to 5 make the copy fail at each of them in turn; with 6 it
    // would succeed.
    for (int succeeding = 0; succeeding < 6; ++succeeding) {
      Tracked::copies_before_failure = succeeding;
      EXPECT_THROW((void)Vector<Tracked>(source), CopyFailed) << succeeding;
      // Set anew before each attempt, because the failure before it has left the counter at 0.
      Tracked::copies_before_failure = succeeding;
      // `target` must keep its two elements, so the copy has to be complete before the old
      // contents are given up.
      EXPECT_THROW(target = source, CopyFailed) << succeeding;
      Tracked::copies_before_failure = succeeding;
      EXPECT_THROW((void)Vector<Tracked>(source.begin(), source.end()), CopyFailed) << succeeding;
      EXPECT_EQ(Tracked::live, 6 + 2) << succeeding;
    }
    Tracked::copies_before_failure = -1;
    EXPECT_EQ(texts_of(source), six);
    EXPECT_EQ(texts_of(target), (std::vector<std::string>{text_for(0), text_for(1)}));
  }
}

TEST_F(VectorTest, FailedPushBackLeavesTheVectorAsItWas) {
  {
    // At full capacity (the new storage is dropped) and with room to spare.
    for (std::size_t size : {4u, 3u}) {
      Vector<Tracked> v = numbered(size);
      const Tracked* const data = v.data();
      const std::size_t capacity = v.capacity();
      // Both sizes depend on this: 4 fills the storage and 3 leaves one slot free. If the growth
      // steps change, the sizes in the loop must change with them.
      ASSERT_EQ(capacity, 4u);
      const std::vector<std::string> before = texts_of(v);
      Tracked::copies_before_failure = 0;
      // The argument lies in the vector itself. If growth moved the old elements before making
      // this copy, the failure would leave them emptied, which the comparison with `before` is
      // there to catch.
      EXPECT_THROW(v.push_back(v[0]), CopyFailed) << size;
      Tracked::copies_before_failure = -1;
      EXPECT_EQ(v.data(), data) << size;
      EXPECT_EQ(v.capacity(), capacity) << size;
      EXPECT_EQ(texts_of(v), before) << size;
      EXPECT_EQ(Tracked::live, static_cast<int>(size)) << size;
    }
  }
}

TEST_F(VectorTest, SizeTooLargeIsBadAlloc) {
  {
    Vector<Tracked> v = numbered(2);
    const Tracked* const data = v.data();
    // The smallest count whose size in bytes no longer fits in `std::size_t`. If an element took
    // 16 bytes on a 64-bit machine, this would be 2^60, and the product would wrap to 0 and look
    // like a small request.
    const std::size_t too_many = static_cast<std::size_t>(-1) / sizeof(Tracked) + 1;
    EXPECT_THROW(v.reserve(too_many), std::bad_alloc);
    EXPECT_THROW(v.resize(too_many), std::bad_alloc);
    EXPECT_EQ(v.data(), data);
    EXPECT_EQ(v.size(), 2u);
    EXPECT_THROW((void)Vector<Tracked>(too_many), std::bad_alloc);
  }
}

}  // namespace
}  // namespace proc_macro
