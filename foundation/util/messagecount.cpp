/*
 * Counts a text the way messages are charged, from its GBK bytes, and turns that count into one or
 * two messages.
 */
#include "messagecount.h"

#include "gbk.h"

#include <QByteArray>

namespace tavelro {

int countedLength(const QString &text)
{
    const QByteArray bytes = gbk::encode(text);
    qsizetype narrow = 0;
    for (const char c : bytes) {
        if (static_cast<uchar>(c) < 0x80)
            ++narrow;
    }
    // For "ab中": 4 bytes, 2 of them narrow, so 2 + 2/2 = 3.
    return int(narrow + (bytes.size() - narrow) / 2);
}

int messageCount(const QString &text)
{
    return countedLength(text) > 56 ? 2 : 1;
}

} // namespace tavelro
