#pragma once
// Names are searched by the initial letters of their pinyin (ZS finds 张三). The common
// characters (level 1 of GB2312, which is ordered by pinyin) take the letter of the range their
// zone and position fall into, as the codes stored by earlier versions did. Every other Chinese
// character (level 2 of GB2312, GBK's and Unicode's further characters) takes the initial of its
// customary Mandarin reading from Unicode's Unihan table (pinyin_readings.cpp).

#include <QString>
#include <optional>

namespace tavelro {

// Sets letter to the initial of the range that a zone*100+position code falls into; leaves it
// as it was when the code is in no range.
void GetPinyinInitial(int code, QString &letter);

// The initial of a character's customary Mandarin reading, when Unihan gives one.
std::optional<QChar> ReadingInitial(char32_t character);

// The pinyin initials of a text: one upper-case letter per Chinese character, and per other
// GB2312 double-byte character (symbols, full-width digits) a repeat of the last letter found.
// ASCII and other characters add nothing.
void MakePinyinCode(const QString &text, QString &code);
QString MakePinyinCode(const QString &text);

} // namespace tavelro
