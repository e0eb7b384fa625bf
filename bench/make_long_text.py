#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the long-paragraph and long-line texts of the launch and keystroke benchmarks.

    bench/make_long_text.py BENCH_DATA OUT

BENCH_DATA is the folder scripts/bench-data writes (its mixed_50MiB.txt is the source: real
Tamil and English words in generated prose); OUT receives, byte-identical on every run:

  para_20k.txt, para_60k.txt, para_300k.txt
        one paragraph of about 20,000 / 60,000 / 300,000 characters (the prose's paragraphs
        joined by spaces, cut at the last space before the size)
  line_4MiB.txt         one line with spaces, at most 4 MiB of UTF-8
  tamil_line_20MiB.txt  one line of the prose's Tamil words only, with spaces, at most 20 MiB
  nobreak_200KiB.txt, nobreak_1MiB.txt, nobreak_5MiB.txt
        the prose's words run together with nothing between them (no space, no punctuation):
        text with no break opportunity, at most 200 KiB / 1 MiB / 5 MiB
  empty_lines_1M.txt    1,000,000 line feeds

None of the one-line files ends in a line feed.
"""
import os
import sys
import unicodedata

MIB = 1024 * 1024


def words_of(path, limit_bytes):
    """The space-separated tokens of the prose, paragraph by paragraph, up to limit_bytes."""
    read = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            read += len(line.encode("utf-8"))
            yield from line.split()
            if read >= limit_bytes:
                return


def join_up_to(tokens, limit, measure):
    """Tokens joined by spaces, as many whole tokens as fit within `limit` by `measure`."""
    parts = []
    size = 0
    for token in tokens:
        added = measure(token) + (1 if parts else 0)
        if size + added > limit:
            break
        parts.append(token)
        size += added
    return " ".join(parts)


def is_word_char(c):
    return unicodedata.category(c)[0] in "LMN"


def is_tamil(token):
    return any("\u0b80" <= c <= "\u0bff" for c in token)


def write(out, name, text):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source = os.path.join(sys.argv[1], "mixed_50MiB.txt")
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def utf16_units(token):
        return len(token.encode("utf-16-le")) // 2

    def utf8_bytes(token):
        return len(token.encode("utf-8"))

    for name, chars in (("para_20k.txt", 20_000), ("para_60k.txt", 60_000), ("para_300k.txt", 300_000)):
        write(out, name, join_up_to(words_of(source, chars * 3), chars, utf16_units))
    write(out, "line_4MiB.txt", join_up_to(words_of(source, 5 * MIB), 4 * MIB, utf8_bytes))
    tamil = (t for t in words_of(source, 50 * MIB) if is_tamil(t))
    write(out, "tamil_line_20MiB.txt", join_up_to(tamil, 20 * MIB, utf8_bytes))

    for name, limit in (("nobreak_200KiB.txt", 200 * 1024), ("nobreak_1MiB.txt", MIB),
                        ("nobreak_5MiB.txt", 5 * MIB)):
        parts = []
        size = 0
        for token in words_of(source, limit * 2):
            word = "".join(c for c in token if is_word_char(c))
            if size + utf8_bytes(word) > limit:
                break
            parts.append(word)
            size += utf8_bytes(word)
        write(out, name, "".join(parts))
    write(out, "empty_lines_1M.txt", "\n" * 1_000_000)


if __name__ == "__main__":
    main()
