// The list windows, dialogs and pickers of foundation/ui are a mechanism: what a list or picker
// reads is registered by the subsystem that owns it. A table of the model named in a source here
// means a subsystem's statement crept back in.

#include "foundation/db/model.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNamesNoTable : public QObject
{
    Q_OBJECT

private slots:
    void noSourceNamesATable()
    {
        const QDir dir(QStringLiteral(TAVELRO_UI_SOURCE_DIR));
        QVERIFY(dir.exists());
        int read = 0;
        QStringList found;
        for (const QFileInfo &info : dir.entryInfoList({ u"*.h"_s, u"*.cpp"_s }, QDir::Files)) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            ++read;
            for (const tavelro::db::Table &table : tavelro::db::tables()) {
                const QRegularExpression word(
                    u"\\b"_s + QRegularExpression::escape(QString::fromLatin1(table.name))
                    + u"\\b"_s);
                if (text.contains(word))
                    found << info.fileName() + u": "_s + QString::fromLatin1(table.name);
            }
        }
        QVERIFY(read > 10);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestNamesNoTable)
#include "tst_namesnotable.moc"
