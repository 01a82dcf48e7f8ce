// The pickers of the address book and of the message templates on each back end: what they open
// with, what each field finds with texts that hold quotes and wildcards, and what follows 新增;
// never a row of another account, nor a template of the system.

#include "tests/support/pickerrows.h"
#include "tests/support/shop.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// These are the mode names by which the pickers are looked up.
const QString Contacts = u"选择通讯录"_s;
const QString Templates = u"选择模板"_s;

// Both accounts get the same two contacts and template, and this account alone gets a system
// template (xt 1). A row from the other account or the system therefore shows up as an extra or
// doubled name.
struct Fixture : test::Shop
{
    Fixture()
    {
        for (const qint64 account : { userid, other }) {
            conn.Insert(
                u"hy_dxhaoma"_s,
                { { "userid", account }, { "ming", u"老王"_s }, { "hao", u"13700000001"_s } });
            conn.Insert(
                u"hy_dxhaoma"_s,
                { { "userid", account }, { "ming", u"小_李"_s }, { "hao", u"13700000002"_s } });
            conn.Insert(u"hy_dxmoban"_s,
                        { { "userid", account },
                          { "ming", u"节日100%"_s },
                          { "neirong", u"x"_s },
                          { "xt", 0 } });
        }
        conn.Insert(u"hy_dxmoban"_s,
                    { { "userid", userid },
                      { "ming", u"系统100%"_s },
                      { "neirong", u"x"_s },
                      { "xt", 1 } });
    }

    // Members are initialised before the constructor body runs, so the other account exists when
    // the loop uses it.
    qint64 other = service.addAccount(u"other"_s, u"13900000000"_s);
};

} // namespace

class TestSmsPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // An empty field is the list the picker opens with.
    void listsTheRowsFound_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // An empty field and text give the opening list: this account's two contacts only.
        QTest::addRow("contacts, opening")
            << Contacts << QString() << QString() << QStringList { u"老王"_s, u"小_李"_s };
        QTest::addRow("contact number")
            << Contacts << u"号码"_s << u"0002"_s << QStringList { u"小_李"_s };
        // Only 小_李 is found, so the underscore is matched as itself, not as any one character.
        QTest::addRow("contact name, underscore")
            << Contacts << u"姓名"_s << u"_"_s << QStringList { u"小_李"_s };
        QTest::addRow("templates, opening")
            << Templates << QString() << QString() << QStringList { u"节日100%"_s };
        // The percent sign is matched as itself, and the system template 系统100% is left out.
        QTest::addRow("template, percent")
            << Templates << u"模板名"_s << u"100%"_s << QStringList { u"节日100%"_s };
        // A lone quote finds nothing and does not break the statement.
        QTest::addRow("template, quote") << Templates << u"模板名"_s << u"'"_s << QStringList {};
    }
    void listsTheRowsFound()
    {
        QFETCH(QString, mode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Fixture f;
        const picker::Input in { .userid = f.userid, .subMode = u"dlg"_s, .text = text };
        // An empty result means the picker has no such field, which fails the row.
        const auto sql = test::pickerStatement(mode, in, field);
        QVERIFY(sql);
        QCOMPARE(test::columnOf(f.conn, *sql, u"ming"_s), names);
    }

    // After 新增 the newest row comes first.
    void listsTheNewestFirstAfterAnAdd()
    {
        Fixture f;
        const picker::Input in { .userid = f.userid };
        f.conn.Insert(u"hy_dxhaoma"_s,
                      { { "userid", f.userid }, { "ming", u"新人"_s }, { "hao", u"1"_s } });
        // The newest contact comes first and the rest follow in reverse order of adding.
        QCOMPARE(test::columnOf(f.conn, picker::mode(Contacts).added(in), u"ming"_s),
                 (QStringList { u"新人"_s, u"小_李"_s, u"老王"_s }));
        f.conn.Insert(u"hy_dxmoban"_s,
                      { { "userid", f.userid },
                        { "ming", u"新模板"_s },
                        { "neirong", u"y"_s },
                        { "xt", 0 } });
        QCOMPARE(test::columnOf(f.conn, picker::mode(Templates).added(in), u"ming"_s),
                 (QStringList { u"新模板"_s, u"节日100%"_s }));
    }
};

QTEST_GUILESS_MAIN(TestSmsPickers)
#include "tst_smspickers.moc"
