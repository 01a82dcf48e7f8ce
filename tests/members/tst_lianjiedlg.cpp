// "连接服务器" on screen: it opens only where the older edition left its data, falls back to empty
// fields when that edition's file cannot be read, holds the operator to its two required fields,
// stays open for another try when the server does not answer, and reports the import's counts.

#include "oldsource.h"
#include "tests/accounts/operatorfixture.h"

#include "foundation/ui/commands.h"
#include "foundation/ui/waitdlg.h"
#include "members/engine/oldimport.h"
#include "members/windows/lianjiedlg.h"
#include "members/windows/registration.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

const QString kFileFailure = u"异常错误,关键文件可能被删除,重新安装可解决此问题!"_s;
const QString kServerFailure = u"无法找到青禾坊会员2.0数据库,或本地sql错误!"_s;

struct Shop : test::OperatorFixture
{
    Shop()
        : source(service.dataRoot())
    {
        logIn(Administrator);
        // What the please-wait box says whenever a message appears.
        m_seamsHandler = platform::setMessageHandler([this](const platform::MessageRequest &r) {
            QString busy;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<CWaitDlg *>(w); box && box->isVisible())
                    busy = box->text();
            busyTexts.append(busy);
            return m_seamsHandler(r);
        });
    }
    ~Shop() { platform::setMessageHandler(m_seamsHandler); }

    void leaveMarker()
    {
        const QString marker = oldEditionMarkerPath();
        QVERIFY(QDir().mkpath(QFileInfo(marker).path()));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The dialog opened over the marker, with what its opening said forgotten.
    std::unique_ptr<CLianjieDlg> opened()
    {
        leaveMarker();
        auto dlg = std::make_unique<CLianjieDlg>(session());
        if (!dlg->initialise())
            return {};
        seams.messages.clear();
        busyTexts.clear();
        return dlg;
    }

    static void connectTo(CLianjieDlg &dlg, const QString &server, const QString &uid)
    {
        dlg.m_editServer->setText(server);
        dlg.m_editUid->setText(uid);
        dlg.m_btnOk->click();
    }

    int members()
    {
        return conn.GetRecordset(db::Sql("select count(*) as n from hy_hy where userid=?",
                                         { service.userid }))
            .integer(u"n");
    }

    test::OldSource source;
    QStringList busyTexts;

private:
    platform::MessageHandler m_seamsHandler;
};

} // namespace

class TestLianjieDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Without the older edition's marker the dialog says so and ends as cancelled.
    void markerMissing()
    {
        Shop f;
        CLianjieDlg dlg(f.session());
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages[0].caption, u"提示信息"_s);
        QCOMPARE(f.seams.messages[0].text, kOldDataMissing);
    }

    // The older edition's Access file cannot be read here: its failure text, then what went
    // wrong, and the operator fills every field.
    void accessFileFallback()
    {
        Shop f;
        f.leaveMarker();
        CLianjieDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QCOMPARE(f.seams.texts().size(), 2);
        QCOMPARE(f.seams.texts().first(), kFileFailure);
        QVERIFY(f.seams.texts().last().contains(u"qhsys.mdb"_s));
        QCOMPARE(dlg.windowTitle(), u"连接服务器"_s);
        for (QLineEdit *edit : { dlg.m_editServer, dlg.m_editUid, dlg.m_editPwd })
            QVERIFY(edit->text().isEmpty());
        QCOMPARE(dlg.m_editPwd->echoMode(), QLineEdit::Password);
        QVERIFY(dlg.m_btnOk->isDefault());
        QCOMPARE(dlg.m_btnOk->text(), u"连接"_s);
        QCOMPARE(dlg.findChildren<QPushButton *>().size(), 1);
    }

    // Each required field refused with its text and the focus on it; nothing connects.
    void requiredFields_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::newRow("server") << QString() << u"sa"_s << u"服务器名或地址不能为空!"_s << 0;
        QTest::newRow("user name") << u"(local)"_s << QString()
                                   << u"服务器或sql数据库用户名不能为空!"_s << 1;
    }
    void requiredFields()
    {
        QFETCH(QString, server);
        QFETCH(QString, uid);
        QFETCH(QString, message);
        QFETCH(int, focus);
        Shop f;
        const auto dlg = f.opened();
        QVERIFY(dlg);
        dlg->m_editPwd->setFocus();
        Shop::connectTo(*dlg, server, uid);
        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.seams.messages[0].caption, u"提示信息"_s);
        QCOMPARE(dlg->focusWidget(), focus == 0 ? dlg->m_editServer : dlg->m_editUid);
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(f.busyTexts, QStringList { QString() });
    }

    // FreeTDS to a port where nothing listens: the server's failure text while the box says it
    // connects; the dialog stays open and nothing is written.
    void serverUnreachable()
    {
        Shop f;
        f.source.forgetSettings();
        const auto dlg = f.opened();
        QVERIFY(dlg);
        dlg->show();
        Shop::connectTo(*dlg, u"127.0.0.1,1"_s, u"sa"_s);
        QCOMPARE(f.seams.texts(), QStringList { kServerFailure });
        QCOMPARE(f.busyTexts, QStringList { u"正在连接本地服务器,请稍候..."_s });
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(f.members(), 0);
    }

    // Through the command of the menu: the counts under 完成信息, then the dialog closes with OK.
    void imports()
    {
        Shop f;
        f.leaveMarker();
        f.source.addCategory(1, u"金卡"_s);
        f.source.addMember(1, u"M1"_s, u"13800000001"_s);
        f.source.addMember(1, u"M2"_s, u"13800000001"_s);
        // The command's dialog is gone once the command returns: its outcome is kept here.
        int outcome = -1;
        f.seams.scriptDialog([&f, &outcome](QDialog *d) {
            auto *dlg = qobject_cast<CLianjieDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            Shop::connectTo(*dlg, f.source.path, u"sa"_s);
            outcome = dlg->result();
            return outcome;
        });
        registerWindows();
        test::TestWorkspace workspace;
        ui::findCommand(u"导入2.0会员").run(workspace);

        QCOMPARE(f.seams.dialogsRun.size(), 1);
        QCOMPARE(f.seams.messages.last().caption, u"完成信息"_s);
        QCOMPARE(f.seams.texts().last(),
                 u"数据导入成功!\n导入会员 1 个,跳过卡号或电话已存在的会员 1 个。"_s);
        QCOMPARE(outcome, int(QDialog::Accepted));
        QCOMPARE(f.members(), 1);
    }

    // A database error during the import: shown while the box says it imports; nothing stays.
    void importFails()
    {
        Shop f;
        f.source.addCategory(1, u"金卡"_s);
        f.source.addMember(1, u"M1"_s, QString());
        f.source.addMember(1, u"M2"_s, QString(), u"abc"_s);
        const auto dlg = f.opened();
        QVERIFY(dlg);
        Shop::connectTo(*dlg, f.source.path, u"sa"_s);
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(f.seams.texts()[0].contains(u"M2"_s));
        QCOMPARE(f.busyTexts, QStringList { u"正在导入会员信息,请稍候..."_s });
        QCOMPARE(f.members(), 0);
    }
};

QTEST_MAIN(TestLianjieDlg)
#include "tst_lianjiedlg.moc"
