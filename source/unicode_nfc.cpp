// Normalization Form C: canonical decomposition, canonical ordering, then
// canonical composition, with Hangul syllables by formula.
#include <algorithm>

#include "proc_macro/utf8.hpp"
#include "source/unicode_tables.hpp"

namespace source::unicode {

namespace utf8 = proc_macro::utf8;

namespace {

// Hangul syllables: S = SBase + (L * VCount + V) * TCount + T.
constexpr char32_t s_base = 0xAC00, l_base = 0x1100, v_base = 0x1161, t_base = 0x11A7;
constexpr char32_t l_count = 19, v_count = 21, t_count = 28, n_count = v_count * t_count, s_count = l_count * n_count;

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, i);
    out += decoded.c;
    i += decoded.length;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) utf8::append(out, c);
  return out;
}

// Every character replaced by its full canonical decomposition.
std::u32string decompose(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size() * 2);
  for (char32_t c : text) {
    if (c >= s_base && c < s_base + s_count) {
      char32_t index = c - s_base;
      out += l_base + index / n_count;
      out += v_base + index % n_count / t_count;
      if (index % t_count != 0) out += t_base + index % t_count;
    } else if (std::u32string_view parts = canonical_decomposition(c); !parts.empty()) {
      out += parts;
    } else {
      out += c;
    }
  }
  return out;
}

// Each run of non-starters sorted by combining class, keeping equal classes in order.
void reorder(std::u32string& text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    for (std::size_t j = i; j > 0; --j) {
      std::uint8_t rank = combining_class_rank(text[j]);
      if (rank == 0 || combining_class_rank(text[j - 1]) <= rank) break;
      std::swap(text[j - 1], text[j]);
    }
  }
}

// The composite of a pair, Hangul included, or 0.
char32_t compose_pair(char32_t first, char32_t second) {
  if (first >= l_base && first < l_base + l_count && second >= v_base && second < v_base + v_count) {
    return s_base + ((first - l_base) * v_count + (second - v_base)) * t_count;
  }
  if (first >= s_base && first < s_base + s_count && (first - s_base) % t_count == 0 && second > t_base &&
      second < t_base + t_count) {
    return first + (second - t_base);
  }
  return canonical_composition(first, second);
}

// Each character joined to the last starter when nothing between blocks it:
// no starter, and no character of the same or a higher class.
void compose(std::u32string& text) {
  if (text.empty()) return;
  constexpr int blocked_by_leading_mark = 256;
  std::size_t starter = 0;
  int last_rank = combining_class_rank(text[0]) == 0 ? 0 : blocked_by_leading_mark;
  std::size_t out = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char32_t c = text[i];
    int rank = combining_class_rank(c);
    char32_t composite = compose_pair(text[starter], c);
    if (composite != 0 && (last_rank < rank || last_rank == 0)) {
      text[starter] = composite;
      continue;
    }
    if (rank == 0) starter = out;
    last_rank = rank;
    text[out++] = c;
  }
  text.resize(out);
}

}  // namespace

std::string nfc(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  std::u32string chars = decompose(decode_utf8(text));
  reorder(chars);
  compose(chars);
  return encode_utf8(chars);
}

}  // namespace source::unicode
