// Resolution of components and modifier values, seen through the modifier
// record each component emits, and the errors of resolution.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format_description_support.hpp"

namespace zendal_macros::testing {
namespace {

// The record tree inside `Component :: Name ( … )` of a one-component description.
std::string record_of(std::string_view description) {
  // When the description does not yield exactly one item, compile_one returns a message such as
  // "error: invalid component" or "got 2 items" in place of an expression.
  std::string item = compile_one(V1, description);
  const std::string_view prefix = "BorrowedFormatItem :: Component { 0 : Component :: ";
  // Anything that is not a component expression is handed back whole, so a failed comparison shows
  // the error text itself and the slicing below runs only on text with the known prefix.
  if (!item.starts_with(prefix)) return item;
  // The prefix holds no parenthesis, so the first "( " is the one right after the component's
  // name. Later ones, as in `default ( )`, belong to the record.
  const std::size_t open = item.find("( ");
  // Cuts the two characters of "( " in front and the closing " ) }" behind. For `[day]` the prefix
  // is 51 characters and "Day " takes four more, so the parenthesis is at 55, the record starts at
  // 57, and `«Day :: default ( )»` remains.
  return item.substr(open + 2, item.size() - open - 2 - std::string_view(" ) }").size());
}

// The expected text for a record with at least one field off its default: a mutable default value,
// the assignments, then the value as the block's result. The comparison is character by character,
// so the assignments must be passed spaced as rendered, each ending in " ;", and in the order they
// are emitted.
std::string assigning(std::string_view record, std::string_view assignments) {
  return "{ let mut __zendal_value = " + std::string(record) + " :: default ( ) ; " + std::string(assignments) + " __zendal_value }";
}

struct RecordCase {
  std::string_view description;
  // Owned, because assigning() returns a temporary string that a view would outlive; the
  // descriptions are literals and can stay views.
  std::string record;
};

// Each component is written bare except `ignore`, which has no default count and fails without
// one. Its record is therefore a constructor call carrying the count, not a default value.
TEST(FormatDescriptionResolution, EveryComponentWithItsDefaults) {
  const RecordCase cases[] = {
      {"[day]", "«Day :: default ( )»"},
      {"[end]", "«End :: default ( )»"},
      {"[hour]", "«Hour :: default ( )»"},
      {"[minute]", "«Minute :: default ( )»"},
      {"[month]", "«Month :: default ( )»"},
      {"[offset_hour]", "«OffsetHour :: default ( )»"},
      {"[offset_minute]", "«OffsetMinute :: default ( )»"},
      {"[offset_second]", "«OffsetSecond :: default ( )»"},
      {"[ordinal]", "«Ordinal :: default ( )»"},
      {"[period]", "«Period :: default ( )»"},
      {"[second]", "«Second :: default ( )»"},
      {"[subsecond]", "«Subsecond :: default ( )»"},
      {"[unix_timestamp]", "«UnixTimestamp :: default ( )»"},
      {"[weekday]", "«Weekday :: default ( )»"},
      {"[week_number]", "«WeekNumber :: default ( )»"},
      {"[year]", "«Year :: default ( )»"},
      {"[ignore count:3]", "{ Ignore :: count ( { unsafe { :: core :: num :: NonZero :: < :: core :: primitive :: u16 > :: new_unchecked ( 3 ) } } ) }"},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(record_of(c.description), c.record) << c.description;
}

// Every word of every value type, and the defaults that differ from the
// first word: a written default is never assigned.
TEST(FormatDescriptionResolution, ModifierValues) {
  // Some keys end up in a bool field with another name: `repr:12` sets is_12_hour_clock,
  // `base:iso_week` sets iso_week_based and `case:lower` clears is_uppercase. The same key also
  // takes different words and defaults per component: `repr` defaults to numerical for month, long
  // for weekday and iso for week_number.
  const RecordCase cases[] = {
      {"[day padding:space]", assigning("Day", "__zendal_value . padding = Padding :: Space ;")},
      {"[day padding:zero]", "«Day :: default ( )»"},
      {"[day padding:none]", assigning("Day", "__zendal_value . padding = Padding :: None ;")},
      {"[hour repr:12]", assigning("Hour", "__zendal_value . is_12_hour_clock = true ;")},
      {"[hour repr:24]", "«Hour :: default ( )»"},
      {"[year repr:century]", assigning("Year", "__zendal_value . repr = YearRepr :: Century ;")},
      {"[year repr:last_two]", assigning("Year", "__zendal_value . repr = YearRepr :: LastTwo ;")},
      {"[year repr:full]", "«Year :: default ( )»"},
      {"[year range:standard]", assigning("Year", "__zendal_value . range = YearRange :: Standard ;")},
      {"[year range:extended]", "«Year :: default ( )»"},
      {"[year base:iso_week]", assigning("Year", "__zendal_value . iso_week_based = true ;")},
      {"[year base:calendar]", "«Year :: default ( )»"},
      {"[year sign:mandatory]", assigning("Year", "__zendal_value . sign_is_mandatory = true ;")},
      {"[month repr:long]", assigning("Month", "__zendal_value . repr = MonthRepr :: Long ;")},
      {"[month repr:SHORT]", assigning("Month", "__zendal_value . repr = MonthRepr :: Short ;")},
      {"[month case_sensitive:false]", assigning("Month", "__zendal_value . case_sensitive = false ;")},
      {"[month repr:numerical case_sensitive:true]", "«Month :: default ( )»"},
      {"[period case:lower case_sensitive:false]",
       assigning("Period", "__zendal_value . is_uppercase = false ; __zendal_value . case_sensitive = false ;")},
      {"[period case:upper]", "«Period :: default ( )»"},
      {"[weekday repr:short]", assigning("Weekday", "__zendal_value . repr = WeekdayRepr :: Short ;")},
      {"[weekday repr:sunday one_indexed:false]",
       assigning("Weekday", "__zendal_value . repr = WeekdayRepr :: Sunday ; __zendal_value . one_indexed = false ;")},
      {"[weekday repr:monday case_sensitive:false]",
       assigning("Weekday", "__zendal_value . repr = WeekdayRepr :: Monday ; __zendal_value . case_sensitive = false ;")},
      {"[weekday repr:long one_indexed:true case_sensitive:true]", "«Weekday :: default ( )»"},
      {"[week_number repr:sunday]", assigning("WeekNumber", "__zendal_value . repr = WeekNumberRepr :: Sunday ;")},
      {"[week_number repr:monday padding:none]",
       assigning("WeekNumber", "__zendal_value . padding = Padding :: None ; __zendal_value . repr = WeekNumberRepr :: Monday ;")},
      {"[week_number repr:iso]", "«WeekNumber :: default ( )»"},
      {"[subsecond digits:1]", assigning("Subsecond", "__zendal_value . digits = SubsecondDigits :: One ;")},
      {"[subsecond digits:9]", assigning("Subsecond", "__zendal_value . digits = SubsecondDigits :: Nine ;")},
      {"[subsecond digits:5]", assigning("Subsecond", "__zendal_value . digits = SubsecondDigits :: Five ;")},
      {"[subsecond digits:1+]", "«Subsecond :: default ( )»"},
      {"[offset_hour sign:mandatory]", assigning("OffsetHour", "__zendal_value . sign_is_mandatory = true ;")},
      {"[offset_hour sign:Automatic]", "«OffsetHour :: default ( )»"},
      {"[unix_timestamp precision:millisecond]",
       assigning("UnixTimestamp", "__zendal_value . precision = UnixTimestampPrecision :: Millisecond ;")},
      {"[unix_timestamp precision:microsecond sign:mandatory]",
       assigning("UnixTimestamp",
                 "__zendal_value . precision = UnixTimestampPrecision :: Microsecond ; __zendal_value . sign_is_mandatory = true ;")},
      {"[unix_timestamp precision:nanosecond]",
       assigning("UnixTimestamp", "__zendal_value . precision = UnixTimestampPrecision :: Nanosecond ;")},
      {"[unix_timestamp precision:second]", "«UnixTimestamp :: default ( )»"},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(record_of(c.description), c.record) << c.description;
}

// The lower-case spellings on the right have their exact records checked in ModifierValues, so
// comparing the two spellings is enough here. Equality also shows that the emitted names come from
// the resolved component and not from the text as written.
TEST(FormatDescriptionResolution, NamesKeysAndValuesIgnoreAsciiCase) {
  EXPECT_EQ(record_of("[YEAR Repr:Last_Two]"), record_of("[year repr:last_two]"));
  EXPECT_EQ(record_of("[daY PADDING:Space]"), record_of("[day padding:space]"));
  EXPECT_EQ(record_of("[Unix_Timestamp PRECISION:NanoSecond]"), record_of("[unix_timestamp precision:nanosecond]"));
}

// Fields are assigned in the record's order, whatever the written order;
// the last of a repeated key wins.
TEST(FormatDescriptionResolution, FieldOrderAndRepeatedKeys) {
  // In the year row the keys are written sign, base, repr but assigned repr, iso_week_based,
  // sign_is_mandatory. Repeats are settled before defaults are compared: `padding:space
  // padding:zero` ends at the default and assigns nothing, while the reverse order assigns Space.
  const RecordCase cases[] = {
      {"[offset_hour padding:space sign:mandatory]",
       assigning("OffsetHour", "__zendal_value . sign_is_mandatory = true ; __zendal_value . padding = Padding :: Space ;")},
      {"[year sign:mandatory base:iso_week repr:last_two]",
       assigning("Year", "__zendal_value . repr = YearRepr :: LastTwo ; __zendal_value . iso_week_based = true ; "
                         "__zendal_value . sign_is_mandatory = true ;")},
      {"[day padding:space padding:zero]", "«Day :: default ( )»"},
      {"[day padding:zero padding:space]", assigning("Day", "__zendal_value . padding = Padding :: Space ;")},
      {"[ignore count:1 count:2]",
       "{ Ignore :: count ( { unsafe { :: core :: num :: NonZero :: < :: core :: primitive :: u16 > :: new_unchecked ( 2 ) } } ) }"},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(record_of(c.description), c.record) << c.description;
}

// The count is read as a number and printed anew, so a single leading plus and leading zeros
// disappear. The emitted code calls new_unchecked, for which zero is undefined behaviour in Rust,
// so zero has to be refused during resolution, as InvalidCounts checks.
TEST(FormatDescriptionResolution, IgnoreCount) {
  auto count = [](std::string_view n) {
    return "{ Ignore :: count ( { unsafe { :: core :: num :: NonZero :: < :: core :: primitive :: u16 > :: new_unchecked ( " + std::string(n) +
           " ) } } ) }";
  };
  EXPECT_EQ(record_of("[ignore count:1]"), count("1"));
  EXPECT_EQ(record_of("[ignore count:+1]"), count("1"));
  EXPECT_EQ(record_of("[ignore count:65535]"), count("65535"));
  // The limit applies to the value, not to the number of digits: zeros in front may make the text
  // longer than any u16 needs.
  EXPECT_EQ(record_of("[ignore count:00065535]"), count("65535"));
  EXPECT_EQ(record_of("[ignore count:0000000000000000000007]"), count("7"));
}

struct ErrorCase {
  std::string_view description;
  // The bare message, without the "error: " that compile_one puts in front. A description that
  // compiles gives "ok" and so fails its row.
  std::string_view message;
};

TEST(FormatDescriptionResolution, Errors) {
  // Case folding covers ASCII only, so names and values with accented letters match nothing. Each
  // written value is checked, even one a later repeat would override, as in `padding:long
  // padding:zero`. The hour's `repr` is matched as a word, not a number: `012` and `+12` fail,
  // although `count` accepts such forms.
  const ErrorCase cases[] = {
      {"[days]", "invalid component"},
      {"[Optional]", "invalid component"},
      {"[d\xC3\xA1y]", "invalid component"},  // a non-ASCII look-alike
      {"[DAY\xC4\xB0]", "invalid component"},
      {"[end padding:zero]", "invalid modifier key"},
      {"[minute repr:12]", "invalid modifier key"},
      {"[ignore repr:1]", "invalid modifier key"},  // the key before the missing count
      {"[ignore]", "missing required modifier"},
      {"[hour repr:long]", "invalid modifier value"},
      {"[weekday repr:iso]", "invalid modifier value"},
      {"[month repr:full]", "invalid modifier value"},
      {"[day padding:long padding:zero]", "invalid modifier value"},
      {"[weekday one_indexed:no]", "invalid modifier value"},
      {"[day padding:zer\xC3\xB8]", "invalid modifier value"},
      {"[day padding:ZER\xC3\x98]", "invalid modifier value"},
      {"[hour repr:012]", "invalid modifier value"},
      {"[hour repr:+12]", "invalid modifier value"},
  };
  // Through compile, error_of also checks that the error's span is the whole description literal.
  for (const ErrorCase& c : cases) EXPECT_EQ(error_of(V1, c.description), c.message) << c.description;
}

TEST(FormatDescriptionResolution, InvalidCounts) {
  // Zero in two spellings, the first value past u16, one past 64 bits, wrong signs, Rust's
  // separator and hex forms, a full-width digit one, and a byte that is not valid UTF-8. Malformed
  // and out-of-range counts share one message.
  for (std::string_view count :
       {"0", "000", "65536", "99999999999999999999", "-1", "+", "++1", "1_0", "0x10", "\xEF\xBC\x91", "\xFF"}) {
    const std::string description = "[ignore count:" + std::string(count) + "]";
    EXPECT_EQ(error_of(V1, description), "invalid modifier value") << description;
  }
}

// The first error in reading order, top-level item by top-level item: a
// component before a later syntax error is resolved first, and within a
// group the first invalid item is reported.
TEST(FormatDescriptionResolution, FirstErrorInReadingOrder) {
  // In `[week][day` the unknown name is resolved before the parser reaches the unclosed bracket.
  // In `[day][week` the second item fails to parse, so its unknown name is never looked up.
  const ErrorCase cases[] = {
      {"[week][day", "invalid component"},
      {"[day][week", "unclosed bracket"},
      {"[optional [[days] [ignore]]]x[", "invalid component"},
      {"[first [[day]] [[ignore] [x]]]", "missing required modifier"},
      // a group is parsed whole before any of its components is resolved
      {"[optional [[days]]", "unclosed bracket"},
  };
  // Version 2 is needed because version 1 would read the `[[` that opens these nested descriptions
  // as an escaped bracket.
  for (const ErrorCase& c : cases) EXPECT_EQ(error_of(V2, c.description), c.message) << c.description;
}

}  // namespace
}  // namespace zendal_macros::testing
