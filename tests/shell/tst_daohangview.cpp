// The home page: its tabs switch the pictures shown, each picture runs the menu command of its
// feature, the two tabs that act at once act on every click, and inside the main window a picture
// goes through the menu's own command.

#include "tests/support/seams.h"

#include "shell/registration.h"
#include "shell/daohangview.h"
#include "shell/mainframe.h"
#include "shell/tavelroapp.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <memory>

using namespace tavelro;

// Drives the home page alone through its tabs and pictures, with a command runner that records
// captions. The last test uses the main window with its seams.
class TestDaohangView : public QObject
{
    Q_OBJECT

private slots:
    // The menu, home page and pictures are what the subsystems registered.
    void initTestCase() { shell::registerWindows(theApp.m_session); }

    // Lists the picture labels each tab shows. 会员消费 shows none, and 微信平台 shows the same member
    // pictures as 会员管理.
    void tabsSwitchThePictures_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("shown");
        const QStringList members { QStringLiteral("会员类型"), QStringLiteral("会员管理"),
                                    QStringLiteral("会员充值"), QStringLiteral("会员续卡"),
                                    QStringLiteral("积分兑换") };
        QTest::newRow("会员管理") << int(CDaohangView::Guanli) << members;
        QTest::newRow("会员消费") << int(CDaohangView::Xiaofei) << QStringList {};
        QTest::newRow("短信平台") << int(CDaohangView::Duanxin)
                                  << QStringList { QStringLiteral("发送短信"),
                                                   QStringLiteral("发件箱"),
                                                   QStringLiteral("发送记录") };
        QTest::newRow("查询统计") << int(CDaohangView::Chaxun)
                                  << QStringList { QStringLiteral("消费积分"),
                                                   QStringLiteral("财务状况"),
                                                   QStringLiteral("操作明细") };
        QTest::newRow("系统管理") << int(CDaohangView::Xitong)
                                  << QStringList { QStringLiteral("权限设置"),
                                                   QStringLiteral("修改密码"),
                                                   QStringLiteral("访问官网") };
        QTest::newRow("微信平台") << int(CDaohangView::Weixin) << members;
    }
    void tabsSwitchThePictures()
    {
        QFETCH(int, group);
        QFETCH(QStringList, shown);
        CDaohangView view;
        QStringList ran;
        // The runner only records each caption, so no command really runs.
        view.setCommandRunner([&](const QString &c) { ran << c; });
        view.resize(1000, 600);
        view.show();
        // The page opens on the 会员管理 tab.
        QCOMPARE(view.currentGroup(), int(CDaohangView::Guanli));

        QTest::mouseClick(view.tab(group), Qt::LeftButton);
        QCOMPARE(view.currentGroup(), group);
        QVERIFY(view.tab(group)->isChecked());
        QStringList visible;
        // The tabs are checkable buttons and the pictures are not, so only visible non-checkable
        // buttons count. Both lists are sorted because the order of findChildren is not the order
        // on screen.
        for (QAbstractButton *b : view.findChildren<QAbstractButton *>()) {
            if (b->isVisible() && !b->isCheckable())
                visible << b->text();
        }
        visible.sort();
        shown.sort();
        QCOMPARE(visible, shown);
    }

    // A picture's label can differ from the command it runs: 会员类型 runs 会员类别 and 发件箱 runs 服务中心. For
    // the 会员消费 and 微信平台 tabs, the tab click itself already runs the command once, so the expected
    // list holds it twice.
    void picturesAndTabsRunTheirCommands_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("picture"); // empty: a click on the page itself
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("会员类型") << int(CDaohangView::Guanli) << QStringLiteral("会员类型")
                                  << QStringList { QStringLiteral("会员类别") };
        QTest::newRow("会员管理") << int(CDaohangView::Guanli) << QStringLiteral("会员管理")
                                  << QStringList { QStringLiteral("会员信息") };
        QTest::newRow("积分兑换") << int(CDaohangView::Guanli) << QStringLiteral("积分兑换")
                                  << QStringList { QStringLiteral("积分兑换") };
        QTest::newRow("发件箱") << int(CDaohangView::Duanxin) << QStringLiteral("发件箱")
                                << QStringList { QStringLiteral("服务中心") };
        QTest::newRow("消费积分") << int(CDaohangView::Chaxun) << QStringLiteral("消费积分")
                                  << QStringList { QStringLiteral("会员积分状况") };
        QTest::newRow("操作明细") << int(CDaohangView::Chaxun) << QStringLiteral("操作明细")
                                  << QStringList { QStringLiteral("会员操作流水") };
        QTest::newRow("修改密码") << int(CDaohangView::Xitong) << QStringLiteral("修改密码")
                                  << QStringList { QStringLiteral("修改密码") };
        QTest::newRow("会员消费 tab, then the page")
            << int(CDaohangView::Xiaofei) << QString()
            << QStringList { QStringLiteral("会员消费"), QStringLiteral("会员消费") };
        QTest::newRow("微信平台 tab, then a member picture")
            << int(CDaohangView::Weixin) << QStringLiteral("会员充值")
            << QStringList { QStringLiteral("微信平台"), QStringLiteral("微信平台") };
        QTest::newRow("微信平台 tab, then the page")
            << int(CDaohangView::Weixin) << QString()
            << QStringList { QStringLiteral("微信平台"), QStringLiteral("微信平台") };
    }
    void picturesAndTabsRunTheirCommands()
    {
        QFETCH(int, group);
        QFETCH(QString, picture);
        QFETCH(QStringList, commands);
        CDaohangView view;
        QStringList ran;
        view.setCommandRunner([&](const QString &c) { ran << c; });
        view.resize(1000, 600);
        view.show();

        QTest::mouseClick(view.tab(group), Qt::LeftButton);
        // An empty picture means a click on the page itself, 5 pixels in from its bottom-right
        // corner.
        if (picture.isEmpty()) {
            QTest::mouseClick(&view, Qt::LeftButton, {},
                              QPoint(view.width() - 5, view.height() - 5));
        } else {
            // Checked first so that a missing picture fails here instead of clicking a null
            // widget.
            QVERIFY(view.picture(picture));
            QTest::mouseClick(view.picture(picture), Qt::LeftButton);
        }
        QCOMPARE(ran, commands);
    }

    void inTheMainWindowAPictureRunsTheMenuCommand()
    {
        test::Seams seams;
        std::unique_ptr<CMainFrame> frame(createMainFrame());
        frame->resize(1200, 800);
        frame->show();
        CDaohangView *view = nullptr;
        // The home page is found among the MDI subwindows by its type.
        for (QMdiSubWindow *w : frame->mdiArea()->subWindowList()) {
            if (auto *v = qobject_cast<CDaohangView *>(w->widget()))
                view = v;
        }
        QVERIFY(view);

        // A picture opens its command's window.
        QTest::mouseClick(view->tab(CDaohangView::Duanxin), Qt::LeftButton);
        QTest::mouseClick(view->picture(QStringLiteral("发件箱")), Qt::LeftButton);
        // Inside the frame, 发件箱 opens a dialog through the menu's command and opens no browser.
        QCOMPARE(seams.dialogsRun.size(), 1);
        QVERIFY(seams.opened.isEmpty());
        QTest::mouseClick(view->picture(QStringLiteral("发送短信")), Qt::LeftButton);
        QCOMPARE(seams.dialogsRun.size(), 2);
        QTest::mouseClick(view->tab(CDaohangView::Guanli), Qt::LeftButton);
        QTest::mouseClick(view->picture(QStringLiteral("积分兑换")), Qt::LeftButton);
        QCOMPARE(seams.dialogsRun.size(), 3);

        // 访问官网 opens a page in the browser instead of a dialog; its URL path is "/".
        QTest::mouseClick(view->tab(CDaohangView::Xitong), Qt::LeftButton);
        QTest::mouseClick(view->picture(QStringLiteral("访问官网")), Qt::LeftButton);
        QCOMPARE(seams.opened.size(), 1);
        QCOMPARE(seams.opened.first().url.path(), QStringLiteral("/"));
    }
};

QTEST_MAIN(TestDaohangView)
#include "tst_daohangview.moc"
