// One long format description, for measuring time and memory against its
// size:
//
//   long_description BYTES [--pattern TEXT] [--output FILE]
//       expands `format_description!("...")`, BYTES long, once through the
//       C boundary as the compiler's bridge calls it (and writes the
//       encoded expansion to FILE)
//   long_description BYTES --rust [--pattern TEXT]
//       writes a Rust file holding the same invocation to standard output,
//       for zendal-expand
//
// The description repeats a pattern, by default one of components with and
// without modifiers, literal text, escapes and the nested forms (TEXT is
// written as it stands between the quotes), then `x` up to the size.
// Run it under `/usr/bin/time -v` for the peak memory (bench/long_input.sh).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/c_abi.hpp"
#include "proc_macro/token_stream.hpp"
#include "proc_macro/wire.hpp"

namespace {

// Written as it stands between the quotes of a string literal.
constexpr std::string_view default_pattern =
    "[year]-[month repr:short]-[day padding:space] [hour]:[minute]:[second].[subsecond digits:3] "
    "[optional [ [offset_hour sign:mandatory]:[offset_minute]]] [first [ [weekday]] [ [ignore count:2]]] "
    "[[ \\\"text\\\" \\\\ [period case:lower] [unix_timestamp precision:nanosecond] ";

// `"..."`, `bytes` bytes of source text between the quotes: whole patterns,
// then literal text.
std::string literal_text(std::size_t bytes, std::string_view pattern) {
  std::string text = "\"";
  text.reserve(bytes + 2);
  while (text.size() - 1 + pattern.size() <= bytes) text += pattern;
  text.append(bytes - (text.size() - 1), 'x');
  text += '"';
  return text;
}

int expand(const std::string& literal, const char* output_file) {
  proc_macro::Vector<std::uint8_t> input;
  {
    // What the bridge sends: the one literal, spanned, as its source text.
    proc_macro::TokenStream stream;
    stream.push(proc_macro::Literal::from_source(literal, proc_macro::Span::from_index(0)));
    input = proc_macro::wire::encode(stream);
  }
  constexpr std::string_view name = "format_description";
  const auto start = std::chrono::steady_clock::now();
  zendal_macros_v1_buffer output{};
  const std::int32_t status = zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(),
                                                      input.data(), input.size(), &output);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "input %zu bytes, status %d, output %zu bytes, %.3f s\n", input.size(), status, output.length,
               elapsed.count());
  if (output_file != nullptr) {
    std::FILE* file = std::fopen(output_file, "wb");
    if (file == nullptr || std::fwrite(output.data, 1, output.length, file) != output.length || std::fclose(file) != 0) {
      std::perror(output_file);
      return 1;
    }
  }
  zendal_macros_v1_free_buffer(output);
  return status == zendal_macros_v1_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view usage = "usage: long_description BYTES [--rust | --output FILE] [--pattern TEXT]\n";
  char* end = nullptr;
  const unsigned long long bytes = argc > 1 ? std::strtoull(argv[1], &end, 10) : 0;
  if (argc < 2 || *end != '\0') {
    std::cerr << usage;
    return 2;
  }
  bool rust = false;
  std::string_view pattern = default_pattern;
  const char* output_file = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--rust") {
      rust = true;
    } else if (argument == "--output" && i + 1 < argc) {
      output_file = argv[++i];
    } else if (argument == "--pattern" && i + 1 < argc && argv[i + 1][0] != '\0') {
      pattern = argv[++i];
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  if (rust) {
    std::cout << "const DESCRIPTION: &[zendal::format_description::BorrowedFormatItem<'_>] =\n"
              << "    zendal::macros::format_description!(" << literal_text(bytes, pattern) << ");\n";
    return 0;
  }
  return expand(literal_text(bytes, pattern), output_file);
}
