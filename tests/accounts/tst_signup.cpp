// A shop's sign-up: the checks in the order the operator meets them, the rows a new account
// starts with, and that a failure half-way leaves no account behind; on both back ends.

#include "operatorfixture.h"

#include "accounts/engine/builtinadmin.h"
#include "accounts/engine/operatorlogin.h"
#include "accounts/engine/signup.h"
#include "accounts/windows/yhzhucedlg.h"

#include "foundation/platform/paths.h"
#include "foundation/util/md5.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Fields in order: user name, shop name, phone, password, repeat, then address, qq and email left
// empty. The shop name holds a quote character, which must be stored as typed.
accounts::SignUpForm validForm()
{
    return { u"newshop"_s, u"老王's 店"_s, u"13900000001"_s, u"secret"_s, u"secret"_s, {}, {}, {} };
}

// Sets the text directly, bypassing the per-key filtering that typeInto goes through.
void fill(CYhZhuceDlg &dlg, const accounts::SignUpForm &form)
{
    dlg.m_editYonghu->setText(form.userName);
    dlg.m_editMendian->setText(form.shopName);
    dlg.m_editDianhua->setText(form.phone);
    dlg.m_editMima->setText(form.password);
    dlg.m_editChongfu->setText(form.passwordAgain);
    dlg.m_editDizhi->setText(form.address);
    dlg.m_editQq->setText(form.qq);
    dlg.m_editEmail->setText(form.email);
}

