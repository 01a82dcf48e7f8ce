// The picker's modes as registered: a title nobody registered is a fault, and a sub-mode is served
// by the first entry that names it, else by the entry that serves any.

#include "foundation/db/pickercatalog.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestPickerCatalog : public QObject
{
    Q_OBJECT

private slots:
    void aModeNobodyRegisteredIsAFault()
    {
        picker::registerMode({ .title = u"选择测试"_s });
        QVERIFY(picker::isRegistered(u"选择测试"_s));
        QVERIFY(!picker::isRegistered(u"选择测"_s));
        QVERIFY_THROWS_EXCEPTION(picker::UnknownMode, picker::mode(u"选择测"_s));
        QVERIFY_THROWS_EXCEPTION(picker::UnknownMode, picker::mode(QString()));
    }

    void aSubModeIsServedByTheEntryThatNamesIt_data()
    {
        QTest::addColumn<bool>("catchAll");
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<QString>("field");
        QTest::addRow("empty name") << true << QString() << u"ticked"_s;
        QTest::addRow("named") << true << u"b"_s << u"ticked"_s;
        QTest::addRow("named later") << true << u"c"_s << u"c"_s;
        QTest::addRow("other") << true << u"dlg"_s << u"any"_s;
        // Without an entry for any other, a one-row pick with no fields.
        QTest::addRow("other, no catch-all") << false << u"dlg"_s << QString();
    }
    void aSubModeIsServedByTheEntryThatNamesIt()
    {
        QFETCH(bool, catchAll);
        QFETCH(QString, subMode);
        QFETCH(QString, field);
        picker::Mode mode { .title = u"选择子模式"_s,
                            .subModes
                            = { { .names = { QString(), u"b"_s },
                                  .ticks = true,
                                  .fields = { { .name = u"ticked"_s } } },
                                { .names = { u"c"_s }, .fields = { { .name = u"c"_s } } } } };
        if (catchAll)
            mode.subModes.append({ .fields = { { .name = u"any"_s } } });
        picker::registerMode(mode);
        const picker::SubMode served = picker::subMode(picker::mode(mode.title), subMode);
        QCOMPARE(served.ticks, field == u"ticked"_s);
        QCOMPARE(served.fields.isEmpty() ? QString() : served.fields.constFirst().name, field);
    }
};

QTEST_GUILESS_MAIN(TestPickerCatalog)
#include "tst_pickercatalog.moc"
