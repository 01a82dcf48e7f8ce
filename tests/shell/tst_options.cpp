// The options dialog and the reading of options on a real database: the group as the account
// stores it, each box saved the moment it changes, select-all, the refusal of ordinary operators,
// and when an option counts as on.

#include "tests/accounts/operatorfixture.h"

#include "accounts/windows/fuzhudlg.h"
#include "accounts/engine/options.h"

#include <QCheckBox>
#include <QTreeWidget>

using namespace tavelro;
using db::Sql;

namespace {

// Builds the "name=1" or "name=0" form that listed and stored both use, so the dialog's list and
// the stored options compare as plain string lists. For example, row("x", true) gives "x=1".
QString row(const QString &name, bool on)
{
    return name + (on ? QStringLiteral("=1") : QStringLiteral("=0"));
}

// "name=1" per row of the list, in its order.
QStringList listed(const CFuzhuDlg &dlg)
{
    QStringList rows;
    for (int i = 0; i < dlg.m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = dlg.m_list->topLevelItem(i);
        rows << row(item->text(1), item->checkState(0) == Qt::Checked);
    }
    return rows;
}

// Turns each option that accounts::loadOptions returns for the account and group into row form,
// keeping the order it returns them in. The comparison with listed therefore also checks that both
// list the options in the same order.
QStringList stored(db::Connection &conn, qint64 userid, const QString &group)
{
    QStringList rows;
    for (const accounts::Option &o : accounts::loadOptions(conn, userid, group))
        rows << row(o.name, o.on);
    return rows;
}

// Sets canshu for one option of one account straight in the table, without the dialog. Being an
// update, it leaves an option with no row still without a row.
void setStored(db::Connection &conn, qint64 userid, const QString &group, const QString &name,
               int canshu)
{
    conn.ExecuteSql(Sql("update hy_shezhi set canshu=? where lei=? and ming=? and userid=?",
                        { canshu, group, name, userid }));
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once for each row test::addBackendRows adds, and init calls
    // test::skipRowWithoutServer before each of them.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void listsTheAccountsGroupAsStored_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("expected");
        // Only the options set to 1 just below are expected as "=1"; the rest of each group stays
        // at 0.
        QTest::newRow("faka") << QStringLiteral("faka")
                              << QStringList { QStringLiteral("补录老会员=0"),
                                               QStringLiteral("允许修改会员卡期限=1") };
        QTest::newRow("xiaofei") << QStringLiteral("xiaofei")
                                 << QStringList { QStringLiteral("结账发送短信=0"),
                                                  QStringLiteral("允许作废=1"),
                                                  QStringLiteral("验证会员=1") };
        // A group with no rows still initialises without any message and lists nothing.
        QTest::newRow("no rows") << QStringLiteral("nothing") << QStringList {};
    }
    void listsTheAccountsGroupAsStored()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, expected);
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        const qint64 userid = f.service.userid;
        setStored(f.conn, userid, QStringLiteral("faka"), QStringLiteral("允许修改会员卡期限"), 1);
        setStored(f.conn, userid, QStringLiteral("xiaofei"), QStringLiteral("验证会员"), 1);
        // Another account's choices show nowhere.
        const qint64 other
            = f.service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
        // Every option of the other account is set to 1, so any of its rows leaking into the list
        // would show as an unexpected "=1".
        f.conn.ExecuteSql(Sql("update hy_shezhi set canshu=1 where userid=?", { other }));

        CFuzhuDlg dlg(theApp.m_session);
        // m_strLei chooses the group the dialog lists, so it is set before initialise.
        dlg.m_strLei = group;
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("设置辅助信息"));
        QCOMPARE(listed(dlg), expected);
        QVERIFY(f.seams.messages.isEmpty());
    }

    void ordinaryOperatorIsRefused()
    {
        // Without logIn as Administrator, initialise must return false after exactly one message
        // and leave the list empty.
        test::OperatorFixture f;
        CFuzhuDlg dlg(theApp.m_session);
        dlg.m_strLei = QStringLiteral("faka");
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.texts(), QStringList { QStringLiteral("对不起,您没有此权限!") });
        QCOMPARE(f.seams.messages.first().caption, QStringLiteral("提示信息"));
        QCOMPARE(dlg.m_list->topLevelItemCount(), 0);
    }

    void eachTickIsSavedAtOnce()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        const qint64 userid = f.service.userid;
        const QString group = QStringLiteral("chongzhi");
        const QString sms = QStringLiteral("充值发送短信");
        CFuzhuDlg dlg(theApp.m_session);
        dlg.m_strLei = group;
        QVERIFY(dlg.initialise());
        // Column 1 holds the name, as in listed. value(0) gives null when nothing matches, which
        // the QVERIFY below catches.
        QTreeWidgetItem *item = dlg.m_list->findItems(sms, Qt::MatchExactly, 1).value(0);
        QVERIFY(item);

        // optionOn reads the database right after the tick, with no OK pressed, so each
        // check-state change is written at once.
        item->setCheckState(0, Qt::Checked);
        QVERIFY(accounts::optionOn(f.conn, userid, group, sms));
        item->setCheckState(0, Qt::Unchecked);
        QVERIFY(!accounts::optionOn(f.conn, userid, group, sms));

        // OnSelectAll is called after the box is set. The stored group must then equal the list
        // row for row, all on and then all off.
        dlg.m_chkAll->setChecked(true);
        dlg.OnSelectAll();
        QCOMPARE(stored(f.conn, userid, group), listed(dlg));
        for (const QString &r : listed(dlg))
            QVERIFY2(r.endsWith(u"=1"), qPrintable(r));
        dlg.m_chkAll->setChecked(false);
        dlg.OnSelectAll();
        QCOMPARE(stored(f.conn, userid, group), listed(dlg));
        for (const QString &r : listed(dlg))
            QVERIFY2(r.endsWith(u"=0"), qPrintable(r));
        QVERIFY(f.seams.messages.isEmpty());
    }

    void aFailedSaveShowsTheErrorAndKeepsTheStoredState()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        CFuzhuDlg dlg(theApp.m_session);
        dlg.m_strLei = QStringLiteral("xiaofei");
        QVERIFY(dlg.initialise());
        // The table is dropped only after initialise, so the list is filled but the next save
        // fails.
        f.breakWith(QStringLiteral("drop table hy_shezhi"));

        QTreeWidgetItem *item = dlg.m_list->topLevelItem(0);
        QCOMPARE(item->checkState(0), Qt::Unchecked);
        item->setCheckState(0, Qt::Checked);
        QCOMPARE(f.seams.messages.size(), 1);
        // The failed save shows one message, and the box returns to unchecked so it matches what
        // is stored.
        QCOMPARE(item->checkState(0), Qt::Unchecked);
    }

    void optionIsOnOnlyWhenItHoldsOne_data()
    {
        QTest::addColumn<int>("canshu"); // -1: no row
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("2") << 2 << false;
        // The "2" row shows that only exactly 1 counts as on; the "missing" row deletes the
        // option's row, which also counts as off.
        QTest::newRow("missing") << -1 << false;
    }
    void optionIsOnOnlyWhenItHoldsOne()
    {
        QFETCH(int, canshu);
        QFETCH(bool, on);
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        const QString group = QStringLiteral("duihuan");
        const QString name = QStringLiteral("验证会员");
        if (canshu < 0)
            f.conn.ExecuteSql(Sql("delete from hy_shezhi where lei=? and ming=? and userid=?",
                                  { group, name, userid }));
        else
            setStored(f.conn, userid, group, name, canshu);
        const qint64 other
            = f.service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
        // The other account holds 1 for the same option, so a result of true for an account
        // holding 0 or no row would show optionOn ignoring userid.
        setStored(f.conn, other, group, name, 1);

        QCOMPARE(accounts::optionOn(f.conn, userid, group, name), on);
        // The name alone does not decide: the same name in another group is another option.
        QCOMPARE(accounts::optionOn(f.conn, userid, QStringLiteral("xiaofei"), name), false);
    }
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
