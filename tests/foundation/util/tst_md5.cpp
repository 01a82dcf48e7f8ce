/*
 * Checks the CMd5 digest in three ways. HexDigest of a QString hashes its GBK bytes,
 * hexDigestBytes hashes raw bytes, and Init, Update and Final stream data through a caller-owned
 * Context. Results are compared as lowercase hex against fixed expected digests and against Qt's
 * QCryptographicHash. Further tests cover input split across Update calls, the zeroing of the
 * context by Final, and successive results staying independent.
 */
#include "foundation/util/md5.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMd5 : public QObject
{
    Q_OBJECT

private slots:
    void rfcSuite_data();
    void rfcSuite();
    void gbkText_data();
    void gbkText();
    void blockBoundaries();
    void updateInPieces();
    void finalWipesContext();
    void resultsAreIndependent();
};

// Texts from empty to 80 bytes, each paired with its expected digest; the last row spans more than
// one 64-byte block.
void TestMd5::rfcSuite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");

    QTest::addRow("empty") << QString() << u"d41d8cd98f00b204e9800998ecf8427e"_s;
    QTest::addRow("a") << u"a"_s << u"0cc175b9c0f1b6a831c399e269772661"_s;
    QTest::addRow("abc") << u"abc"_s << u"900150983cd24fb0d6963f7d28e17f72"_s;
    QTest::addRow("message digest") << u"message digest"_s << u"f96b697d7cb7938d525a2f31aaf161d0"_s;
    QTest::addRow("alphabet") << u"abcdefghijklmnopqrstuvwxyz"_s
                              << u"c3fcd3d76192e4007dfb496cca67e13b"_s;
    QTest::addRow("alphanumeric, 62 bytes")
        << u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s
        << u"d174ab98d277d9f5a5611c2c9f419d9f"_s;
    QTest::addRow("digits, 80 bytes")
        << u"12345678901234567890123456789012345678901234567890123456789012345678901234567890"_s
        << u"57edf4a22be3c955ac49da2e2107b67a"_s;
}

void TestMd5::rfcSuite()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(CMd5::HexDigest(text), digest);
}

// Stored passwords were digested over their GBK bytes; the same text in UTF-8 gives another
// digest, which would lock every Chinese password out.
void TestMd5::gbkText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gbkDigest");
    QTest::addColumn<QString>("utf8Digest");

    QTest::addRow("two characters") << u"张三"_s << u"894152fff4f97e8fb2b8f304c5c56ebb"_s
                                    << u"615db57aa314529aaa0fbe95b3e95bd3"_s;
    QTest::addRow("mixed with ASCII") << u"管理员 Admin"_s << u"ba1f5ce2c9090c297dbf45e7ee8ede8d"_s
                                      << u"f16b7cebe6bea25d068d29f2b32c867b"_s;
    QTest::addRow("72 GBK bytes, two blocks")
        << u"中华人民共和国万岁中华人民共和国万岁中华人民共和国万岁中华人民共和国万岁"_s
        << u"810fa51f50d2bcabee8f9ab7654d4588"_s << u"274bedde0eaabfc7b819d7d939354dde"_s;
}

// The UTF-8 digest differs from the GBK one, so a row fails if HexDigest hashes the UTF-8 bytes of
// the text.
void TestMd5::gbkText()
{
    QFETCH(QString, text);
    QFETCH(QString, gbkDigest);
    QFETCH(QString, utf8Digest);
    QCOMPARE(CMd5::HexDigest(text), gbkDigest);
    QCOMPARE(CMd5::hexDigestBytes(text.toUtf8()), utf8Digest);
}

// Padding has its edge cases at 55, 56, 63, 64 and 119/120 bytes; every length up to three
// blocks is checked against Qt's MD5.
void TestMd5::blockBoundaries()
{
    QByteArray bytes;
    // Each pass hashes the bytes before appending one more. Lengths 0 through 193 therefore run
    // the padding through three full blocks and into a fourth.
    for (int length = 0; length <= 3 * 64 + 1; ++length) {
        const QString expected
            = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QVERIFY2(CMd5::hexDigestBytes(bytes) == expected, qPrintable(QString::number(length)));
        bytes += char(0x80 + length * 7); // high bytes too, to catch a signed-char slip
    }
}

void TestMd5::updateInPieces()
{
    QByteArray bytes;
    // 150 bytes span three blocks, and i * 31 wraps into high byte values.
    for (int i = 0; i < 150; ++i)
        bytes += char(i * 31);
    const QString whole = CMd5::hexDigestBytes(bytes);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());

    // Split points run from 0 to the full length, so an empty first or second Update is covered.
    // Piece boundaries fall inside, at and across each block edge.
    for (int split = 0; split <= bytes.size(); ++split) {
        CMd5::Context context;
        CMd5::Init(&context);
        CMd5::Update(&context, data, split);
        CMd5::Update(&context, data + split, bytes.size() - split);
        uchar digest[16];
        CMd5::Final(digest, &context);
        const QString hex
            = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), 16).toHex());
        QVERIFY2(hex == whole, qPrintable(QString::number(split)));
    }
}

void TestMd5::finalWipesContext()
{
    CMd5::Context context;
    CMd5::Init(&context);
    const QByteArray secret = QByteArrayLiteral("geheim-password");
    CMd5::Update(&context, reinterpret_cast<const uchar *>(secret.constData()), secret.size());
    uchar digest[16];
    CMd5::Final(digest, &context);

    // After Final, every byte of the Context must read zero.
    const auto *raw = reinterpret_cast<const uchar *>(&context);
    for (size_t i = 0; i < sizeof context; ++i)
        QCOMPARE(raw[i], uchar(0));
}

// The digest used to be handed out in one shared buffer, so a second call overwrote the first
// result; each result is now a value of its own.
void TestMd5::resultsAreIndependent()
{
    CMd5 md5;
    // Both results are taken before either is compared, so if they shared one output buffer, first
    // would hold the digest of "a".
    const QString first = md5.HexDigest(u"abc"_s);
    const QString second = md5.HexDigest(u"a"_s);
    QCOMPARE(first, u"900150983cd24fb0d6963f7d28e17f72"_s);
    QCOMPARE(second, u"0cc175b9c0f1b6a831c399e269772661"_s);
}

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_md5.moc"
