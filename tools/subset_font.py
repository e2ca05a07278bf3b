#!/usr/bin/env python3
"""The font the game ships holds only the glyphs it draws.

  subset_font.py make FONT OUT DIR...   writes OUT: FONT cut down to printable ASCII, Latin-1,
                                        the replacement mark and every character in the
                                        strings of DIR's C++ sources and JSON files
      --chars FILE (before FONT)        ... and FILE: the characters beyond ASCII those strings
                                        use, as UTF-8 (what the glyph atlas rasterises ahead)
  subset_font.py check FONT DIR...      fails, naming them, when a string in DIR uses a
                                        character FONT has no glyph for

The strings are read from C++ string literals (escapes decoded, so "\\xE2\\x80\\xA6" counts as
the ellipsis it is) and from every string in the JSON files; comments are left out.
"""
import json
import pathlib
import re
import sys

# What any text may hold without anyone listing it: printable ASCII, Latin-1, and U+FFFD, which
# the atlas draws in place of broken UTF-8.
BASE = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0xFFFD}

# A comment, a character literal or a string literal (with an optional encoding prefix); raw
# strings first so their contents are taken whole.
TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/'
    r'|(?:u8|u|U|L)?R"(?P<delim>[^ ()\\\t\n]{0,16})\((?P<raw>.*?)\)(?P=delim)"'
    r"|(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'"
    r'|(?:u8|u|U|L)?"(?P<str>(?:[^"\\\n]|\\.)*)"', re.S)
ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]+|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-7]{1,3}|.)', re.S)
SIMPLE = {'n': 10, 't': 9, 'r': 13, 'a': 7, 'b': 8, 'f': 12, 'v': 11, '0': 0}


def decode_literal(body):
    """The text a C++ string literal's body stands for (bytes taken as UTF-8)."""
    out = bytearray()
    pos = 0
    for m in ESCAPE.finditer(body):
        out += body[pos:m.start()].encode('utf-8')
        e = m.group(1)
        if e[0] == 'x':
            out.append(int(e[1:], 16) & 0xFF)
        elif e[0] in 'uU':
            out += chr(int(e[1:], 16)).encode('utf-8')
        elif e[0] in '01234567':
            out.append(int(e, 8) & 0xFF)
        else:
            out += bytes([SIMPLE[e]]) if e in SIMPLE else e.encode('utf-8')
        pos = m.end()
    out += body[pos:].encode('utf-8')
    return out.decode('utf-8', errors='replace')


def cpp_strings(text):
    for m in TOKEN.finditer(text):
        if m.group('raw') is not None:
            yield m.group('raw')
        elif m.group('str') is not None:
            yield decode_literal(m.group('str'))


def json_strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from json_strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from json_strings(v)


def used_characters(dirs):
    """Each character beyond plain ASCII the strings use, with one place it is used."""
    found = {}
    for d in dirs:
        for path in sorted(pathlib.Path(d).rglob('*')):
            if path.suffix in ('.cpp', '.h', '.hpp', '.cc'):
                strings = cpp_strings(path.read_text(encoding='utf-8', errors='replace'))
            elif path.suffix == '.json':
                try:
                    strings = json_strings(json.loads(path.read_text(encoding='utf-8')))
                except (ValueError, UnicodeDecodeError) as e:
                    sys.exit(f'subset_font: {path} is not readable JSON ({e})')
            else:
                continue
            for s in strings:
                for ch in s:
                    if ord(ch) >= 0x80 or ord(ch) < 0x20:
                        found.setdefault(ord(ch), str(path))
    # Control characters (newlines, tabs) are laid out, not drawn.
    return {cp: where for cp, where in found.items() if cp >= 0x20 and cp != 0x7F}


def main(argv):
    chars = None
    if len(argv) >= 4 and argv[1] == 'make' and argv[2] == '--chars':
        chars = argv[3]
        argv = argv[:2] + argv[4:]
    if len(argv) >= 4 and argv[1] == 'make':
        font, out, dirs = argv[2], argv[3], argv[4:]
    elif len(argv) >= 3 and argv[1] == 'check':
        font, out, dirs = argv[2], None, argv[3:]
    else:
        sys.exit(__doc__)
    from fontTools import subset
    from fontTools.ttLib import TTFont

    used = used_characters(dirs)
    if out is None:
        cmap = TTFont(font).getBestCmap()
        missing = sorted(cp for cp in set(used) | BASE if cp not in cmap)
        for cp in missing:
            print(f'{font} has no glyph for U+{cp:04X} {chr(cp)!r}'
                  + (f', used in {used[cp]}' if cp in used else ''))
        if missing:
            return 1
        print(f'{font}: all {len(set(used) | BASE)} characters the game draws are there')
        return 0

    wanted = BASE | set(used)
    # Kerning and the horizontal metrics stay (the atlas lays text out with them); hinting and
    # names nobody reads go. The glyph outlines are kept as they are.
    options = subset.Options()
    options.layout_features = ['kern']
    options.hinting = False
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.notdef_outline = True
    options.glyph_names = False
    options.drop_tables += ['FFTM']  # a build stamp, nothing reads it
    # The source's own time stamp, not the hour of the build: the same glyphs make the same bytes,
    # so the atlas made from them and the page's version change only when the glyphs do.
    ttf = TTFont(font, recalcTimestamp=False)
    have = set(ttf.getBestCmap())
    lacking = sorted(cp for cp in wanted if cp not in have)
    for cp in lacking:
        print(f'subset_font: {font} has no glyph for U+{cp:04X} {chr(cp)!r}'
              + (f' (used in {used[cp]})' if cp in used else ''), file=sys.stderr)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(wanted & have))
    sub.subset(ttf)
    tmp = out + '.part'
    ttf.save(tmp)
    pathlib.Path(tmp).replace(out)
    if chars:
        text = ''.join(chr(cp) for cp in sorted(set(used) & have))
        pathlib.Path(chars + '.part').write_text(text, encoding='utf-8')
        pathlib.Path(chars + '.part').replace(chars)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
