// System initialisation and the restore of defaults on a real database: who may run them, what
// they delete and for whom, that a failure part-way deletes nothing, the restart, and the defaults
// the next start brings back.

#include "tests/accounts/operatorfixture.h"

#include "shell/registration.h"
#include "shell/chushihuadlg.h"
#include "shell/mainframe.h"
#include "accounts/engine/provisioning.h"
#include "accounts/engine/accountreset.h"

#include <QCoreApplication>
#include <memory>

using namespace tavelro;
using db::Sql;

namespace {

// Counts the rows that belong to one account in one table. The table name goes through
// Sql::identifier and the userid is bound as a parameter, and the count comes back under the alias
// n.
qint64 rowsOf(db::Connection &conn, const QString &table, qint64 userid)
{
    return conn
        .GetRecordset(Sql("select count(*) as n from ") + Sql::identifier(table)
                      + Sql(" where userid=?", { userid }))
        .integer(u"n");
}

// One row in each table either reset touches, besides the defaults the account already has.
void addRowsToReset(db::Connection &conn, qint64 userid)
{
    // Each table that initialisation clears gets one more row for this userid. hy_bianhao and
    // hy_tishi are given extra columns (lei, plus caozuo for hy_tishi). hy_quan, hy_shezhi,
    // hy_xiaopiao and hy_jldanwei are skipped, so they hold only the rows the account already has.
    for (const QString &table : accounts::initialisedTables()) {
        if (table == u"hy_bianhao")
            conn.Insert(table, { { "userid", userid }, { "lei", QStringLiteral("消费") } });
        else if (table == u"hy_tishi")
            conn.Insert(
                table,
                { { "userid", userid }, { "lei", QStringLiteral("升级") }, { "caozuo", 1 } });
        else if (table != u"hy_quan" && table != u"hy_shezhi" && table != u"hy_xiaopiao"
                 && table != u"hy_jldanwei")
            conn.Insert(table, { { "userid", userid } });
    }
    // hy_hy is one of the kept tables. A member numbered 001 gives it a row, so the check that a
    // reset leaves it alone compares a count above zero.
    conn.Insert(QStringLiteral("hy_hy"),
                { { "userid", userid }, { "bianhao", QStringLiteral("001") } });
}

// What no reset may touch.
const QStringList keptTables { QStringLiteral("hy_hy"), QStringLiteral("hy_hylei"),
                               QStringLiteral("hy_dxmoban"), QStringLiteral("hy_yuangong"),
                               QStringLiteral("hy_dian") };

// Maps each listed table to this account's row count. Comparing two snapshots checks every table
// in one QCOMPARE, and a mismatch shows which table changed.
QMap<QString, qint64> snapshot(db::Connection &conn, qint64 userid, const QStringList &tables)
{
    QMap<QString, qint64> counts;
    for (const QString &table : tables)
        counts.insert(table, rowsOf(conn, table, userid));
    return counts;
}

// An administrator logged in to an account whose rows are all there, beside another account with
// the same rows.
struct TwoAccounts : test::OperatorFixture
{
    // Logs in as Administrator before anything else, then adds a second account and fills both
    // with rows to reset. The tests can then check that a reset of service.userid leaves every row
    // of other as it was.
    TwoAccounts()
    {
        logIn(Administrator);
        other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
        addRowsToReset(conn, service.userid);
        addRowsToReset(conn, other);
    }
    // The second account's userid. It stays 0 until the constructor sets it from addAccount.
    qint64 other = 0;
};

// Scripted answer for the initialisation dialog: OnOK runs the deletes, then Accepted is reported.
// The static_cast holds only when the dialog being run is a CChushihuaDlg.
int acceptWithOk(QDialog *dialog)
{
    static_cast<CChushihuaDlg *>(dialog)->OnOK();
    return QDialog::Accepted;
}

} // namespace

class TestChushihua : public QObject
{
    Q_OBJECT

private slots:
    // The menu, home page and pictures are what the subsystems registered.
    void initTestCase() { shell::registerWindows(theApp.m_session); }

