// Employees: the employee dialog (add, edit, the phone binding), the plain changes beside it and
// the employees list, on both back ends.

#include "operatorfixture.h"

#include "accounts/engine/employees.h"
#include "accounts/windows/erweimadlg.h"
#include "accounts/engine/operatorlogin.h"
#include "accounts/windows/yuangongdlg.h"
#include "accounts/windows/yuangongview.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/ui/chaxundlg.h"
#include "foundation/util/md5.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Levels as the fixture names them: the row's jibie text and the value that findOperator checks.
const QString kAdmin = test::OperatorFixture::Administrator;
const QString kOrdinary = test::OperatorFixture::Ordinary;
// Refusal texts compared against the fixture's recorded messages.
const QString kDuplicate = u"员工工号或姓名不能重复!"_s;
const QString kLastAdmin = u"系统至少要保留一个系统管理员"_s;
const QString kAccountPhone = u"13800000000"_s;

// One hy_yuangong row read back for checks. Text columns are kept as strings; did and bangding are
// integers.
struct Row
{
    QString bianhao, mima, pinyin, ming, tel, dizhi, jibie;
    qint64 did = 0;
    qint64 bangding = 0;
};

// Filters by both ygid and userid. A row of another account yields nullopt, the same as a deleted
// row.
std::optional<Row> employeeRow(db::Connection &c, qint64 userid, qint64 ygid)
{
    const db::Recordset rs = c.GetRecordset(
        db::Sql("select * from hy_yuangong where ygid=? and userid=?", { ygid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return Row { rs.text(u"bianhao"), rs.text(u"mima"),   rs.text(u"pinyin"),
                 rs.text(u"ming"),    rs.text(u"tel"),    rs.text(u"dizhi"),
                 rs.text(u"jibie"),   rs.integer(u"did"), rs.integer(u"bangding") };
}

// Returns 0 when this account has no employee with that bianhao, so QVERIFY(ygid) fails on a
// missing row.
qint64 ygidOf(db::Connection &c, qint64 userid, const QString &number)
{
    const db::Recordset rs = c.GetRecordset(
        db::Sql("select ygid from hy_yuangong where bianhao=? and userid=?", { number, userid }));
    return rs.isEmpty() ? 0 : rs.integer(u"ygid");
}

// The account's phone is the dianhua column of yonghu.yonghu, keyed by yhid equal to the userid.
QString accountPhone(db::Connection &c, qint64 userid)
{
    return c.GetRecordset(db::Sql("select dianhua from yonghu.yonghu where yhid=?", { userid }))
        .text(u"dianhua");
}

// Inserts an employee directly, bypassing the dialog and its checks, with bangding 0 and no
// password. The name is "员工" plus the number, so "owner" gives "员工owner". A zero did means the
// fixture's store. Returns the new row's id, which the tests use as its ygid.
qint64 addEmployeeRow(test::OperatorFixture &f, const QString &number, const QString &level,
                      const QString &tel = {}, qint64 did = 0)
{
    return f.conn.Insert(u"hy_yuangong"_s,
                         { { "userid", f.service.userid },
                           { "bianhao", number },
                           { "ming", u"员工"_s + number },
                           { "tel", tel },
                           { "did", did ? did : f.service.did },
                           { "jibie", level },
                           { "bangding", 0 } });
}

// setText() does not emit textEdited, so the signal is sent by hand. That runs what the dialog
// does on typing, such as filling the pinyin field.
void typeName(CYuangongDlg &dlg, const QString &name)
{
    dlg.m_edtMing->setText(name);
    emit dlg.m_edtMing->textEdited(name);
}

// A zero ygid leaves m_ygid as it was, which suits Add mode. A failing QVERIFY returns from this
// helper only; the calling test records the failure and carries on.
void openDialog(CYuangongDlg &dlg, CYuangongDlg::Mode mode, qint64 ygid = 0)
{
    dlg.m_mode = mode;
    if (ygid)
        dlg.m_ygid = ygid;
    QVERIFY(dlg.initialise());
}

} // namespace

// Each slot runs once per back-end row; init() skips rows whose server is not available.
class TestYuangong : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The quotes row puts quotes and SQL comment text in number, name and password; all must be
    // stored and matched as typed. In the third row the digits in the name add nothing to the
    // pinyin, which stays "WXM".
    void addStoresTheEmployeeWhoCanLogIn_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("pinyin");
        QTest::addRow("chinese") << u"0002"_s << u"张三"_s << u"secret"_s << false << u"ZS"_s;
        QTest::addRow("quotes") << u"O'1'; --"_s << u"李'小龙"_s << u"p'w\"d"_s << true << u"LXL"_s;
        QTest::addRow("digits in the name")
            << u"0003"_s << u"A1王小明"_s << u"pw"_s << false << u"WXM"_s;
    }
    void addStoresTheEmployeeWhoCanLogIn()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, admin);
        QFETCH(QString, pinyin);
        test::OperatorFixture f;
        f.logIn(kAdmin);
        const qint64 userid = f.service.userid;
        // The address holds a quote and a whole delete statement. It must be stored verbatim, and
        // the table must keep its rows.
        const QString address = u"中山路'1'号'; delete from hy_yuangong; --"_s;

        CYuangongDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        openDialog(dlg, CYuangongDlg::Mode::Add);
        // In Add mode there is no row to bind yet, and the password hint stays hidden.
        QVERIFY(!dlg.m_btnBangding->isEnabled());
        QVERIFY(dlg.m_stcMimaHint->isHidden());
        QCOMPARE(dlg.m_cboDian->currentText(), u"总店"_s);
        QVERIFY(dlg.m_rdoOrdinary->isChecked());

        dlg.m_edtBianhao->setText(number);
        dlg.m_edtMima->setText(password);
        typeName(dlg, name);
        QCOMPARE(dlg.m_edtPinyin->text(), pinyin);
        dlg.m_edtTel->setText(u"13911112222"_s);
        dlg.m_edtDizhi->setText(address);
        dlg.m_rdoAdmin->setChecked(admin);
        dlg.OnOK();
        // QVERIFY2 prints every recorded message if any appeared.
        QVERIFY2(f.seams.messages.isEmpty(), qPrintable(f.seams.texts().join(u'\n')));

        const qint64 ygid = ygidOf(f.conn, userid, number);
        QVERIFY(ygid);
        const Row row = *employeeRow(f.conn, userid, ygid);
        QCOMPARE(row.ming, name);
        QCOMPARE(row.pinyin, pinyin);
        // The password is stored as its MD5 hex digest, not as typed.
        QCOMPARE(row.mima, CMd5::HexDigest(password));
        QCOMPARE(row.tel, u"13911112222"_s);
        QCOMPARE(row.dizhi, address);
        QCOMPARE(row.did, f.service.did);
        QCOMPARE(row.jibie, admin ? kAdmin : kOrdinary);
        QCOMPARE(row.bangding, 0);
        // The new employee must be able to log in with the stored level, the number and the plain
        // password, resolving to the same ygid.
        const auto op = accounts::findOperator(f.conn, userid, row.jibie, number, password);
        QVERIFY(op);
        QCOMPARE(op->ygid, ygid);

        // Open for the next employee: store and level kept, the rest emptied.
        QCOMPARE(finished.size(), 0);
        for (QLineEdit *edit : { dlg.m_edtBianhao, dlg.m_edtMima, dlg.m_edtMing, dlg.m_edtPinyin,
                                 dlg.m_edtTel, dlg.m_edtDizhi })
            QVERIFY(edit->text().isEmpty());
        QCOMPARE(dlg.m_cboDian->currentText(), u"总店"_s);
        QCOMPARE(dlg.m_rdoAdmin->isChecked(), admin);
    }

    // Each row gives number, name and password, plus the single refusal expected, or an empty
    // string when the add must succeed.
    void addRefusesMissingAndRepeatedValues_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString pw = u"pw"_s;
        QTest::addRow("no number") << QString() << u"新人"_s << pw << u"请填写员工工号!"_s;
        QTest::addRow("number of blanks") << u"  "_s << u"新人"_s << pw << u"请填写员工工号!"_s;
        QTest::addRow("no name") << u"0009"_s << QString() << pw << u"请填写员工姓名!"_s;
        QTest::addRow("number taken") << u"0001"_s << u"新人"_s << pw << kDuplicate;
        QTest::addRow("name taken") << u"0009"_s << u"营业员"_s << pw << kDuplicate;
        // Blanks around a number or name do not make it another one.
        QTest::addRow("number taken, with blanks") << u" 0001 "_s << u"新人"_s << pw << kDuplicate;
        QTest::addRow("name taken, with blanks") << u"0009"_s << u"营业员 "_s << pw << kDuplicate;
        QTest::addRow("number of another account is free")
            << u"pelto2"_s << u"新人"_s << pw << QString();
        QTest::addRow("blanks dropped") << u" 0009 "_s << u" 新人"_s << pw << QString();
        QTest::addRow("no password") << u"0009"_s << u"新人"_s << QString() << u"密码不能为空!"_s;
        QTest::addRow("password GBK cannot hold")
            << u"0009"_s << u"新人"_s << u"pass😀"_s
            << u"密码中含有无法保存的字符,请只用汉字、字母、数字和常用符号!"_s;
        // 61 single-byte characters are one byte over the 60-byte limit.
        QTest::addRow("password over 60 bytes") << u"0009"_s << u"新人"_s << QString(61, u'p')
                                                << u"密码不能超过60个字节(一个汉字占两个字节)!"_s;
    }
    void addRefusesMissingAndRepeatedValues()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        test::OperatorFixture f;
        // A second account exists, so uniqueness is checked within the logged-in account only.
        f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        f.logIn(kAdmin);
        // Counts rows of all accounts, so a refused add must change nothing anywhere.
        const int before = f.conn.GetRecordset(db::Sql("select ygid from hy_yuangong")).size();

        CYuangongDlg dlg(theApp.m_session);
        openDialog(dlg, CYuangongDlg::Mode::Add);
        dlg.m_edtBianhao->setText(number);
        dlg.m_edtMima->setText(password);
        typeName(dlg, name);
        dlg.OnOK();
        const int after = f.conn.GetRecordset(db::Sql("select ygid from hy_yuangong")).size();
        if (message.isEmpty()) {
            QVERIFY(f.seams.messages.isEmpty());
            QCOMPARE(after, before + 1);
            // A successful add stores the trimmed number and name.
            const qint64 ygid = ygidOf(f.conn, f.service.userid, number.trimmed());
            QVERIFY(ygid);
            QCOMPARE(employeeRow(f.conn, f.service.userid, ygid)->ming, name.trimmed());
            return;
        }
        // Exactly one message, with the refusal caption.
        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(after, before);
        // The operator corrects the field without retyping the rest.
        QCOMPARE(dlg.m_edtBianhao->text(), number);
    }

    // Rows edit the fixture's ordinary operator, whose number is "0001" and name "营业员". The
    // success text marks the rows that must be written.
    void editWritesTheEmployee_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addRow("new values, new password")
            << u"O'Hara"_s << u"刘'德华"_s << u"neu"_s << u"员工信息修改成功!"_s;
        QTest::addRow("empty password keeps the old")
            << u"0001"_s << u"营业员"_s << QString() << u"员工信息修改成功!"_s;
        QTest::addRow("number of another")
            << u"pelto"_s << u"营业员"_s << QString() << u"修改的员工编号不能与另一个重复!"_s;
        // The schema keeps names unique within the account: refused before it is written.
        QTest::addRow("name of another") << u"0001"_s << u"pelto"_s << QString() << kDuplicate;
        QTest::addRow("number of another, with blanks")
            << u" pelto"_s << u"营业员"_s << QString() << u"修改的员工编号不能与另一个重复!"_s;
        QTest::addRow("name of another, with blanks")
            << u"0001"_s << u"pelto "_s << QString() << kDuplicate;
        QTest::addRow("new password GBK cannot hold")
            << u"0001"_s << u"营业员"_s << u"pass😀"_s
            << u"密码中含有无法保存的字符,请只用汉字、字母、数字和常用符号!"_s;
    }
    void editWritesTheEmployee()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        test::OperatorFixture f;
        f.logIn(kAdmin);
        const qint64 userid = f.service.userid;
        // Sets a known old password and a pinyin that differs from the name. That shows the stored
        // code is loaded as it is, and an empty password keeps "old".
        f.conn.ExecuteSql(db::Sql("update hy_yuangong set mima=?,pinyin=? where ygid=?",
                                  { CMd5::HexDigest(u"old"_s), u"YYY"_s, f.operatorYgid }));
        // The branch's name holds a quote, and the store is then chosen by that name.
        const qint64 branch
            = f.conn.Insert(u"hy_dian"_s, { { "userid", userid }, { "ming", u"分'店"_s } });

        CYuangongDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        openDialog(dlg, CYuangongDlg::Mode::Edit, f.operatorYgid);
        QVERIFY(dlg.m_btnBangding->isEnabled());
        QCOMPARE(dlg.m_btnBangding->text(), u"绑定"_s);
        // Edit mode enables binding (shown as unbound) and shows the password hint. The password
        // field starts empty.
        QVERIFY(!dlg.m_stcMimaHint->isHidden());
        QCOMPARE(dlg.m_edtBianhao->text(), u"0001"_s);
        QCOMPARE(dlg.m_edtMing->text(), u"营业员"_s);
        // A typed-over code is loaded as stored, not recomputed from the name.
        QCOMPARE(dlg.m_edtPinyin->text(), u"YYY"_s);
        QVERIFY(dlg.m_edtMima->text().isEmpty());
        QVERIFY(dlg.m_rdoOrdinary->isChecked());

        dlg.m_edtBianhao->setText(number);
        // The name is typed only when it changes, so rows that keep the name do not recompute the
        // stored pinyin.
        if (name != dlg.m_edtMing->text())
            typeName(dlg, name);
        dlg.m_edtMima->setText(password);
        dlg.m_cboDian->setCurrentText(u"分'店"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { message });

        const Row row = *employeeRow(f.conn, userid, f.operatorYgid);
        const bool saved = message == u"员工信息修改成功!"_s;
        // A saved edit finishes the dialog once. A refusal leaves it open with the row unchanged:
        // number, name, store and password all stay.
        QCOMPARE(finished.size(), saved ? 1 : 0);
        QCOMPARE(row.bianhao, saved ? number : u"0001"_s);
        QCOMPARE(row.ming, saved ? name : u"营业员"_s);
        QCOMPARE(row.did, saved ? branch : f.service.did);
        // An empty password on save keeps the old hash.
        const QString expectedPassword = saved && !password.isEmpty() ? password : u"old"_s;
        QCOMPARE(row.mima, CMd5::HexDigest(expectedPassword));
        if (saved) {
            QCOMPARE(f.seams.messages.first().caption, u"完成信息"_s);
            // The edited employee logs in as ordinary with the new number and the kept or new
            // password.
            QVERIFY(accounts::findOperator(f.conn, userid, kOrdinary, number, expectedPassword));
        }
    }

    // quan -1 removes the right's row entirely; ygid -1 points the dialog at 999999, which has no
    // row.
    void openingChecksTheRightAndTheEmployee_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: no row
        QTest::addColumn<qint64>("ygid"); // 0: the ordinary operator; -1 one that is gone
        QTest::addColumn<QString>("message");
        const QString noRight = u"对不起您没有此权限!"_s;
        QTest::addRow("ordinary, refused") << kOrdinary << 0 << qint64(0) << noRight;
        QTest::addRow("ordinary, no row") << kOrdinary << -1 << qint64(0) << noRight;
        QTest::addRow("ordinary, granted") << kOrdinary << 1 << qint64(0) << QString();
        QTest::addRow("administrator, no row") << kAdmin << -1 << qint64(0) << QString();
        QTest::addRow("employee gone") << kAdmin << 1 << qint64(-1) << u"该员工不存在!"_s;
    }
    void openingChecksTheRightAndTheEmployee()
    {
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(qint64, ygid);
        QFETCH(QString, message);
        test::OperatorFixture f;
        f.logIn(level);
        f.setRight(u"员工用户信息"_s, quan);
        CYuangongDlg dlg(theApp.m_session);
        dlg.m_mode = CYuangongDlg::Mode::Edit;
        // Points the dialog at the 999999 row for the gone case, else at the fixture's ordinary
        // operator.
        dlg.m_ygid = ygid < 0 ? 999999 : f.operatorYgid;
        // initialise() returns false exactly when one refusal message is shown, and the dialog is
        // then rejected.
        QCOMPARE(dlg.initialise(), message.isEmpty());
        QCOMPARE(f.seams.texts(), message.isEmpty() ? QStringList() : QStringList { message });
        if (!message.isEmpty())
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void theLastAdministratorStays_data()
    {
        QTest::addColumn<bool>("secondAdmin");
        QTest::addColumn<bool>("editAdmin");
        QTest::addColumn<QString>("message");
        QTest::addRow("only admin made ordinary") << false << true << kLastAdmin;
        QTest::addRow("ordinary stays ordinary") << false << false << u"员工信息修改成功!"_s;
        QTest::addRow("one of two admins") << true << true << u"员工信息修改成功!"_s;
    }
    // Making an employee ordinary must be refused only when it would leave the account with no
    // administrator.
    void theLastAdministratorStays()
    {
        QFETCH(bool, secondAdmin);
        QFETCH(bool, editAdmin);
        QFETCH(QString, message);
        test::OperatorFixture f;
        f.logIn(kAdmin);
        if (secondAdmin)
            addEmployeeRow(f, u"boss"_s, kAdmin);
        // editAdmin picks the fixture's administrator; otherwise the already ordinary operator is
        // saved unchanged in level.
        const qint64 ygid = editAdmin ? f.service.adminYgid : f.operatorYgid;
        CYuangongDlg dlg(theApp.m_session);
        openDialog(dlg, CYuangongDlg::Mode::Edit, ygid);
        dlg.m_rdoOrdinary->setChecked(true);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { message });
        // On refusal the row keeps the administrator level; otherwise it is ordinary afterwards.
        QCOMPARE(employeeRow(f.conn, f.service.userid, ygid)->jibie,
                 message == kLastAdmin ? kAdmin : kOrdinary);
    }

    // Two workstations take away the account's last two administrators at the same moment: one
    // makes its change while the other's is still open, and the later one must see it and refuse.
    void twoWorkstationsKeepAnAdministrator_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addRow("both demote") << u"demote"_s << u"demote"_s;
        QTest::addRow("both delete") << u"delete"_s << u"delete"_s;
        QTest::addRow("demote, then delete") << u"demote"_s << u"delete"_s;
        QTest::addRow("delete, then demote") << u"delete"_s << u"demote"_s;
    }
    // The first change runs inside an open transaction on f.conn. The second runs on its own
    // connection in a thread and is let through only after the first commits.
    void twoWorkstationsKeepAnAdministrator()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        const qint64 boss = addEmployeeRow(f, u"boss"_s, kAdmin);
        // Both kinds of change return a refusal text, empty on success. The edit copies the
        // employee's fields with an empty password and false in the last field, which is how this
        // test makes the employee ordinary.
        auto change = [userid](db::Connection &c, const QString &how, qint64 ygid) {
            if (how == u"delete"_s)
                return accounts::deleteEmployee(c, userid, ygid);
            const accounts::Employee e = *accounts::findEmployee(c, userid, ygid);
            const accounts::EmployeeFields ordinary { e.bianhao, {},      e.ming,      e.pinyin,
                                                      e.tel,     e.dizhi, e.storeName, false };
            return accounts::editEmployee(c, userid, ygid, ordinary, e.tel).refusal;
        };

        // Holds the first change uncommitted, so the second connection must wait for it or see it
        // only after commit.
        db::Transaction open(f.conn);
        QCOMPARE(change(f.conn, first, f.service.adminYgid), QString());
        QAtomicInt started;
        QString refusal;
        QString error;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            // A new connection, so the two changes run in separate sessions.
            db::CAdoConn other; // the second workstation
            // Lets heldOrDone know the thread has begun when there are no lock waits to observe.
            started.storeRelease(1);
            try {
                refusal = change(other, second, boss);
            } catch (const db::DbError &e) {
                error = e.description();
            }
        }));
        worker->start();
        // The service back end shows when the second workstation waits for the first one's
        // locks; without them it goes through at once.
        const bool server = test::currentBackend() == db::Backend::Postgres;
        // True once the thread has finished, or, on PostgreSQL, once another session is waiting on
        // a lock. Without a server, the thread merely having started is enough.
        auto heldOrDone = [&] {
            if (worker->isFinished())
                return true;
            if (!server)
                return started.loadAcquire() == 1;
            // Within a transaction PostgreSQL keeps a snapshot of its statistics views. Clearing
            // it makes each lockWaiters call see current lock waits.
            f.conn.ExecuteSql(db::Sql("select pg_stat_clear_snapshot()"));
            return test::lockWaiters(f.conn) > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heldOrDone(), 30000);
        // Commit releases the first change's locks, and the waiting second change then sees one
        // administrator left.
        open.commit();
        QVERIFY(worker->wait(60000));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // In all four orders the second change is refused, and one administrator remains.
        QCOMPARE(refusal, kLastAdmin);
        QCOMPARE(f.conn
                     .GetRecordset(
                         db::Sql("select count(*) as n from hy_yuangong where jibie=? and userid=?",
                                 { kAdmin, userid }))
                     .integer(u"n"),
                 1);
    }

    // Only the employee whose phone equals the account's phone carries it along. Editing the
    // ordinary operator's phone leaves the account's phone unchanged, and editing the owner's
    // phone changes it.
    void theAccountsPhoneFollowsItsEmployee()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        const qint64 userid = f.service.userid;
        const qint64 owner = addEmployeeRow(f, u"owner"_s, kAdmin, kAccountPhone);
        // Another account with the same phone on an employee is not touched.
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        for (const auto &[ygid, phone] : { std::pair { f.operatorYgid, u"13700000000"_s },
                                           std::pair { owner, u"13766666666"_s } }) {
            CYuangongDlg dlg(theApp.m_session);
            openDialog(dlg, CYuangongDlg::Mode::Edit, ygid);
            dlg.m_edtTel->setText(phone);
            dlg.OnOK();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(accountPhone(f.conn, userid),
                     ygid == owner ? u"13766666666"_s : kAccountPhone);
        }
        // The other account keeps its own phone throughout.
        QCOMPARE(accountPhone(f.conn, other), u"13900000000"_s);
    }

    // The save must be all or nothing: the name is written first, and the phone update to
    // yonghu.yonghu then fails.
    void aFailedSaveWritesNothingAndStaysOpen()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        const qint64 owner = addEmployeeRow(f, u"owner"_s, kAdmin, kAccountPhone);
        CYuangongDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        openDialog(dlg, CYuangongDlg::Mode::Edit, owner);
        // The employee's row is written first; the account's phone then cannot be.
        f.breakWith(u"alter table yonghu.yonghu rename column dianhua to dianhua2"_s);
        typeName(dlg, u"新名字"_s);
        dlg.m_edtTel->setText(u"13766666666"_s);
        dlg.OnOK();
        QCOMPARE(f.seams.messages.size(), 1);
        // A database failure uses the program title as its caption, unlike the refusals.
        QCOMPARE(f.seams.messages.first().caption, platform::ProgramTitle);
        // The dialog stays open, and the row keeps its old name and phone, so the first write was
        // undone.
        QCOMPARE(finished.size(), 0);
        const Row row = *employeeRow(f.conn, f.service.userid, owner);
        QCOMPARE(row.ming, u"员工owner"_s);
        QCOMPARE(row.tel, kAccountPhone);
    }

    // Phone checks run before the scan dialog: an empty phone, a ten-digit phone, and a phone
    // registered to another account.
    void bindingRefusesBeforeAnyCode_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::addRow("empty") << QString() << u"绑定的手机号不能为空!"_s;
        QTest::addRow("short") << u"1380000000"_s
                               << u"手机号码不合规范,请确认11位号码且半角输入!"_s;
        QTest::addRow("another account's") << u"13900000000"_s << u"该手机号已被注册!"_s;
    }
    void bindingRefusesBeforeAnyCode()
    {
        QFETCH(QString, phone);
        QFETCH(QString, message);
        test::OperatorFixture f;
        f.logIn(kAdmin);
        f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        CYuangongDlg dlg(theApp.m_session);
        openDialog(dlg, CYuangongDlg::Mode::Edit, f.operatorYgid);
        dlg.m_edtTel->setText(phone);
        dlg.m_btnBangding->click();
        QCOMPARE(f.seams.texts(), QStringList { message });
        // No dialog was run, binding stays off, and the row's bangding stays 0.
        QVERIFY(f.seams.dialogsRun.isEmpty());
        QVERIFY(!dlg.m_bBound);
        QCOMPARE(employeeRow(f.conn, f.service.userid, f.operatorYgid)->bangding, 0);
    }

    void bindingAndUnbindingFollowTheScan()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        const qint64 userid = f.service.userid;
        const qint64 owner = addEmployeeRow(f, u"owner"_s, kAdmin, kAccountPhone);
        CYuangongDlg dlg(theApp.m_session);
        openDialog(dlg, CYuangongDlg::Mode::Edit, owner);
        std::optional<CErweimaDlg::Mode> mode;
        QString phone;
        // Scripts the next dialog the fixture runs. It records the QR dialog's mode and phone,
        // then returns the given outcome. outcome is captured by value because the dialog runs
        // after scan() has returned.
        auto scan = [&](int outcome) {
            f.seams.scriptDialog([&, outcome](QDialog *d) {
                auto *qr = qobject_cast<CErweimaDlg *>(d);
                mode = qr ? std::optional(qr->m_mode) : std::nullopt;
                phone = qr ? qr->m_strDianhua : QString();
                return outcome;
            });
        };

        // A cancelled scan changes nothing.
        dlg.m_edtTel->setText(u"13711112222"_s);
        // A rejected scan still shows a Bind-mode scan for the typed phone, but writes nothing and
        // shows no message.
        scan(QDialog::Rejected);
        dlg.OnBangding();
        QCOMPARE(mode, std::optional(CErweimaDlg::Mode::Bind));
        QCOMPARE(phone, u"13711112222"_s);
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(employeeRow(f.conn, userid, owner)->bangding, 0);

        // An accepted scan sets bangding, stores the phone on the employee and on the account, and
        // locks the phone field.
        scan(QDialog::Accepted);
        dlg.OnBangding();
        QCOMPARE(f.seams.texts(), QStringList { u"手机绑定成功!"_s });
        Row row = *employeeRow(f.conn, userid, owner);
        QCOMPARE(row.bangding, 1);
        QCOMPARE(row.tel, u"13711112222"_s);
        QCOMPARE(accountPhone(f.conn, userid), u"13711112222"_s);
        QVERIFY(dlg.m_bBound);
        QCOMPARE(dlg.m_btnBangding->text(), u"解除绑定"_s);
        QVERIFY(!dlg.m_edtTel->isEnabled());

        // With the employee bound, the same button opens the scan in Unbind mode and clears
        // bangding.
        scan(QDialog::Accepted);
        dlg.OnBangding();
        QCOMPARE(mode, std::optional(CErweimaDlg::Mode::Unbind));
        QCOMPARE(f.seams.texts().last(), u"手机解除绑定成功!"_s);
        QCOMPARE(employeeRow(f.conn, userid, owner)->bangding, 0);
        QCOMPARE(dlg.m_btnBangding->text(), u"绑定"_s);
        QVERIFY(dlg.m_edtTel->isEnabled());

        // After binding, the account's phone is this employee's: a later edit takes it along.
        dlg.m_edtTel->setText(u"13755556666"_s);
        dlg.OnOK();
        QCOMPARE(accountPhone(f.conn, userid), u"13755556666"_s);

        // Loaded bound: the phone is locked and the button unbinds.
        f.conn.ExecuteSql(db::Sql("update hy_yuangong set bangding=1 where ygid=?", { owner }));
        CYuangongDlg again(theApp.m_session);
        openDialog(again, CYuangongDlg::Mode::Edit, owner);
        QVERIFY(again.m_bBound);
        QCOMPARE(again.m_btnBangding->text(), u"解除绑定"_s);
        QVERIFY(!again.m_edtTel->isEnabled());
    }

    // who picks the ordinary operator or the administrator; reference names what points at that
    // employee.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("who"); // operator, admin
        QTest::addColumn<QString>("reference"); // none, journal, member, timing, second admin
        QTest::addColumn<QString>("refusal");
        const QString referenced = u"无法完成删除,至少有一条信息与其关联!"_s;
        QTest::addRow("free") << u"operator"_s << u"none"_s << QString();
        QTest::addRow("journal row") << u"operator"_s << u"journal"_s << referenced;
        QTest::addRow("salesperson") << u"operator"_s << u"member"_s << referenced;
        QTest::addRow("open timing") << u"operator"_s << u"timing"_s << referenced;
        QTest::addRow("settled timing") << u"operator"_s << u"settled timing"_s << referenced;
        QTest::addRow("last admin") << u"admin"_s << u"none"_s << kLastAdmin;
        QTest::addRow("one of two admins") << u"admin"_s << u"second admin"_s << QString();
    }
    // Any hy_caiwumx, hy_hy or hy_jishi row of this account that names the employee blocks the
    // delete, and a timing row blocks it even when settled.
    void deleteRules()
    {
        QFETCH(QString, who);
        QFETCH(QString, reference);
        QFETCH(QString, refusal);
        test::OperatorFixture f;
        const qint64 userid = f.service.userid;
        const qint64 ygid = who == u"admin"_s ? f.service.adminYgid : f.operatorYgid;
        if (reference == u"journal"_s)
            f.conn.Insert(u"hy_caiwumx"_s, { { "userid", userid }, { "ygid", ygid } });
        else if (reference == u"member"_s)
            f.conn.Insert(u"hy_hy"_s,
                          { { "userid", userid }, { "bianhao", u"M1"_s }, { "ygid", ygid } });
        else if (reference.endsWith(u"timing"_s))
            f.conn.Insert(u"hy_jishi"_s,
                          { { "userid", userid },
                            { "bianhao", u"JS1"_s },
                            { "ygid", ygid },
                            { "jiesuan", reference == u"timing"_s ? 0 : 1 } });
        else if (reference == u"second admin"_s)
            addEmployeeRow(f, u"boss"_s, kAdmin);
        // A row of another account refers to nothing here.
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        // This row names the operator's ygid but belongs to another account, so it must not block
        // the delete.
        f.conn.Insert(u"hy_caiwumx"_s, { { "userid", other }, { "ygid", f.operatorYgid } });

        // The list refuses before its question, which the operator would answer for nothing;
        // an employee it may delete is asked for (and kept by No).
        f.logIn(kAdmin);
        CYuangongView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        int row = 0;
        // Finds the grid row whose id is the target ygid.
        while (row < view.m_grid->rowCount() && view.m_grid->id(row).toLongLong() != ygid)
            ++row;
        QVERIFY(row < view.m_grid->rowCount());
        view.m_grid->setCurrentRow(row);
        // When the question is asked, No keeps the row. So in every case the employee still exists
        // after OnDelete.
        f.seams.answer(platform::IdNo);
        view.OnDelete();
        // Exactly one message: the refusal, or the confirmation naming the row's column 3 text.
        QCOMPARE(f.seams.texts(),
                 QStringList { refusal.isEmpty()
                                   ? u"确定要删除员工:"_s + view.m_grid->text(row, 3) + u"?"_s
                                   : refusal });
        QVERIFY(employeeRow(f.conn, userid, ygid));

        // The engine call repeats the check without a question. It returns the same refusal, or
        // deletes when there is none.
        QCOMPARE(accounts::deleteEmployee(f.conn, userid, ygid), refusal);
        QCOMPARE(employeeRow(f.conn, userid, ygid).has_value(), !refusal.isEmpty());
    }

    // Deleting from the list and exporting it take 员工用户信息 as the dialog does, asked at the
    // click: an ordinary operator must not delete an administrator from the list.
    void theListsDeleteAndExportTakeTheRight_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan"); // -1: no row
        QTest::addColumn<bool>("allowed");
        for (const QString &action : { u"delete"_s, u"export"_s }) {
            QTest::addRow("%s, ordinary, refused", qPrintable(action))
                << action << kOrdinary << 0 << false;
            QTest::addRow("%s, ordinary, no row", qPrintable(action))
                << action << kOrdinary << -1 << false;
            QTest::addRow("%s, ordinary, granted", qPrintable(action))
                << action << kOrdinary << 1 << true;
            QTest::addRow("%s, administrator", qPrintable(action)) << action << kAdmin << 0 << true;
        }
    }
    // The right is granted while the list opens, then set to quan, so the check made at the click
    // is what the test sees.
    void theListsDeleteAndExportTakeTheRight()
    {
        QFETCH(QString, action);
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, allowed);
        test::OperatorFixture f;
        f.logIn(level);
        f.setRight(u"员工用户信息"_s, 1);
        const qint64 boss = addEmployeeRow(f, u"boss"_s, kAdmin);
        CYuangongView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        f.setRight(u"员工用户信息"_s, quan);

        if (action == u"delete"_s) {
            // Row 2 is the added "boss" administrator, as the expected question shows.
            view.m_grid->setCurrentRow(2);
            // Yes is answered, so an allowed delete removes the boss row.
            f.seams.answer(platform::IdYes);
            view.OnDelete();
            QCOMPARE(f.seams.texts(),
                     allowed ? QStringList { u"确定要删除员工:员工boss?"_s }
                             : QStringList { u"对不起您没有此权限!"_s });
            QCOMPARE(employeeRow(f.conn, f.service.userid, boss).has_value(), !allowed);
        } else {
            // exportExcel() returns an empty path and opens nothing when the right is refused.
            const QString path = view.exportExcel();
            QCOMPARE(path.isEmpty(), !allowed);
            QCOMPARE(f.seams.opened.size(), allowed ? 1 : 0);
            QCOMPARE(f.seams.texts(),
                     allowed ? QStringList() : QStringList { u"对不起您没有此权限!"_s });
        }
    }

    // Only this account's employees with an existing store are listed: the administrator and the
    // ordinary operator.
    void theListShowsTheAccountsEmployees()
    {
        test::OperatorFixture f;
        f.logIn(kAdmin);
        const qint64 userid = f.service.userid;
        f.conn.ExecuteSql(db::Sql("update hy_yuangong set bangding=1,tel=? where ygid=?",
                                  { kAccountPhone, f.operatorYgid }));
        // Another account's employee, and one whose store is gone, are not listed.
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        const qint64 otherStore
            = f.conn.Insert(u"hy_dian"_s, { { "userid", other }, { "ming", u"别家"_s } });
        f.conn.Insert(u"hy_yuangong"_s,
                      { { "userid", other },
                        { "bianhao", u"x1"_s },
                        { "ming", u"别人"_s },
                        { "did", otherStore },
                        { "jibie", kAdmin } });
        // did 987654 has no store row, so the join leaves this employee out.
        addEmployeeRow(f, u"gone"_s, kOrdinary, {}, 987654);

        CYuangongView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        ui::Grid *grid = view.m_grid;
        QCOMPARE(grid->rowCount(), 2);
        // Column 1 holds the ygid and column 8 shows 否 or 是 from bangding; that column has its own
        // spaced header.
        QCOMPARE(grid->text(0, 1), QString::number(f.service.adminYgid));
        QCOMPARE(grid->text(0, 2), u"pelto"_s);
        QCOMPARE(grid->text(0, 6), u"总店"_s);
        QCOMPARE(grid->text(0, 7), kAdmin);
        QCOMPARE(grid->text(0, 8), u"否"_s);
        QCOMPARE(grid->text(1, 3), u"营业员"_s);
        QCOMPARE(grid->text(1, 4), kAccountPhone);
        QCOMPARE(grid->text(1, 8), u"是"_s);
        QCOMPARE(grid->model()->headerData(8, Qt::Horizontal).toString(), u"绑    定"_s);

        // An add from the dialog shows in the list opened last, which stays searched.
        f.seams.scriptDialog([](QDialog *d) {
            auto *search = qobject_cast<CChaxunDlg *>(d);
            search->m_strWhere = db::Sql(" and a.jibie=?", { kOrdinary });
            return int(QDialog::Accepted);
        });
        view.OnSearch();
        QCOMPARE(grid->rowCount(), 1);
        CYuangongDlg dlg(theApp.m_session);
        openDialog(dlg, CYuangongDlg::Mode::Add);
        dlg.m_edtBianhao->setText(u"0002"_s);
        dlg.m_edtMima->setText(u"pw"_s);
        typeName(dlg, u"张三"_s);
        dlg.OnOK();
        // The add refreshes the open list under its current filter, so the new ordinary employee
        // appears as row 1.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->text(1, 3), u"张三"_s);
        // Dropping the filter lists all three employees.
        view.OnShowAll();
        QCOMPARE(grid->rowCount(), 3);

        // Delete asks by the row's name.
        grid->setCurrentRow(2);
        // No answer is scripted for this question, and the delete goes ahead: the row count drops
        // and "0002" is gone.
        view.OnDelete();
        QCOMPARE(f.seams.texts().last(), u"确定要删除员工:张三?"_s);
        QCOMPARE(grid->rowCount(), 2);
        QVERIFY(!ygidOf(f.conn, userid, u"0002"_s));
    }
};

QTEST_MAIN(TestYuangong)
#include "tst_yuangong.moc"
