#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/seeds/TARGET/:

    fuzz/seeds.py            (rewrites every directory; the same files each time)

source       Rust files of invocations, valid ones and near-misses, behind
             paths, in macro_rules! wrappers and among other code
description  format descriptions, as their bytes, and built descriptions in
             description_fuzz.cpp's operations
literal      token streams of the five literal macros, in literal_fuzz.cpp's
             operations
wire         the same invocations (and format descriptions) as wire buffers,
             after a byte choosing the macro, as wire_fuzz.cpp reads them
string_literal  inputs of string_literal_fuzz.cpp: each form, then pieces,
             faults among them; and literal texts, valid or not, as source

Invocations come from tools/gen_invocations.py with a fixed seed, plus the
hand-written cases below.
"""

import hashlib
import os
import random
import re
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import gen_invocations  # noqa: E402

MACROS = ["date", "datetime", "utc_datetime", "offset", "time", "format_description"]
LITERAL_MACROS = ["date", "time", "offset", "datetime", "utc_datetime"]  # literal_fuzz.cpp's order
WORDS = ["W", "am", "pm", "AM", "PM", "UTC", "utc", "w", "Am", "x", "_", "r#am", "r#W"]  # literal_fuzz.cpp's words

HAND_INVOCATIONS = [
    "date!(2024-02-29)", "date!(2023-02-29)", "date!(2024-060)", "date!(2019-W 01-2)", "date!(+12345-06-07)",
    "date!(-0001-12-31)", "date!(+999999-W 52-5)", "date!(+999999-W 52-6)", "date!(12345-01-01)",
    "date!(2024-01-01 (01))", "date!(0x7E8-01-01)", "date!(2024_-0_1-0_1)", "date!(2024-13-01)",
    "time!(12:30)", "time!(23:59:59.5)", "time!(1:30 pm)", "time!(12 am)", "time!(0:0:45053761388739346472)",
    "time!(0:0:1e300)", "time!(23:59:59.9999999996)", "time!(0 pm)", "time!(12:60)", "time!(1:30:15.25 PM)",
    "offset!(UTC)", "offset!(utc)", "offset!(+05:30)", "offset!(-01:02:03)", "offset!(+26)", "offset!(+05:)",
    "offset!(-25:59:59)", "datetime!(2024-02-29 12:00)", "datetime!(2024-02-29 12:00 +01:00)",
    "datetime!(2024-01-01 0:00 +)", "datetime!(2024-01-01 0:00 -05:30:)", "utc_datetime!(2024-02-29 12:00)",
    "utc_datetime!(2024-02-29 12:00 UTC)",
    'format_description!("[year]-[month]-[day]")',
    'format_description!(version = 2, "[year] \\\\[ [optional [[hour]]] [first [a] [b]]")',
    'format_description!(version = 1, "[optional [[year]]]")',
    'format_description!("[ignore count:65535][ignore count:0][end]")',
    'format_description!("[weekday repr:short one_indexed:false case_sensitive:false]")',
    'format_description!(b"[unix_timestamp precision:nanosecond sign:mandatory]\\xFF")',
    'format_description!(r#"[offset_hour sign:mandatory padding:none]:[offset_minute]"#)',
    'format_description!("a\\\n    [hour repr:12]")', 'format_description!(version = 3, "")',
    'format_description!(\'a\')', 'format_description!("a" "b")', "format_description!(version = 2,)",
]

# Inputs as a macro_rules! wrapper hands them over, fragments in invisible groups.
WIRE_ONLY = [("date", "⟦-2024⟧-⟦02⟧-⟦29⟧"), ("time", "⟦12⟧:⟦⟦30⟧⟧ ⟦pm⟧"), ("offset", "⟦-⟧⟦05⟧:30"),
             ("datetime", "⟦2024-02-29⟧ ⟦12:00⟧ ⟦UTC⟧"), ("utc_datetime", "2024-02-29 ⟦⟧12:00")]

SOURCE_FILES = [
    "use zendal::macros::*;\nconst D: zendal::Date = zendal::macros::date!(2024-02-29);\n",
    "macro_rules! ymd { ($y:literal, $m:literal, $d:literal) => { date!($y-$m-$d) } }\n"
    "fn main() { let _ = ymd!(-2024, 02, 29); let _ = time![1:30 pm]; let _ = offset!{+05:30}; }\n",
    "/// doc\nfn f() -> i32 { let x = r#date!(2024-01-01); 'a: loop { break 'a; } ::zendal::macros::time!(12 am) }\n",
    "#![allow(x)]\nstruct S<'a>(&'a str);\nimpl S<'_> { const X: u8 = 1u8 << 3; }\n"
    "const F: &[u8] = format_description!(br##\"[year]\"##);\n",
    "fn main() { let v = [1, 2, 3]; let _ = v.iter().map(|x| x * 2); datetime!(2024-02-29 12:00 +01:00 x); }\n",
    "\ufeff#!/usr/bin/env run\nfn main() { println!(\"{}\", utc_datetime!(2024-02-29 12:00)); /* a /* nested */ comment */ }\n",
    "fn main() {\r\n    let _ = format_description!(\"[hour]:\\\r\n        [minute]\");\r\n}\r\n",
]


def write_corpus(name, inputs):
    directory = os.path.join(HERE, "seeds", name)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for data in inputs:
        if isinstance(data, str):
            data = data.encode()
        digest = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(directory, digest), "wb") as file:
            file.write(data)
    return len(inputs)


def invocations(count, seed):
    rng = random.Random(seed)
    return HAND_INVOCATIONS + [gen_invocations.invocation(rng) for _ in range(count)]


# --- a small lexer for the invocation bodies -----------------------------------------

TOKEN = re.compile(r"""\s*(?:(?P<str>b?r?\#*"(?:\\.|[^"\\])*"\#*)|(?P<chr>'[^']*')|(?P<num>[0-9][0-9a-zA-Z_]*(?:\.[0-9][0-9_]*)?(?:[eE][+-]?[0-9_]+)?)"""
                   r"""|(?P<ident>(?:r\#)?[A-Za-z_][A-Za-z0-9_]*)|(?P<open>[(\[{])|(?P<close>[)\]}])|(?P<punct>\S))""")


def located_tokens(body):
    """(kind, text, start, end) of each token of the body."""
    out = []
    position = 0
    while position < len(body):
        match = TOKEN.match(body, position)
        if not match or match.end() == position:
            break
        position = match.end()
        kind = match.lastgroup
        out.append((kind, match.group(kind), match.start(kind), match.end(kind)))
    return out


def tokens(body):
    return [(kind, text) for kind, text, _, _ in located_tokens(body)]


def split_invocation(text):
    name, body = text.split("!", 1)
    return name, body[1:-1]


# --- literal_fuzz.cpp's operations ---------------------------------------------------

def number_bytes(value):
    if value < 240:
        return bytes([value])
    if value < 1 << 16:
        return bytes([240]) + struct.pack("<H", value)
    if value < 1 << 32:
        return bytes([241]) + struct.pack("<I", value)
    return bytes([242]) + struct.pack("<Q", value % (1 << 64))


def literal_ops(macro, body):
    out = bytearray([LITERAL_MACROS.index(macro)])
    for kind, text in tokens(body):
        if kind == "num":
            digits = text.replace("_", "")
            if re.fullmatch(r"[0-9]+", digits):
                flags = (1 if digits.startswith("0") and len(digits) > 1 else 0) | (2 if "_" in text else 0)
                value = int(digits)
                out += bytes([flags * 12]) + number_bytes(value)
                if flags & 1:
                    out.append(len(digits) - len(str(value)) - 1)
            elif re.fullmatch(r"[0-9]+\.[0-9]+", digits):
                whole, fraction = digits.split(".")
                out += bytes([3]) + number_bytes(int(whole)) + bytes([len(fraction) % 24])
                out += bytes(int(d) for d in fraction[:23])
            else:
                out += bytes([0]) + number_bytes(0)
        elif kind == "punct":
            op = {"-": 4, "+": 5, ":": 6}.get(text)
            if op is not None:
                out.append(op)
            elif text in ".,;/!#'":
                out += bytes([7, ".,;/!#'".index(text)])
                if text == "'":
                    out.append(WORDS.index("x"))  # a lifetime: `'` and an identifier
        elif kind == "ident":
            out += bytes([8, WORDS.index(text) if text in WORDS else WORDS.index("x")])
        elif kind == "open":
            out += bytes([9, "({[".index(text)])
        elif kind == "close":
            out.append(10)
    return bytes(out)


# literal_fuzz.cpp's operation 1: whole dates (shapes 0, 1, 2), times (3) and
# offsets (4), each followed by the 32 bytes its choices are read from; the
# date-times with and without an offset.
PIECE_BYTES = 32
SHAPES = {"date": [[0], [1], [2]], "time": [[3], [3]], "offset": [[4]],
          "datetime": [[0, 3], [0, 3, 4], [1, 3, 4], [2, 3], [2, 3, 4]], "utc_datetime": [[0, 3], [1, 3], [2, 3]]}


# literal_fuzz.cpp's whole literals: a first byte of 128 or more (the macro
# modulo 5), a byte choosing the date's form (modulo 3) and for datetime an
# offset (bit 2), then each piece's 32 bytes.
WHOLE_PIECES = {"date": 1, "time": 1, "offset": 1, "datetime": 3, "utc_datetime": 2}


def whole_literal_inputs(rng):
    inputs = []
    for macro, pieces in WHOLE_PIECES.items():
        for forms in range(8 if macro != "offset" else 4):
            out = bytearray([130 + LITERAL_MACROS.index(macro), forms])
            for _ in range(pieces):
                out += bytes(rng.randrange(256) for _ in range(PIECE_BYTES))
            inputs.append(bytes(out))
    return inputs


def shaped_literal_inputs(rng):
    inputs = []
    for macro, sequences in SHAPES.items():
        for shapes in sequences:
            for _ in range(4):
                out = bytearray([LITERAL_MACROS.index(macro)])
                for shape in shapes:
                    out += bytes([1 + 12 * shape] + [rng.randrange(256) for _ in range(PIECE_BYTES)])
                inputs.append(bytes(out))
    return inputs


# --- the wire format (proc_macro/wire.hpp) --------------------------------------------

def boundary_values():
    # The wire's numbers, read from the header that declares them once (its
    # `inline constexpr TYPE NAME = VALUE;` lines), so the seeds follow it.
    values = {}
    with open(os.path.join(HERE, "..", "proc_macro", "boundary.hpp"), encoding="utf-8") as header:
        for line in header:
            match = re.match(r'\s*inline constexpr (?:std::\w+|char) (\w+)(?:\[\])? = ("?)([^";]*)\2;', line)
            if match:
                name, quoted, value = match.groups()
                values[name] = value.encode() if quoted else int(value, 0)
    return values


WIRE = boundary_values()


def wire_text(text):
    data = text.encode()
    return struct.pack("<I", len(data)) + data


def wire_stream(body):
    # The trees as the compiler's bridge writes them: a delimited group with
    # its text (here its source text) and without its trees; an invisible
    # group, written here between ⟦ and ⟧ (how the compiler hands over a
    # `literal` fragment of a macro_rules! macro), with its trees.
    levels = [[0, bytearray()]]  # count and trees of the top level and each open invisible group
    spans = WIRE["span_first_index"]
    depth = 0
    group_start = 0
    for kind, text, start, end in located_tokens(body):
        count_and_out = levels[-1]
        out = count_and_out[1]
        if kind == "open" or kind == "close":
            depth += 1 if kind == "open" else -1
            if depth == 1 and kind == "open":
                group_start = start
            if depth == 0 and kind == "close":
                count_and_out[0] += 1
                delimiter = {"(": "parenthesis", "{": "brace", "[": "bracket"}[body[group_start]]
                out += bytes([WIRE["tag_group"], WIRE["delimiter_" + delimiter]]) + struct.pack("<I", spans)
                out += bytes([WIRE["group_text_present"]]) + wire_text(body[group_start:end]) + struct.pack("<I", 0)
                spans += 1
            continue
        if depth > 0:
            continue
        if text == "⟦":
            levels.append([0, bytearray()])
            continue
        if text == "⟧":
            count, trees = levels.pop()
            levels[-1][0] += 1
            levels[-1][1] += (bytes([WIRE["tag_group"], WIRE["delimiter_none"]]) + struct.pack("<I", spans)
                              + bytes([WIRE["group_text_absent"]]) + struct.pack("<I", count) + trees)
            spans += 1
            continue
        count_and_out[0] += 1
        if kind == "ident":
            out += bytes([WIRE["tag_ident"]]) + struct.pack("<I", spans) + wire_text(text)
        elif kind in ("num", "str", "chr"):
            out += bytes([WIRE["tag_literal"]]) + struct.pack("<I", spans) + bytes([WIRE["literal_other"]]) + wire_text(text)
        else:
            out += bytes([WIRE["tag_punct"]]) + struct.pack("<I", spans) + bytes([ord(text), WIRE["spacing_alone"]])
        spans += 1
    count, trees = levels[0]
    return WIRE["wire_magic"] + bytes([WIRE["wire_version"]]) + struct.pack("<I", count) + bytes(trees)


def wire_input(macro, body):
    return bytes([MACROS.index(macro)]) + wire_stream(body)


# --- description_fuzz.cpp's operations ----------------------------------------------

# Its components in table order, each with its keys and the words of each key.
PADDING = ["space", "zero", "none"]
FALSE_TRUE = ["false", "true"]
SIGN = ["automatic", "mandatory"]
DESCRIPTION_COMPONENTS = [
    ("day", [PADDING]),
    ("end", []),
    ("hour", [PADDING, ["12", "24"]]),
    ("ignore", [None]),
    ("minute", [PADDING]),
    ("month", [PADDING, ["numerical", "long", "short"], FALSE_TRUE]),
    ("offset_hour", [SIGN, PADDING]),
    ("offset_minute", [PADDING]),
    ("offset_second", [PADDING]),
    ("ordinal", [PADDING]),
    ("period", [["lower", "upper"], FALSE_TRUE]),
    ("second", [PADDING]),
    ("subsecond", [["1", "2", "3", "4", "5", "6", "7", "8", "9", "1+"]]),
    ("unix_timestamp", [["second", "millisecond", "microsecond", "nanosecond"], SIGN]),
    ("weekday", [["short", "long", "sunday", "monday"], FALSE_TRUE, FALSE_TRUE]),
    ("week_number", [PADDING, ["iso", "sunday", "monday"]]),
    ("year", [PADDING, ["full", "century", "last_two"], ["standard", "extended"], ["calendar", "iso_week"], SIGN]),
]
AS_IS = 5      # a `variant` byte that writes the word as it is
UPPER = 4      # ... in upper case
MIXED = 0xA8   # ... with every other letter's case flipped
MISSPELT = 6   # ... with its first byte left out


def op(kind, flags=0):
    return bytes([kind + 16 * flags])


def component_ops(index, modifiers=(), lead=False, trail=False, name=AS_IS):
    """One component; each modifier is (key, word or count index, key variant, value variant)."""
    assert len(modifiers) <= 3
    out = op(0, len(modifiers) | (4 if lead else 0) | (8 if trail else 0)) + bytes([index, name])
    if lead:
        out += b"\xA0"  # a space byte that writes tab, LF and so on
    for key, word, key_variant, value_variant in modifiers:
        out += bytes([1, key, key_variant, word])  # 1: one of its own keys, no separator byte
        if DESCRIPTION_COMPONENTS[index][1][key] is not None:
            out += bytes([value_variant])
    if trail:
        out += b"\x00"
    return out


def text_ops(characters):
    """Literal text: indexes into the characters "-:/ ,.Tx9"."""
    return op(4, len(characters) - 1) + bytes(characters)


def every_word(index, variant=AS_IS):
    """Components of one kind that, together, write every word of every key."""
    pairs = [(k, w) for k, words in enumerate(DESCRIPTION_COMPONENTS[index][1]) if words for w in range(len(words))]
    out = component_ops(index, name=variant)
    if DESCRIPTION_COMPONENTS[index][0] == "ignore":
        pairs = [(0, c) for c in VALID_COUNTS]
        out = b""
    for start in range(0, len(pairs), 3):
        mods = [(k, w, variant, variant) for k, w in pairs[start:start + 3]]
        out += component_ops(index, mods, lead=start % 2 == 1, trail=start % 3 == 2, name=variant) + text_ops([0])
    return out


# Indexes into `Generator::count`'s list: the valid counts, and the others.
VALID_COUNTS = [0, 1, 2, 3, 4, 5, 6, 16]
INVALID_COUNTS = [7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21]


def built_descriptions():
    seeds = [every_word(i) for i in range(len(DESCRIPTION_COMPONENTS))]
    seeds += [component_ops(3, [(0, c, AS_IS, AS_IS)]) for c in INVALID_COUNTS]
    seeds += [every_word(i, variant) for i, variant in ((5, UPPER), (16, MIXED), (14, MIXED), (2, MISSPELT))]
    year, day, hour, minute, second = 16, 0, 2, 4, 11
    clock = component_ops(hour, [(1, 0, AS_IS, AS_IS)]) + text_ops([1]) + component_ops(minute)
    seeds += [
        # [hour repr:12]:[minute][optional [:[second]]] (each group reads a byte for its keyword's space)
        clock + op(8) + b"\0" + text_ops([1]) + component_ops(second) + op(11),
        # [first [[month repr:long]] [[month repr:short]]], alternatives after whitespace
        op(9, 4) + b"\0\0" + component_ops(5, [(1, 1, AS_IS, AS_IS)]) + op(10, 4) + b"\0"
        + component_ops(5, [(1, 2, AS_IS, AS_IS)]) + op(11),
        # nested three deep, text first so that version 1 balances too
        op(8, 2) + b"\0" + op(9, 2) + b"\0" + op(8, 2) + b"\0" + component_ops(day) + op(11) + op(11) + op(11),
        # the empty forms, escaped brackets, a literal `]` and backslash, in and out of a nested description
        op(7, 3) + b"\0" + op(7, 7) + b"\0\0" + op(7, 0) + op(7, 1) + op(7, 5) + op(7, 2)
        + op(8, 2) + b"\0" + op(7, 0) + op(7, 1) + op(7, 2) + op(6, 2) + bytes([0, 1, 5]) + op(11),
        # whitespace and bytes beyond ASCII as text, top level and nested
        op(6, 5) + bytes(range(6)) + op(15, 3) + bytes(range(4)) + op(8, 2) + b"\0" + op(6, 5) + bytes(range(6))
        + op(15, 3) + bytes([5, 1, 2, 3]) + op(11),
        # ignore's count written three times, the last one wins; a year with a
        # day's and an offset minute's modifiers
        op(13, 2) + bytes([AS_IS, 1, 0, AS_IS, 0, 1, 0, AS_IS, 1, 1, 0, AS_IS, 2])
        + op(0, 2) + bytes([year, AS_IS, 8, 0, 0, AS_IS, 1, AS_IS, 136, 7, 0, 0, AS_IS, 0, AS_IS]),
    ]
    # The faults, each after a valid item: a bad escape, a trailing backslash,
    # the end left unclosed, `[]`, a keyword without its space or not in lower
    # case, `[optional ]`, two nested descriptions, a modifier not `key:value`
    # or with a colon in its value.
    faults = [
        op(12, 0) + b"\1", op(12, 1), op(12, 2) + b"\0", op(12, 3), op(12, 4) + op(8) + b"\0",
        op(12, 5) + op(8) + b"\0", op(12, 5) + op(9) + b"\0" + op(11), op(12, 6) + b"\0", op(12, 7) + b"\0",
        op(12, 9) + b"\0",
    ] + [op(12, 8) + bytes([year, AS_IS, 1, 0, AS_IS, 1, AS_IS, 0, 0, fault]) for fault in range(5)]
    for fault in faults:
        seeds.append(clock + fault)
        seeds.append(op(8, 2) + b"\0" + clock + fault)  # the same inside a nested description
    seeds.append(op(8, 2) + b"\0" + op(8) + b"\0" + component_ops(day) + op(11) + op(11) + op(12, 2) + b"\3")
    return seeds


# --- string_literal_fuzz.cpp's inputs -------------------------------------------------

def string_literal_inputs(rng):
    inputs = []
    for form in range(256):
        if form % 16 and rng.random() < 0.85:
            continue
        pieces = bytearray([form])
        for _ in range(rng.randint(0, 24)):
            pieces += bytes([rng.randrange(256) for _ in range(4)])
        inputs.append(bytes(pieces))
    # Every quoted piece once, in a plain and a byte string.
    for form in (0, 1):
        inputs.append(bytes([form]) + b"".join(bytes([op, 65 + op, 7, 5]) for op in range(8)))
    # Every fault piece of each form, after a valid piece, and every ending.
    for form in range(4):
        for fault in range(24):
            inputs.append(bytes([form + 4 * (fault % 4), 0, 65, 0, 0, 31, fault, 0, 0]))
    for ending in range(9, 16):
        for form in range(4):
            inputs.append(bytes([form + 4 + 16 * ending, 0, 66, 0, 0, 1, 2, 0, 0]))
    # Source texts, as the raw bytes are read: string literals and near misses.
    inputs += [
        b'"a\\tb"', b'"\\u{1_F600}"', b'b"\\xFF"', b'r#"a"b"#', b'br"\\n"', b'"abc"suffix', b'"a\\\n   b"',
        b'"a\\\r\n  b"', b'"\\q"', b'"\\x80"', b'"\\u{D800}"', b'"\\u{110000}"', b'b"\\u{41}"', b'"a\rb"',
        b'"\\u{}"', b'"\\u{1234567}"', b'"\\x4"', b'r##"a"#', b'r#"a"##', b'"a', b'"a\\"', b"'a'", b'c"x"',
        b'cr"x"', b'12', b'"a"_', b'"a"1', b'r#x"a"#',
    ]
    return inputs


def main():
    calls = invocations(300, seed=7)
    bodies = [split_invocation(call) for call in calls]

    source = list(SOURCE_FILES)
    for start in range(0, len(calls), 12):
        lines = "".join(f"    let _ = {call};\n" for call in calls[start:start + 12])
        source.append("use zendal::macros::*;\nfn main() {\n" + lines + "}\n")
    counts = {"source": write_corpus("source", source)}

    descriptions = []
    rng = random.Random(11)
    for _ in range(150):
        descriptions.append(gen_invocations.description(rng))
    descriptions += ["[year]-[month]-[day]", "\\[[year]\\]", "[optional [[year]]]", "[first [a] [[hour]]]",
                     "[ ignore count:+12 ]", "[year repr:last_two base:iso_week sign:mandatory range:standard]",
                     "[YEAR Repr:Full]", "[[" * 3, "[" * 600 + "]" * 600, "[month repr:x]", "[a b]", "\\q", "\\"]
    counts["description"] = write_corpus("description", descriptions + built_descriptions())

    literal = [literal_ops(m, b) for m, b in bodies if m in LITERAL_MACROS]
    literal += shaped_literal_inputs(random.Random(13))
    literal += whole_literal_inputs(random.Random(17))
    counts["literal"] = write_corpus("literal", literal)
    counts["wire"] = write_corpus("wire", [wire_input(m, b) for m, b in bodies[::2] + WIRE_ONLY])
    counts["string_literal"] = write_corpus("string_literal", string_literal_inputs(random.Random(5)))
    for name, count in counts.items():
        print(f"{name}: {count} files")


if __name__ == "__main__":
    main()
