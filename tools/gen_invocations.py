#!/usr/bin/env python3
"""Writes a Rust file of N invocations of the six macros, valid ones and
near-misses alike, to compare `zendal-expand --json` before and after a change
that must not change behaviour:

    tools/gen_invocations.py N OUT.rs [--seed S]
    build/default/zendal-expand --json OUT.rs > before.jsonl
    ... change, rebuild ...
    build/default/zendal-expand --json OUT.rs | cmp - before.jsonl

The same N and seed always give the same file.
"""

import random
import sys

COMPONENTS = {
    "day": ["padding:zero", "padding:space", "padding:none"],
    "month": ["padding:space", "repr:long", "repr:short", "repr:numerical", "case_sensitive:false"],
    "ordinal": ["padding:none"],
    "weekday": ["repr:short", "repr:sunday", "repr:monday", "one_indexed:false", "case_sensitive:false"],
    "week_number": ["repr:iso", "repr:sunday", "padding:none"],
    "year": ["repr:last_two", "repr:century", "range:standard", "base:iso_week", "sign:mandatory", "padding:space"],
    "hour": ["repr:12", "repr:24", "padding:none"],
    "minute": ["padding:space"],
    "period": ["case:lower", "case_sensitive:false"],
    "second": ["padding:zero"],
    "subsecond": ["digits:1", "digits:3", "digits:9", "digits:1+"],
    "offset_hour": ["sign:mandatory", "padding:none"],
    "offset_minute": [],
    "offset_second": [],
    "unix_timestamp": ["precision:millisecond", "precision:nanosecond", "sign:mandatory"],
    "ignore": ["count:1", "count:65535"],
    "end": [],
}
# What a near-miss may swap in: tokens and words that are almost right.
NOISE = ["x", "W", "UTC", "utc", "am", "pm", "Pm", "-", "+", ":", ",", "(01)", "[a]", "1e400", "0x0C", "12u8",
         "2147483648", "60.5", "'a'", '"s"', "_"]


def number(rng, low, high, width):
    value = rng.randint(low, high)
    text = str(value).zfill(rng.choice([1, width]))
    return text if rng.random() > 0.05 else text[:1] + "_" + text[1:]


def date(rng):
    year = rng.choice([number(rng, 0, 9999, 4), "-" + number(rng, 0, 9999, 4), "+" + str(rng.randint(10000, 999999)),
                       str(rng.randint(10000, 99999)), "+1000000"])
    form = rng.random()
    if form < 0.6:
        return f"{year}-{number(rng, 0, 13, 2)}-{number(rng, 0, 32, 2)}"
    if form < 0.8:
        return f"{year}-{number(rng, 0, 367, 3)}"
    return f"{year}-W {number(rng, 0, 54, 2)}-{rng.randint(0, 8)}"


def time(rng):
    hour = number(rng, 0, 25, 2)
    form = rng.random()
    if form < 0.15:
        return f"{rng.randint(0, 14)} {rng.choice(['am', 'pm', 'AM', 'PM'])}"
    text = f"{hour}:{number(rng, 0, 61, 2)}"
    if rng.random() < 0.5:
        second = number(rng, 0, 61, 2)
        if rng.random() < 0.5:
            second += "." + "".join(rng.choice("0123456789") for _ in range(rng.randint(0, 12)))
        text += ":" + second
    if rng.random() < 0.2:
        text += " " + rng.choice(["am", "pm"])
    return text


def offset(rng):
    if rng.random() < 0.1:
        return rng.choice(["UTC", "utc"])
    text = rng.choice("+-") + number(rng, 0, 27, 2)
    if rng.random() < 0.7:
        text += ":" + number(rng, 0, 61, 2)
        if rng.random() < 0.3:
            text += ":" + number(rng, 0, 61, 2)
    return text


def description(rng, depth=0):
    parts = []
    for _ in range(rng.randint(0, 5)):
        roll = rng.random()
        if roll < 0.55:
            name = rng.choice(list(COMPONENTS))
            modifiers = rng.sample(COMPONENTS[name], k=min(len(COMPONENTS[name]), rng.randint(0, 2)))
            if name == "ignore" and not modifiers:
                modifiers = ["count:2"]
            parts.append("[" + " ".join([name] + modifiers) + "]")
        elif roll < 0.85 or depth > 2:
            parts.append(rng.choice(["-", ":", " ", ", ", "T", "[[", "."]))
        elif roll < 0.93:
            parts.append("[optional [" + description(rng, depth + 1) + "]]")
        else:
            parts.append("[first [" + description(rng, depth + 1) + "] [" + description(rng, depth + 1) + "]]")
    return "".join(parts)


def format_description(rng):
    text = description(rng).replace("\\", "\\\\").replace('"', '\\"')
    prefix = rng.choice(["", "", "version = 1, ", "version = 2, "])
    if prefix == "version = 2, ":
        text = text.replace("[[", "\\\\[")
    return f'{prefix}"{text}"'


def near_miss(rng, tokens):
    """One token dropped, doubled or replaced by noise."""
    words = tokens.split(" ")
    at = rng.randrange(len(words))
    roll = rng.random()
    if roll < 0.3 and len(words) > 1:
        del words[at]
    elif roll < 0.5:
        words.insert(at, words[at])
    else:
        words[at] = rng.choice(NOISE)
    return " ".join(words)


def invocation(rng):
    macro = rng.choice(["date", "date", "time", "time", "offset", "datetime", "utc_datetime", "format_description"])
    body = {
        "date": lambda: date(rng),
        "time": lambda: time(rng),
        "offset": lambda: offset(rng),
        "datetime": lambda: f"{date(rng)} {time(rng)}" + (f" {offset(rng)}" if rng.random() < 0.6 else ""),
        "utc_datetime": lambda: f"{date(rng)} {time(rng)}",
        "format_description": lambda: format_description(rng),
    }[macro]()
    if rng.random() < 0.25 and macro != "format_description":
        body = near_miss(rng, body)
    return f"{macro}!({body})"


def main():
    args = sys.argv[1:]
    seed = 0
    if "--seed" in args:
        at = args.index("--seed")
        seed = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    count, out = int(args[0]), args[1]
    rng = random.Random(seed)
    with open(out, "w") as file:
        file.write("use zendal::macros::*;\nfn main() {\n")
        for _ in range(count):
            file.write(f"    let _ = {invocation(rng)};\n")
        file.write("}\n")


if __name__ == "__main__":
    main()
