// Every command of the menu and every picture of the home page, on a shop's database: each opens
// its window (a list in the work area, a dialog, a page in the browser) for an administrator, and
// for an ordinary operator who holds no right it either opens a window that needs none or refuses
// with the rights message and opens nothing.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include "shell/daohangview.h"
#include "shell/mainframe.h"
#include "shell/registration.h"
#include "shell/tavelroapp.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/process.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

enum class Opens { Window, Dialog, Browser, Restart };

struct Expected
{
    QString caption;
    Opens opens;
    bool needsRight; // refused to an ordinary operator without rights
};

// The commands and what each opens; 退出系统 ends the program and 版本升级 asks the service, so
// their own tests hold them.
QList<Expected> everyCommand()
{
    return {
        { u"会员类别"_s, Opens::Window, false },
        { u"会员信息"_s, Opens::Window, false },
        { u"会员充值"_s, Opens::Dialog, true },
        { u"会员续卡"_s, Opens::Dialog, true },
        { u"会员消费"_s, Opens::Dialog, true },
        { u"计时消费"_s, Opens::Window, true },
        { u"积分兑换"_s, Opens::Dialog, true },
        { u"商品服务信息"_s, Opens::Window, false },
        { u"员工信息"_s, Opens::Window, false },
        { u"门店信息"_s, Opens::Window, false },
        { u"进货单"_s, Opens::Dialog, true },
        { u"退货单"_s, Opens::Dialog, true },
        { u"服务中心"_s, Opens::Dialog, true },
        { u"短信模板"_s, Opens::Window, false },
        { u"通讯录"_s, Opens::Window, false },
        { u"发送短信"_s, Opens::Dialog, true },
        { u"微信平台"_s, Opens::Browser, false },
        { u"会员操作流水"_s, Opens::Window, true },
        { u"会员财务状况"_s, Opens::Window, true },
        { u"会员消费状况"_s, Opens::Window, true },
        { u"会员积分状况"_s, Opens::Window, true },
        { u"库存状况"_s, Opens::Window, true },
        { u"更换操作员"_s, Opens::Dialog, true },
        { u"权限设置"_s, Opens::Dialog, true },
        { u"修改密码"_s, Opens::Dialog, true },
        { u"系统初始化"_s, Opens::Dialog, true },
        { u"恢复默认配置"_s, Opens::Restart, true },
        { u"小票配置"_s, Opens::Dialog, true },
        // The import writes members: it asks for the right of the member dialog.
        { u"导入2.0会员"_s, Opens::Dialog, true },
        { u"青禾坊会员云签本2.0"_s, Opens::Dialog, false },
        { u"访问官网"_s, Opens::Browser, false },
    };
}

} // namespace

Q_DECLARE_METATYPE(Opens)

class TestEveryCommand : public QObject
{
    Q_OBJECT

    // What running the command did, in one word: "refused", "window", "dialog", "browser",
    // "restart" (the program restarts at once), "question" (a message alone), or "nothing".
    static QString outcome(CMainFrame &frame, const QString &caption, test::Seams &seams)
    {
        const int children = frame.mdiArea()->subWindowList().size();
        // A dialog is set up as it would be shown, its check of the operator's right included,
        // then cancelled.
        bool shown = false;
        for (int i = 0; i < 3; ++i) {
            seams.scriptDialog([&](QDialog *d) {
                auto *dialog = qobject_cast<ui::Dialog *>(d);
                shown = shown || !dialog || dialog->initialise();
                return int(QDialog::Rejected);
            });
        }
        try {
            if (!frame.runCommand(caption))
                return u"disabled"_s;
        } catch (const platform::ProcessExit &) {
            return u"restart"_s;
        }
        for (const auto &m : seams.messages) {
            if (m.text.contains(u"没有此权限"_s) || m.text.contains(u"只有系统管理员"_s))
                return frame.mdiArea()->subWindowList().size() == children && !shown
                    ? u"refused"_s
                    : u"refused, yet opened"_s;
        }

        if (frame.mdiArea()->subWindowList().size() > children)
            return u"window"_s;
        if (!seams.dialogsRun.isEmpty())
            return u"dialog"_s;
        if (!seams.opened.isEmpty())
            return u"browser"_s;
        if (!seams.messages.isEmpty())
            return u"question"_s;
        return u"nothing"_s;
    }

    static QString word(Opens opens)
    {
        switch (opens) {
        case Opens::Window: return u"window"_s;
        case Opens::Dialog: return u"dialog"_s;
        case Opens::Browser: return u"browser"_s;
        case Opens::Restart: return u"restart"_s;
        }
        return {};
    }

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        shell::registerWindows(theApp.m_session);
    }
    void init() { test::skipRowWithoutServer(); }

    void everyCommandOpensItsWindowOrRefuses_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Opens>("opens");
        QTest::addColumn<bool>("needsRight");
        QTest::addColumn<bool>("ordinary");
        for (const Expected &e : everyCommand()) {
            QTest::addRow("%s, administrator", qPrintable(e.caption))
                << e.caption << e.opens << e.needsRight << false;
            QTest::addRow("%s, operator without rights", qPrintable(e.caption))
                << e.caption << e.opens << e.needsRight << true;
        }
    }
    void everyCommandOpensItsWindowOrRefuses()
    {
        QFETCH(QString, caption);
        QFETCH(Opens, opens);
        QFETCH(bool, needsRight);
        QFETCH(bool, ordinary);
        test::TestService service(test::currentBackend());
        db::CAdoConn conn;
        conn.ExecuteSql(db::Sql("update hy_quan set quan=0 where userid=?", { service.userid }));
        theApp.m_strUserid = QString::number(service.userid);
        theApp.m_strJibie = ordinary ? u"一般用户"_s : u"系统管理员"_s;
        theApp.m_strBianhao = service.adminNumber;
        {
            test::Seams seams;
            std::unique_ptr<CMainFrame> frame(createMainFrame());
            const QString got = outcome(*frame, caption, seams);
            QCOMPARE(got, ordinary && needsRight ? u"refused"_s : word(opens));
            qDeleteAll(frame->mdiArea()->subWindowList());
        }
        theApp.Reset();
    }

    // Each picture of the home page runs a command of the menu, which the test above opens.
    void everyHomePictureRunsAMenuCommand()
    {
        std::unique_ptr<CMainFrame> frame(createMainFrame());
        frame->show();
        auto *home = frame->findChild<CDaohangView *>();
        QVERIFY(home);
        QStringList ran;
        home->setCommandRunner([&](const QString &caption) { ran << caption; });
        QStringList known;
        for (const Expected &e : everyCommand())
            known << e.caption;
        int pictures = 0;
        // The WeChat tab runs its command as it is chosen and shows the members' pictures again.
        for (int group = CDaohangView::Xiaofei; group <= CDaohangView::Xitong; ++group) {
            home->OnTab(group);
            for (const ui::HomePicture &p : ui::homePictures()) {
                QAbstractButton *button = home->picture(p.label);
                if (!button || !button->isVisible())
                    continue;
                ran.clear();
                button->click();
                QCOMPARE(ran, QStringList { p.command });
                QVERIFY2(known.contains(p.command), qPrintable(p.command));
                QVERIFY2(frame->commandAction(p.command)->isEnabled(), qPrintable(p.command));
                ++pictures;
            }
        }
        QCOMPARE(pictures, ui::homePictures().size());
    }
};

QTEST_MAIN(TestEveryCommand)
#include "tst_everycommand.moc"
