// The send dialog over the logged-in session, on both back ends: contacts picked and forgotten by
// a click, a template loaded, the refusal shown with nothing queued, the right 发送短信, the menu
// command, and the member card dialog's and the member list's buttons that hand it their members.
// The rows go in beside the window under the progress box, and a failure half-way queues none.

#include "tests/accounts/operatorfixture.h"

#include "foundation/ui/commands.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/xuanzedlg.h"
#include "foundation/ui/waitdlg.h"
#include "members/engine/memberlist.h"
#include "members/windows/hyxinxidlg.h"
#include "members/windows/hyxinxiview.h"
#include "members/windows/registration.h"
#include "sms/engine/contacts.h"
#include "sms/engine/rules.h"
#include "sms/engine/sending.h"
#include "sms/windows/dxfasongdlg.h"
#include "sms/windows/registration.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

struct Fixture : test::OperatorFixture
{
    Fixture()
    {
        logIn(Administrator);
        lid = addCardType(u"普通卡"_s);
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid }));
    }

    qint64 addContact(const QString &ming, const QString &hao)
    {
        return sms::addContact(conn, userid, { ming, hao }).hmid;
    }
    qint64 addHolder(const QString &kahao, const QString &ming, const QString &dianhua)
    {
        return addMember(lid, kahao, { { "ming", ming }, { "dianhua", dianhua } });
    }

    std::unique_ptr<CDxfasongDlg> open()
    {
        auto dlg = std::make_unique<CDxfasongDlg>(session());
        if (!dlg->initialise())
            return {};
        return dlg;
    }

    // The contacts picker hands these back.
    void pickContacts(const QList<qint64> &hmids)
    {
        seams.scriptDialog([hmids](QDialog *d) {
            auto *picker = qobject_cast<CXuanzeDlg *>(d);
            if (!picker || picker->m_strMode != u"选择通讯录")
                return int(QDialog::Rejected);
            for (const qint64 hmid : hmids)
                picker->m_arrContacts << QString::number(hmid);
            picker->m_nChosen = int(hmids.size());
            return int(QDialog::Accepted);
        });
    }

    // The next send dialog: what it was opened with, then 发送 with this text.
    void sendWith(const QString &content)
    {
        seams.scriptDialog([this, content](QDialog *d) {
            auto *dlg = qobject_cast<CDxfasongDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            opened << dlg->m_strMode + u' ' + dlg->m_edtHaoma->text()
                    + (dlg->m_edtHaoma->isEnabled() ? u" editable"_s : u""_s);
            dlg->m_edtNeirong->setPlainText(content);
            dlg->OnOK();
            return dlg->result();
        });
    }

    // What the windows' thread saw of the progress box as a queuing committed beside it, and the
    // threads that committed.
    void watchQueuing()
    {
        QObject::connect(&session(), &Session::changed, &probe, [this] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows) {
                if (auto *box = qobject_cast<CJinduDlg *>(w); box && box->isVisible())
                    boxes << u"%1 %2/%3"_s.arg(box->m_stcText->text())
                                 .arg(box->m_ctlProgress->value())
                                 .arg(box->m_ctlProgress->maximum());
            }
        });
        QObject::connect(
            &session(), &Session::changed, &probe, [this] { queuers << QThread::currentThread(); },
            Qt::DirectConnection);
    }

    QStringList queue()
    {
        db::Recordset rs
            = conn.GetRecordset(db::Sql("select hao,neirong from duanxin.fslb order by fslbid"));
        QStringList rows;
        for (; !rs.atEnd(); rs.next())
            rows << rs.text(u"hao") + u' ' + rs.text(u"neirong");
        return rows;
    }

    qint64 lid = 0;
    QStringList opened;
    QObject probe;
    QStringList boxes;
    QList<QThread *> queuers;
};

} // namespace

class TestDxfasongDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        members::registerWindows();
        sms::registerWindows(test::OperatorFixture::session());
    }

    // Two contacts show "号码列表" and get a row each; one shows its number, and a click into
    // the field forgets it.
    void picksAndForgetsContacts()
    {
        Fixture f;
        const qint64 wang = f.addContact(u"老王"_s, u"13700000001"_s);
        const qint64 li = f.addContact(u"小李"_s, u"13700000002"_s);
        auto dlg = f.open();
        QVERIFY(dlg);
        QVERIFY(dlg->m_edtHaoma->isEnabled());

        f.pickContacts({ wang });
        dlg->m_btnFind->click();
        QCOMPARE(dlg->m_edtHaoma->text(), u"13700000001"_s);
        QTest::mouseClick(dlg->m_edtHaoma, Qt::LeftButton);
        QCOMPARE(dlg->m_edtHaoma->text(), QString());
        QVERIFY(dlg->m_arrIds.isEmpty());
        dlg->m_edtNeirong->setPlainText(u"{客户}好"_s);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList { sms::kNoNumber });

        f.pickContacts({ wang, li });
        dlg->m_btnFind->click();
        QCOMPARE(dlg->m_edtHaoma->text(), sms::kNumberList);
        dlg->m_btnOk->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.queue(), QStringList({ u"13700000001 老王好"_s, u"13700000002 小李好"_s }));
    }

    // A template replaces the content and is counted; a refusal keeps the dialog open and
    // queues nothing.
    void loadsATemplateAndRefuses()
    {
        Fixture f;
        const qint64 mbid = f.conn.Insert(u"hy_dxmoban"_s,
                                          { { "userid", f.userid },
                                            { "ming", u"长"_s },
                                            { "neirong", QString(71, u'字') },
                                            { "xt", 0 } });
        auto dlg = f.open();
        QVERIFY(dlg);
        f.seams.scriptDialog([mbid](QDialog *d) {
            auto *picker = qobject_cast<CXuanzeDlg *>(d);
            if (!picker || picker->m_strMode != u"选择模板")
                return int(QDialog::Rejected);
            picker->m_strId = QString::number(mbid);
            return int(QDialog::Accepted);
        });
        dlg->m_btnLoadMoban->click();
        QCOMPARE(dlg->m_edtNeirong->toPlainText(), QString(71, u'字'));
        QCOMPARE(dlg->m_stcCount->text(), u"总共字符数：71 "_s);
        dlg->m_edtHaoma->setText(u"13700000001"_s);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList { sms::kTooLong });
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(f.queue(), QStringList());
    }

    // An ordinary operator needs the right 发送短信; the command opens the dialog.
    void needsTheRightAndOpensFromTheCommand()
    {
        Fixture f;
        f.logIn(Fixture::Ordinary);
        f.setRight(u"发送短信"_s, 0);
        QVERIFY(!f.open());
        QCOMPARE(f.seams.texts(), QStringList { u"对不起您没有此权限!"_s });

        f.setRight(u"发送短信"_s, 1);
        test::TestWorkspace w;
        const ui::Command command = ui::findCommand(u"发送短信"_s);
        QVERIFY(command.run);
        f.sendWith(u"x"_s);
        command.run(w);
        QCOMPARE(f.opened, QStringList { u"  editable"_s });
    }

    // The member card dialog sends to the member's stored phone, and refuses a phone of any
    // other length than 11.
    void memberDialogSendsToItsMember()
    {
        Fixture f;
        const qint64 hyid = f.addHolder(u"K1"_s, u"张三"_s, u"13900000001"_s);
        CHyxinxiDlg card(f.session());
        card.m_mode = CHyxinxiDlg::Mode::Edit;
        card.m_hyid = hyid;
        QVERIFY(card.initialise());
        QVERIFY(card.m_btnDuanxin->isEnabled());

        card.m_edtDianhua->setText(u"1390000000"_s);
        card.m_btnDuanxin->click();
        QCOMPARE(f.seams.texts(), QStringList { u"号码不合规范!"_s });
        QVERIFY(f.seams.dialogsRun.isEmpty());

        // What the field shows is checked; the stored phone is what the message goes to.
        card.m_edtDianhua->setText(u"13811111111"_s);
        f.sendWith(u"{客户}您好"_s);
        card.m_btnDuanxin->click();
        QCOMPARE(f.opened, QStringList { u"haoma 13811111111"_s });
        QCOMPARE(f.queue(), QStringList { u"13900000001 张三您好"_s });
    }

    // The member list sends to every member it shows: with a phone of another length among
    // them, Yes leaves those out and No goes back; an empty list has nobody.
    void memberListSendsToWhatItShows_data()
    {
        QTest::addColumn<QString>("search"); // a holder's name the list is narrowed to
        QTest::addColumn<QList<int>>("answers"); // to the questions, in order
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("queued");
        const QString all = u"是否要给该列表显示的所有会员群发短信?"_s;
        const QString filter = u"有一个或多个会员电话号码不合规范,按是系统自动筛选,按否返回修改!"_s;
        QTest::addRow("filtered") << QString() << QList<int> { platform::IdYes, platform::IdYes }
                                  << QStringList { all, filter }
                                  << QStringList { u"13900000001 张三,hi"_s,
                                                   u"13900000003 张五,hi"_s };
        QTest::addRow("back to mend") << QString() << QList<int> { platform::IdYes, platform::IdNo }
                                      << QStringList { all, filter } << QStringList();
        QTest::addRow("not agreed")
            << QString() << QList<int> { platform::IdNo } << QStringList { all } << QStringList();
        QTest::addRow("narrowed by a search")
            << u"张五"_s << QList<int> { platform::IdYes } << QStringList { all }
            << QStringList { u"13900000003 张五,hi"_s };
        QTest::addRow("nobody") << u"无此人"_s << QList<int>()
                                << QStringList { u"没有发送的对象"_s } << QStringList();
    }
    void memberListSendsToWhatItShows()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, queued);
        Fixture f;
        f.addHolder(u"K1"_s, u"张三"_s, u"13900000001"_s);
        f.addHolder(u"K2"_s, u"张四"_s, u"1390000"_s);
        f.addHolder(u"K3"_s, u"张五"_s, u"13900000003"_s);
        test::TestWorkspace w;
        ui::findCommand(u"会员信息"_s).run(w);
        auto *view = qobject_cast<CHyxinxiView *>(w.views.front().get());
        QVERIFY(view);
        f.seams.messages.clear();
        if (!search.isEmpty())
            view->setCondition(db::Sql(" and a.ming=?", { search }));
        for (const int answer : answers)
            f.seams.answer(answer);
        f.sendWith(u"{客户},hi"_s);
        f.watchQueuing();
        view->m_btnSendSms->click();
        QCOMPARE(f.seams.texts(), messages);
        QCOMPARE(f.opened.size(), queued.isEmpty() ? 0 : 1);
        if (!queued.isEmpty())
            QCOMPARE(f.opened.first(), u"hy 号码列表"_s);
        QCOMPARE(f.queue(), queued);
        // The rows went in beside the windows, which showed the box full as they committed.
        const QString full = u"正在加载号码,请稍候... %1/%1"_s.arg(queued.size());
        QCOMPARE(f.boxes, queued.isEmpty() ? QStringList() : QStringList { full });
        QCOMPARE(f.queuers.size(), queued.isEmpty() ? 0 : 1);
        QVERIFY(!f.queuers.contains(QThread::currentThread()));
    }

    // A failure half-way queues nothing: the box goes, the operator is told, and the dialog
    // stays open to send again.
    void aFailureHalfWayQueuesNothing()
    {
        Fixture f;
        for (const int i : { 1, 2, 3 })
            f.addHolder(u"K%1"_s.arg(i), u"张%1"_s.arg(i), u"1390000000%1"_s.arg(i));
        f.refuse(u"insert"_s, u"duanxin.fslb"_s, u"new.hao = '13900000002'"_s);
        auto dlg = std::make_unique<CDxfasongDlg>(f.session());
        dlg->m_strMode = CDxfasongDlg::ModeMembers;
        dlg->m_strSql = members::memberListSelect(f.userid, true);
        QVERIFY(dlg->initialise());
        dlg->m_edtNeirong->setPlainText(u"{客户}好"_s);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY2(test::tellsRefusal(f.seams.texts().first()),
                 qPrintable(f.seams.texts().first()));
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QVERIFY(dlg->findChildren<CJinduDlg *>().isEmpty());
        QCOMPARE(f.queue(), QStringList());

        f.dropRefusal();
        dlg->m_btnOk->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.queue().size(), 3);
    }
};

QTEST_MAIN(TestDxfasongDlg)
#include "tst_dxfasongdlg.moc"
