// Round trips through a real reader: the symbols are drawn, saved and read back by zbarimg, which
// must return exactly the bytes encoded. The login dialogs' picture is tried for every text length
// it accepts, in ASCII and in Chinese (GBK bytes, as the system holds text); the encoder is also
// tried at every version and level, filled to capacity, and in its numeric and alphanumeric modes.

#include "qrrender.h"
#include "qrtestsupport.h"

#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"
#include "foundation/util/qrcode/qrcode.h"
#include "foundation/util/qrcode/qrpicture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace qrtest;

namespace {

const char LevelCharacters[] = { 'M', 'L', 'H', 'Q' };

// Printable ASCII, a different slice for every length, so that all 95 characters appear.
QString asciiText(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(0x20 + (length * 7 + i) % 95));
    return text;
}

// Chinese of the given GBK byte length; an odd length ends in one ASCII digit.
QString chineseText(int length)
{
    static const QString words = QStringLiteral(
            u"青禾坊会员管理系统扫描二维码登录微信绑定手机短信验证码门店员工积分兑换充值消费"
            u"续卡计时商品服务库存进货退货报表查询通讯录发送短信模板会员生日提醒到期提醒操作"
            u"流水财务状况");
    QString text = tavelro::gbk::leftBytes(words, length);
    if (tavelro::gbk::byteLength(text) < length)
        text.append(QLatin1Char('7'));
    return text;
}

int maskOf(const QrModules &modules)
{
    int level = -1;
    int mask = -1;
    return decodeFormatWord(firstFormatWord(modules), &level, &mask) ? mask : -1;
}

// The largest count of characters that fits a version and level in a mode.
int capacity(char mode, int version, int level)
{
    const auto placement = readPlacement(version, level);
    if (!placement)
        return 0;
    const int bits = 8 * placement->dataCodewords();
    const int countBits = mode == 'N' ? (version < 10 ? 10 : version < 27 ? 12 : 14)
            : mode == 'A'             ? (version < 10 ? 9 : version < 27 ? 11 : 13)
                                      : (version < 10 ? 8 : 16);
    const auto dataBits = [mode](int n) {
        return mode == 'N' ? 10 * (n / 3) + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0)
                : mode == 'A' ? 11 * (n / 2) + 6 * (n % 2)
                              : 8 * n;
    };
    int n = 0;
    while (4 + countBits + dataBits(n + 1) <= bits)
        ++n;
    return n;
}

QByteArray numericText(int length)
{
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text.append(char('0' + (i * 7 + length) % 10));
    return text;
}

QByteArray alphanumericText(int length)
{
    static const QByteArray set = QByteArrayLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text.append(set.at((i * 13 + length) % set.size()));
    return text;
}

} // namespace

// One symbol for the reader.
struct Symbol
{
    QString name;
    QByteArray expected;
    QString picture;
    int mask = -1;
    int wantedVersion = 0; // 0: whatever the encoder chose
    int chosenVersion = 0;
};

class TestQrcodeDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginPictureAtEveryLength_data();
    void loginPictureAtEveryLength() { verifyDecoded(); }
    void everyVersionAndLevel_data();
    void everyVersionAndLevel() { verifyDecoded(); }
    void numericAndAlphanumeric_data();
    void numericAndAlphanumeric() { verifyDecoded(); }
    void everyMaskWasRead();

private:
    // Reads all the pictures in one go and adds a row for each: what was encoded, what came back.
    static void addDecodedRows(const QList<Symbol> &symbols);
    void verifyDecoded();
    QString picturePath(const QString &name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    QSet<int> m_masksRead;
};

void TestQrcodeDecode::initTestCase()
{
    if (zbarimgPath().isEmpty())
        QSKIP("zbarimg is not installed (Debian package zbar-tools); the symbols cannot be read back");
    QVERIFY(m_folder.isValid());
    tavelro::platform::setDataRootOverride(m_folder.filePath(QStringLiteral("data")));
}

void TestQrcodeDecode::addDecodedRows(const QList<Symbol> &symbols)
{
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("wantedVersion");
    QTest::addColumn<int>("chosenVersion");

    QStringList pictures;
    for (const Symbol &symbol : symbols)
        pictures.append(symbol.picture);
    const QList<std::optional<QByteArray>> decoded = decodeWithZbar(pictures);
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        const Symbol &s = symbols[i];
        QTest::newRow(qPrintable(s.name)) << s.expected << decoded[i].has_value()
                                          << decoded[i].value_or(QByteArray()) << s.mask
                                          << s.wantedVersion << s.chosenVersion;
    }
}

void TestQrcodeDecode::verifyDecoded()
{
    QFETCH(QByteArray, expected);
    QFETCH(bool, read);
    QFETCH(QByteArray, decoded);
    QFETCH(int, mask);
    QFETCH(int, wantedVersion);
    QFETCH(int, chosenVersion);

    QCOMPARE(chosenVersion, wantedVersion);
    QVERIFY2(read, "zbarimg found no symbol");
    QCOMPARE(decoded, expected);
    m_masksRead.insert(mask);
}