// Types each character as a key press carrying it, as a keyboard or an input method would.
void typeInto(QWidget *field, const QString &text)
{
    for (QChar c : text) {
        // Key_unknown with the character as text, so the field's filtering acts on the text alone.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

// The rows of every table a sign-up writes, so a refusal or a failure can be shown to leave all
// of them as they were.
QList<qint64> rowCounts(db::Connection &c)
{
    QList<qint64> counts;
    // Accounts, the short message stock, its ledger, and staff: the four tables a sign-up writes.
    for (const db::Sql &sql : { db::Sql("select count(*) as n from yonghu.yonghu"),
                                db::Sql("select count(*) as n from duanxin.cangku"),
                                db::Sql("select count(*) as n from duanxin.mingxi"),
                                db::Sql("select count(*) as n from hy_yuangong") })
        counts << c.GetRecordset(sql).integer(u"n");
    return counts;
}

} // namespace

class TestSignUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    // The settings this run writes stay in its own folder.
    void initTestCase()
    {
        // Redirects native user settings into the temporary folder that m_settingsDir owns.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("shopName");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");

        // Each row changes the valid form in one or two fields; the row's message is the first
        // check that fails.
        const accounts::SignUpForm f = validForm();
        QTest::addRow("no user name") << u""_s << f.shopName << f.phone << f.password
                                      << f.passwordAgain << u"请填写用户名!"_s;
        QTest::addRow("no shop name")
            << f.userName << u""_s << f.phone << f.password << f.passwordAgain << u"请填写姓名!"_s;
        QTest::addRow("no phone") << f.userName << f.shopName << u""_s << f.password
                                  << f.passwordAgain << u"请填写联系电话!"_s;
        QTest::addRow("no password")
            << f.userName << f.shopName << f.phone << u""_s << u""_s << u"请填写密码!"_s;
        QTest::addRow("not repeated")
            << f.userName << f.shopName << f.phone << f.password << u""_s << u"请重复填写密码!"_s;
        QTest::addRow("repeated otherwise") << f.userName << f.shopName << f.phone << u"secret"_s
                                            << u"Secret"_s << u"两次输入密码不一致!"_s;
        // The phone's form is looked at only once the passwords agree.
        QTest::addRow("short phone, passwords differ")
            << f.userName << f.shopName << u"1390000000"_s << u"a"_s << u"b"_s
            << u"两次输入密码不一致!"_s;
        // The phone must be exactly 11 half-width digits: 10, 12, or 11 full-width digits are all
        // refused alike.
        QTest::addRow("10 digits")
            << f.userName << f.shopName << u"1390000000"_s << f.password << f.passwordAgain
            << u"手机号码不合规范,请确认11位号码且半角输入!"_s;
        QTest::addRow("12 digits")
            << f.userName << f.shopName << u"139000000011"_s << f.password << f.passwordAgain
            << u"手机号码不合规范,请确认11位号码且半角输入!"_s;
        QTest::addRow("full-width digits")
            << f.userName << f.shopName << u"１３９０００００００１"_s << f.password
            << f.passwordAgain << u"手机号码不合规范,请确认11位号码且半角输入!"_s;
        // shop and 13800000000 are already taken in the fixture's data.
        QTest::addRow("user name taken") << u"shop"_s << f.shopName << f.phone << f.password
                                         << f.passwordAgain << u"该用户已存在!"_s;
        QTest::addRow("phone taken") << f.userName << f.shopName << u"13800000000"_s << f.password
                                     << f.passwordAgain << u"预留电话已被注册!"_s;
        // With both taken, the user name is checked before the phone.
        QTest::addRow("both taken: the name first")
            << u"shop"_s << f.shopName << u"13800000000"_s << f.password << f.passwordAgain
            << u"该用户已存在!"_s;
        // Blanks around a name are not part of it.
        QTest::addRow("user name taken, with blanks")
            << u" shop "_s << f.shopName << f.phone << f.password << f.passwordAgain
            << u"该用户已存在!"_s;
        QTest::addRow("shop name of blanks") << f.userName << u"   "_s << f.phone << f.password
                                             << f.passwordAgain << u"请填写姓名!"_s;
        // A password is refused whole, never cut or changed into one its owner did not type.
        const QString tooLong = QString(61, u'p');
        // 61 ASCII letters are 61 bytes, one over the 60 the row takes.
        QTest::addRow("password over 60 bytes")
            << f.userName << f.shopName << f.phone << tooLong << tooLong
            << u"密码不能超过60个字节(一个汉字占两个字节)!"_s;
        // The emoji has no GBK form, so the password is refused rather than changed.
        QTest::addRow("password GBK cannot hold")
            << f.userName << f.shopName << f.phone << u"pass😀"_s << u"pass😀"_s
            << u"密码中含有无法保存的字符,请只用汉字、字母、数字和常用符号!"_s;
    }

    void refusals()
    {
        QFETCH(QString, userName);
        QFETCH(QString, shopName);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, message);
        test::OperatorFixture f(test::currentBackend());
        const QList<qint64> before = rowCounts(f.conn);

        CYhZhuceDlg dlg(theApp.m_session);
        fill(dlg, { userName, shopName, phone, password, again, {}, {}, {} });
        // The OK button runs every check; on a refusal the dialog stays open, m_yhid stays 0 and
        // no table gains a row.
        dlg.m_btnOk->click();

        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.m_yhid, 0);
        QCOMPARE(rowCounts(f.conn), before);
        QCOMPARE(dlg.m_editYonghu->text(), userName); // left as typed to mend
    }

    void createsTheAccountItsStockAndItsAdministrator_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("qq");
        QTest::addColumn<QString>("email");
        QTest::addRow("all fields") << u"解放路'1号"_s << u"12345"_s << u"a@b.cn"_s;
        QTest::addRow("optional fields empty") << u""_s << u""_s << u""_s;
    }

    void createsTheAccountItsStockAndItsAdministrator()
    {
        QFETCH(QString, address);
        QFETCH(QString, qq);
        QFETCH(QString, email);
        test::OperatorFixture f(test::currentBackend());
        // The highest account id before the sign-up; the new one must be above it.
        const qint64 highest
            = f.conn.GetRecordset(db::Sql("select max(yhid) as m from yonghu.yonghu"))
                  .integer(u"m");

        CYhZhuceDlg dlg(theApp.m_session);
        accounts::SignUpForm form = validForm();
        form.address = address;
        form.qq = qq;
        form.email = email;
        fill(dlg, form);
        dlg.m_btnOk->click();

        QCOMPARE(f.seams.texts(), QStringList { u"用户信息注册成功!"_s });
        QCOMPARE(f.seams.messages.first().caption, u"完成信息"_s);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const qint64 yhid = dlg.m_yhid;
        QVERIFY(yhid > highest);

        db::Recordset account
            = f.conn.GetRecordset(db::Sql("select * from yonghu.yonghu where yhid=?", { yhid }));
        QCOMPARE(account.size(), 1);
        QCOMPARE(account.text(u"yonghu"), form.userName);
        // Only the MD5 hex digest of the password is stored.
        QCOMPARE(account.text(u"mima"), CMd5::HexDigest(u"secret"_s));
        QCOMPARE(account.text(u"ming"), form.shopName);
        QCOMPARE(account.text(u"dianhua"), form.phone);
        QCOMPARE(account.text(u"dizhi"), address);
        QCOMPARE(account.text(u"qq"), qq);
        QCOMPARE(account.text(u"youjian"), email);
        // A new account starts with shenhe 0, dxzt 1 and dxgl 0.
        QCOMPARE(account.integer(u"shenhe"), 0);
        QCOMPARE(account.integer(u"dxzt"), 1);
        QCOMPARE(account.integer(u"dxgl"), 0);

        db::Recordset stock
            = f.conn.GetRecordset(db::Sql("select * from duanxin.cangku where yhid=?", { yhid }));
        QCOMPARE(stock.size(), 1);
        // The stock starts at 10, with one ledger row of type 购买 for the same 10.
        QCOMPARE(stock.integer(u"shu"), 10);
        db::Recordset ledger
            = f.conn.GetRecordset(db::Sql("select * from duanxin.mingxi where yhid=?", { yhid }));
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.text(u"lei"), u"购买"_s);
        QCOMPARE(ledger.integer(u"shu"), 10);

        db::Recordset staff
            = f.conn.GetRecordset(db::Sql("select * from hy_yuangong where userid=?", { yhid }));
        QCOMPARE(staff.size(), 1);
        // The built-in administrator, number and password both pelto with the password stored as
        // MD5, in store 0 and with the account's phone.
        QCOMPARE(staff.text(u"bianhao"), u"pelto"_s);
        QCOMPARE(staff.text(u"ming"), u"pelto"_s);
        QCOMPARE(staff.text(u"mima"), CMd5::HexDigest(u"pelto"_s));
        QCOMPARE(staff.integer(u"did"), 0);
        QCOMPARE(staff.text(u"tel"), form.phone);
        QCOMPARE(staff.text(u"jibie"), u"系统管理员"_s);
        QCOMPARE(staff.integer(u"bangding"), 0);
        // The operator login can follow at once.
        QVERIFY(accounts::findOperator(f.conn, yhid, u"系统管理员"_s, u"pelto"_s, u"pelto"_s));
    }

    void aFailureHalfWayLeavesNoAccount()
    {
        test::OperatorFixture f(test::currentBackend());
        const QList<qint64> before = rowCounts(f.conn);
        // The administrator, the last row written, cannot be stored.
        f.breakWith(u"alter table hy_yuangong rename to hy_yuangong_off"_s);

        CYhZhuceDlg dlg(theApp.m_session);
        fill(dlg, validForm());
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(f.seams.messages.first().text != u"用户信息注册成功!"_s);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.m_yhid, 0);

        // With the table restored, the counts are as before, and a second click on the same dialog
        // succeeds, so the failed attempt held nothing back.
        f.breakWith(u"alter table hy_yuangong_off rename to hy_yuangong"_s);
        QCOMPARE(rowCounts(f.conn), before);
        // The user name and the phone are still free: the same form now goes through.
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.texts().last(), u"用户信息注册成功!"_s);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void theAdministratorComesFromTheSettings()
    {
        test::OperatorFixture f(test::currentBackend());
        // Settings replace the built-in administrator's number and password for new accounts.
        platform::setSetting(u"AdminNumber"_s, u"boss"_s);
        platform::setSetting(u"AdminPassword"_s, u"geheim"_s);

        db::CAdoConnYonghu accountsConn;
        const accounts::SignUpResult result = accounts::signUp(accountsConn, validForm());
        QVERIFY(result.yhid > 0);
        QVERIFY(
            accounts::findOperator(f.conn, result.yhid, u"系统管理员"_s, u"boss"_s, u"geheim"_s));
        // The settings password still counts as the account's default administrator password.
        QVERIFY(accounts::hasDefaultAdminPassword(f.conn, result.yhid));
        QVERIFY(
            !accounts::findOperator(f.conn, result.yhid, u"系统管理员"_s, u"pelto"_s, u"pelto"_s));

        // An emptied setting would leave an administrator nobody can log in as.
        platform::setSetting(u"AdminNumber"_s, QString());
        // An empty number falls back to pelto; the password setting is put back for the tests that
        // follow.
        QCOMPARE(accounts::builtinAdminNumber(), u"pelto"_s);
        platform::setSetting(u"AdminPassword"_s, u"pelto"_s);
    }

    void fieldsTakeOnlyWhatTheyMay()
    {
        test::OperatorFixture f(test::currentBackend());
        CYhZhuceDlg dlg(theApp.m_session);
        // Only ASCII letters and digits are kept: "ab-c 店1" becomes "abc1".
        typeInto(dlg.m_editYonghu, u"ab-c 店1"_s);
        QCOMPARE(dlg.m_editYonghu->text(), u"abc1"_s);
        // A phone's letters are refused where the operator sees it, not dropped unseen.
        QSignalSpy refusals(dlg.m_editDianhua, SIGNAL(refused(QString)));
        // a, - and the full-width digit are each refused with a signal, 3 in all; only the
        // half-width digits "1390" are kept.
        typeInto(dlg.m_editDianhua, u"139a-0１"_s);
        QCOMPARE(dlg.m_editDianhua->text(), u"1390"_s);
        QCOMPARE(refusals.size(), 3);
        typeInto(dlg.m_editMima, u"pass"_s);
        QCOMPARE(dlg.m_editMima->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.m_editMima->text(), u"pass"_s);
    }

    // Every field holds what the account's row takes: 60 GBK bytes. A longer password is left
    // whole for the sign-up to refuse, rather than cut to one its owner never typed.
    void fieldsHoldTheirLimit()
    {
        test::OperatorFixture f(test::currentBackend());
        CYhZhuceDlg dlg(theApp.m_session);
        // 300 ASCII letters are cut to 60 in each field, 60 letters being 60 GBK bytes.
        const QString letters = QString(300, u'a');
        for (QLineEdit *field : { dlg.m_editYonghu, dlg.m_editMendian, dlg.m_editDizhi,
                                  dlg.m_editQq, dlg.m_editEmail }) {
            typeInto(field, letters);
            QCOMPARE(field->text().size(), 60);
        }
        // The password field is not capped: all 61 characters stay for the sign-up to refuse.
        typeInto(dlg.m_editMima, QString(61, u'p'));
        QCOMPARE(dlg.m_editMima->text().size(), 61);
    }

    void leavingWithoutSigningUpEndsTheProcess()
    {
        test::OperatorFixture f(test::currentBackend());
        CYhZhuceDlg dlg(theApp.m_session);
        QVERIFY(dlg.m_btnHaveAccount->isEnabled());
        try {
            // Rejecting ends the process with code 1 through seams, which throws ProcessExit
            // instead of exiting; no box is shown first.
            dlg.reject();
            QFAIL("the process goes on without an account");
        } catch (const platform::ProcessExit &) {
        }
        QCOMPARE(f.seams.exits, QList<int> { 1 });
        QVERIFY(f.seams.messages.isEmpty());
    }

private:
    // Removed with the test object, taking this run's settings with it.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestSignUp)
#include "tst_signup.moc"
