// The tokens each literal record emits, with the spans the emission rules
// give them: identifiers at the mixed site, everything else at the call site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "literal_fixture.hpp"

namespace zendal_macros {
namespace {

using date::Date;
using datetime::DateTime;
using offset::Offset;
using time::Time;
using utc_datetime::UtcDateTime;

const std::string date_tokens = "unsafe { :: zendal :: Date :: __from_ordinal_date_unchecked ( 2024 , 60 , ) }";
const std::string time_tokens = "unsafe { :: zendal :: Time :: __from_hms_nanos_unchecked ( 12 , 0 , 0 , 0 , ) }";

TEST(LiteralEmission, EveryRecord) {
  struct Case {
    TokenStream tokens;
    std::string expected;
  };
  const Case cases[] = {
      {into_token_stream(Date{2024, 60}), date_tokens},
      // a negative year is one literal
      {into_token_stream(Date{-999999, 1}),
       "unsafe { :: zendal :: Date :: __from_ordinal_date_unchecked ( -999999 , 1 , ) }"},
      {into_token_stream(Time{13, 30, 15, 500'000'000}),
       "unsafe { :: zendal :: Time :: __from_hms_nanos_unchecked ( 13 , 30 , 15 , 500000000 , ) }"},
      {into_token_stream(Offset{-5, -30, 0}),
       "unsafe { :: zendal :: UtcOffset :: __from_hms_unchecked ( -5 , -30 , 0 , ) }"},
      {into_token_stream(Offset{0, 0, 0}), "unsafe { :: zendal :: UtcOffset :: __from_hms_unchecked ( 0 , 0 , 0 , ) }"},
      {into_token_stream(DateTime{Date{2024, 60}, Time{12, 0, 0, 0}, proc_macro::none}),
       ":: zendal :: PrimitiveDateTime :: new ( " + date_tokens + " , " + time_tokens + " , )"},
      {into_token_stream(DateTime{Date{2024, 60}, Time{12, 0, 0, 0}, Offset{1, 0, 0}}),
       ":: zendal :: PrimitiveDateTime :: new ( " + date_tokens + " , " + time_tokens +
           " , ) . assume_offset ( unsafe { :: zendal :: UtcOffset :: __from_hms_unchecked ( 1 , 0 , 0 , ) } )"},
      {into_token_stream(UtcDateTime{Date{2024, 60}, Time{12, 0, 0, 0}}),
       ":: zendal :: UtcDateTime :: new ( " + date_tokens + " , " + time_tokens + " , )"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::render(c.tokens), c.expected);
    EXPECT_EQ(testing::misplaced_spans(c.tokens), std::vector<std::string>{}) << c.expected;
  }
}

}  // namespace
}  // namespace zendal_macros
