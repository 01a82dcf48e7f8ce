// The rights of ordinary operators: the check every guarded window runs, the refusal each kind of
// window shows, and the administrator's rights dialog, on both back ends.

#include "operatorfixture.h"

#include "accounts/windows/quanxiandlg.h"
#include "accounts/engine/rights.h"

#include "foundation/db/transaction.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QWidget>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString kAdmin = test::OperatorFixture::Administrator;
const QString kOrdinary = test::OperatorFixture::Ordinary;
const QString kRecharge = u"会员充值"_s;

QMap<QString, bool> rightsInDatabase(db::Connection &c, qint64 userid)
{
    QMap<QString, bool> rights;
    db::Recordset rs
        = c.GetRecordset(db::Sql("select ming,quan from hy_quan where userid=?", { userid }));
    for (; !rs.atEnd(); rs.next())
        rights.insert(rs.text(u"ming"), rs.integer(u"quan") == 1);
    return rights;
}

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
    void initTestCase_data() { test::addBackendRows(); }

    void rightFollowsLevelAndRow_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: no row
        QTest::addColumn<bool>("granted");
        QTest::addRow("administrator without a row") << kAdmin << -1 << true;
        QTest::addRow("administrator with a refusing row") << kAdmin << 0 << true;
        QTest::addRow("ordinary, granted") << kOrdinary << 1 << true;
        QTest::addRow("ordinary, refused") << kOrdinary << 0 << false;
        QTest::addRow("ordinary without a row") << kOrdinary << -1 << false;
        QTest::addRow("empty level without a row") << QString() << -1 << false;
        QTest::addRow("empty level, granted") << QString() << 1 << true;
        QTest::addRow("unknown level, refused") << u"店长"_s << 0 << false;
        QTest::addRow("administrator's text with a blank") << u"系统管理员 "_s << -1 << false;
    }
    void rightFollowsLevelAndRow()
    {
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, granted);
        test::OperatorFixture f;
        f.setRight(kRecharge, quan);
        f.logIn(level);
        QCOMPARE(CheckRight(f.conn, kRecharge), granted);
        QCOMPARE(accounts::isOrdinaryOperator(), level != kAdmin);
        // Another right's row does not stand in for this one.
        f.setRight(u"会员续卡"_s, 1);
        QCOMPARE(CheckRight(f.conn, kRecharge), granted);
        QVERIFY(f.seams.messages.isEmpty());
    }

    void aWithdrawnRightStaysWithdrawn()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        QMap<QString, bool> all;
        for (const QString &right : accounts::allRights())
            all.insert(right, true);
        accounts::saveRights(f.conn, userid, all);
        QVERIFY(CheckRight(f.conn, kRecharge));

        all[kRecharge] = false;
        accounts::saveRights(f.conn, userid, all);
        QVERIFY(!CheckRight(f.conn, kRecharge));
        // Checked again later, on another connection, it is still refused; the others stay granted.
        db::CAdoConn later;
        QVERIFY(!CheckRight(later, kRecharge));
        QVERIFY(CheckRight(later, u"会员续卡"_s));
        f.logIn(kAdmin);
        QVERIFY(CheckRight(later, kRecharge));
    }

    void eachKindOfWindowShowsItsRefusal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addRow("dialog") << u"dialog"_s << u"对不起您没有此权限!"_s;
        QTest::addRow("view") << u"view"_s << u"对不起您没有此权限!"_s;
        QTest::addRow("command") << u"command"_s << u"对不起,您没有此权限!"_s;
    }
    void eachKindOfWindowShowsItsRefusal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        test::OperatorFixture f;
        QWidget window;
        const auto check = [&] {
            if (kind == u"dialog"_s)
                return accounts::checkDialogRight(f.conn, kRecharge, &window);
            if (kind == u"view"_s)
                return accounts::checkViewRight(f.conn, kRecharge, &window);
            return accounts::checkCommandRight(f.conn, kRecharge);
        };

        f.setRight(kRecharge, 0);
        QVERIFY(!check());
        QCOMPARE(f.seams.texts(), QStringList { text });
        const platform::MessageRequest &box = f.seams.messages.first();
        QCOMPARE(box.caption, u"提示信息"_s);
        QCOMPARE(box.icon, platform::Icon::Exclamation);
        // A menu command refuses before any window exists, so its box has no owner.
        QCOMPARE(box.parent, kind == u"command"_s ? nullptr : &window);

        f.seams.messages.clear();
        f.setRight(kRecharge, 1);
        QVERIFY(check());
        QVERIFY(f.seams.messages.isEmpty());
    }

    void aRightThatCannotBeReadIsRefused()
    {
        test::OperatorFixture f;
        f.setRight(kRecharge, 1);
        f.breakWith(u"alter table hy_quan rename to hy_quan_gone"_s);

        QVERIFY(!CheckRight(f.conn, kRecharge));
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages.first().caption, u"tavelro"_s);

        // The database's fault is shown; no claim that the right is missing follows it.
        f.seams.messages.clear();
        QVERIFY(!accounts::checkDialogRight(f.conn, kRecharge));
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(!f.seams.texts().contains(u"对不起您没有此权限!"_s));

        // The administrator reads no rights and is not held up.
        f.seams.messages.clear();
        f.logIn(kAdmin);
        QVERIFY(accounts::checkCommandRight(f.conn, kRecharge));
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
        f.logIn(level);
        CQuanxianDlg dlg;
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
        f.setRight(kRecharge, 1);
        f.setRight(u"备份数据"_s, 0);
        f.setRight(u"小票配置"_s, -1);
        f.conn.Insert(u"hy_quan"_s,
                      { { "userid", f.service.userid }, { "ming", u"旧版功能"_s }, { "quan", 1 } });

        CQuanxianDlg dlg;
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.windowTitle(), u"权限设置"_s);
        QCOMPARE(dlg.m_checks.size(), 24);
        const QMap<QString, bool> stored = rightsInDatabase(f.conn, f.service.userid);
        for (const QString &right : accounts::allRights())
            QCOMPARE(dlg.m_checks.value(right)->isChecked(), stored.value(right, false));
        QVERIFY(dlg.m_checks.value(kRecharge)->isChecked());
        QVERIFY(!dlg.m_checks.value(u"小票配置"_s)->isChecked());
        QVERIFY(!dlg.m_checks.contains(u"旧版功能"_s));
        QVERIFY(f.seams.messages.isEmpty());
    }

    void theRightsDialogSavesAllRightsAtOnce()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        f.logIn(kAdmin);
        f.setRight(u"小票配置"_s, -1);
        f.conn.Insert(u"hy_quan"_s,
                      { { "userid", userid }, { "ming", u"旧版功能"_s }, { "quan", 1 } });

        CQuanxianDlg dlg;
        QVERIFY(dlg.initialise());
        for (QCheckBox *box : std::as_const(dlg.m_checks))
            box->setChecked(false);
        dlg.m_checks.value(u"小票配置"_s)->setChecked(true);
        dlg.m_checks.value(u"备份数据"_s)->setChecked(true);

        // What another workstation reads at the moment the operator is told the save worked.
        QMap<QString, bool> seenAtSuccess;
        const auto recorder = platform::setMessageHandler({});
        platform::setMessageHandler([&](const platform::MessageRequest &r) {
            if (r.text == u"权限设置成功!"_s) {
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
        QCOMPARE(stored.size(), 25);
        for (const QString &right : accounts::allRights())
            QCOMPARE(stored.value(right), right == u"小票配置"_s || right == u"备份数据"_s);
        QVERIFY(stored.value(u"旧版功能"_s));

        // The operator's check follows at once.
        f.logIn(kOrdinary);
        QVERIFY(CheckRight(f.conn, u"小票配置"_s));
        QVERIFY(!CheckRight(f.conn, kRecharge));
    }

    void aFailedSaveChangesNoRight()
    {
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        f.logIn(kAdmin);
        f.setRight(u"备份数据"_s, -1);
        const QMap<QString, bool> before = rightsInDatabase(f.conn, userid);

        CQuanxianDlg dlg;
        QVERIFY(dlg.initialise());
        QSignalSpy finished(&dlg, &QDialog::finished);
        for (QCheckBox *box : std::as_const(dlg.m_checks))
            box->setChecked(!box->isChecked());
        // The last right written fails, after every other one was written.
        refuseUpdatesOf(f, u"小票配置"_s);
        dlg.OnOK();

        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages.first().caption, u"tavelro"_s);
        QVERIFY(f.seams.texts().first().contains(u"refused"_s));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(rightsInDatabase(f.conn, userid), before);
        QVERIFY(!before.contains(u"备份数据"_s));
    }

    void aRightsDialogThatCannotLoadDoesNotOpen()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        f.breakWith(u"alter table hy_quan rename to hy_quan_gone"_s);
        CQuanxianDlg dlg;
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages.first().caption, u"tavelro"_s);
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
