// The password change of the logged-in operator: the order of its checks, what is stored, that
// success is reported only for a written row, and the right ordinary operators need; on both
// back ends.

#include "operatorfixture.h"

#include "accounts/windows/mimadlg.h"
#include "accounts/engine/operatorlogin.h"

#include "foundation/util/md5.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString kAdmin = test::OperatorFixture::Administrator;
const QString kOrdinary = test::OperatorFixture::Ordinary;

// Reads the digest straight from the row, bypassing the dialog, so the test sees what the next
// login compares against.
QString storedDigest(db::Connection &c, qint64 ygid)
{
    return c.GetRecordset(db::Sql("select mima from hy_yuangong where ygid=?", { ygid }))
        .text(u"mima");
}

// Fills old, new and repeated password and presses OK, so the checks run in the dialog's own
// order.
void change(CMimaDlg &dlg, const QString &oldPassword, const QString &newPassword,
            const QString &again)
{
    dlg.m_editYuan->setText(oldPassword);
    dlg.m_editXin->setText(newPassword);
    dlg.m_editChongfu->setText(again);
    dlg.m_btnOk->click();
}

} // namespace

class TestPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void change_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");

        // Both the old password and the repeat are wrong, yet the old-password message appears, so
        // the old password is checked first.
        QTest::addRow("old wrong, new differ")
            << u"nope"_s << u"a"_s << u"b"_s << u"原密码不正确!"_s;
        // "Pelto" is refused: the old-password comparison is case-sensitive.
        QTest::addRow("old wrong") << u"Pelto"_s << u"a"_s << u"a"_s << u"原密码不正确!"_s;
        QTest::addRow("new differ")
            << u"pelto"_s << u"a"_s << u"A"_s << u"重复新密码与新密码不一致!"_s;
        QTest::addRow("changed") << u"pelto"_s << u"s3cret"_s << u"s3cret"_s << u"密码修改成功!"_s;
        QTest::addRow("empty new password") << u"pelto"_s << u""_s << u""_s << u"密码不能为空!"_s;
        // GBK has no emoji: stored as "?", it would open what "pass?" opens.
        QTest::addRow("a character GBK lacks")
            << u"pelto"_s << u"pass😀"_s << u"pass😀"_s
            << u"密码中含有无法保存的字符,请只用汉字、字母、数字和常用符号!"_s;
        // Sixty ASCII letters are sixty bytes, right at the limit and accepted. Sixty-one are
        // refused. Thirty-one Chinese characters, at two bytes each, make 62 and are refused.
        const QString longest = QString(60, u'a');
        QTest::addRow("60 bytes") << u"pelto"_s << longest << longest << u"密码修改成功!"_s;
        QTest::addRow("61 bytes") << u"pelto"_s << longest + u'b' << longest + u'b'
                                  << u"密码不能超过60个字节(一个汉字占两个字节)!"_s;
        QTest::addRow("31 Chinese characters")
            << u"pelto"_s << QString(31, u'密') << QString(31, u'密')
            << u"密码不能超过60个字节(一个汉字占两个字节)!"_s;
        // Re-entering the current password as the new one is allowed and reported as a change.
        QTest::addRow("the old one again")
            << u"pelto"_s << u"pelto"_s << u"pelto"_s << u"密码修改成功!"_s;
        QTest::addRow("quote and Chinese")
            << u"pelto"_s << u"新'密码"_s << u"新'密码"_s << u"密码修改成功!"_s;
    }

    void change()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, again);
        QFETCH(QString, message);
        test::OperatorFixture f(test::currentBackend());
        f.logIn(kAdmin);
        // Another account's administrator has the same number and password.
        const qint64 other = f.service.addAccount(u"other"_s, u"13700000000"_s);

        CMimaDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_stcBianhao->text(), u"pelto"_s);
        ::change(dlg, oldPassword, newPassword, again);

        // Each press shows exactly one message; its caption tells success from refusal.
        QCOMPARE(f.seams.texts(), QStringList { message });
        const bool changed = message == u"密码修改成功!"_s;
        QCOMPARE(f.seams.messages.first().caption, changed ? u"完成信息"_s : u"提示信息"_s);
        QCOMPARE(dlg.result(), int(changed ? QDialog::Accepted : QDialog::Rejected));
        // The stored digest is the MD5 hex of the new password on success, and of the default
        // pelto otherwise.
        QCOMPARE(storedDigest(f.conn, f.service.adminYgid),
                 CMd5::HexDigest(changed ? newPassword : u"pelto"_s));
        // The next login takes the password now stored; nobody else's changed.
        QCOMPARE(
            bool(accounts::findOperator(f.conn, f.service.userid, kAdmin, u"pelto"_s, newPassword)),
            changed);
        // The other account's administrator, with the same number, still opens with pelto, so the
        // update touched only this account's row.
        QVERIFY(accounts::findOperator(f.conn, other, kAdmin, u"pelto"_s, u"pelto"_s));
        QCOMPARE(theApp.m_session.op().bianhao, u"pelto"_s);
    }

    void successOnlyForAWrittenRow_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addRow("update changes no row") << false;
        QTest::addRow("update fails") << true;
    }

    void successOnlyForAWrittenRow()
    {
        QFETCH(bool, fails);
        test::OperatorFixture f(test::currentBackend());
        f.logIn(kAdmin);
        CMimaDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        // Two ways to stop the write on each back end. On SQLite, raise(ignore) silently skips the
        // row and raise(abort) fails the statement. On PostgreSQL, a before-row trigger that
        // returns null skips the row, and one that raises an exception fails it.
        if (f.service.backend() == db::Backend::Sqlite) {
            f.breakWith(fails ? u"create trigger keep_mima before update on hy_yuangong begin "
                                "select raise(abort, 'refused'); end"_s
                              : u"create trigger keep_mima before update on hy_yuangong begin "
                                "select raise(ignore); end"_s);
        } else {
            f.breakWith(fails ? u"create function keep_mima() returns trigger language plpgsql as "
                                "$$ begin raise exception 'refused'; end $$"_s
                              : u"create function keep_mima() returns trigger language plpgsql as "
                                "$$ begin return null; end $$"_s);
            f.breakWith(u"create trigger keep_mima before update on hy_yuangong for each row "
                        "execute function keep_mima()"_s);
        }
        ::change(dlg, u"pelto"_s, u"new"_s, u"new"_s);

        // Either way there is exactly one message and never success. When no row was written the
        // dialog reports a wrong old password; the text shown for a failing statement is not fixed
        // here.
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(!f.seams.texts().contains(u"密码修改成功!"_s));
        if (!fails)
            QCOMPARE(f.seams.texts(), QStringList { u"原密码不正确!"_s });
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(storedDigest(f.conn, f.service.adminYgid), CMd5::HexDigest(u"pelto"_s));
    }

    void theRightOfOrdinaryOperators_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: the account has no row of the right
        QTest::addColumn<bool>("opens");
        QTest::addRow("administrator without any rights") << kAdmin << -1 << true;
        QTest::addRow("ordinary, granted") << kOrdinary << 1 << true;
        QTest::addRow("ordinary, refused") << kOrdinary << 0 << false;
        QTest::addRow("ordinary, no row") << kOrdinary << -1 << false;
    }

    void theRightOfOrdinaryOperators()
    {
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, opens);
        test::OperatorFixture f(test::currentBackend());
        f.logIn(level);
        // Deletes every right row of the account, to show that an administrator opens the dialog
        // without any.
        if (level == kAdmin)
            f.conn.ExecuteSql(db::Sql("delete from hy_quan where userid=?", { f.service.userid }));
        else
            f.setRight(u"修改密码"_s, quan);

        CMimaDlg dlg(theApp.m_session);
        if (opens) {
            QVERIFY(dlg.initialise());
            QVERIFY(f.seams.messages.isEmpty());
            // The number, not the name, of the operator.
            QCOMPARE(dlg.m_stcBianhao->text(), theApp.m_session.op().bianhao);
            return;
        }
        // The zero timer fires only if exec runs its event loop; it then records the showing and
        // closes, which also keeps the test from hanging. shown staying false means the refusal
        // came before the dialog was ever shown.
        bool shown = false;
        QTimer::singleShot(0, &dlg, [&] {
            shown = true;
            dlg.done(QDialog::Rejected);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(!shown);
        QCOMPARE(f.seams.texts(), QStringList { u"对不起,您没有此权限!"_s });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
    }
};

// QTEST_MAIN provides the application object that the dialogs need.
QTEST_MAIN(TestPassword)
#include "tst_password.moc"
