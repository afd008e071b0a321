// The wire format and the C boundary: what crosses into and out of the
// compiler, including malformed buffers, which must never crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/c_abi.hpp"
#include "proc_macro/boundary.hpp"
#include "proc_macro/wire.hpp"
#include "source/printer.hpp"

namespace proc_macro {
namespace {

// One tree or more of each kind, with the variants that are encoded differently: joint and alone
// punctuation, groups with and without source text, nested and empty streams, and several spans.
TokenStream sample_stream() {
  TokenStream inner;
  Punct joint(':', Spacing::Joint);
  joint.set_span(Span::from_index(3));
  inner.push(joint);
  inner.push(Punct(':', Spacing::Alone));
  inner.push(Ident("r#type", Span::from_index(0)));
  inner.push(Literal::i32_unsuffixed(-5));
  // An escaped quote, a two-byte UTF-8 character and a newline, so a text length counted in
  // characters instead of bytes would show.
  inner.push(Literal::string("a \"quoted\" é\n"));
  // A span that resolves at the mixed site but points at location 5, so both halves have to
  // survive the encoding.
  Ident located("located", Span::mixed_site().located_at(Span::from_index(5)));
  inner.push(located);
  TokenStream outer;
  outer.push(Ident("const", Span::mixed_site()));
  Group group(Delimiter::Brace, std::move(inner));
  group.set_span(Span::from_index(41));
  outer.push(group);
  Group with_text(Delimiter::Parenthesis, TokenStream());
  with_text.set_source_text("(a, b)");
  outer.push(with_text);
  outer.push(Group(Delimiter::None, TokenStream(Literal::u8_unsuffixed(7))));
  return outer;
}

// Every property that crosses the wire, spelled out.
std::string describe(const TokenStream& stream) {
  // Two streams are compared through this text, so a property left out here would not be checked
  // by the round trip. A joint colon gives `P:j` after its span, an alone one `P:a`.
  std::string out;
  for (const TokenTree& tree : stream) {
    out += "<" + std::to_string(tree.span().raw()) + ">";
    if (const Group* group = tree.as_group()) {
      out += "G" + std::to_string(static_cast<int>(group->delimiter()));
      // The backticks keep a group with an empty text distinct from a group with none.
      if (group->source_text() != nullptr) out += "`" + std::string(*group->source_text()) + "`";
      // The brackets record the nesting: a tree that moved into or out of a group changes the text
      // even when the order of the leaves stays the same.
      out += "[" + describe(group->stream()) + "]";
    } else if (const Punct* punct = tree.as_punct()) {
      out += std::string("P") + punct->as_char() + (punct->spacing() == Spacing::Joint ? "j" : "a");
    } else if (const Literal* literal = tree.as_literal()) {
      out += (literal->kind() == Literal::Kind::Integer ? "Li" : "Lo") + std::string(literal->to_string());
    } else {
      out += "I" + source::to_string(tree);
    }
    out += " ";
  }
  return out;
}

TEST(Wire, RoundTripsEveryKindOfTree) {
  const TokenStream original = sample_stream();
  const proc_macro::Vector<std::uint8_t> bytes = wire::encode(original);
  wire::Decoded decoded = wire::decode(bytes);
  // The streamed message is evaluated only when the assertion fails, so an empty error is not
  // dereferenced.
  ASSERT_FALSE(decoded.error) << std::string_view(decoded.error->message);
  EXPECT_EQ(describe(decoded.stream), describe(original));
}

TEST(Wire, EncodesAStreamHandedOverInPiecesAsTheWholeStream) {
  // Groups with the call-site span and no text of their own can be opened
  // and closed; the others are pushed whole.
  TokenStream inner;
  inner.push(Punct('-', Spacing::Alone));
  inner.push(Group(Delimiter::Bracket, TokenStream(Literal::u8_unsuffixed(1))));
  inner.push(Group(Delimiter::Brace, TokenStream()));
  TokenStream whole = sample_stream();
  whole.push(Group(Delimiter::Parenthesis, std::move(inner)));
  // A tree after the last group shows that the encoder returns to the outer stream once a group is
  // closed.
  whole.push(Ident("end", Span::from_index(2)));

  wire::Encoder pieces;
  // A lambda cannot name itself while its `auto` type is being deduced, so it receives itself as a
  // parameter in order to recurse.
  auto hand_over = [&pieces](const TokenStream& stream, auto& self) -> void {
    for (const TokenTree& tree : stream) {
      const Group* group = tree.as_group();
      // `open` is given nothing but the delimiter, so a group with another span or a source text
      // would lose it; such a group goes through `push` with its contents.
      if (group == nullptr || group->span() != Span::call_site() || group->source_text() != nullptr) {
        pieces.push(tree);
        continue;
      }
      pieces.open(group->delimiter());
      self(group->stream(), self);
      pieces.close();
    }
  };
  hand_over(whole, hand_over);
  const wire::Buffer bytes = std::move(pieces).release();
  // The released buffer is copied into a vector for the comparison and stays owned by this test,
  // which frees it afterwards.
  EXPECT_EQ(proc_macro::Vector<std::uint8_t>(bytes.data, bytes.data + bytes.size), wire::encode(whole));
  std::free(bytes.data);
}

// A call per level would overflow the stack at this depth. Both streams are also destroyed when
// the test ends, so destruction is covered as well as encoding and decoding.
TEST(Wire, DeepNestingNeitherRecursesNorCrashes) {
  TokenStream stream;
  for (int depth = 0; depth < 100'000; ++depth) {
    TokenStream outer;
    outer.push(Group(Delimiter::Bracket, std::move(stream)));
    // Each turn makes the previous stream the only content of a new group, so the outermost stream
    // holds exactly one tree.
    stream = std::move(outer);
  }
  const proc_macro::Vector<std::uint8_t> bytes = wire::encode(stream);
  wire::Decoded decoded = wire::decode(bytes);
  ASSERT_FALSE(decoded.error);
  // Only the top level is inspected, because `describe` recurses once per level.
  EXPECT_EQ(decoded.stream.size(), 1u);
}

TEST(Wire, MalformedBuffersAreReportedNeverRead) {
  const proc_macro::Vector<std::uint8_t> good = wire::encode(sample_stream());
  // Every truncation, and every single-byte corruption, decodes to an error
  // or to some stream, without reading out of bounds (the sanitizers check).
  for (std::size_t length = 0; length < good.size(); ++length) {
    // The copy has exactly the truncated length, so a read past its end leaves the vector's
    // elements instead of landing on the rest of the good encoding.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_TRUE(wire::decode(truncated).error.has_value()) << "length " << length;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x03, 0x7F, 0xFF}) {
      // The result is discarded because either outcome is valid: a changed byte inside a span or a
      // text can still give a well-formed stream.
      proc_macro::Vector<std::uint8_t> corrupted = good;
      corrupted[at] = value;
      (void)wire::decode(corrupted);
    }
  }
  const std::string_view magic = boundary::wire_magic;
  std::vector<std::uint8_t> huge_count(magic.begin(), magic.end());
  // The count claims 4,294,967,295 trees and no byte follows, so the decoder has to report the
  // shortage without relying on the count.
  huge_count.insert(huge_count.end(), {wire::version, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(wire::decode(huge_count).error->message, "truncated token stream");
  std::vector<std::uint8_t> other_version(magic.begin(), magic.end());
  // The zero count would make an empty stream, which leaves the version as the only reason to
  // refuse this buffer.
  other_version.insert(other_version.end(), {wire::version + 1, 0, 0, 0, 0});
  EXPECT_EQ(wire::decode(other_version).error->message,
            "unsupported token stream version " + std::to_string(wire::version + 1));
  // An empty stream is complete before the extra byte, so decoding must also check that the whole
  // buffer was used.
  proc_macro::Vector<std::uint8_t> trailing = wire::encode(TokenStream());
  trailing.push_back(0);
  EXPECT_EQ(wire::decode(trailing).error->message, "trailing bytes after token stream");
}

// A byte of a field that names none of its values is refused, whatever the
// values' numbers; where the buffer allows it, each value is read as its
// member and written back as the same byte.
TEST(Wire, EachFieldTakesExactlyItsValues) {
  using namespace boundary;
  struct Field {
    const char* name;
    TokenStream stream;
    // Tied to the encoder's layout: a field added or resized ahead of this one moves it, and the
    // test would then alter a different byte.
    std::size_t at;  // the field's offset in the encoded stream
    std::vector<std::uint8_t> values;
    // False where the value decides which bytes follow, so that changing it alone does not leave a
    // well-formed buffer.
    bool each_value_decodes;
  };
  Group with_text(Delimiter::Parenthesis, TokenStream());
  with_text.set_source_text("(a)");
  const Field fields[] = {
      {"delimiter", TokenStream(Group(Delimiter::Bracket, TokenStream())), 9,
       {delimiter_parenthesis, delimiter_brace, delimiter_bracket, delimiter_none}, true},
      // Without its text, the group's text would be read as its count.
      {"group text flag", TokenStream(with_text), 14, {group_text_absent, group_text_present}, false},
      {"spacing", TokenStream(Punct('+', Spacing::Alone)), 14, {spacing_joint, spacing_alone}, true},
      {"literal kind", TokenStream(Literal::u8_unsuffixed(1)), 13, {literal_integer, literal_other}, true},
  };
  for (const Field& field : fields) {
    const proc_macro::Vector<std::uint8_t> good = wire::encode(field.stream);
    // An `int`, since an 8-bit counter would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
      proc_macro::Vector<std::uint8_t> bytes = good;
      bytes[field.at] = static_cast<std::uint8_t>(byte);
      const wire::Decoded decoded = wire::decode(bytes);
      const bool named = std::find(field.values.begin(), field.values.end(), byte) != field.values.end();
      if (!named) {
        EXPECT_TRUE(decoded.error.has_value()) << field.name << " " << byte;
      } else if (field.each_value_decodes) {
        ASSERT_FALSE(decoded.error) << field.name << " " << byte << ": " << std::string_view(decoded.error->message);
        // Encoding again catches a value read as the wrong member: it would be written back as
        // that member's byte and differ from the altered input.
        EXPECT_EQ(wire::encode(decoded.stream), bytes) << field.name << " " << byte;
      }
    }
  }
}

struct Expansion {
  std::int32_t status;
  std::string output;  // a message, or the printed expansion
};

// Makes one call through the C boundary and turns either kind of output into text, so that a test
// can compare it directly. The name is passed with its length and needs no terminator.
Expansion call(std::string_view name, const proc_macro::Vector<std::uint8_t>& input) {
  zendal_macros_v1_buffer buffer{};
  const std::int32_t status = zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(),
                                                      input.data(), input.size(), &buffer);
  Expansion result{status, {}};
  // This status means that the buffer holds an encoded stream, which may itself be a
  // `compile_error!` call; with other statuses any bytes are a plain message.
  if (status == zendal_macros_v1_ok) {
    wire::Decoded decoded = wire::decode({buffer.data, buffer.length});
    result.output = decoded.error ? "undecodable: " + std::string(decoded.error->message) : source::print_stream(decoded.stream);
  } else if (buffer.data != nullptr) {
    result.output.assign(reinterpret_cast<const char*>(buffer.data), buffer.length);
  }
  // Runs for every status, and only after the output has been copied into the result.
  zendal_macros_v1_free_buffer(buffer);
  return result;
}

TEST(CBoundary, ExpandsOneInvocation) {
  TokenStream input;
  input.push(Ident("UTC", Span::from_index(0)));
  const Expansion result = call("offset", wire::encode(input));
  ASSERT_EQ(result.status, zendal_macros_v1_ok) << result.output;
  // `UTC` is the zero offset, hence three zeros. The `const` block surrounds the `unsafe` block
  // that the offset itself appends.
  EXPECT_EQ(result.output, "const { unsafe { :: zendal :: UtcOffset :: __from_hms_unchecked(0, 0, 0,) } }");

  // A mistake in the macro's input is not a failed call: the status is still ok, and the error
  // arrives as the expansion.
  const Expansion error = call("format_description", wire::encode(TokenStream(Literal::string("[nope]"))));
  ASSERT_EQ(error.status, zendal_macros_v1_ok) << error.output;
  EXPECT_EQ(error.output, ":: core :: compile_error! (\"invalid component\")");
}

TEST(CBoundary, UnknownMacrosAndMalformedInputArePanicsWithAMessage) {
  // The input is a valid empty stream, so the unknown name is the only thing wrong.
  const Expansion unknown = call("dates", wire::encode(TokenStream()));
  EXPECT_EQ(unknown.status, zendal_macros_v1_panic);
  EXPECT_EQ(unknown.output, "internal error: no macro named `dates`");

  // Raw bytes in place of an encoded stream: the macro name is known, and the decoder's own
  // message follows the prefix.
  const Expansion malformed = call("date", {'Z', 'M', 'W'});
  EXPECT_EQ(malformed.status, zendal_macros_v1_panic);
  EXPECT_EQ(malformed.output, "internal error: malformed macro input: not a token stream");

  // With no output buffer there is nowhere to put a message, so this case has its own status. It
  // is called directly because `call` passes a buffer every time.
  EXPECT_EQ(zendal_macros_v1_expand(nullptr, 0, nullptr, 0, nullptr), zendal_macros_v1_null_output);
}

}  // namespace
}  // namespace proc_macro
