/*
 * Converts between QString and GBK bytes through iconv, with one descriptor per direction per
 * thread, and builds byte counting and cutting on encode(). The whole text is converted first;
 * only if that fails does encode() go character by character, so that each character GBK cannot
 * hold becomes '?'.
 */
#include "gbk.h"

#include <cerrno>
#include <iconv.h>

namespace tavelro::gbk {

namespace {

// iconv descriptors are not shared between threads; one per thread, opened on first use.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts one buffer; returns false when the input holds a sequence the target cannot take.
    bool convert(const QByteArray &in, QByteArray &out)
    {
        // Resets the descriptor's shift state, so that a conversion that stopped midway earlier on
        // this thread cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // One GBK character becomes at most three UTF-8 bytes, and no UTF-8 character needs more
        // bytes in GBK, so twice the input plus a margin is enough room.
        out.resize(in.size() * 2 + 8);
        char *src = const_cast<char *>(in.constData());
        size_t srcLeft = size_t(in.size());
        char *dst = out.data();
        size_t dstLeft = size_t(out.size());
        const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        // Keeps only the bytes written. On failure these are the part converted before the bad
        // sequence, which decode() returns followed by a replacement character.
        out.resize(out.size() - qsizetype(dstLeft));
        return r != size_t(-1) && srcLeft == 0;
    }

private:
    iconv_t m_cd;
};

Converter &toGbk()
{
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

Converter &fromGbk()
{
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

} // namespace

QByteArray encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    QByteArray out;
    if (toGbk().valid() && toGbk().convert(text.toUtf8(), out))
        return out;
    // Some character has no GBK code: convert one character at a time and mark the misses.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character. A high surrogate that ends the text is taken
        // alone.
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QByteArray piece;
        if (toGbk().valid() && toGbk().convert(text.mid(i, len).toUtf8(), piece))
            out += piece;
        else
            out += '?';
        i += len;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QByteArray out;
    if (fromGbk().valid() && fromGbk().convert(bytes, out))
        return QString::fromUtf8(out);
    return QString::fromUtf8(out) + QChar::ReplacementCharacter;
}

bool encodable(const QString &text)
{
    QByteArray out;
    return text.isEmpty() || (toGbk().valid() && toGbk().convert(text.toUtf8(), out));
}

qsizetype byteLength(const QString &text)
{
    return encode(text).size();
}

QString leftBytes(const QString &text, qsizetype maxBytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        // Each character is measured on its own, so one that GBK cannot hold counts as the single
        // byte of its '?'. For "中文ab" and maxBytes 5 the sums are 2, 4 and 5, then 6 breaks the
        // loop, giving "中文a".
        const qsizetype bytes = encode(text.mid(i, len)).size();
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

} // namespace tavelro::gbk
