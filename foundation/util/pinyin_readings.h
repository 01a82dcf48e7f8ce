#pragma once
// The initial letters of the Mandarin readings of Chinese characters, in runs of consecutive code
// points sorted by their first. Written by tests/support/tools/make_pinyin_table.py.

namespace tavelro::pinyin {

struct ReadingRun
{
    char32_t first;
    int length;
    const char *letters; // one upper-case letter per code point, '.' where there is no reading
};

extern const ReadingRun ReadingRuns[];
extern const int ReadingRunCount;

} // namespace tavelro::pinyin
