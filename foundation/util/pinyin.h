#pragma once
// Names are searched by the initial letters of their pinyin (ZS finds 张三). The letters come from
// the GB2312 zone and position of each character: level 1 of GB2312 is ordered by pinyin, so a
// character's code falls into the range of its initial letter. No dictionary is involved, and
// level-2 characters (rarer, ordered by radical) get no letter of their own.

#include <QString>

namespace tavelro {

// Sets letter to the initial of the range that a zone*100+position code falls into; leaves it
// as it was when the code is in no range.
void GetPinyinInitial(int code, QString &letter);

// The pinyin initials of a text, one upper-case letter per GB2312 character taken.
void MakePinyinCode(const QString &text, QString &code);
QString MakePinyinCode(const QString &text);

} // namespace tavelro
