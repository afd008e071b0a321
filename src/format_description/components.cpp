/*
 * Holds the table of components a format description may name, with the keys and value words of
 * each, and turns what was written into the component that is emitted. A caller looks up the
 * component, then each key, then parses the value against that key's type; to_emitted finally
 * combines the written values with the defaults. A word travels as its index in its word list
 * until to_emitted converts it, so the order of words and keys carries meaning. The tables are
 * compared at compile time with the emitted records they must match.
 */
#include "src/format_description/components.hpp"

#include <array>
#include <cstddef>

#include "proc_macro/optional.hpp"
#include "proc_macro/slice.hpp"
#include "src/format_description/emitted/modifier_tables.hpp"
#include "src/foundation/internal_error.hpp"

namespace zendal_macros::format_description::components {

namespace modifier = emitted::modifier;
using modifier::FieldType;

namespace {

constexpr std::uint8_t ascii_lower(std::uint8_t byte) noexcept {
  return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte - 'A' + 'a') : byte;
}

// Same length, and equal once `A`-`Z` are mapped onto `a`-`z`; every other
// byte, non-ASCII ones included, must be equal as it is.
bool eq_ignore_ascii_case(Bytes bytes, TextView word) noexcept {
  if (bytes.size() != word.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (ascii_lower(bytes[i]) != ascii_lower(static_cast<std::uint8_t>(word[i]))) return false;
  }
  return true;
}

// The position of `word`, which must be one of `words`: otherwise this is no constant.
consteval std::uint16_t position(Slice<const TextView> words, TextView word) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<std::uint16_t>(i);
  }
  throw "not one of the words";
}
// The index of a word is emitted unchanged as the member's index, so the words must stand in the
// order of the enumeration's members. The check below compares the number of words and the
// default, not their order.
consteval ValueType member_words(Slice<const TextView> words, TextView default_word,
                                 const modifier::Enumeration& enumeration) {
  return {FieldType::Enumeration, words, position(words, default_word), &enumeration, 0};
}
// The order of the two words is free here, because the one that means true is named and its index
// stored.
consteval ValueType bool_words(Slice<const TextView> words, TextView default_word, TextView true_word) {
  return {FieldType::Bool, words, position(words, default_word), nullptr, position(words, true_word)};
}

