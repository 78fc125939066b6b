#!/usr/bin/env python3
"""Writes src/graphics/font_8x16.cpp, the console font's glyph table.

Reads 8x16 PSF console fonts (PSF1 or PSF2, gzip-compressed) from Debian's
console-setup-linux package and takes from them, through each font's unicode
table, the glyphs of the printable ASCII codes 32..126, of the upper half of
code page 437 (the PC character set, codes 128..255) and of the replacement
character. Each character comes from the first font that has it. Start
reading at main(). Python 3, standard library only.

    python3 tools/gen_font_table.py [--font FONT.psf.gz ...] [--output FILE.cpp]
"""

import argparse
import gzip
import os
import struct
import sys
import tempfile
import unicodedata

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# FullGreek draws the double-line box characters as their own (Uni2 shows
# them with the single-line glyphs); Uni2 adds the four letters FullGreek lacks.
DEFAULT_FONTS = (
    "/usr/share/consolefonts/FullGreek-Terminus16.psf.gz",
    "/usr/share/consolefonts/Uni2-Terminus16.psf.gz",
)
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "src", "graphics", "font_8x16.cpp")
FONT_PACKAGE = "console-setup-linux"

FIRST_CODE = 32
LAST_CODE = 126
FIRST_UPPER_CODE = 128
LAST_UPPER_CODE = 255
GLYPH_W_PX = 8
GLYPH_H_PX = 16
# The font's own replacement glyph, else its white square or black square.
REPLACEMENT_CODE_POINTS = (0xFFFD, 0x25A1, 0x25A0)

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE_512 = 0x01
PSF1_MODE_HAS_TABLE = 0x02 | 0x04
PSF1_SEPARATOR = 0xFFFF
PSF1_SEQUENCE_START = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HEADER = struct.Struct("<4s7I")
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_SEQUENCE_START = 0xFE

# The licence notice is Terminus Font's, so only fonts of that family are taken.
FONT_FAMILY = "Terminus"
LICENCE_LINES = (
    "Terminus Font, Copyright (c) 2010 Dimitar Toshkov Zhekov, with Reserved",
    "Font Name \"Terminus Font\"; licensed under the SIL Open Font License,",
    "Version 1.1: see src/graphics/fonts/OFL-Terminus.txt.",
)


class FontError(Exception):
    pass


class PsfFont:
    """The glyph bitmaps of a font and the code points each glyph shows."""

    def __init__(self, glyphs, code_points):
        self.glyphs = glyphs              # one bytes object of 16 rows per glyph
        self.code_points = code_points    # code point -> glyph number, or None: no table

    def glyph_of(self, code_point):
        if self.code_points is None:
            # Without a table, glyph numbers are the codes themselves.
            return self.glyphs[code_point] if code_point < len(self.glyphs) else None
        number = self.code_points.get(code_point)
        return None if number is None else self.glyphs[number]


def parse_psf1(data):
    if len(data) < 4:
        raise FontError("truncated PSF1 header")
    mode, char_size = data[2], data[3]
    if char_size != GLYPH_H_PX:
        raise FontError(f"glyphs are 8x{char_size}, not 8x{GLYPH_H_PX}")
    count = 512 if mode & PSF1_MODE_512 else 256
    end = 4 + count * char_size
    if len(data) < end:
        raise FontError("truncated PSF1 glyph data")
    glyphs = [data[4 + i * char_size:4 + (i + 1) * char_size] for i in range(count)]
    if not mode & PSF1_MODE_HAS_TABLE:
        return PsfFont(glyphs, None)
    table = data[end:]
    if len(table) % 2:
        raise FontError("PSF1 unicode table has an odd length")
    values = struct.unpack(f"<{len(table) // 2}H", table)
    return PsfFont(glyphs, read_table(values, count, PSF1_SEPARATOR, PSF1_SEQUENCE_START))


def parse_psf2(data):
    if len(data) < PSF2_HEADER.size:
        raise FontError("truncated PSF2 header")
    _, _, header_size, flags, count, char_size, height, width = PSF2_HEADER.unpack_from(data)
    if width != GLYPH_W_PX or height != GLYPH_H_PX or char_size != GLYPH_H_PX:
        raise FontError(f"glyphs are {width}x{height}, not {GLYPH_W_PX}x{GLYPH_H_PX}")
    end = header_size + count * char_size
    if len(data) < end:
        raise FontError("truncated PSF2 glyph data")
    glyphs = [data[header_size + i * char_size:header_size + (i + 1) * char_size]
              for i in range(count)]
    if not flags & PSF2_HAS_UNICODE_TABLE:
        return PsfFont(glyphs, None)
    # Each glyph's entry is UTF-8 text; the separator bytes never occur in UTF-8.
    code_points = {}
    entries = data[end:].split(bytes([PSF2_SEPARATOR]))
    for number, entry in enumerate(entries[:count]):
        singles = entry.split(bytes([PSF2_SEQUENCE_START]))[0]
        try:
            text = singles.decode("utf-8")
        except UnicodeDecodeError as error:
            raise FontError(f"unicode table entry of glyph {number} is not UTF-8") from error
        for char in text:
            code_points.setdefault(ord(char), number)
    return PsfFont(glyphs, code_points)


