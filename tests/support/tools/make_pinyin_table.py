#!/usr/bin/env python3
# Writes foundation/util/pinyin_readings.cpp, the initial letter of the Mandarin reading of every
# Chinese character that Unicode's Unihan database gives one for (field kMandarin, whose first
# value is the customary reading). The pinyin initials take it for every character outside the
# first, pinyin-ordered level of GB2312.
#
#   apt-get install unicode-data
#   python3 tests/support/tools/make_pinyin_table.py > foundation/util/pinyin_readings.cpp
#
# The readings file may be given as the first argument: Unihan_Readings.txt as it is, compressed
# (.bz2), or the whole Unihan.zip.

import bz2
import re
import sys
import unicodedata
import zipfile

DEFAULT = '/usr/share/unicode/Unihan_Readings.txt.bz2'
# Characters this far apart or closer share one run of letters; the gaps are filled with '.'.
MAX_GAP = 32
LINE = 96


def read_lines(path):
    if path.endswith('.zip'):
        with zipfile.ZipFile(path) as z:
            return z.read('Unihan_Readings.txt').decode('utf-8').splitlines()
    opener = bz2.open if path.endswith('.bz2') else open
    with opener(path, 'rt', encoding='utf-8') as f:
        return f.read().splitlines()


def initial(reading):
    # Tone marks and the circumflex of ê are combining marks once decomposed.
    letters = [c for c in unicodedata.normalize('NFD', reading) if 'a' <= c.lower() <= 'z']
    if not letters:
        sys.exit('no letter in reading ' + reading)
    letter = letters[0].upper()
    if letter in 'IUV':
        sys.exit('no Mandarin syllable begins with ' + letter + ': ' + reading)
    return letter


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT
    lines = read_lines(path)
    version = next((l.split(':', 1)[1].strip() for l in lines if l.startswith('# Unicode version')),
                   'unknown')
    letters = {}
    for line in lines:
        m = re.match(r'U\+([0-9A-F]+)\tkMandarin\t(\S+)', line)
        if m:
            letters[int(m.group(1), 16)] = initial(m.group(2))
    code_points = sorted(letters)

    runs = []
    for cp in code_points:
        if runs and cp - (runs[-1][0] + len(runs[-1][1])) < MAX_GAP:
            first, text = runs[-1]
            runs[-1] = (first, text + '.' * (cp - first - len(text)) + letters[cp])
        else:
            runs.append((cp, letters[cp]))

    out = sys.stdout
    out.write('// The initial letter of the customary Mandarin reading (Unihan kMandarin, Unicode %s)\n'
              % version)
    out.write('// of %d characters, written by tests/support/tools/make_pinyin_table.py: run it\n'
              % len(code_points))
    out.write('// again rather than editing this file. A run gives one letter per code point from\n')
    out.write('// its first, \'.\' for a code point without a reading.\n\n')
    out.write('#include "pinyin_readings.h"\n\n')
    out.write('namespace tavelro::pinyin {\n\n')
    out.write('const ReadingRun ReadingRuns[] = {\n')
    for first, text in runs:
        out.write('    { 0x%X, %d,\n' % (first, len(text)))
        for i in range(0, len(text), LINE):
            out.write('      "%s"%s\n' % (text[i:i + LINE], ' },' if i + LINE >= len(text) else ''))
    out.write('};\n\n')
    out.write('const int ReadingRunCount = %d;\n\n' % len(runs))
    out.write('} // namespace tavelro::pinyin\n')


main()