constexpr TextView padding_words[] = {"space", "zero", "none"};
constexpr TextView hour_base_words[] = {"12", "24"};
constexpr TextView year_base_words[] = {"calendar", "iso_week"};
constexpr TextView year_repr_words[] = {"full", "century", "last_two"};
constexpr TextView year_range_words[] = {"standard", "extended"};
constexpr TextView month_repr_words[] = {"numerical", "long", "short"};
constexpr TextView boolean_words[] = {"false", "true"};
constexpr TextView period_case_words[] = {"lower", "upper"};
constexpr TextView weekday_repr_words[] = {"short", "long", "sunday", "monday"};
constexpr TextView week_number_repr_words[] = {"iso", "sunday", "monday"};
constexpr TextView subsecond_digits_words[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1+"};
constexpr TextView sign_behavior_words[] = {"automatic", "mandatory"};
constexpr TextView unix_timestamp_precision_words[] = {"second", "millisecond", "microsecond", "nanosecond"};

constexpr ValueType padding = member_words(padding_words, "zero", modifier::padding);
// "12" is word 0 and the true word, so it is emitted as 1; the default "24" is word 1 and is
// emitted as 0.
constexpr ValueType hour_base = bool_words(hour_base_words, "24", "12");
constexpr ValueType year_base = bool_words(year_base_words, "calendar", "iso_week");
constexpr ValueType year_repr = member_words(year_repr_words, "full", modifier::year_repr);
constexpr ValueType year_range = member_words(year_range_words, "extended", modifier::year_range);
constexpr ValueType month_repr = member_words(month_repr_words, "numerical", modifier::month_repr);
// Shared by several keys, so an omitted `case_sensitive` and an omitted `one_indexed` both stand
// for true.
constexpr ValueType boolean = bool_words(boolean_words, "true", "true");
constexpr ValueType period_case = bool_words(period_case_words, "upper", "upper");
constexpr ValueType weekday_repr = member_words(weekday_repr_words, "long", modifier::weekday_repr);
constexpr ValueType week_number_repr = member_words(week_number_repr_words, "iso", modifier::week_number_repr);
constexpr ValueType subsecond_digits = member_words(subsecond_digits_words, "1+", modifier::subsecond_digits);
constexpr ValueType sign_behavior = bool_words(sign_behavior_words, "automatic", "mandatory");
constexpr ValueType unix_timestamp_precision =
    member_words(unix_timestamp_precision_words, "second", modifier::unix_timestamp_precision);
// A count has no words and no default; the zeros only fill the fields, and to_emitted insists on a
// written value.
constexpr ValueType count{FieldType::Count, {}, 0, nullptr, 0};

// A key's position in its array is also its field's position in the emitted record and its slot
// among the written values, so keys cannot be reordered on their own.
constexpr Key padding_keys[] = {{"padding", &padding}};
constexpr Key hour_keys[] = {{"padding", &padding}, {"repr", &hour_base}};
constexpr Key ignore_keys[] = {{"count", &count}};
constexpr Key month_keys[] = {{"padding", &padding}, {"repr", &month_repr}, {"case_sensitive", &boolean}};
constexpr Key offset_hour_keys[] = {{"sign", &sign_behavior}, {"padding", &padding}};
constexpr Key period_keys[] = {{"case", &period_case}, {"case_sensitive", &boolean}};
constexpr Key subsecond_keys[] = {{"digits", &subsecond_digits}};
constexpr Key unix_timestamp_keys[] = {{"precision", &unix_timestamp_precision}, {"sign", &sign_behavior}};
constexpr Key weekday_keys[] = {{"repr", &weekday_repr}, {"one_indexed", &boolean}, {"case_sensitive", &boolean}};
constexpr Key week_number_keys[] = {{"padding", &padding}, {"repr", &week_number_repr}};
constexpr Key year_keys[] = {{"padding", &padding},
                             {"repr", &year_repr},
                             {"range", &year_range},
                             {"base", &year_base},
                             {"sign", &sign_behavior}};

// Builds one array of names for each table it is given, in table order. The arrays are static, so
// slices of them stay valid for the whole run. It needs only a `name` in each element, which is
// why it serves the component table as well as the key tables.
template <const auto& keys>
constexpr auto names_of = [] {
  std::array<TextView, std::size(keys)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = keys[i].name;
  return names;
}();

// Each entry pairs a name and its keys with the record to emit. The key table and the names_of
// argument must be the same array, or an error would list names that the lookup does not accept.
constexpr ComponentType components[] = {
    {"day", padding_keys, names_of<padding_keys>, &modifier::day},
    {"end", {}, {}, &modifier::end},
    {"hour", hour_keys, names_of<hour_keys>, &modifier::hour},
    {"ignore", ignore_keys, names_of<ignore_keys>, &modifier::ignore},
    {"minute", padding_keys, names_of<padding_keys>, &modifier::minute},
    {"month", month_keys, names_of<month_keys>, &modifier::month},
    {"offset_hour", offset_hour_keys, names_of<offset_hour_keys>, &modifier::offset_hour},
    {"offset_minute", padding_keys, names_of<padding_keys>, &modifier::offset_minute},
    {"offset_second", padding_keys, names_of<padding_keys>, &modifier::offset_second},
    {"ordinal", padding_keys, names_of<padding_keys>, &modifier::ordinal},
    {"period", period_keys, names_of<period_keys>, &modifier::period},
    {"second", padding_keys, names_of<padding_keys>, &modifier::second},
    {"subsecond", subsecond_keys, names_of<subsecond_keys>, &modifier::subsecond},
    {"unix_timestamp", unix_timestamp_keys, names_of<unix_timestamp_keys>, &modifier::unix_timestamp},
    {"weekday", weekday_keys, names_of<weekday_keys>, &modifier::weekday},
    {"week_number", week_number_keys, names_of<week_number_keys>, &modifier::week_number},
    {"year", year_keys, names_of<year_keys>, &modifier::year},
};

constexpr auto component_name_words = names_of<components>;

// The emitted field's value for the word at `word`.
constexpr std::uint16_t emitted_value(const ValueType& type, std::uint16_t word) noexcept {
  // For an enumeration the index is the value: "last_two" is word 2 of year_repr and gives 2. For
  // a bool the value is whether the index is that of the true word.
  return type.type == FieldType::Bool ? word == type.true_word : word;
}

// Each component's keys are its record's fields, in order and of the same
// type (the same enumeration, with one word per member), and the word an
// omitted modifier stands for gives the field's value in the runtime's
// `default()`.
consteval bool tables_agree() {
  for (const ComponentType& component : components) {
    const Slice<const modifier::Field> fields = component.record->fields;
    // Equal counts let one index serve both keys and fields in the loop below.
    if (component.keys.size() != fields.size() || fields.size() > modifier::max_fields) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const ValueType& type = *component.keys[i].type;
      if (type.type != fields[i].type) return false;
      // The enumeration is compared by address, so a key must refer to the very object its field
      // refers to.
      if (type.type == FieldType::Enumeration &&
          (type.enumeration != fields[i].enumeration || type.words.size() != type.enumeration->members.size())) {
        return false;
      }
      // Compares emitted values, not word indexes: the hour's `repr` defaults to word 1, "24",
      // which has to match a field default of 0. A count is left out, having no default.
      if (type.type != FieldType::Count && emitted_value(type, type.default_word) != fields[i].default_value) {
        return false;
      }
    }
  }
  return true;
}
// A mismatch stops the build here, so to_emitted can fill a record by position without checking
// types again.
static_assert(tables_agree());

}  // namespace

