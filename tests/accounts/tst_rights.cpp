// The rights of ordinary operators as the windows meet them: the refusal each kind of window
// shows, and the administrator's rights dialog, on both back ends.

#include "operatorfixture.h"

#include "accounts/windows/quanxiandlg.h"
#include "accounts/windows/rightchecks.h"
#include "accounts/engine/rights.h"

#include "foundation/db/rightscatalog.h"

#include <QGroupBox>

#include <QCheckBox>
#include <QSignalSpy>
#include <QWidget>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The operator levels the fixture logs in with; an empty level is also tried below, and an
// ordinary operator's checks read hy_quan while the administrator's are not read at all.
const QString kAdmin = test::OperatorFixture::Administrator;
const QString kOrdinary = test::OperatorFixture::Ordinary;
const QString kStores = u"门店信息"_s;
const QString kEmployees = u"员工用户信息"_s;
const QString kPassword = u"修改密码"_s;

// Asks the engine about the session's account and its current operator, reading through the given
// connection, so after a save and logIn(kOrdinary) it shows what the saved rows now grant.
bool granted(db::Connection &c, const QString &right)
{
    return accounts::rightGranted(c, theApp.m_session.userid(), theApp.m_session.op(), right);
}

// Reads the account's hy_quan rows straight from the table, mapping each name to whether quan is
// 1. A right given -1 through setRight has no row and so is absent; callers use value(right,
// false) to treat that as unchecked. Rows whose names the catalog does not know, such as 旧版功能, are
// included too.
QMap<QString, bool> rightsInDatabase(db::Connection &c, qint64 userid)
{
    QMap<QString, bool> rights;
    db::Recordset rs
        = c.GetRecordset(db::Sql("select ming,quan from hy_quan where userid=?", { userid }));
    for (; !rs.atEnd(); rs.next())
        rights.insert(rs.text(u"ming"), rs.integer(u"quan") == 1);
    return rights;
}

// Installs a trigger that aborts any update of the named right's row, so a save fails part way
// through. SQLite puts the condition in the trigger and aborts with raise; PostgreSQL needs a
// plpgsql function that raises, then a row-level trigger that runs it. The name is spliced into
// the SQL with arg, so it must hold no quote.
void refuseUpdatesOf(test::OperatorFixture &f, const QString &right)
{
    if (f.service.backend() == db::Backend::Sqlite) {
        f.breakWith(u"create trigger refuse_quan before update on hy_quan when new.ming='%1' "
                    "begin select raise(abort, 'refused'); end"_s.arg(right));
    } else {
        f.breakWith(
            u"create function refuse_quan() returns trigger language plpgsql as $$ begin "
            "if new.ming = '%1' then raise exception 'refused'; end if; return new; end $$"_s.arg(
                right));
        f.breakWith(u"create trigger refuse_quan before update on hy_quan for each row "
                    "execute function refuse_quan()"_s);
    }
}

} // namespace

