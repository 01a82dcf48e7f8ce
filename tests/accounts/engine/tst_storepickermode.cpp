// The store picker's statements on each back end: the account's stores in their order, and what
// each field finds with texts that hold quotes and wildcards; never a store of another account.

#include "tests/support/pickerrows.h"
#include "tests/support/shop.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString Mode = u"选择门店"_s;

struct Fixture : test::Shop
{
    Fixture()
    {
        conn.Insert(u"hy_dian"_s,
                    { { "userid", userid },
                      { "ming", u"二店"_s },
                      { "dianhua", u"020-1"_s },
                      { "dizhi", u"北路'3号"_s } });
        conn.Insert(u"hy_dian"_s,
                    { { "userid", service.addAccount(u"other"_s, u"13900000000"_s) },
                      { "ming", u"别店"_s },
                      { "dianhua", u"020-1"_s },
                      { "dizhi", u"北路'3号"_s } });
    }
};

} // namespace

class TestStorePickerMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // An empty field is the list the picker opens with, and lists again after 新增.
    void listsTheStoresFound_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        const QStringList all { u"总店"_s, u"二店"_s };
        QTest::addRow("opening") << QString() << QString() << all;
        QTest::addRow("name") << u"名称"_s << u"店"_s << all;
        QTest::addRow("address, quote") << u"地址"_s << u"路'3"_s << QStringList { u"二店"_s };
        QTest::addRow("phone, percent") << u"电话"_s << u"%"_s << QStringList {};
        QTest::addRow("phone") << u"电话"_s << u"020"_s << QStringList { u"二店"_s };
    }
    void listsTheStoresFound()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Fixture f;
        const picker::Input in { .userid = f.userid, .text = text };
        const picker::Mode mode = picker::mode(Mode);
        if (field.isEmpty()) {
            QCOMPARE(test::columnOf(f.conn, mode.first(in), u"ming"_s), names);
            QCOMPARE(test::columnOf(f.conn, mode.added(in), u"ming"_s), names);
            return;
        }
        const auto search = test::pickerStatement(Mode, in, field);
        QVERIFY(search);
        QCOMPARE(test::columnOf(f.conn, *search, u"ming"_s), names);
    }
};

QTEST_GUILESS_MAIN(TestStorePickerMode)
#include "tst_storepickermode.moc"