def read_table(values, count, separator, sequence_start):
    """Maps code points to glyph numbers from a PSF1 table of 16-bit values.

    Each glyph's entry is its single code points, then optional sequences
    (combining forms) after `sequence_start`, ended by `separator`. Only the
    single code points name a glyph; the first glyph to claim one keeps it.
    """
    code_points = {}
    number = 0
    in_sequences = False
    for value in values:
        if number >= count:
            break
        if value == separator:
            number += 1
            in_sequences = False
        elif value == sequence_start:
            in_sequences = True
        elif not in_sequences:
            code_points.setdefault(value, number)
    return code_points


def load_font(path):
    if not os.path.isfile(path):
        raise FontError(
            f"font file {path} not found; install the Debian package {FONT_PACKAGE} "
            f"(apt-get install {FONT_PACKAGE})")
    try:
        with gzip.open(path, "rb") as stream:
            data = stream.read()
    except (OSError, EOFError) as error:
        raise FontError(f"cannot read {path}: {error}") from error
    if data.startswith(PSF1_MAGIC):
        return parse_psf1(data)
    if data.startswith(PSF2_MAGIC):
        return parse_psf2(data)
    raise FontError(f"{path} is not a PSF1 or PSF2 font")


def first_glyph(fonts, code_point):
    """The glyph of `code_point` in the first font that has one, or None."""
    for font in fonts:
        glyph = font.glyph_of(code_point)
        if glyph is not None:
            return glyph
    return None


def upper_code_point(code):
    return ord(bytes([code]).decode("cp437"))


def pick_glyphs(fonts):
    """The printable ASCII glyphs, the upper half's (code point, glyph or None)
    pairs, the replacement glyph and its code point."""
    if any(font.code_points is None for font in fonts):
        raise FontError("a font has no unicode table, so which glyph shows which character is unknown")
    printable = []
    for code in range(FIRST_CODE, LAST_CODE + 1):
        glyph = first_glyph(fonts, code)
        if glyph is None:
            raise FontError(f"the fonts have no glyph for {code} {chr(code)!r}")
        printable.append(glyph)
    upper = []
    for code in range(FIRST_UPPER_CODE, LAST_UPPER_CODE + 1):
        code_point = upper_code_point(code)
        upper.append((code_point, first_glyph(fonts, code_point)))
    for code_point in REPLACEMENT_CODE_POINTS:
        glyph = first_glyph(fonts, code_point)
        if glyph is not None:
            return printable, upper, glyph, code_point
    wanted = ", ".join(f"U+{c:04X}" for c in REPLACEMENT_CODE_POINTS)
    raise FontError(f"the fonts have none of the replacement glyphs {wanted}")


def rows_text(glyph):
    return ", ".join(f"0x{row:02X}" for row in glyph)


def char_comment(code):
    # A backslash must not end a // comment, or it would continue onto the next line.
    return f"0x{code:02X} '{chr(code)}'"


def upper_comment(code, code_point, glyph):
    # Named rather than written, so that the table stays ASCII.
    name = unicodedata.name(chr(code_point), "NO-BREAK SPACE")
    missing = "" if glyph is not None else ": in none of the fonts"
    return f"0x{code:02X} U+{code_point:04X} {name}{missing}"


