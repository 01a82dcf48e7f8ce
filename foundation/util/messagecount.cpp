#include "messagecount.h"

#include "gbk.h"

#include <QByteArray>

namespace tavelro {

int messageCount(const QString &text)
{
    const QByteArray bytes = gbk::encode(text);
    qsizetype narrow = 0;
    for (const char c : bytes) {
        if (static_cast<uchar>(c) < 0x80)
            ++narrow;
    }
    return narrow + (bytes.size() - narrow) / 2 > 56 ? 2 : 1;
}

} // namespace tavelro