void TestQrcodeDecode::loginPictureAtEveryLength_data()
{
    QList<Symbol> symbols;
    for (const bool chinese : { false, true }) {
        for (int length = 1; length <= tavelro::QrPictureMaxBytes; ++length) {
            const QString text = chinese ? chineseText(length) : asciiText(length);
            const QByteArray bytes = tavelro::gbk::encode(text);
            QCOMPARE(bytes.size(), length);

            // The picture goes where the dialogs read it from; a copy waits for the reader.
            QString error;
            const QString saved = tavelro::saveQrPicture(text, &error);
            QVERIFY2(!saved.isEmpty(), qPrintable(error));
            const QString copy = picturePath(
                    QStringLiteral("login-%1-%2.bmp").arg(chinese ? u"zh" : u"ascii").arg(length));
            QVERIFY(QFile::rename(saved, copy));

            CQrcode encoder;
            encoder.SetEccLevel('M');
            encoder.SetMode('B');
            encoder.SetVersion(7);
            symbols.append({ QStringLiteral("%1 %2 bytes").arg(chinese ? u"Chinese" : u"ASCII").arg(length),
                             bytes, copy, maskOf(encoder.Encode(bytes)) });
        }
    }
    addDecodedRows(symbols);
}

void TestQrcodeDecode::everyVersionAndLevel_data()
{
    QList<Symbol> symbols;
    for (int version = 1; version <= 40; ++version) {
        for (int level = 0; level < 4; ++level) {
            // As many bytes as the version holds, so the version chosen must be this one.
            const QByteArray bytes = randomBytes(capacity('B', version, level),
                                                 quint32(version * 4 + level));
            CQrcode encoder;
            encoder.SetEccLevel(LevelCharacters[level]);
            const QrModules modules = encoder.Encode(bytes);
            QVERIFY(!modules.isEmpty());
            const QString picture = picturePath(QStringLiteral("v%1-%2.png").arg(version).arg(level));
            QVERIFY(renderSymbol(modules).save(picture));
            symbols.append({ QStringLiteral("%1-%2, %3 bytes")
                                     .arg(version)
                                     .arg(QLatin1Char(LevelCharacters[level]))
                                     .arg(bytes.size()),
                             bytes, picture, maskOf(modules), version, encoder.version() });
        }
    }
    addDecodedRows(symbols);
}

void TestQrcodeDecode::numericAndAlphanumeric_data()
{
    struct Case
    {
        QString name;
        char mode;
        char level;
        QByteArray text;
        QByteArray read; // when it differs from the text
    };
    QList<Case> cases;
    for (int length : { 1, 2, 3, 4, 5, 6, 7, 33 })
        cases.append({ QStringLiteral("numeric %1").arg(length), 'N', 'M', numericText(length), {} });
    for (int length : { 1, 2, 3, 44, 45 })
        cases.append({ QStringLiteral("alphanumeric %1").arg(length), 'A', 'M',
                       alphanumericText(length), {} });
    // Exactly full (no terminator) and one bit short of full (a 1-bit terminator).
    cases.append({ QStringLiteral("numeric 34 at 1-M"), 'N', 'M', numericText(34), {} });
    cases.append({ QStringLiteral("alphanumeric 25 at 1-L"), 'A', 'L', alphanumericText(25), {} });
    cases.append({ QStringLiteral("alphanumeric lowercase"), 'A', 'M', QByteArray("ab:CD"),
                   QByteArray("00:CD") });
    // Full symbols around the versions where the count indicator widens.
    for (char mode : { 'N', 'A' }) {
        for (int level = 0; level < 4; ++level) {
            for (int version : { 1, 9, 10, 26, 27, 40 }) {
                const int length = capacity(mode, version, level);
                cases.append({ QStringLiteral("%1 full %2-%3")
                                       .arg(mode == 'N' ? u"numeric" : u"alphanumeric")
                                       .arg(version)
                                       .arg(QLatin1Char(LevelCharacters[level])),
                               mode, LevelCharacters[level],
                               mode == 'N' ? numericText(length) : alphanumericText(length), {} });
            }
        }
    }

    QList<Symbol> symbols;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        CQrcode encoder;
        encoder.SetMode(c.mode);
        encoder.SetEccLevel(c.level);
        const QrModules modules = encoder.Encode(c.text);
        QVERIFY2(!modules.isEmpty(), qPrintable(c.name));
        const QString picture = picturePath(QStringLiteral("mode-%1.png").arg(i));
        QVERIFY(renderSymbol(modules).save(picture));
        symbols.append({ c.name, c.read.isEmpty() ? c.text : c.read, picture, maskOf(modules) });
    }
    addDecodedRows(symbols);
}

void TestQrcodeDecode::everyMaskWasRead()
{
    // A mask no decoded symbol used would leave that mask's table bits unchecked by a reader.
    QCOMPARE(m_masksRead, (QSet<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

QTEST_GUILESS_MAIN(TestQrcodeDecode)
#include "tst_qrcodedecode.moc"