    // Each test runs once for every row that addBackendRows supplies. Before each test, init skips
    // a row whose server cannot be reached.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void ordinaryOperatorIsRefused_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("initialise") << QStringLiteral("系统初始化");
        QTest::newRow("restore") << QStringLiteral("恢复默认配置");
    }
    // The fixture is never logged in as Administrator here. runCommand still returns true, but the
    // command stops at the message: no dialog is run, nothing exits and no row is deleted.
    void ordinaryOperatorIsRefused()
    {
        QFETCH(QString, caption);
        test::OperatorFixture f;
        addRowsToReset(f.conn, f.service.userid);
        const auto before = snapshot(f.conn, f.service.userid, accounts::initialisedTables());
        std::unique_ptr<CMainFrame> frame(createMainFrame());

        QVERIFY(frame->runCommand(caption));
        QCOMPARE(f.seams.texts(),
                 QStringList { QStringLiteral("对不起,只有系统管理员才可执行此操作!") });
        QCOMPARE(f.seams.messages.first().caption, QStringLiteral("提示信息"));
        QVERIFY(f.seams.dialogsRun.isEmpty());
        QVERIFY(f.seams.exits.isEmpty());
        QCOMPARE(snapshot(f.conn, f.service.userid, accounts::initialisedTables()), before);
    }

    void initialisationDeletesTheAccountsRowsAndRestarts()
    {
        TwoAccounts f;
        const qint64 other = f.other;
        const QStringList everything = accounts::initialisedTables() + keptTables;
        const auto otherBefore = snapshot(f.conn, other, everything);
        const auto keptBefore = snapshot(f.conn, f.service.userid, keptTables);
        // Every cleared table must hold rows beforehand; otherwise the zero counts checked after
        // the command would prove nothing.
        for (const QString &table : accounts::initialisedTables())
            QVERIFY2(rowsOf(f.conn, table, f.service.userid) > 0, qPrintable(table));
        std::unique_ptr<CMainFrame> frame(createMainFrame());

        QString title;
        // Records the dialog's title, then presses OK, which runs the initialisation.
        f.seams.scriptDialog([&title](QDialog *dialog) {
            title = dialog->windowTitle();
            return acceptWithOk(dialog);
        });
        // The restart ends the process through the platform seam, which throws
        // platform::ProcessExit out of runCommand; the checks below run after that throw.
        QVERIFY_THROWS_EXCEPTION(platform::ProcessExit, frame->runCommand(u"系统初始化"));

        QCOMPARE(title, QStringLiteral("系统初始化"));
        for (const QString &table : accounts::initialisedTables())
            QVERIFY2(rowsOf(f.conn, table, f.service.userid) == 0, qPrintable(table));
        QCOMPARE(snapshot(f.conn, f.service.userid, keptTables), keptBefore);
        // The other account keeps every row, in the cleared tables and the kept ones alike.
        QCOMPARE(snapshot(f.conn, other, everything), otherBefore);

        QCOMPARE(f.seams.texts(),
                 QStringList { QStringLiteral("系统初始化完成!按确定后重新启动系统!") });
        QCOMPARE(f.seams.messages.first().caption, QStringLiteral("完成信息"));
        // The restart opens the program's own executable once and exits with code 0.
        QCOMPARE(f.seams.opened.size(), 1);
        QCOMPARE(f.seams.opened.first().program, QCoreApplication::applicationFilePath());
        QCOMPARE(f.seams.exits, QList<int> { 0 });

        // The next start brings the defaults back; the goods of counted card types stay gone.
        db::CAdoConnYonghu accounts;
        // Plays the next start: provisioning brings rows back to the four default tables, but
        // hy_hyjici stays empty.
        accounts::provisionAccount(f.conn, accounts, f.service.userid);
        for (const char *table : { "hy_jldanwei", "hy_quan", "hy_shezhi", "hy_xiaopiao" })
            QVERIFY2(rowsOf(f.conn, QString::fromLatin1(table), f.service.userid) > 0, table);
        QCOMPARE(rowsOf(f.conn, QStringLiteral("hy_hyjici"), f.service.userid), 0);
    }

    // Both resets ask first, and stepping back deletes nothing.
    void cancellingTheConfirmationDeletesNothing_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("initialise") << QStringLiteral("系统初始化");
        QTest::newRow("restore") << QStringLiteral("恢复默认配置");
    }
    void cancellingTheConfirmationDeletesNothing()
    {
        QFETCH(QString, caption);
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        addRowsToReset(f.conn, f.service.userid);
        const auto before = snapshot(f.conn, f.service.userid, accounts::initialisedTables());
        std::unique_ptr<CMainFrame> frame(createMainFrame());
        f.seams.answer(platform::IdNo);

        QVERIFY(frame->runCommand(caption)); // the seam rejects the initialisation's dialog
        // Initialisation asks through its dialog, which the seam rejects. Restore asks with a
        // question message, which IdNo answers.
        if (caption == u"系统初始化") {
            QCOMPARE(f.seams.dialogsRun.size(), 1);
        } else {
            QCOMPARE(f.seams.texts(), QStringList { QStringLiteral("确定要恢复默认配置吗?") });
            QCOMPARE(f.seams.messages.first().caption, QStringLiteral("询问信息"));
        }
        QCOMPARE(snapshot(f.conn, f.service.userid, accounts::initialisedTables()), before);
        QVERIFY(f.seams.exits.isEmpty());
        QVERIFY(f.seams.opened.isEmpty());
    }

    void aFailurePartWayDeletesNothingAndDoesNotRestart()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        addRowsToReset(f.conn, f.service.userid);
        // The seventh table goes, after six deletes have run.
        QCOMPARE(accounts::initialisedTables().indexOf(u"hy_spxfmx"), 6);
        // hy_spxfmx is left out of the snapshot, because the statement given to breakWith drops
        // that table.
        QStringList remaining = accounts::initialisedTables();
        remaining.removeAll(QStringLiteral("hy_spxfmx"));
        const auto before = snapshot(f.conn, f.service.userid, remaining);
        f.breakWith(QStringLiteral("drop table hy_spxfmx"));

        // The dialog is built directly rather than through the menu. initialise() has to succeed
        // before OnOK runs the deletes.
        CChushihuaDlg dlg;
        QVERIFY(dlg.initialise());
        dlg.OnOK();

        // A failed initialisation leaves the dialog rejected, not accepted.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(f.seams.messages.size(), 1); // the database's error, no success
        QVERIFY(f.seams.texts().first() != QStringLiteral("系统初始化完成!按确定后重新启动系统!"));
        QCOMPARE(snapshot(f.conn, f.service.userid, remaining), before);
        QVERIFY(f.seams.exits.isEmpty());
        QVERIFY(f.seams.opened.isEmpty());
    }

    void restoreOfDefaultsDeletesOptionsAndPromptsAndRestarts()
    {
        TwoAccounts f;
        const qint64 other = f.other;
        // Everything outside defaultTables, for this account, must be unchanged by the restore.
        QStringList untouched = accounts::initialisedTables() + keptTables;
        for (const QString &table : accounts::defaultTables())
            untouched.removeAll(table);
        const auto keptBefore = snapshot(f.conn, f.service.userid, untouched);
        const auto otherBefore = snapshot(f.conn, other, untouched + accounts::defaultTables());
        std::unique_ptr<CMainFrame> frame(createMainFrame());

        QVERIFY_THROWS_EXCEPTION(platform::ProcessExit, frame->runCommand(u"恢复默认配置"));

        // Restore asks with a message, not a dialog, so no dialog is run.
        QVERIFY(f.seams.dialogsRun.isEmpty());
        // hy_shezhi and hy_tishi are the tables the restore must empty for this account.
        QCOMPARE(rowsOf(f.conn, QStringLiteral("hy_shezhi"), f.service.userid), 0);
        QCOMPARE(rowsOf(f.conn, QStringLiteral("hy_tishi"), f.service.userid), 0);
        QCOMPARE(snapshot(f.conn, f.service.userid, untouched), keptBefore);
        QCOMPARE(snapshot(f.conn, other, untouched + accounts::defaultTables()), otherBefore);
        QCOMPARE(f.seams.texts(),
                 (QStringList { QStringLiteral("确定要恢复默认配置吗?"),
                                QStringLiteral("默认配置恢复成功,系统将重新启动!") }));
        QCOMPARE(f.seams.messages.last().caption, QStringLiteral("完成信息"));
        QCOMPARE(f.seams.opened.size(), 1);
        QCOMPARE(f.seams.exits, QList<int> { 0 });
    }

    void restoreOfDefaultsFailingDeletesNothing()
    {
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        addRowsToReset(f.conn, f.service.userid);
        const qint64 options = rowsOf(f.conn, QStringLiteral("hy_shezhi"), f.service.userid);
        // The statement drops hy_tishi, so that part of the restore fails. hy_shezhi keeping its
        // count shows its delete did not stay.
        f.breakWith(QStringLiteral("drop table hy_tishi"));
        std::unique_ptr<CMainFrame> frame(createMainFrame());

        QVERIFY(frame->runCommand(u"恢复默认配置"));

        QCOMPARE(rowsOf(f.conn, QStringLiteral("hy_shezhi"), f.service.userid), options);
        QCOMPARE(f.seams.messages.size(), 2); // the question, then the database's error
        QVERIFY(f.seams.exits.isEmpty());
        QVERIFY(f.seams.opened.isEmpty());
    }
};

QTEST_MAIN(TestChushihua)
#include "tst_chushihua.moc"
