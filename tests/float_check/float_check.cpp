// zendal_float_check [COUNT [SEED]]: reads the hand-picked decimal floats and
// COUNT generated ones (default 20000 from seed 1) as a time literal's
// seconds are read, first in the "C" locale, then under each installed locale
// whose decimal point is not '.', then while another thread switches among
// them. Prints every input with the bits of the double it read in the first
// pass, for tools/libcxx_check.sh to compare a build whose standard library
// lacks from_chars for doubles with one that has it. Exits 1 when a later
// pass reads an input otherwise than the first.
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "src/foundation/consume.hpp"
#include "src/foundation/internal_error.hpp"
#include "tests/cpp/float_inputs.hpp"

namespace {

using namespace zendal_macros;

// A NaN's bits, which no decimal reads as: an input whose reading threw an
// internal error (the reader stopped short of its end).
constexpr std::uint64_t failed = ~std::uint64_t{0};

// What `consume_number` reads a literal of `text` as, in bits.
std::uint64_t read_bits(const std::string& text) try {
  Cursor cursor(TokenStream(proc_macro::Literal::from_source(text, Span::call_site())));
  const auto second = consume_number<double>("second", cursor);
  if (!second) {
    const std::string message(second.error().to_string());
    std::fprintf(stderr, "zendal_float_check: %s: %s\n", text.c_str(), message.c_str());
    std::exit(1);  // every input is well-formed
  }
  return std::bit_cast<std::uint64_t>(second->second);
} catch (const InternalError&) {
  return failed;
}

std::vector<std::uint64_t> read_all(const std::vector<std::string>& texts) {
  std::vector<std::uint64_t> bits;
  bits.reserve(texts.size());
  for (const std::string& text : texts) bits.push_back(read_bits(text));
  return bits;
}

// Whether a pass read every input as the first did; names the first that it did not.
bool same(const char* pass, const std::vector<std::string>& texts, const std::vector<std::uint64_t>& first,
          const std::vector<std::uint64_t>& bits) {
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (bits[i] == first[i]) continue;
    if (wrong++ == 0 && bits[i] == failed) {
      std::fprintf(stderr, "zendal_float_check: %s: %.200s did not parse\n", pass, texts[i].c_str());
    } else if (wrong == 1) {
      std::fprintf(stderr, "zendal_float_check: %s: %.200s read as %016" PRIx64 ", not %016" PRIx64 "\n", pass,
                   texts[i].c_str(), bits[i], first[i]);
    }
  }
  if (wrong > 0) std::fprintf(stderr, "zendal_float_check: %s: %zu of %zu read otherwise\n", pass, wrong, texts.size());
  return wrong == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20'000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::vector<std::string> texts = float_inputs::tricky();
  for (std::string& text : float_inputs::generated(count, seed)) texts.push_back(std::move(text));

  const std::vector<std::uint64_t> first = read_all(texts);
  bool agree = true;
  std::string passes = "in the \"C\" locale";
  for (const char* name : float_inputs::other_locales) {
    if (!float_inputs::installed(name)) {
      std::fprintf(stderr, "zendal_float_check: skipped under %s: not installed (Debian: apt-get install locales-all)\n",
                   name);
      continue;
    }
    const float_inputs::ProcessLocale locale(name);
    agree = same(name, texts, first, read_all(texts)) && agree;
    passes += std::string(", under ") + name;
  }
  if (const auto locales = float_inputs::installed_other_locales(); !locales.empty()) {
    const float_inputs::LocaleSwitcher switcher(locales);
    agree = same("another thread switching locales", texts, first, read_all(texts)) && agree;
    passes += ", with another thread switching locales";
  } else {
    std::fprintf(stderr, "zendal_float_check: skipped with another thread switching locales: none is installed\n");
  }
  if (agree) std::fprintf(stderr, "zendal_float_check: %zu inputs read alike %s\n", texts.size(), passes.c_str());
  for (std::size_t i = 0; i < texts.size(); ++i) std::printf("%s %016" PRIx64 "\n", texts[i].c_str(), first[i]);
  return agree ? 0 : 1;
}
