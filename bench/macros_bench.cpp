// One invocation of each macro through the C boundary, as the compiler's
// bridge calls it: decode the input, expand, encode the output.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/c_abi.hpp"
#include "proc_macro/wire.hpp"
#include "source/lexer.hpp"
#include "tools/expand.hpp"

namespace {

// The wire bytes of an invocation's input, lexed from source text.
proc_macro::Vector<std::uint8_t> input_of(const std::string& invocation) {
  source::SourceMap map("bench.rs", invocation);
  source::LexResult lexed = source::lex(map);
  auto invocations = zendal_macros::tools::find_invocations(lexed.stream, map);
  // Only the first invocation in the text counts. `at(0)` throws when the text holds none, so a
  // mistyped benchmark stops rather than timing an empty input.
  return proc_macro::wire::encode(invocations.at(0).input);
}

void expand(benchmark::State& state, const std::string& name, const std::string& invocation) {
  // Lexing and encoding happen once, ahead of the loop, so the timings hold only the call across
  // the boundary and the release of its buffer.
  const proc_macro::Vector<std::uint8_t> input = input_of(invocation);
  for (auto _ : state) {
    zendal_macros_v1_buffer output{};
    zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), input.data(),
                            input.size(), &output);
    benchmark::DoNotOptimize(output.data);
    // Each pass gets a fresh buffer from the library, so it has to go back within the same pass or
    // memory would grow with the iteration count.
    zendal_macros_v1_free_buffer(output);
  }
}

BENCHMARK_CAPTURE(expand, date, "date", "date!(2024-02-29)");
// 2023 is not a leap year, so this day does not exist and the error path is timed.
BENCHMARK_CAPTURE(expand, date_error, "date", "date!(2023-02-29)");
BENCHMARK_CAPTURE(expand, time, "time", "time!(1:30:15.25 pm)");
BENCHMARK_CAPTURE(expand, offset, "offset", "offset!(-05:30)");
BENCHMARK_CAPTURE(expand, datetime, "datetime", "datetime!(2024-02-29 12:00 +01:00)");
BENCHMARK_CAPTURE(expand, format_description_short, "format_description",
                  "format_description!(\"[year]-[month]-[day]\")");
// The text is unescaped twice: `\\\\[` here is `\\[` in the Rust source, whose string value is
// `\[`.
BENCHMARK_CAPTURE(expand, format_description_long, "format_description",
                  "format_description!(version = 2, \"[weekday repr:short], [day] [month repr:short] [year] "
                  "[hour]:[minute]:[second].[subsecond digits:3] [offset_hour sign:mandatory]:[offset_minute]"
                  "[optional [ \\\\[[period case:lower]\\\\]]]\")");

}  // namespace