class TestRights : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per back end row; init skips a row whose server cannot be reached.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void eachKindOfWindowShowsItsRefusal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addRow("dialog") << u"dialog"_s << u"对不起您没有此权限!"_s;
        QTest::addRow("command") << u"command"_s << u"对不起,您没有此权限!"_s;
    }
    void eachKindOfWindowShowsItsRefusal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        test::OperatorFixture f;
        QWidget window;
        // The dialog form of the check is given the window as the owner of its box; the command
        // form has no window to give.
        const auto check = [&] {
            if (kind == u"dialog"_s)
                return accounts::checkDialogRight(theApp.m_session, kStores, &window);
            return accounts::checkCommandRight(theApp.m_session, kStores);
        };

        // Quan 0 is a stored refusal: the check fails and shows exactly one box with the kind's
        // own text.
        f.setRight(kStores, 0);
        QVERIFY(!check());
        QCOMPARE(f.seams.texts(), QStringList { text });
        const platform::MessageRequest &box = f.seams.messages.first();
        QCOMPARE(box.caption, u"提示信息"_s);
        QCOMPARE(box.icon, platform::Icon::Exclamation);
        // A menu command refuses before any window exists, so its box has no owner.
        QCOMPARE(box.parent, kind == u"command"_s ? nullptr : &window);

        f.seams.messages.clear();
        // Once granted, the same check passes and shows nothing, so a grant never leaves a stale
        // box behind.
        f.setRight(kStores, 1);
        QVERIFY(check());
        QVERIFY(f.seams.messages.isEmpty());
    }

    void aRightThatCannotBeReadIsRefused()
    {
        test::OperatorFixture f;
        f.setRight(kStores, 1);
        // Renaming the table makes every read of a right fail, while the right granted just before
        // stays stored.
        f.breakWith(u"alter table hy_quan rename to hy_quan_gone"_s);

        // The database's fault is shown; no claim that the right is missing follows it.
        QVERIFY(!accounts::checkDialogRight(theApp.m_session, kStores));
        QCOMPARE(f.seams.messages.first().caption, platform::ProgramTitle);
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(!f.seams.texts().contains(u"对不起您没有此权限!"_s));

        // The administrator reads no rights and is not held up.
        f.seams.messages.clear();
        // The table is still renamed here, so a pass with no box proves the administrator's check
        // reads no rights.
        f.logIn(kAdmin);
        QVERIFY(accounts::checkCommandRight(theApp.m_session, kStores));
        QVERIFY(f.seams.messages.isEmpty());
    }

    void onlyTheAdministratorOpensTheRightsDialog_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addRow("ordinary") << kOrdinary;
        QTest::addRow("empty level") << QString();
    }
    void onlyTheAdministratorOpensTheRightsDialog()
    {
        QFETCH(QString, level);
        test::OperatorFixture f;
        // Both an ordinary level and an empty level must be turned away; exec returns Rejected and
        // finished fires once, so the dialog closes itself without ever being shown.
        f.logIn(level);
        CQuanxianDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(f.seams.texts(), QStringList { u"对不起,你没有此权限!"_s });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!dlg.isVisible());
    }

    void theRightsDialogShowsTheAccountsRights()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        // Three stored states: granted (1), refused (0), and no row (-1); the extra row is a right
        // the catalog does not know.
        f.setRight(kStores, 1);
        f.setRight(u"备份数据"_s, 0);
        f.setRight(kPassword, -1);
        f.conn.Insert(u"hy_quan"_s,
                      { { "userid", f.service.userid }, { "ming", u"旧版功能"_s }, { "quan", 1 } });

        CQuanxianDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.windowTitle(), u"权限设置"_s);
        // One box per catalog right; the unknown 旧版功能 row gets none (checked below).
        QCOMPARE(dlg.m_checks.size(), rights::all().size());
        const QMap<QString, bool> stored = rightsInDatabase(f.conn, f.service.userid);
        for (const QString &right : rights::names())
            QCOMPARE(dlg.m_checks.value(right)->isChecked(), stored.value(right, false));
        QVERIFY(dlg.m_checks.value(kStores)->isChecked());
        QVERIFY(!dlg.m_checks.value(kPassword)->isChecked());
        QVERIFY(!dlg.m_checks.contains(u"旧版功能"_s));
        QVERIFY(f.seams.messages.isEmpty());
    }

    void theRightsDialogSavesAllRightsAtOnce()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        f.logIn(kAdmin);
        f.setRight(kPassword, -1);
        f.conn.Insert(u"hy_quan"_s,
                      { { "userid", userid }, { "ming", u"旧版功能"_s }, { "quan", 1 } });

        CQuanxianDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        // Clearing every box and then ticking two gives exactly two granted rights to expect after
        // the save.
        for (QCheckBox *box : std::as_const(dlg.m_checks))
            box->setChecked(false);
        dlg.m_checks.value(kPassword)->setChecked(true);
        dlg.m_checks.value(u"备份数据"_s)->setChecked(true);

        // What another workstation reads at the moment the operator is told the save worked.
        QMap<QString, bool> seenAtSuccess;
        // Taking the installed handler out and wrapping it keeps every message recorded in seams
        // while also sampling the table at the moment the success box appears.
        const auto recorder = platform::setMessageHandler({});
        platform::setMessageHandler([&](const platform::MessageRequest &r) {
            if (r.text == u"权限设置成功!"_s) {
                // A connection opened here rather than f.conn; matching the final rows at the
                // success box shows the save had already taken effect before the operator was
                // told.
                db::CAdoConn other;
                seenAtSuccess = rightsInDatabase(other, userid);
            }
            return recorder(r);
        });
        dlg.OnOK();

        QCOMPARE(f.seams.texts(), QStringList { u"权限设置成功!"_s });
        QCOMPARE(f.seams.messages.first().caption, u"完成信息"_s);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QMap<QString, bool> stored = rightsInDatabase(f.conn, userid);
        QCOMPARE(seenAtSuccess, stored);
        // 25 rows: the 24 catalog rights plus 旧版功能. kPassword had no row before, so the save wrote
        // a row for it rather than only updating existing ones.
        QCOMPARE(stored.size(), 25);
        for (const QString &right : rights::names())
            QCOMPARE(stored.value(right), right == kPassword || right == u"备份数据"_s);
        // The right without a box keeps its stored 1; the save touches only the catalog's rights.
        QVERIFY(stored.value(u"旧版功能"_s));

        // The operator's check follows at once.
        f.logIn(kOrdinary);
        // No cached rights: the ordinary operator's next check already sees the new values.
        QVERIFY(granted(f.conn, kPassword));
        QVERIFY(!granted(f.conn, kStores));
    }

    void aFailedSaveChangesNoRight()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        f.logIn(kAdmin);
        // kEmployees starts with no row, so a save that half-inserts would show up as a new key.
        f.setRight(kEmployees, -1);
        const QMap<QString, bool> before = rightsInDatabase(f.conn, userid);

        CQuanxianDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        QSignalSpy finished(&dlg, &QDialog::finished);
        // Flipping every box makes each right change, so any row that was written before the
        // failure would differ from before.
        for (QCheckBox *box : std::as_const(dlg.m_checks))
            box->setChecked(!box->isChecked());
        // The last of this subsystem's rights fails, after the others were written.
        refuseUpdatesOf(f, u"备份数据"_s);
        dlg.OnOK();

        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages.first().caption, platform::ProgramTitle);
        QVERIFY2(test::tellsRefusal(f.seams.texts().first()), qPrintable(f.seams.texts().first()));
        // The dialog stays open after a failed save, showing one box with the database's refusal
        // and no success text.
        QCOMPARE(finished.size(), 0);
        // The rows match their earlier state exactly: the updates done before the failing one were
        // undone and no row was added for kEmployees.
        QCOMPARE(rightsInDatabase(f.conn, userid), before);
        QVERIFY(!before.contains(kEmployees));
    }

    void aRightsDialogThatCannotLoadDoesNotOpen()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        // With hy_quan gone the dialog cannot load, so exec returns Rejected after a single box
        // with the program title, and the dialog is never shown.
        f.breakWith(u"alter table hy_quan rename to hy_quan_gone"_s);
        CQuanxianDlg dlg(theApp.m_session);
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages.first().caption, platform::ProgramTitle);
    }

    // The boxes follow the catalog: a group where its first right comes, each right in order.
    // Last, since the rights it registers stay registered.
    void theRightsDialogGroupsTheCatalog()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        // One right is added to an existing group and one to a new group, both after the catalog's
        // own rights.
        rights::registerRight({ u"晚来的权限"_s, u"基础信息"_s, 1000, false });
        rights::registerRight({ u"新的权限"_s, u"新分组"_s, 85, true });
        CQuanxianDlg dlg(theApp.m_session);

        QStringList groups;
        QMap<QString, QStringList> byGroup;
        // Groups are collected in the order their first right appears in rights::all(), and each
        // group's names in catalog order; the dialog must show the same.
        for (const rights::NamedRight &r : rights::all()) {
            if (!groups.contains(r.group))
                groups << r.group;
            byGroup[r.group] << r.name;
        }
        QStringList shownGroups;
        // Only direct children, so each group box counts once; its check boxes are compared in
        // order with the catalog's names for that title.
        for (const QGroupBox *box : dlg.findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly)) {
            shownGroups << box->title();
            QStringList shown;
            for (const QCheckBox *check : box->findChildren<QCheckBox *>())
                shown << check->text();
            QCOMPARE(shown, byGroup.value(box->title()));
        }
        QCOMPARE(shownGroups, groups);
        // The new group appears before 其他 in the order taken from the catalog, and the right added
        // late to 基础信息 comes last in that group.
        QVERIFY(groups.indexOf(u"新分组"_s) < groups.indexOf(u"其他"_s));
        QCOMPARE(byGroup.value(u"基础信息"_s).last(), u"晚来的权限"_s);
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
