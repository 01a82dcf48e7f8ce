// Every list tab and the home page in the main window at the sizes a shop's screen gives it, down to
// a window restored to 800 × 500: no control over another, no caption cut, every control in sight.

#include "tests/support/layoutfaults.h"
#include "tests/support/seams.h"
#include "tests/support/shop.h"

#include "shell/daohangview.h"
#include "shell/mainframe.h"
#include "shell/registration.h"
#include "shell/tavelroapp.h"

#include "goods/windows/kucunmxview.h"
#include "reports/windows/hyjifenmxvew.h"
#include "reports/windows/liushuiview.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestSmallWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        shell::registerWindows(theApp.m_session);
    }

    void everyTabFitsTheWindow_data()
    {
        QTest::addColumn<QString>("tab"); // a menu command, a detail list, or the home page
        QTest::addColumn<QSize>("size");
        const QStringList tabs {
            u"系统导航"_s,     u"会员类别"_s,     u"会员信息"_s,     u"计时消费"_s,
            u"商品服务信息"_s, u"员工信息"_s,     u"门店信息"_s,     u"短信模板"_s,
            u"通讯录"_s,       u"会员操作流水"_s, u"会员财务状况"_s, u"会员消费状况"_s,
            u"会员积分状况"_s, u"库存状况"_s,     u"card journal"_s, u"points details"_s,
            u"stock movements"_s,
        };
        for (const QSize size : { QSize(800, 500), QSize(910, 535), QSize(1366, 768) }) {
            for (const QString &tab : tabs)
                QTest::addRow("%s at %dx%d", qPrintable(tab), size.width(), size.height())
                    << tab << size;
        }
    }
    void everyTabFitsTheWindow()
    {
        QFETCH(QString, tab);
        QFETCH(QSize, size);
        test::Shop shop(db::Backend::Sqlite);
        theApp.m_strUserid = QString::number(shop.userid);
        theApp.m_strJibie = u"系统管理员"_s;
        theApp.m_strBianhao = shop.service.adminNumber;
        {
            test::Seams seams;
            std::unique_ptr<CMainFrame> frame(createMainFrame());
            theApp.m_pMainWnd = frame.get();
            frame->resize(size);
            frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
            QTRY_COMPARE(frame->size(), size);

            if (tab == u"card journal"_s)
                reports::openLiushuiView(*frame, u"M1"_s, QString(), frame.get());
            else if (tab == u"points details"_s)
                reports::openHyjifenMxView(*frame, u"M1"_s);
            else if (tab == u"stock movements"_s)
                goods::openKucunMxView(*frame, shop.addGoods(u"大米"_s), 0, frame.get());
            else if (tab != u"系统导航"_s)
                QVERIFY(frame->runCommand(tab));
            QWidget *page = nullptr;
            if (tab == u"系统导航"_s) {
                page = frame->mdiArea()->findChild<CDaohangView *>();
            } else {
                QVERIFY(frame->mdiArea()->activeSubWindow());
                page = frame->mdiArea()->activeSubWindow()->widget();
            }
            QVERIFY(page);
            // Captions set as the list opened are laid out as the events are handled.
            QStringList faults;
            QTRY_VERIFY2(
                (faults = test::layoutFaults(*page, *frame->mdiArea()->viewport())).isEmpty(),
                qPrintable(faults.join(u"; ")));
            theApp.m_pMainWnd = nullptr;
            qDeleteAll(frame->mdiArea()->subWindowList());
        }
        theApp.Reset();
    }
};

QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
