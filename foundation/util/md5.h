#pragma once
// Operator and shop-account passwords are stored and compared as the MD5 digest of their GBK
// bytes, written as 32 lowercase hexadecimal digits. The digest is RFC 1321's, unchanged.

#include <QByteArray>
#include <QString>

class CMd5
{
public:
    // RFC 1321's working state. It lives only for one digest and is wiped by Final().
    struct Context
    {
        quint32 state[4];
        quint32 count[2]; // bits processed, low word first
        uchar buffer[64];
    };

    CMd5() = default;
    virtual ~CMd5() = default;

    // The digest of the text's GBK bytes, as stored in the password columns. An empty text is
    // digested as zero bytes.
    static QString HexDigest(const QString &text);
    // The digest of raw bytes as 32 lowercase hexadecimal digits.
    static QString hexDigestBytes(const QByteArray &bytes);

    static void Init(Context *context);
    static void Update(Context *context, const uchar *input, qsizetype length);
    // Pads, writes the 16 digest bytes and overwrites the whole context with zeros.
    static void Final(uchar digest[16], Context *context);

private:
    static void Transform(quint32 state[4], const uchar block[64]);
};