def render(font_paths, printable, upper, replacement, replacement_code_point):
    command = "python3 tools/gen_font_table.py"
    if tuple(os.path.abspath(path) for path in font_paths) != DEFAULT_FONTS:
        command += "".join(f" --font {path}" for path in font_paths)
    font_names = ", then ".join(os.path.basename(path) for path in font_paths)
    lines = [
        "// The console font's glyph table: printable ASCII, the upper half of code",
        "// page 437 and the replacement glyph.",
        f"// Generated by `{command}`; do not edit.",
        f"// From {font_names}",
        f"// (Debian package {FONT_PACKAGE}), each character from the first that has it:",
        *(f"// {line}" for line in LICENCE_LINES),
        "// glyph_for, console_code_for and console_character are at the end; font_8x16.h describes",
        "// the row format.",
        '#include "graphics/font_8x16.h"',
        "",
        "#include <algorithm>",
        "#include <cstddef>",
        "",
        "namespace {",
        "",
        "constexpr std::size_t printable_glyph_count = std::size_t{last_glyph_code - first_glyph_code + 1};",
        "",
        "constexpr std::array<Glyph, printable_glyph_count> printable_glyphs = {{",
    ]
    for code, glyph in zip(range(FIRST_CODE, LAST_CODE + 1), printable):
        lines.append(f"    {{{{{rows_text(glyph)}}}}},  // {char_comment(code)}")
    lines += [
        "}};",
        "",
        "// A code of the upper half: the character code page 437 gives it, and its",
        "// glyph; code_point 0 where no font has the character.",
        "struct UpperGlyph {",
        "  char32_t code_point = 0;",
        "  Glyph glyph{};",
        "};",
        "",
        "constexpr std::size_t upper_glyph_count = std::size_t{last_upper_code - first_upper_code + 1};",
        "",
        "constexpr std::array<UpperGlyph, upper_glyph_count> upper_glyphs = {{",
    ]
    for code, (code_point, glyph) in zip(range(FIRST_UPPER_CODE, LAST_UPPER_CODE + 1), upper):
        entry = f"0x{code_point:04X}, {{{{{rows_text(glyph)}}}}}" if glyph is not None else "0, {}"
        lines.append(f"    {{{entry}}},  // {upper_comment(code, code_point, glyph)}")
    lines += [
        "}};",
        "",
        f"// U+{replacement_code_point:04X}, shown for every code without a glyph of its own.",
        f"constexpr Glyph replacement_glyph = {{{{{rows_text(replacement)}}}}};",
        "",
        "}  // namespace",
        "",
        "const Glyph& glyph_for(unsigned char code) {",
        "  if (code >= first_glyph_code && code <= last_glyph_code) {",
        "    return printable_glyphs[static_cast<std::size_t>(code - first_glyph_code)];",
        "  }",
        "  if (code >= first_upper_code) {",
        "    const UpperGlyph& upper = upper_glyphs[static_cast<std::size_t>(code - first_upper_code)];",
        "    if (upper.code_point != 0) return upper.glyph;",
        "  }",
        "  return replacement_glyph;",
        "}",
        "",
        "std::optional<unsigned char> console_code_for(char32_t code_point) {",
        "  if (code_point >= first_glyph_code && code_point <= last_glyph_code) {",
        "    return static_cast<unsigned char>(code_point);",
        "  }",
        "  if (code_point == 0) return std::nullopt;",
        "  const auto found = std::find_if(upper_glyphs.begin(), upper_glyphs.end(),",
        "                                  [&](const UpperGlyph& upper) { return upper.code_point == code_point; });",
        "  if (found == upper_glyphs.end()) return std::nullopt;",
        "  return static_cast<unsigned char>(first_upper_code + (found - upper_glyphs.begin()));",
        "}",
        "",
        "char32_t console_character(unsigned char code) {",
        "  if (code >= first_glyph_code && code <= last_glyph_code) return code;",
        "  if (code >= first_upper_code) {",
        "    const UpperGlyph& upper = upper_glyphs[static_cast<std::size_t>(code - first_upper_code)];",
        "    if (upper.code_point != 0) return upper.code_point;",
        "  }",
        f"  return 0x{replacement_code_point:04X};",
        "}",
        "",
    ]
    return "\n".join(lines)


def write_atomically(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temp_path = tempfile.mkstemp(dir=folder, prefix=".font_8x16-", suffix=".tmp")
    try:
        with os.fdopen(handle, "w", encoding="ascii", newline="\n") as stream:
            stream.write(text)
        os.chmod(temp_path, 0o644)
        os.replace(temp_path, path)
    except BaseException:
        os.unlink(temp_path)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", action="append", dest="fonts",
                        help="8x16 PSF font, gzip-compressed; give it again for a font to take the "
                             "characters the earlier ones lack (default "
                             + ", then ".join(DEFAULT_FONTS) + ")")
    parser.add_argument("--output", default=DEFAULT_OUTPUT,
                        help="C++ file to write (default src/graphics/font_8x16.cpp)")
    args = parser.parse_args()
    font_paths = args.fonts or list(DEFAULT_FONTS)
    try:
        fonts = []
        for path in font_paths:
            if FONT_FAMILY not in os.path.basename(path):
                raise FontError(f"{path} is not a {FONT_FAMILY} font; the licence notice "
                                f"written with the table is that of {FONT_FAMILY} Font")
            fonts.append(load_font(path))
        printable, upper, replacement, code_point = pick_glyphs(fonts)
        write_atomically(args.output, render(font_paths, printable, upper, replacement, code_point))
    except (FontError, OSError) as error:
        print(f"gen_font_table.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
