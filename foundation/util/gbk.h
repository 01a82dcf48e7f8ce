#pragma once
// Text lives as UTF-8 in QString and in the databases. A few rules count the bytes or codes a text
// has in GBK, the code page the shops' data came from: password digests, pinyin initials, edit
// limits, message lengths. They go through these helpers and nowhere else.

#include <QByteArray>
#include <QString>

namespace tavelro::gbk {

// The GBK bytes of a text. A character GBK cannot hold becomes '?', as the old code page did.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Whether GBK holds every character of the text, so that encode() marks none of them '?'.
bool encodable(const QString &text);

// The number of bytes the text takes in GBK.
qsizetype byteLength(const QString &text);

// The longest start of the text that fits in maxBytes GBK bytes, never cutting a character.
QString leftBytes(const QString &text, qsizetype maxBytes);

// What the windows' free text fields take, in those bytes: names, phone numbers, addresses,
// numbers, passwords and short remarks; the long remarks.
inline constexpr int ShortTextBytes = 60;
inline constexpr int LongTextBytes = 150;

} // namespace tavelro::gbk
