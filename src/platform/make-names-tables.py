#!/usr/bin/env python3
"""Writes names_tables.inc, the two tables the POSIX backend converts names with.

- windows-1250 from 0x80 up as Unicode, from Python's cp1250 codec (Unicode's
  own mapping file for the code page); the five bytes it leaves undefined are 0.
- Unicode's simple upper-case mapping (one character to one character), from
  Python's unicodedata: str.upper where it gives one character, else str.title
  where that gives one (the Greek letters with ypogegrammeni, whose full upper
  case is two characters but whose simple upper case is their title-case form).
  tests/platform/names_test.cpp holds both tables against glibc (iconv and
  towupper) where the machine has them.

Run it from anywhere: python3 src/platform/make-names-tables.py
"""
import os
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))


def windows1250_high():
    table = []
    for byte in range(0x80, 0x100):
        try:
            table.append(ord(bytes([byte]).decode("cp1250")))
        except UnicodeDecodeError:
            table.append(0)
    return table


def simple_upper():
    pairs = []
    for code in range(0x110000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        ch = chr(code)
        upper = ch.upper()
        if len(upper) != 1:
            upper = ch.title()
        if len(upper) == 1 and upper != ch:
            pairs.append((code, ord(upper)))
    return pairs


def rows(items, per_row):
    for at in range(0, len(items), per_row):
        yield "    " + " ".join(items[at : at + per_row])


def main():
    high = windows1250_high()
    upper = simple_upper()
    lines = [
        "// Written by make-names-tables.py from Unicode "
        + unicodedata.unidata_version
        + "; do not edit.",
        "",
        "// windows-1250 bytes 0x80 to 0xFF as Unicode; 0 where the code page leaves a byte undefined.",
        "constexpr std::uint16_t Windows1250High[128] = {",
    ]
    lines += rows(["0x%04X," % point for point in high], 8)
    lines += [
        "};",
        "",
        "// Unicode's simple upper case: {character, its upper case}, by character.",
        "constexpr std::uint32_t SimpleUpperCount = %d;" % len(upper),
        "constexpr std::uint32_t SimpleUpper[SimpleUpperCount][2] = {",
    ]
    lines += rows(["{0x%04X, 0x%04X}," % pair for pair in upper], 4)
    lines += ["};", ""]
    with open(os.path.join(HERE, "names_tables.inc"), "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