const ComponentType* find_component(Bytes name) noexcept {
  // Case is ignored, so "Year" finds "year". The result points into the static table, and is null
  // for an unknown or empty name.
  for (const ComponentType& component : components) {
    if (eq_ignore_ascii_case(name, component.name)) return &component;
  }
  return nullptr;
}

Slice<const TextView> component_names() noexcept { return component_name_words; }

// The index returned is the slot where to_emitted looks for this key's value, so a written value
// has to be stored under it.
Optional<std::size_t> find_key(const ComponentType& component, Bytes name) noexcept {
  const Slice<const Key> keys = component.keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (eq_ignore_ascii_case(name, keys[i].name)) return i;
  }
  return none;
}

// The result is a number for a count and a word index for the other types, and nothing in it says
// which; it has meaning only together with the same `type`.
StageResult<std::uint16_t> parse_value(const ValueType& type, const Spanned<Bytes>& value) {
  if (type.type == FieldType::Count) {
    StageResult<NonZeroU16> number = parse_ignore_count(value);
    if (!number) return number.error();
    return number.value().value;
  }
  for (std::size_t i = 0; i < type.words.size(); ++i) {
    if (eq_ignore_ascii_case(value.value, type.words[i])) return static_cast<std::uint16_t>(i);
  }
  // The accepted words go along with the error, in table order.
  return value.span.error("invalid modifier value", type.words);
}

// count := "+"? digit+ , in 1..=65535
StageResult<NonZeroU16> parse_ignore_count(const Spanned<Bytes>& value) {
  Bytes digits = value.value;
  // Only one '+' is dropped; in "++5" the second one fails as a non-digit.
  if (!digits.empty() && digits.front() == '+') digits = digits.subspan(1);
  if (digits.empty()) return value.span.error("invalid modifier value");
  std::uint32_t number = 0;
  for (std::uint8_t byte : digits) {
    if (byte < '0' || byte > '9') return value.span.error("invalid modifier value");
    number = number * 10 + (byte - '0');
    // Tested after every digit, so the number is at most 65535 before the next step and at most
    // 655359 after it, which 32 bits hold for input of any length. "65535" passes, "65536" does
    // not, and leading zeros do no harm.
    if (number > 0xFFFF) return value.span.error("invalid modifier value");
  }
  // Catches "0" and also "000", which pass the digit loop; the result type must not hold zero.
  if (number == 0) return value.span.error("invalid modifier value");
  return NonZeroU16{static_cast<std::uint16_t>(number)};
}

// Takes one optional value per key, at the key's index, and fills the record's fields in the same
// order. For an `hour` with nothing written, padding becomes 1 (the word "zero") and `repr`
// becomes 0 (24-hour).
emitted::Component to_emitted(const ComponentType& component, const WrittenValues& written_values) {
  const Slice<const Key> keys = component.keys;
  modifier::Values values{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const ValueType& type = *keys[i].type;
    const Optional<std::uint16_t>& written = written_values[i];
    if (type.type == FieldType::Count) {
      // A missing count has to be reported to the user before this call; here it counts as an
      // internal error and throws.
      if (!written) unreachable("required modifier was not set");
      values[i] = *written;
    } else {
      // The default is a word index like a written value, so both go through the same conversion.
      values[i] = emitted_value(type, written.value_or(type.default_word));
    }
  }
  return {component.record, values};
}

}  // namespace zendal_macros::format_description::components
