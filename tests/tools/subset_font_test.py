#!/usr/bin/env python3
"""The shipped font against the game's texts: every character a string in the sources or the
content uses has a glyph in it, and a new text with a character the font lacks is caught (so a
text cannot silently lose glyphs).

  subset_font_test.py SOURCE_DIR FONT
"""
import pathlib
import subprocess
import sys
import tempfile

src, font = pathlib.Path(sys.argv[1]), sys.argv[2]
tool = [sys.executable, str(src / 'tools' / 'subset_font.py')]
failures = []


def check(dirs):
    return subprocess.run(tool + ['check', font] + [str(d) for d in dirs], capture_output=True, text=True)


# The game's own texts, as they are today.
r = check([src / 'src', src / 'app', src / 'content'])
if r.returncode != 0:
    failures.append('the shipped font lacks characters the game uses:\n' + r.stdout + r.stderr)

with tempfile.TemporaryDirectory() as tmp:
    tmp = pathlib.Path(tmp)
    # Escaped and literal UTF-8 in C++ strings and a JSON string are read; comments, character
    # literals and JSON outside strings are not.
    (tmp / 'a.cpp').write_text('// \u2605 in a comment is not drawn\n'
                               'const char* kQuote = "\'"; char c = \'"\';\n'
                               'const char* kStar = "Best \\xE2\\x98\\x85";\n', encoding='utf-8')
    (tmp / 'b.json').write_text('{"name": "Caf\u00e9 \u2603"}', encoding='utf-8')
    r = check([tmp])
    for cp in ('U+2605', 'U+2603'):
        if r.returncode == 0 or cp not in r.stdout:
            failures.append(f'a text with {cp} passed the check against the subset:\n{r.stdout}{r.stderr}')
    if 'U+00E9' in r.stdout:
        failures.append('a Latin-1 letter is missing from the subset:\n' + r.stdout)
    # Made from these texts, the subset holds them.
    made = tmp / 'made.ttf'
    r = subprocess.run(tool + ['make', font, str(made), str(tmp)], capture_output=True, text=True)
    if r.returncode != 0 or 'U+2605' not in r.stderr:
        failures.append('making a subset with a character the face lacks did not name it:\n' + r.stderr)

for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
