// What the subsystem registers at start-up: its rights at the places and with the grants a new
// account has always had, and its commands, which open their list in the workspace or run their
// dialog over its window. On both back ends.

#include "operatorfixture.h"

#include "accounts/engine/registration.h"
#include "accounts/windows/registration.h"
#include "subsystems/subsystems.h"

#include "foundation/db/initialdata.h"
#include "foundation/db/rightscatalog.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/workspace.h"

#include <QDialog>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestRegistration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        accounts::registerEngine();
        accounts::registerWindows(theApp.m_session);
    }

    // Every subsystem registers its own rights; together they keep the places and grants a new
    // account's initial data and the rights dialog have always had.
    void everyRightKeepsItsPlaceAndGrant()
    {
        registerEngine();
        const QList<std::pair<QString, int>> expected {
            { u"会员类别"_s, 0 },     { u"会员信息"_s, 1 },     { u"会员消费"_s, 1 },
            { u"会员充值"_s, 1 },     { u"会员续卡"_s, 1 },     { u"积分兑换"_s, 1 },
            { u"计时消费"_s, 1 },     { u"商品服务信息"_s, 1 }, { u"员工用户信息"_s, 0 },
            { u"门店信息"_s, 0 },     { u"商品进退货"_s, 1 },   { u"短信服务中心"_s, 1 },
            { u"短信模板"_s, 0 },     { u"通讯录"_s, 1 },       { u"发送短信"_s, 0 },
            { u"会员操作流水"_s, 1 }, { u"会员财务状况"_s, 1 }, { u"会员消费状况"_s, 1 },
            { u"会员积分状况"_s, 1 }, { u"库存状况"_s, 1 },     { u"更换操作员"_s, 1 },
            { u"修改密码"_s, 1 },     { u"备份数据"_s, 0 },     { u"小票配置"_s, 0 },
        };
        QList<std::pair<QString, int>> actual;
        for (const db::RightDefault &right : db::defaultRights())
            actual.append({ right.ming, right.quan });
        QCOMPARE(actual, expected);
    }

    void commandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("opens"); // the class of the list or dialog
        QTest::newRow("staff") << u"员工信息"_s << u"基本信息"_s << u"CYuangongView"_s;
        QTest::newRow("stores") << u"门店信息"_s << u"基本信息"_s << u"CShangdianView"_s;
        QTest::newRow("operator") << u"更换操作员"_s << u"系统管理"_s << u"CDengluDlg"_s;
        QTest::newRow("rights") << u"权限设置"_s << u"系统管理"_s << u"CQuanxianDlg"_s;
        QTest::newRow("password") << u"修改密码"_s << u"系统管理"_s << u"CMimaDlg"_s;
    }
    void commandsOpenTheirWindows()
    {
        QFETCH(QString, caption);
        QFETCH(QString, popup);
        QFETCH(QString, opens);
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        const ui::Command command = ui::findCommand(caption);
        QCOMPARE(command.caption, caption);
        QCOMPARE(command.popup, popup);
        QVERIFY(!ui::registeredPicture(caption).isEmpty());

        test::TestWorkspace w;
        QString ranOver;
        QWidget *over = nullptr;
        f.seams.scriptDialog([&](QDialog *d) {
            ranOver = QString::fromLatin1(d->metaObject()->className());
            over = d->parentWidget();
            return int(QDialog::Rejected);
        });
        command.run(w);
        if (opens.endsWith(u"View"_s)) {
            QCOMPARE(w.views.size(), size_t(1));
            auto *list = qobject_cast<ui::ListWindow *>(w.views.front().get());
            QCOMPARE(QString::fromLatin1(list->metaObject()->className()), opens);
            // Opened and filled: the account's own store or administrator is listed.
            QVERIFY(list->m_grid->rowCount() > 0);
        } else {
            QVERIFY(w.views.empty());
            QCOMPARE(ranOver, opens);
            QCOMPARE(over, w.window());
        }
    }

    // The menu keeps its order: the lists in 基本信息, then the system commands in a row.
    void commandsKeepTheMenusOrder()
    {
        QStringList captions;
        for (const ui::Command &command : ui::commands())
            captions << command.caption;
        QCOMPARE(captions,
                 QStringList({ u"员工信息"_s, u"门店信息"_s, u"更换操作员"_s, u"权限设置"_s,
                               u"修改密码"_s }));
        QCOMPARE(ui::findCommand(u"更换操作员"_s).right, u"更换操作员"_s);
        QStringList home;
        for (const ui::HomePicture &picture : ui::homePictures())
            home << picture.tab + u'/' + picture.command;
        QCOMPARE(home, QStringList({ u"系统管理/权限设置"_s, u"系统管理/修改密码"_s }));
    }
};

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
