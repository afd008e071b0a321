// The printer against the compiler's own text: every expected string here is
// what rustc 1.95 printed for the same tokens (`proc_macro::Group::to_string`
// for groups from source, `TokenStream::to_string` for streams a macro built).
#include "source/printer.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "source/lexer.hpp"

namespace source {
namespace {

using proc_macro::TokenStream;
using proc_macro::TokenTree;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Punct;
using proc_macro::Literal;
using proc_macro::Span;
using proc_macro::Delimiter;
using proc_macro::Spacing;
using proc_macro::TokenSink;

// A token's spacing speaks of what comes after it. Only `A` leaves room for a space, and the
// printer's rules may still drop that one, as between `foo` and `(`. `J` and `H` both suppress it:
// `a` with `J`, then `+` with `H`, then `b` prints as `a+b`.
constexpr PrintSpacing A = PrintSpacing::Alone;
constexpr PrintSpacing J = PrintSpacing::Joint;
constexpr PrintSpacing H = PrintSpacing::JointHidden;

// Serves the kinds that carry text. Their delimiter field is set to `None`; `open` and `close` do
// the reverse and leave the text empty.
PrintToken token(PrintToken::Kind kind, std::string text, PrintSpacing spacing) {
  return {kind, std::move(text), Delimiter::None, spacing};
}
PrintToken ident(std::string text, PrintSpacing spacing = A) {
  return token(PrintToken::Kind::Ident, std::move(text), spacing);
}
PrintToken lifetime(std::string text, PrintSpacing spacing = A) {
  return token(PrintToken::Kind::Lifetime, std::move(text), spacing);
}
PrintToken literal(std::string text, PrintSpacing spacing = A) {
  return token(PrintToken::Kind::Literal, std::move(text), spacing);
}
PrintToken punct(std::string text, PrintSpacing spacing = A) {
  return token(PrintToken::Kind::Punct, std::move(text), spacing);
}
PrintToken line_doc(std::string text, PrintSpacing spacing = A) {
  return token(PrintToken::Kind::LineDocComment, std::move(text), spacing);
}
PrintToken block_doc(std::string text, PrintSpacing spacing = A) {
  return token(PrintToken::Kind::BlockDocComment, std::move(text), spacing);
}

// Takes the opening character for both ends of a group. Any other character gives `None`, so a
// closing one passed by mistake yields an invisible delimiter and no error.
Delimiter delimiter_of(char open) {
  switch (open) {
    case '(': return Delimiter::Parenthesis;
    case '[': return Delimiter::Bracket;
    case '{': return Delimiter::Brace;
    default: return Delimiter::None;
  }
}
// The spacing of an open delimiter is Alone when whitespace follows it.
PrintToken open(char delimiter, PrintSpacing spacing = A) {
  return {PrintToken::Kind::Open, {}, delimiter_of(delimiter), spacing};
}
// Named by the opening character as well: `close('(')` stands for `)`.
PrintToken close(char delimiter, PrintSpacing spacing = A) {
  return {PrintToken::Kind::Close, {}, delimiter_of(delimiter), spacing};
}

using Tokens = std::vector<PrintToken>;

// The elements of an initializer list are const, so the parts are copied and a caller can go on
// using its own.
Tokens concat(std::initializer_list<Tokens> parts) {
  Tokens out;
  for (const Tokens& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// `contents` inside a group whose open delimiter has `spacing`.
Tokens group(char delimiter, const Tokens& contents, PrintSpacing spacing = A) {
  return concat({{open(delimiter, spacing)}, contents, {close(delimiter)}});
}
// prefix0 prefix1 ...: identifiers separated by spaces.
Tokens words(const std::string& prefix, int count) {
  Tokens out;
  for (int i = 0; i < count; ++i) out.push_back(ident(prefix + std::to_string(i)));
  return out;
}
Tokens repeat(const PrintToken& token, int count) { return Tokens(static_cast<std::size_t>(count), token); }

// Wraps from the inside out, which is why the index runs down: with depth 2, `k1` is wrapped
// around `inner` first and `k0` around that, giving `{ k0 { k1 inner } }`. Depth 0 returns `inner`
// unchanged.
Tokens deep_braces(int depth, Tokens inner) {
  for (int i = depth - 1; i >= 0; --i) inner = group('{', concat({{ident("k" + std::to_string(i))}, inner}));
  return inner;
}

struct TokensCase {
  const char* name;
  Tokens tokens;
  const char* expected;
};

// The trace adds the row's name to a failure, and the non-fatal check lets the remaining rows run.
void expect_printed(const std::vector<TokensCase>& cases) {
  for (const TokensCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(print_tokens(c.tokens), c.expected);
  }
}

// A comma, semicolon or dot clings to a word, literal or group before it but not to punctuation,
// hence `a, b` against `+ ,`. A dot also clings to a following tree that is not punctuation, and a
// dollar sign to a following identifier. A hash clings to a bracket group directly after it, so `#
// ! [b]` stays spread out.
TEST(PrintTokens, SpaceRules) {
  // Before a parenthesis, `if`, `try` and `_` keep their space, while `fn`, `Self`, `pub` and the
  // raw `r#if` lose it like ordinary names. Before `!` the split differs: `fn` and `Self` keep the
  // space there, and `macro_rules` drops it. The break after `'a` in the parenthesis row comes
  // from the margin: that line is 76 columns long, and a space plus `(x)` would make it 80.
  expect_printed({
    {"separators after a non-punctuation tree",
     {open('('), ident("a"), punct(","), ident("b"), punct(";"), ident("c"), punct("."), ident("d"), open('('), ident("e"), close('('), punct(","), lifetime("'f"), punct(","), literal("1"), punct(";", H), close('(')},
     "(a, b; c.d(e), 'f, 1;)"},
    {"separators after punctuation",
     {open('('), punct("+"), punct(","), punct("-"), punct(";"), punct("*"), punct(".", H), close('(')},
     "(+ , - ; * .)"},
    {"dot before a non-punctuation tree",
     {open('('), punct("."), ident("x"), punct("."), open('('), ident("y"), close('('), punct("."), literal("1"), punct("."), punct("."), ident("z", H), close('(')},
     "(.x.(y).1. .z)"},
    {"dollar before an identifier",
     {open('('), punct("$"), ident("x"), punct("$"), ident("if"), punct("$"), ident("r#x"), punct("$"), open('('), ident("y"), close('('), punct("$"), lifetime("'a", H), close('(')},
     "($x $if $r#x $ (y) $ 'a)"},
    {"identifier before a parenthesis",
     {open('('), ident("foo"), open('(', H), ident("x", H), close('('), ident("if"), open('(', H), ident("x", H), close('('), ident("try"), open('(', H), ident("x", H), close('('), ident("fn"), open('(', H), ident("x", H), close('('), ident("Self"), open('(', H), ident("x", H), close('('), ident("pub"), open('(', H), ident("x", H), close('('), ident("r#if"), open('(', H), ident("x", H), close('('), ident("union"), open('(', H), ident("x", H), close('('), ident("gen"), open('(', H), ident("x", H), close('('), ident("_"), open('(', H), ident("x", H), close('('), lifetime("'a"), open('(', H), ident("x", H), close('('), literal("1"), open('(', H), ident("x", H), close('(', H), close('(')},
     "(foo(x) if (x) try (x) fn(x) Self(x) pub(x) r#if(x) union(x) gen(x) _ (x) 'a\n(x) 1 (x))"},
    {"identifier before an exclamation mark",
     {open('('), ident("foo"), punct("!"), ident("if"), punct("!"), ident("r#if"), punct("!"), ident("fn"), punct("!"), ident("Self"), punct("!"), ident("macro_rules"), punct("!"), ident("_"), punct("!"), lifetime("'a"), punct("!", H), close('(')},
     "(foo! if ! r#if! fn ! Self ! macro_rules! _ ! 'a !)"},
    {"hash before a bracket",
     {open('('), punct("#"), open('[', H), ident("a", H), close('['), punct("#"), punct("!"), open('[', H), ident("b", H), close('['), punct("#"), open('(', H), ident("c", H), close('('), punct("#"), open('{', H), ident("d", H), close('{', H), close('(')},
     "(#[a] # ! [b] # (c) # {d})"},
    {"no space without Alone spacing",
     {open('('), ident("a", J), punct("+", H), ident("b"), ident("x", J), punct(";", H), ident("y"), open('(', H), ident("c", H), close('(', H), ident("d"), lifetime("'a", J), punct(":"), punct("&", H), lifetime("'b", H), close('(')},
     "(a+b x;y(c)d 'a: &'b)"},
    {"brace contents spaced by the open delimiter",
     {open('('), open('{', H), ident("a"), close('{'), open('{'), ident("a", H), close('{'), open('{', H), ident("a", H), close('{'), open('{'), ident("a"), close('{'), open('{', H), close('{'), open('{'), close('{', H), close('(')},
     "({a} { a } {a} { a } {} {})"},
    {"parentheses and brackets never spaced inside",
     {open('('), open('('), ident("a"), close('('), open('['), ident("b"), close('['), open('['), close('['), ident("foo"), open('[', H), ident("x", H), close('['), close('(')},
     "((a) [b] [] foo [x])"}
  });
}

TEST(PrintTokens, DocComments) {
  // In a brace group with spaces inside, the forced break is followed by the break before the
  // closing brace, which leaves an empty line. When the open brace is `H`, there is no such second
  // break, and the closing brace lands on the indented line right after the comment.
  expect_printed({
    {"line doc comment",
     {open('('), line_doc("/// doc"), ident("x"), ident("y"), line_doc("//! inner"), close('(')},
     "(/// doc\nx y //! inner\n)"},
    {"block doc comment",
     {open('('), block_doc("/** block */"), ident("x"), block_doc("/*! inner */", H), ident("y"), block_doc("/** end */", H), close('(')},
     "(/** block */\n x /*! inner */\ny /** end */\n)"},
    {"doc comment in a brace group",
     {open('('), open('{'), ident("x"), line_doc("/// doc"), close('{'), open('{', H), line_doc("/// doc"), close('{'), open('{'), block_doc("/** d */"), close('{', H), close('(')},
     "({\n    x /// doc\n\n}\n{/// doc\n    }\n{\n    /** d */\n\n})"},
    {"doc comment as last tree breaks the line",
     {open('('), ident("a"), block_doc("/** d */"), punct(","), ident("b", H), close('(')},
     "(a /** d */\n, b)"}
  });
}

// Lines hold 78 columns, counting what sticks to the end of a tree. Seven words of 9 and their
// spaces make 70 with the open parenthesis; a space and `yyyyyy` bring it to 77, and the closing
// parenthesis to exactly 78, which stays. One more letter makes 79 and moves the word down. A
// token that is too wide by itself is never split; it just gets a line of its own.
TEST(PrintTokens, LineBreaking) {
  // Twenty nested braces indent by 80 columns, already past the margin, so the text gets 60
  // columns from its indent: `k19 w0` up to `w15` takes 57, and ` w16` would make 61. Width is
  // counted in bytes: `naïve` takes 6, so eleven of them with spaces and the parenthesis reach 77
  // and the twelfth wraps, though in characters it would still fit.
  expect_printed({
      {"a long group breaks where the next tree would pass the margin", group('(', words("word", 30)),
       "(word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11\nword12 word13 word14 word15 word16 word17 word18 word19 word20 word21 word22\nword23 word24 word25 word26 word27 word28 word29)"},
      {"a tree that exactly reaches the margin stays on the line",
       group('(', concat({repeat(ident("xxxxxxxxx"), 7), {ident("yyyyyy")}})),
       "(xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx yyyyyy)"},
      {"one column more breaks", group('(', concat({repeat(ident("xxxxxxxxx"), 7), {ident("yyyyyyy")}})),
       "(xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx xxxxxxxxx\nyyyyyyy)"},
      {"a group that does not fit starts a new line",
       group('(', concat({{ident("x")}, group('[', words("word", 12)), {ident("y")}, group('[', words("word", 12)),
                          {ident("z")}})),
       "(x [word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11]\ny [word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11]\nz)"},
      {"a long brace group breaks every space of its own", group('{', words("word", 20)),
       "{\n    word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11\n    word12 word13 word14 word15 word16 word17 word18 word19\n}"},
      {"a brace group without spaces inside keeps its delimiters on the lines of its contents",
       group('(', concat({{ident("f")}, group('{', words("word", 20), H), {ident("g")}})),
       "(f\n{word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11\n    word12 word13 word14 word15 word16 word17 word18 word19} g)"},
      {"nested brace groups indent by four",
       group('{', concat({{ident("a")},
                          group('{', concat({{ident("b")}, group('{', words("word", 25)), {ident("c")}})),
                          {ident("d")}})),
       "{\n    a\n    {\n        b\n        {\n            word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10\n            word11 word12 word13 word14 word15 word16 word17 word18 word19\n            word20 word21 word22 word23 word24\n        } c\n    } d\n}"},
      {"deep nesting keeps at least sixty columns", deep_braces(20, words("w", 20)),
       "{\n    k0\n    {\n        k1\n        {\n            k2\n            {\n                k3\n                {\n                    k4\n                    {\n                        k5\n                        {\n                            k6\n                            {\n                                k7\n                                {\n                                    k8\n                                    {\n                                        k9\n                                        {\n                                            k10\n                                            {\n                                                k11\n                                                {\n                                                    k12\n                                                    {\n                                                        k13\n                                                        {\n                                                            k14\n                                                            {\n                                                                k15\n                                                                {\n                                                                    k16\n                                                                    {\n                                                                        k17\n                                                                        {\n                                                                            k18\n                                                                            {\n                                                                                k19 w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15\n                                                                                w16 w17 w18 w19\n                                                                            }\n                                                                        }\n                                                                    }\n                                                                }\n                                                            }\n                                                        }\n                                                    }\n                                                }\n                                            }\n                                        }\n                                    }\n                                }\n                            }\n                        }\n                    }\n                }\n            }\n        }\n    }\n}"},
      {"a token wider than the margin", group('(', {ident("a"), ident(std::string(90, 'b')), ident("c")}),
       "(a\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\nc)"},
      {"non-ASCII text is measured in bytes", group('(', repeat(ident("na\u00efve"), 16)),
       "(naïve naïve naïve naïve naïve naïve naïve naïve naïve naïve naïve\nnaïve naïve naïve naïve naïve)"},
    {"a line doc comment forces a line break",
     {open('('), ident("a"), open('(', H), ident("b"), line_doc("/// doc"), ident("c", H), close('('), ident("d"), open('[', H), ident("e", H), close('[', H), close('(')},
     "(a(b /// doc\nc) d [e])"},
    {"a multi-line string literal counts in full",
     {open('('), ident("a"), literal("\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\nyyyyyyyyyyyyyyyyyyyy\""), ident("b"), ident("c"), ident("d"), ident("e"), ident("f"), ident("g"), ident("h", H), close('(')},
     "(a \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\nyyyyyyyyyyyyyyyyyyyy\" b c d e f g\nh)"},
    {"a long doc comment",
     {open('('), ident("x"), line_doc("/// word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 word12 word13 word14 word15 word16 word17 word18 word19"), ident("y", H), close('(')},
     "(x\n/// word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 word12 word13 word14 word15 word16 word17 word18 word19\ny)"},
  });
}

// A printer that called itself for each group would use one stack frame per level and run out of
// stack at this depth. The result is a single line far beyond the margin, because parentheses
// offer no place to break on their inner side.
TEST(PrintTokens, DeepNestingDoesNotRecurse) {
  constexpr int depth = 100000;
  // The tokens are laid out flat, all the opens and then all the closes, since nesting with
  // `group` would copy the whole contents again at each level.
  Tokens tokens = concat({repeat(open('('), depth), repeat(close('('), depth)});
  EXPECT_EQ(print_tokens(tokens), std::string(depth, '(') + std::string(depth, ')'));
}

// Source text to the compiler's text of the group it forms, through the
// source lexer: the group's delimiters come from the bridge, so the open one
// is Alone whatever follows it in the source.
std::string print_source_group(std::string_view text) {
  // `text` must not be empty, and its first character has to be the group's opening delimiter.
  Delimiter delimiter = delimiter_of(text.front());
  Tokens tokens{{PrintToken::Kind::Open, {}, delimiter, A}};
  // The range spans the whole group, yet the tokens that come back leave out the outer pair; it is
  // added by hand on either side, and the expected strings show it once.
  Tokens inside = lex_print_tokens(text, {0, static_cast<std::uint32_t>(text.size())});
  tokens.insert(tokens.end(), inside.begin(), inside.end());
  tokens.push_back({PrintToken::Kind::Close, {}, delimiter, A});
  return print_tokens(tokens);
}

// The outer delimiter is set to `Alone`, but inner ones keep the spacing of the source. So `{a }`
// by itself prints as `{ a }`, while inside parentheses the same text prints as `{a}` and only `{
// a}` gets its two spaces. Ordinary comments vanish and doc comments stay as tokens.
TEST(PrintTokens, SourceGroupsAsTheCompilerPrintsThem) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"(a , b ; c . d ( e ) , 'f , 1 ;)",
       "(a, b; c.d(e), 'f, 1;)"},
      {"(foo (x) if (x) fn (x) m ! (y) # [attr] $ x . 0)",
       "(foo(x) if (x) fn(x) m! (y) #[attr] $x.0)"},
      {"(x/* comment */+ y // line comment\n - z)",
       "(x + y - z)"},
      {"{a }",
       "{ a }"},
      {"({a } { a} {} { b /// doc\n})",
       "({a} { a } {}\n{\n    b /// doc\n\n})"},
      {"(/** block */ x /// line\n y)",
       "(/** block */\n x /// line\ny)"},
      {"(&'a x::<T> ..= y -> z |= w)",
       "(&'a x::<T> ..= y -> z |= w)"},
      {"[-1 , - 1 , 1.5e3f64 , b'x' , \"a b\" , r#\"r\"#]",
       "[-1, - 1, 1.5e3f64, b'x', \"a b\", r#\"r\"#]"},
      {"{ let x = match y { Some (v) => v , None => return } ; x . map (| v | v + 1) . collect :: < Vec < _ > > () }",
       "{\n    let x = match y { Some(v) => v, None => return };\n    x.map(| v | v + 1).collect :: < Vec < _ > > ()\n}"},
      {"(w0 , w1 , w2 , w3 , w4 , w5 , w6 , w7 , w8 , w9 , w10 , w11 , w12 , w13 , w14 , w15 , w16 , w17 , w18 , w19 , w20 , w21 , w22 , w23 , w24 , w25 , w26 , w27 , w28 , w29 ,)",
       "(w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16,\nw17, w18, w19, w20, w21, w22, w23, w24, w25, w26, w27, w28, w29,)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(print_source_group(c.source), c.expected);
  }
}

// Streams a macro builds.

TokenTree p(char ch) { return Punct(ch, Spacing::Alone); }
// `Joint` says that the next character belongs directly to this one, which is what lets several
// characters glue into one operator.
TokenTree pj(char ch) { return Punct(ch, Spacing::Joint); }
TokenTree id(std::string_view text) { return Ident(text, Span::call_site()); }
// The text may include a minus sign, as in `-1.5`; splitting it off is left to the printer.
TokenTree lit(std::string text) { return Literal::from_source(std::move(text), Span::call_site()); }
// Takes the vector by value, so its trees can be moved into the stream without copying them a
// second time.
TokenStream stream(std::vector<TokenTree> trees) {
  TokenStream out;
  for (TokenTree& tree : trees) out.push(std::move(tree));
  return out;
}
TokenTree grp(Delimiter delimiter, std::vector<TokenTree> trees) { return Group(delimiter, stream(std::move(trees))); }
// word0, word1, ...: a comma-separated list.
std::vector<TokenTree> list(int count) {
  std::vector<TokenTree> out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.push_back(p(','));
    out.push_back(id("word" + std::to_string(i)));
  }
  return out;
}

// Hands `stream` to `sink` piece by piece: every tree pushed on its own, and
// every group opened, filled the same way and closed.
void hand_over(const TokenStream& stream, TokenSink& sink) {
  for (const TokenTree& tree : stream) {
    const Group* group = tree.as_group();
    if (group == nullptr) {
      sink.push(tree);
      continue;
    }
    // Invisible groups are opened and closed like the others, so each `open` has its matching
    // `close` and the sink can tell where such a group ends.
    sink.open(group->delimiter());
    hand_over(group->stream(), sink);
    sink.close();
  }
}

constexpr Delimiter paren = Delimiter::Parenthesis;
constexpr Delimiter brace = Delimiter::Brace;
constexpr Delimiter bracket = Delimiter::Bracket;
// A group with this delimiter prints no characters of its own, but it still counts as one tree for
// the spacing around it.
constexpr Delimiter none = Delimiter::None;

// Every stream is printed twice, once as a whole and once through a `StreamPrinter` fed in pieces,
// and both must give the same text.
TEST(PrintStream, AsTheCompilerPrintsBuiltStreams) {
  struct Case {
    const char* name;
    TokenStream stream;
    const char* expected;
  };
  std::vector<Case> cases;
  // Four joined dots print as `x ....x`: the space before them shows that the first token is more
  // than a lone dot, which would cling to `x`, and the missing space after them shows that the
  // last one is a lone dot. `.=` is no operator, yet its two characters stay together because the
  // first is joint.
  cases.push_back({"joint characters glue into one operator",
                   stream({pj('.'), p('.'), id("x"), pj('.'), pj('.'), p('.'), id("x"), pj('.'), pj('.'), p('='),
                           id("x"), pj('.'), p('='), id("x"), pj('.'), pj('.'), pj('.'), p('.'), id("x"), pj('='),
                           pj('='), p('='), id("x")}),
                   ".. x ... x ..= x.= x ....x === x"});
  // Only a joint quote takes the identifier after it; with `Alone` the quote remains punctuation
  // and prints as `' x`. In a run of three quotes the last one forms the lifetime `'r#a`.
  cases.push_back({"a joint quote before an identifier is a lifetime",
                   stream({pj('\''), id("a"), p('\''), id("x"), pj('\''), pj('\''), pj('\''), id("r#a"), pj('\''),
                           id("if")}),
                   "'a ' x '''r#a 'if"});
  // The minus sign follows the rules for punctuation and the digits those for literals. That is
  // why a dot clings to `1` in `-1.` but a space separates that dot from the next minus, and why a
  // joint `+` stands directly before `-2u8`.
  cases.push_back({"a negative literal prints its minus sign as punctuation",
                   stream({id("x"), lit("-1"), p('.'), lit("-1"), lit("-1.5"), p('.'), id("x"), pj('+'), lit("-2u8")}),
                   "x -1. -1 -1.5.x +-2u8"});
  // The empty group prints nothing but keeps the space on either side of it, hence the two blanks
  // before `x`. Group borders also switch off the rules for neighbours: `x` and `.x` stay apart,
  // and `z (w)` has a space where plain `foo(x)` has none.
  cases.push_back({"none-delimited groups print their contents only",
                   stream({grp(none, {id("a"), p(','), id("b")}), grp(none, {}), id("x"), grp(none, {p('.'), id("x")}),
                           id("y"), grp(none, {id("z")}), grp(paren, {id("w")})}),
                   "a, b  x .x y z (w)"});
  // Built groups open with `Alone`, so a brace group with contents prints as `{ a }`, while an
  // empty one is just `{}`. In `m! (z)` the parenthesis follows punctuation and not a name, so it
  // keeps its space.
  cases.push_back({"built groups and the rules between trees",
                   stream({id("foo"), grp(paren, {id("x")}), id("x"), p('.'), id("y"), grp(brace, {id("a")}),
                           grp(brace, {}), grp(bracket, {id("a"), p(';'), id("b")}), id("fn"), grp(paren, {id("x")}),
                           id("if"), grp(paren, {id("y")}), p('#'), grp(bracket, {id("attr")}), p('$'), id("x"),
                           id("m"), p('!'), grp(paren, {id("z")})}),
                   "foo(x) x.y { a } {} [a; b] fn(x) if (y) #[attr] $x m! (z)"});
  // A joint character at the end of a group has no partner to glue to. It must still be printed,
  // and must not reach across the closing delimiter.
  cases.push_back({"a joint character at the end of a group",
                   stream({grp(paren, {pj('+')}), grp(paren, {pj(':'), pj(':')})}), "(+) (::)"});
  // The first line ends at 71 columns, since a space and `word10,` would make 79. Inside the
  // braces, `let y =` ends at column 30; the bracket group is 49 wide, and with the space and the
  // semicolon the line would be 81, so the group moves down as a whole.
  cases.push_back({"a long built stream breaks lines",
                   stream({id("f"), grp(paren, list(14)),
                           grp(brace, {id("let"), id("x"), p('='), id("a"), p('.'), id("b"),
                                       grp(paren, {id("c"), p(','), id("d")}), p(';'), id("let"), id("y"), p('='),
                                       grp(bracket, list(7)), p(';')})}),
                   "f(word0, word1, word2, word3, word4, word5, word6, word7, word8, word9,\n"
                   "word10, word11, word12, word13)\n"
                   "{\n"
                   "    let x = a.b(c, d); let y =\n"
                   "    [word0, word1, word2, word3, word4, word5, word6];\n"
                   "}"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(print_stream(c.stream), c.expected);
    // Handed over in pieces, an operator or a lifetime spans two pushes, and
    // a group's emptiness is known only at its close.
    StreamPrinter printer;
    // The printer is created anew for each case, because `finish` is called on an rvalue and uses
    // it up.
    hand_over(c.stream, printer);
    EXPECT_EQ(std::move(printer).finish(), c.expected) << "handed over piece by piece";
  }
}

TEST(PrintStream, GluedTokens) {
  // `<-` and `..=` glue, a quote and a name make one lifetime, and a negative
  // literal splits into a hidden-joint minus and the literal.
  std::vector<PrintToken> tokens =
      to_print_tokens(stream({pj('<'), p('-'), pj('.'), pj('.'), pj('='), id("x"), pj('\''), id("a"), lit("-7")}));
  // Fatal on purpose: the checks below index up to 5, which would be out of bounds on a shorter
  // result.
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(tokens[0].text, "<-");
  // A glued token takes the spacing of its last character: `<-` ends in an `Alone` minus, while
  // `..=` ends in a joint equals sign and stays joint.
  EXPECT_EQ(tokens[0].spacing, A);
  EXPECT_EQ(tokens[1].text, "..=");
  EXPECT_EQ(tokens[1].spacing, J);
  EXPECT_EQ(tokens[3].kind, PrintToken::Kind::Lifetime);
  EXPECT_EQ(tokens[3].text, "'a");
  EXPECT_EQ(tokens[4].kind, PrintToken::Kind::Punct);
  EXPECT_EQ(tokens[4].text, "-");
  // `H` keeps the minus attached to its number, so `-7` does not print as `- 7`.
  EXPECT_EQ(tokens[4].spacing, H);
  EXPECT_EQ(tokens[5].kind, PrintToken::Kind::Literal);
  EXPECT_EQ(tokens[5].text, "7");
}

// The counterpart of the test on flat tokens: here the nesting is in the token trees themselves,
// so walking the groups must not use the call stack either. At the end of the test the same 100000
// levels are destroyed as well.
TEST(PrintStream, DeepNestingDoesNotRecurse) {
  constexpr int depth = 100000;
  TokenStream nested = stream({id("x")});
  // The stream built so far is moved into the next group, so each level costs the same however
  // deep the nesting already is.
  for (int i = 0; i < depth; ++i) nested = TokenStream(TokenTree(Group(paren, std::move(nested))));
  EXPECT_EQ(print_stream(nested), std::string(depth, '(') + "x" + std::string(depth, ')'));
}

// The braces belong to the printed text, and the contents are indented by 4. The first line of
// words takes 73 columns; another space and `word10,` would make 81, past the margin of 78.
TEST(PrintGroup, PrintsTheGroupAsOneTree) {
  EXPECT_EQ(print_group(Group(brace, stream(list(20)))),
            "{\n"
            "    word0, word1, word2, word3, word4, word5, word6, word7, word8, word9,\n"
            "    word10, word11, word12, word13, word14, word15, word16, word17, word18,\n"
            "    word19\n"
            "}");
}

}  // namespace
}  // namespace source
