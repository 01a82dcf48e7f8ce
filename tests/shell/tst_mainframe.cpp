// The main window offscreen: its menu and tool bar, the commands it serves and those that wait for
// their windows, the home page that cannot be closed, the exit question, the status panes and the
// visual style kept between runs.

#include "tests/support/seams.h"
#include "tests/support/shop.h"
#include "tests/support/testservice.h"

#include "shell/aboutdlg.h"
#include "shell/childframe.h"
#include "shell/daohangview.h"
#include "shell/mainframe.h"
#include "shell/registration.h"
#include "shell/tavelroapp.h"

#include "accounts/windows/dengludlg.h"
#include "goods/windows/kucunmxview.h"
#include "reports/windows/hyjifenmxvew.h"
#include "reports/windows/liushuiview.h"
#include "subsystems/subsystems.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/rightscatalog.h"
#include "foundation/platform/paths.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/util/md5.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Takes ownership of the frame that createMainFrame returns, so it is deleted when the test's
// scope ends, or earlier when a test resets the pointer to start a second run against the same
// stored settings.
std::unique_ptr<CMainFrame> makeFrame()
{
    return std::unique_ptr<CMainFrame>(createMainFrame());
}

// The menu as one line a popup: "title: item|item|-|item"; an item of the bar itself stands alone.
QStringList menuLines(const CMainFrame &frame)
{
    // Top-level actions with no popup, such as 微信平台, add only their text, and separators inside a
    // popup become "-". For example, a popup titled A holding x, a separator and y gives "A:
    // x|-|y".
    QStringList lines;
    for (QAction *top : frame.menuBar()->actions()) {
        if (!top->menu()) {
            lines << top->text();
            continue;
        }
        QStringList items;
        for (QAction *item : top->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        lines << top->menu()->title() + QStringLiteral(": ") + items.join(u'|');
    }
    return lines;
}

// Every caption that the frame must hold an action for, whether served or waiting. The test checks
// each entry through commandAction, so the order here does not matter.
QStringList allCommands()
{
    return {
        QStringLiteral("会员类别"),
        QStringLiteral("会员信息"),
        QStringLiteral("会员充值"),
        QStringLiteral("会员续卡"),
        QStringLiteral("会员消费"),
        QStringLiteral("计时消费"),
        QStringLiteral("积分兑换"),
        QStringLiteral("商品服务信息"),
        QStringLiteral("员工信息"),
        QStringLiteral("门店信息"),
        QStringLiteral("进货单"),
        QStringLiteral("退货单"),
        QStringLiteral("服务中心"),
        QStringLiteral("短信模板"),
        QStringLiteral("通讯录"),
        QStringLiteral("发送短信"),
        QStringLiteral("微信平台"),
        QStringLiteral("会员操作流水"),
        QStringLiteral("会员操作流水"),
        QStringLiteral("会员财务状况"),
        QStringLiteral("会员消费状况"),
        QStringLiteral("会员积分状况"),
        QStringLiteral("库存状况"),
        QStringLiteral("更换操作员"),
        QStringLiteral("权限设置"),
        QStringLiteral("修改密码"),
        QStringLiteral("系统初始化"),
        QStringLiteral("恢复默认配置"),
        QStringLiteral("小票配置"),
        QStringLiteral("库存状况"),
        QStringLiteral("导入2.0会员"),
        QStringLiteral("退出系统"),
        QStringLiteral("青禾坊会员云签本2.0"),
        QStringLiteral("版本升级"),
        QStringLiteral("访问官网"),
    };
}

// What the shell serves now; every other command waits for its window.
QStringList availableCommands()
{
    // An action is expected to be enabled exactly when its caption is found here, compared by
    // exact text. Any caption in allCommands but missing here must be disabled and inert.
    return {
        QStringLiteral("微信平台"),
        QStringLiteral("更换操作员"),
        QStringLiteral("权限设置"),
        QStringLiteral("修改密码"),
        QStringLiteral("员工信息"),
        QStringLiteral("门店信息"),
        QStringLiteral("会员类别"),
        QStringLiteral("会员信息"),
        QStringLiteral("商品服务信息"),
        QStringLiteral("会员续卡"),
        QStringLiteral("会员充值"),
        QStringLiteral("会员消费"),
        QStringLiteral("积分兑换"),
        QStringLiteral("计时消费"),
        QStringLiteral("发送短信"),
        QStringLiteral("进货单"),
        QStringLiteral("退货单"),
        QStringLiteral("小票配置"),
        QStringLiteral("会员操作流水"),
        QStringLiteral("会员财务状况"),
        QStringLiteral("会员消费状况"),
        QStringLiteral("会员积分状况"),
        QStringLiteral("库存状况"),
        QStringLiteral("服务中心"),
        QStringLiteral("短信模板"),
        QStringLiteral("通讯录"),
        QStringLiteral("导入2.0会员"),
        QStringLiteral("系统初始化"),
        QStringLiteral("恢复默认配置"),
        QStringLiteral("退出系统"),
        QStringLiteral("青禾坊会员云签本2.0"),
        QStringLiteral("版本升级"),
        QStringLiteral("访问官网"),
    };
}

// The organisation and application pair under which the frame's state is looked for. Test mode,
// enabled in initTestCase, keeps this file in the test location, and init clears it before every
// slot.
QSettings settingsFile()
{
    return QSettings(QStringLiteral("BCGP AppWizard-Generated Applications"),
                     QStringLiteral("tavelro"));
}

// Where each child window stands against the work area: "" when it fills it, else its name and
// geometry.
QStringList misplacedChildren(const CMainFrame &frame)
{
    // Compared with the viewport's rect, not with the area's own geometry, because that is the
    // space a maximised child takes.
    QStringList out;
    const QRect area = frame.mdiArea()->viewport()->rect();
    for (QMdiSubWindow *w : frame.mdiArea()->subWindowList()) {
        // A child passes only when it is maximised and its geometry equals the area exactly. A
        // window of 800x500 in a 1000x600 area reads "X at 0,0 800x500 of 1000x600".
        if (w->geometry() != area || !w->isMaximized())
            out << QStringLiteral("%1 at %2,%3 %4x%5 of %6x%7")
                       .arg(w->windowTitle())
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(area.width())
                       .arg(area.height());
    }
    return out;
}

// Recognises a home page by its widget type, not by its title, so a second page opened with Ctrl+N
// is counted too.
QList<QMdiSubWindow *> homePages(const CMainFrame &frame)
{
    QList<QMdiSubWindow *> out;
    for (QMdiSubWindow *w : frame.mdiArea()->subWindowList()) {
        if (qobject_cast<CDaohangView *>(w->widget()))
            out << w;
    }
    return out;
}

// These level texts go into the operator's jibie column, into the login dialog's level choice and
// into the session, and the data rows compare with them by value.
const QString Administrator = QStringLiteral("系统管理员");
const QString Ordinary = QStringLiteral("一般用户");

// The main window of a shop whose administrator is logged in and opens windows there, and who
// may hand over to an ordinary operator ("0001", password "1234") or another administrator
// ("boss", password "boss"). The account grants ordinary operators nothing until a test does.
struct HandOver : test::Shop
{
    // The order matters: operators are inserted, every right of the account is zeroed, the session
    // is filled as the administrator, and only then is the frame built. This way the frame and
    // every window opened later see that administrator.
    explicit HandOver(db::Backend backend)
        : Shop(backend)
    {
        addOperator(u"0001"_s, Ordinary, u"1234"_s);
        addOperator(u"boss"_s, Administrator, u"boss"_s);
        // After this, a test's own setRight is the only grant an ordinary operator holds.
        conn.ExecuteSql(db::Sql("update hy_quan set quan=0 where userid=?", { userid }));
        Session &session = theApp.m_session;
        session.setUserid(userid);
        session.setStoreId(did);
        session.setWorkstation(service.xuhao);
        session.setOperator({ service.adminYgid, service.adminNumber, Administrator });
        // Registered as theApp's main window before any window opens, for the calls that reach the
        // frame through theApp.
        frame.reset(createMainFrame());
        theApp.m_pMainWnd = frame.get();
        // The first child right after construction is taken as the home page. If none existed,
        // value(0) is null and openWindows simply leaves "home" out.
        windows.insert(QStringLiteral("home"), frame->mdiArea()->subWindowList().value(0));
    }
    // The frame is destroyed while theApp still holds the session it was built against. Reset then
    // clears the application for the next slot.
    ~HandOver() override
    {
        frame.reset();
        theApp.Reset();
    }

    void addOperator(const QString &number, const QString &level, const QString &password)
    {
        // The password is stored as its CMd5::HexDigest, never in clear. The number also serves as
        // the operator's name.
        conn.Insert(u"hy_yuangong"_s,
                    { { "userid", userid },
                      { "bianhao", number },
                      { "ming", number },
                      { "mima", CMd5::HexDigest(password) },
                      { "did", did },
                      { "jibie", level } });
    }

    // Opens a window as `how` does and knows it by the name.
    void open(const QString &name, const std::function<void()> &how)
    {
        // Counting children before and after means a call that opens nothing, or more than one
        // window, fails here.
        const int before = frame->mdiArea()->subWindowList().size();
        how();
        QCOMPARE(frame->mdiArea()->subWindowList().size(), before + 1);
        // The newest window is the last in subWindowList, because that list defaults to creation
        // order.
        windows.insert(name, frame->mdiArea()->subWindowList().last());
    }

    // 更换操作员, logging in with the level, number and password; with no level the operator
    // cancels the login.
    void changeOperator(const QString &level, const QString &number, const QString &password)
    {
        // Whatever dialog runs next is answered by this script. A foreign dialog, an empty level
        // or a failed initialise is rejected, which stands for the operator cancelling the login.
        seams.scriptDialog([=](QDialog *d) {
            auto *login = qobject_cast<CDengluDlg *>(d);
            if (!login || level.isEmpty() || !login->initialise())
                return int(QDialog::Rejected);
            login->m_cmbJibie->setCurrentText(level);
            login->m_editBianhao->setText(number);
            login->m_editMima->setText(password);
            // OnOK checks the entered operator, and result() then reports whether the dialog
            // accepted or rejected that login.
            login->OnOK();
            return login->result();
        });
        // runCommand must report the command as handled even when the login is cancelled or
        // refused.
        QVERIFY(frame->runCommand(u"更换操作员"));
    }

    // The named windows still open, once the closed ones went.
    QStringList openWindows() const
    {
        // Flushes pending deleteLater calls so that closed windows are really destroyed and their
        // QPointers read null. A window that is hidden but not yet deleted also counts as closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList open;
        // QMap iterates in key order, so the result is sorted. That is why every expected list in
        // the data rows is written alphabetically.
        for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
            if (it.value() && !it.value()->isHidden())
                open << it.key();
        }
        return open;
    }

    // Records the messages, dialogs and browser opens the shell produces, and scripts their
    // answers.
    test::Seams seams;
    std::unique_ptr<CMainFrame> frame;
    // Guarded pointers, so a window the frame deletes reads null here instead of dangling.
    QMap<QString, QPointer<QMdiSubWindow>> windows;
};

} // namespace

// Before every slot, init clears the stored settings and resets theApp, so no frame inherits
// another slot's layout, look or operator.
class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Settings go to the test's own place, before anything reads them.
        QStandardPaths::setTestModeEnabled(true);
        // The menu, tool bar and home page are what the subsystems registered.
        tavelro::shell::registerWindows(theApp.m_session);
    }

    void init()
    {
        auto s = settingsFile();
        // Clearing the file first means each frame starts as a first run unless the slot itself
        // writes something.
        s.clear();
        theApp.Reset();
    }

    void theMenuAndToolBarFollowTheProgramsMenu()
    {
        auto frame = makeFrame();
        // The comparison covers order, separators and the one bar item that has no popup. A
        // missing or extra entry fails the whole list.
        const QStringList expected {
            QStringLiteral(
                "会员管理: 会员类别|会员信息|会员充值|会员续卡|会员消费|计时消费|积分兑换"),
            QStringLiteral("基本信息: 商品服务信息|员工信息|门店信息"),
            QStringLiteral("商品进退货: 进货单|退货单"),
            QStringLiteral("短信平台: 服务中心|短信模板|通讯录|发送短信"),
            QStringLiteral("微信平台"),
            QStringLiteral(
                "数据查询: 会员操作流水|会员财务状况|会员消费状况|会员积分状况|-|库存状况"),
            QStringLiteral(
                "系统管理: 更换操作员|权限设置|修改密码|系统初始化|恢复默认配置|-|小票配置|-|"
                "导入2.0会员|退出系统"),
            QStringLiteral("帮助(&H): 青禾坊会员云签本2.0|版本升级|访问官网"),
        };
        QCOMPARE(menuLines(*frame), expected);

        // Exactly one tool bar is expected. Each button is written as text/iconText because the
        // two may differ, as with 服务中心 showing 短信平台.
        const auto bars = frame->findChildren<QToolBar *>();
        QCOMPARE(bars.size(), 1);
        QStringList buttons;
        for (QAction *a : bars.first()->actions())
            buttons << a->text() + u'/' + a->iconText();
        QCOMPARE(buttons,
                 (QStringList {
                     QStringLiteral("会员信息/会员信息"),
                     QStringLiteral("会员消费/会员消费"),
                     QStringLiteral("会员充值/会员充值"),
                     QStringLiteral("会员续卡/会员续卡"),
                     QStringLiteral("服务中心/短信平台"),
                     QStringLiteral("发送短信/发送短信"),
                     QStringLiteral("会员操作流水/操作流水"),
                     QStringLiteral("退出系统/退出系统"),
                 }));
        QCOMPARE(frame->windowTitle(), QStringLiteral("青禾坊会员云签本2.0"));
    }

    void commandsWaitingForTheirWindowsAreDisabledAndDoNothing()
    {
        test::Seams seams;
        auto frame = makeFrame();
        // The baseline already includes the home page, so any window a waiting command opened
        // would show in the final count.
        const int children = frame->mdiArea()->subWindowList().size();
        for (const QString &caption : allCommands()) {
            QAction *action = frame->commandAction(caption);
            QVERIFY2(action, qPrintable(caption));
            const bool available = availableCommands().contains(caption);
            QVERIFY2(action->isEnabled() == available, qPrintable(caption));
            if (!available) {
                // A waiting command is refused by runCommand, and triggering its action as a click
                // would must stay just as silent.
                QVERIFY(!frame->runCommand(caption));
                action->trigger();
            }
        }
        // No message, dialog, browser open or new child may follow from any waiting command.
        QVERIFY(seams.messages.isEmpty());
        QVERIFY(seams.dialogsRun.isEmpty());
        QVERIFY(seams.opened.isEmpty());
        QCOMPARE(frame->mdiArea()->subWindowList().size(), children);
    }

    void theHomePageCannotBeClosedOtherWindowsCan()
    {
        test::Seams seams;
        auto frame = makeFrame();
        // The frame is shown so that it can become the active window; the Ctrl+N shortcut is
        // delivered only to an active window.
        frame->show();
        QCOMPARE(homePages(*frame).size(), 1);

        // A second home page (Ctrl+N) is just as permanent.
        QApplication::setActiveWindow(frame.get());
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
        const auto homes = homePages(*frame);
        QCOMPARE(homes.size(), 2);
        for (QMdiSubWindow *home : homes) {
            QCOMPARE(home->windowTitle(), QStringLiteral("系统导航"));
            // Each refusal shows its own message, so two pages give two identical texts.
            QVERIFY(!home->close());
        }
        QCOMPARE(seams.texts(), QStringList(2, QStringLiteral("对不起,您不能关闭导航窗口!")));
        QCOMPARE(seams.messages.first().caption, QStringLiteral("提示信息"));
        QCOMPARE(homePages(*frame).size(), 2);

        // A list window opens maximised, one more each time, and closes without a question.
        QPointer<CChildFrame> list = frame->openChildView(new QWidget);
        QPointer<CChildFrame> again = frame->openChildView(new QWidget);
        QVERIFY(list != again);
        QCOMPARE(frame->mdiArea()->activeSubWindow(), again.data());
        // A widget with no title of its own leaves the child named with the program title.
        QCOMPARE(list->windowTitle(), platform::ProgramTitle);
        QVERIFY(list->isMaximized());
        QVERIFY(!(list->windowFlags() & Qt::WindowSystemMenuHint));
        // Asking for the normal size is undone. QTRY_VERIFY waits until the frame maximises the
        // child again.
        list->showNormal();
        QTRY_VERIFY(list->isMaximized());
        seams.messages.clear();
        QVERIFY(list->close());
        // The close is deferred, so the pointer goes null only once the event loop deletes the
        // window.
        QTRY_VERIFY(list.isNull());
        QVERIFY(seams.messages.isEmpty());
        // Three children remain: the two home pages and the second list.
        QCOMPARE(frame->mdiArea()->subWindowList().size(), 3);

        // A view is known by its own name from the start: the movement view asks its period
        // before it fills and titles its window.
        auto *titled = new QWidget;
        titled->setWindowTitle(QStringLiteral("库存变动明细"));
        // The child takes the widget's title as soon as it opens, not on a later update.
        QCOMPARE(frame->openChildView(titled)->windowTitle(), QStringLiteral("库存变动明细"));
    }

    // Steps: "员工信息" or "门店信息" opens that list, "tab N" clicks the N-th tab, "close" closes
    // the active window with its "×", "tabclose N" with the tab's own button, "resize W H"
    // resizes the main window, "normal" asks the active window for its normal size.
    void childWindowsKeepFillingTheWorkArea_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Tabs follow creation order, and tab 0 is always the home page.
        QTest::newRow("open and close")
            << QStringList { QStringLiteral("员工信息"), QStringLiteral("close") };
        QTest::newRow("click between two lists")
            << QStringList { QStringLiteral("员工信息"), QStringLiteral("门店信息"),
                             QStringLiteral("tab 1"),    QStringLiteral("tab 2"),
                             QStringLiteral("tab 0"),    QStringLiteral("tab 1") };
        QTest::newRow("close by the tab, then reopen")
            << QStringList { QStringLiteral("员工信息"),   QStringLiteral("门店信息"),
                             QStringLiteral("tabclose 1"), QStringLiteral("tab 0"),
                             QStringLiteral("员工信息"),   QStringLiteral("tab 1"),
                             QStringLiteral("close") };
        // "tabclose 1" here closes 门店信息, which lies behind the active 员工信息. Reopening it puts it
        // at index 2.
        QTest::newRow("close the one behind")
            << QStringList { QStringLiteral("门店信息"),   QStringLiteral("员工信息"),
                             QStringLiteral("tabclose 1"), QStringLiteral("门店信息"),
                             QStringLiteral("tab 0"),      QStringLiteral("tab 2") };
        QTest::newRow("the main window resized") << QStringList { QStringLiteral("员工信息"),
                                                                  QStringLiteral("resize 800 600"),
                                                                  QStringLiteral("门店信息"),
                                                                  QStringLiteral("normal"),
                                                                  QStringLiteral("tab 1"),
                                                                  QStringLiteral("normal"),
                                                                  QStringLiteral("resize 1100 800"),
                                                                  QStringLiteral("close"),
                                                                  QStringLiteral("tab 1") };
    }

    void childWindowsKeepFillingTheWorkArea()
    {
        QFETCH(QStringList, steps);
        // A SQLite service gives the lists real data. The administrator level lets both lists open
        // whatever rights the account holds.
        test::TestService service(db::Backend::Sqlite);
        theApp.m_strUserid = QString::number(service.userid);
        theApp.m_strJibie = QStringLiteral("系统管理员");
        test::Seams seams;
        auto frame = makeFrame();
        theApp.m_pMainWnd = frame.get();
        // The frame is sized before it is shown, so the first check below runs against a known
        // work area.
        frame->resize(1024, 768);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        // The work area's own tab bar; the steps drive it by index.
        QTabBar *tabs = frame->mdiArea()->findChild<QTabBar *>();
        QVERIFY(tabs);
        // Before any step, the home page alone must already fill the area.
        QVERIFY(misplacedChildren(*frame).isEmpty());

        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            // A step with no second word gives an empty string, so n is 0.
            const int n = words.value(1).toInt();
            // "close" and "normal" match the whole step; the other keywords match the first word.
            // Anything else is run as a command caption.
            if (step == QStringLiteral("close")) {
                QPointer<QMdiSubWindow> active = frame->mdiArea()->activeSubWindow();
                auto *list = active ? active->findChild<ui::ListWindow *>() : nullptr;
                QVERIFY2(list, qPrintable(step));
                // Clicks the list's own close button, not the subwindow's title-bar control.
                QTest::mouseClick(list->m_btnClose, Qt::LeftButton);
                QTRY_VERIFY(active.isNull());
            } else if (words.first() == QStringLiteral("tabclose")) {
                // The n-th child in creation order is the window behind tab n.
                QPointer<QMdiSubWindow> closing = frame->mdiArea()->subWindowList().value(n);
                QVERIFY2(closing, qPrintable(step));
                // The signal is emitted directly, as the tab's close button would emit it.
                emit tabs->tabCloseRequested(n);
                QTRY_VERIFY(closing.isNull());
            } else if (step == QStringLiteral("normal")) {
                // Nothing is checked here. The placement check below must find the child filling
                // the area again.
                frame->mdiArea()->activeSubWindow()->showNormal();
            } else if (words.first() == QStringLiteral("resize")) {
                const QSize size(n, words.value(2).toInt());
                frame->resize(size);
                // QTRY_COMPARE because the window system may apply the new size after the call
                // returns.
                QTRY_COMPARE(frame->size(), size);
            } else if (words.first() == QStringLiteral("tab")) {
                // Clicking the centre of tab n must make it current.
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(n).center());
                QCOMPARE(tabs->currentIndex(), n);
            } else {
                QVERIFY(frame->runCommand(step));
            }
            QVERIFY(seams.messages.isEmpty());
            // QTRY_VERIFY2 evaluates again until the children settle. The failure text lists the
            // children that are still misplaced.
            QTRY_VERIFY2(
                misplacedChildren(*frame).isEmpty(),
                qPrintable(step + QStringLiteral(": ") + misplacedChildren(*frame).join(u"; ")));
            // The list itself fills its window, so its grid has the room too.
            if (QMdiSubWindow *active = frame->mdiArea()->activeSubWindow())
                QCOMPARE(active->widget()->size(), active->contentsRect().size());
        }
        // Clears the userid and level set above, so the next row starts from a reset application.
        theApp.Reset();
    }

    void closingAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("no keeps the window") << int(platform::IdNo) << false;
        QTest::newRow("yes closes it") << int(platform::IdYes) << true;
    }

    void closingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        test::Seams seams;
        // A fixed clock makes the time pane predictable after a No.
        seams.fixClock(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7)));
        auto frame = makeFrame();
        frame->show();
        // The scripted reply goes to the exit question that close() raises.
        seams.answer(answer);
        // close() returns whether the window accepted the close, so No must give false.
        QCOMPARE(frame->close(), closes);
        QCOMPARE(seams.texts(), QStringList { QStringLiteral("确定要退出系统吗?") });
        QCOMPARE(seams.messages.first().caption, QStringLiteral("询问信息"));
        QCOMPARE(frame->isVisible(), !closes);
        // The home page is still there afterwards; even a confirmed close leaves the object alive
        // until the unique_ptr deletes it.
        QCOMPARE(homePages(*frame).size(), 1);
        // No please-wait box may stay visible after either answer.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible() || !qobject_cast<CWaitDlg *>(w));
        // The layout is kept only by a confirmed close; the clock runs on after No.
        QCOMPARE(settingsFile().contains(QStringLiteral("Settings/MainFrameState")), closes);
        if (!closes)
            QTRY_COMPARE(frame->PaneText(1), QStringLiteral("09:08:07"));
    }

    void theLayoutOfTheLastRunComesBack()
    {
        test::Seams seams;
        {
            // The inner scope destroys the first frame before the second one reads the stored
            // state.
            auto frame = makeFrame();
            frame->show();
            frame->findChild<QToolBar *>()->setVisible(false);
            // This confirmed close writes the layout with the tool bar hidden.
            QVERIFY(frame->close());
        }
        auto frame = makeFrame();
        frame->show();
        // The second frame must restore the hidden tool bar from the stored state.
        QVERIFY(!frame->findChild<QToolBar *>()->isVisible());
    }

    void exitSystemEndsAtOnceWithoutAsking()
    {
        test::Seams seams;
        auto frame = makeFrame();
        frame->show();
        // The exit is raised as platform::ProcessExit, so the process survives and the code can be
        // checked.
        QVERIFY_THROWS_EXCEPTION(platform::ProcessExit, frame->runCommand(u"退出系统"));
        // A single exit with code 0, with no question and no stored layout, unlike a close through
        // the window.
        QCOMPARE(seams.exits, QList<int> { 0 });
        QVERIFY(seams.messages.isEmpty());
        QVERIFY(!settingsFile().contains(QStringLiteral("Settings/MainFrameState")));
    }

    void theStatusBarShowsDateClockAndOperator()
    {
        test::Seams seams;
        seams.fixClock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)));
        auto frame = makeFrame();
        // The date is written with 年, 月 and 日. The time pane starts as 00：00：00 with full-width
        // colons until the first tick, and the two name panes are filled with spaces: 22 after the
        // label and 29 in pane 3.
        QCOMPARE(frame->PaneText(0), QStringLiteral("2024年03月05日"));
        QCOMPARE(frame->PaneText(1), QStringLiteral("00：00：00"));
        QCOMPARE(frame->PaneText(2), QStringLiteral("登陆用户名:") + QString(22, u' '));
        QCOMPARE(frame->PaneText(3), QString(29, u' '));
        // The first tick writes the fixed time with ASCII colons.
        QTRY_COMPARE(frame->PaneText(1), QStringLiteral("23:59:58"));

        // Past midnight the clock moves on and the date stays that of the start.
        seams.fixClock(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
        QTRY_COMPARE(frame->PaneText(1), QStringLiteral("00:00:01"));
        QCOMPARE(frame->PaneText(0), QStringLiteral("2024年03月05日"));

        // ShowOperatorStatus writes to the pane of theApp's main window, so the frame is
        // registered first.
        theApp.m_pMainWnd = frame.get();
        theApp.m_strBianhao = QStringLiteral("007");
        theApp.ShowOperatorStatus();
        QCOMPARE(frame->PaneText(2), QStringLiteral("员工编号:007"));

        // A login that only writes the session shows in the pane all the same.
        Operator next;
        next.bianhao = QStringLiteral("008");
        // Only the session changes here. QTRY_COMPARE waits for the pane to follow it.
        theApp.m_session.setOperator(next);
        QTRY_COMPARE(frame->PaneText(2), QStringLiteral("员工编号:008"));
    }

    void theVisualStyleIsKeptBetweenRuns()
    {
        // The palette's Window colour stands as the observable trace of each look.
        const auto windowColour = [] { return QApplication::palette().color(QPalette::Window); };
        const auto storedLook
            = [] { return settingsFile().value(QStringLiteral("Settings/ApplicationLook")); };

        // A first run takes the 2007 blue look and writes it down.
        auto first = makeFrame();
        // A run with no stored look takes 32838 and also stores it at once.
        QCOMPARE(first->appLook(), 32838u);
        QCOMPARE(storedLook().toUInt(), 32838u);
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        const QColor blue = windowColour();

        // Silver and aqua are different looks, and each is what the next run starts with.
        first->OnApplicationLook(32840);
        const QColor silver = windowColour();
        first->OnApplicationLook(32841);
        const QColor aqua = windowColour();
        // The three looks must give three different colours, or the checks below could not tell
        // them apart.
        QVERIFY(silver != aqua && silver != blue && aqua != blue);
        first->OnApplicationLook(32840);
        // The palette is reset after the first frame is gone, so the second frame must apply the
        // stored look itself. Without the reset, silver would linger from the first frame and the
        // check would show nothing.
        first.reset();
        QApplication::setPalette(QPalette());
        auto second = makeFrame();
        QCOMPARE(second->appLook(), 32840u);
        QCOMPARE(windowColour(), silver);

        // An unknown look changes nothing but is written back as it is.
        second->OnApplicationLook(5);
        QCOMPARE(windowColour(), silver);
        QCOMPARE(storedLook().toUInt(), 5u);
        second.reset();
        // The next frame reports 5 and keeps the colour left from before.
        QCOMPARE(makeFrame()->appLook(), 5u);
        QCOMPARE(windowColour(), silver);
    }

    void servicePagesOpenInTheBrowser_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("url");
        // The account's userid appears in the query of the WeChat page; the home site is the bare
        // base URL.
        QTest::newRow("WeChat platform")
            << QStringLiteral("微信平台")
            << QStringLiteral("http://shop.example:52221/from_yqb.asp?userid=42");
        QTest::newRow("home site")
            << QStringLiteral("访问官网") << QStringLiteral("http://shop.example:52221/");
    }

    void servicePagesOpenInTheBrowser()
    {
        QFETCH(QString, caption);
        QFETCH(QString, url);
        test::Seams seams;
        // The base URL is overridden so that the expected address is fixed.
        platform::setServiceBaseUrlOverride(QUrl(QStringLiteral("http://shop.example:52221")));
        theApp.m_strUserid = QStringLiteral("42");
        auto frame = makeFrame();
        QVERIFY(frame->runCommand(caption));
        // The override is cleared before the comparisons. A failing QCOMPARE returns early, and
        // the override must not leak into later slots.
        platform::setServiceBaseUrlOverride({});
        // Exactly one browser open, with the full address.
        QCOMPARE(seams.opened.size(), 1);
        QCOMPARE(seams.opened.first().url.toString(), url);
    }

    void theAboutBoxNamesTheProgram()
    {
        test::Seams seams;
        QString title;
        QString okText;
        // The script records the title and button text. A dialog that is not CAboutDlg leaves
        // okText empty, so the comparison fails instead of dereferencing null.
        seams.scriptDialog([&](QDialog *d) {
            auto *about = qobject_cast<CAboutDlg *>(d);
            title = d->windowTitle();
            okText = about ? about->m_btnOk->text() : QString();
            return int(QDialog::Accepted);
        });
        auto frame = makeFrame();
        QVERIFY(frame->runCommand(u"青禾坊会员云签本2.0"));
        QCOMPARE(seams.dialogsRun.size(), 1);
        QCOMPARE(title, QStringLiteral("关于青禾坊云签本"));
        QCOMPARE(okText, QStringLiteral("确定"));
    }

    // A command guarded by a right nobody registered would refuse every ordinary operator.
    void everyGuardedCommandNamesARegisteredRight()
    {
        // registerEngine runs before the scan. Each command with a non-empty right is then checked
        // against rights::isRegistered.
        tavelro::registerEngine();
        int guarded = 0;
        for (const ui::Command &command : ui::commands()) {
            if (command.right.isEmpty())
                continue;
            ++guarded;
            QVERIFY2(rights::isRegistered(command.right), qPrintable(command.caption));
        }
        // At least one guarded command must exist, or the loop above would prove nothing.
        QVERIFY(guarded > 0);
    }

    void aGuardedCommandAsksForTheOperatorsRight_data()
    {
        QTest::addColumn<db::Backend>("backend");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("quan");
        QTest::addColumn<bool>("opens");
        // Each case runs on both backends. skipRowWithoutServer lets a row be skipped when the
        // backend's server is missing.
        const std::pair<const char *, db::Backend> backends[] {
            { "sqlite", db::Backend::Sqlite }, { "postgresql", db::Backend::Postgres }
        };
        for (const auto &[name, backend] : backends) {
            // An administrator opens the command even with quan 0. An ordinary operator opens it
            // only with quan 1.
            QTest::addRow("%s: administrator without the right", name)
                << backend << QStringLiteral("系统管理员") << 0 << true;
            QTest::addRow("%s: ordinary operator with the right", name)
                << backend << QStringLiteral("一般用户") << 1 << true;
            QTest::addRow("%s: ordinary operator without it", name)
                << backend << QStringLiteral("一般用户") << 0 << false;
        }
    }

    void aGuardedCommandAsksForTheOperatorsRight()
    {
        QFETCH(db::Backend, backend);
        QFETCH(QString, level);
        QFETCH(int, quan);
        QFETCH(bool, opens);
        if (test::skipRowWithoutServer(backend))
            return;
        test::TestService service(backend);
        db::CAdoConn conn;
        // Sets this account's right for 更换操作员 to the row's quan.
        conn.ExecuteSql(db::Sql("update hy_quan set quan=? where ming=? and userid=?",
                                { quan, QStringLiteral("更换操作员"), service.userid }));
        theApp.m_strUserid = QString::number(service.userid);
        theApp.m_strJibie = level;
        theApp.m_strBianhao = service.adminNumber;

        test::Seams seams;
        bool loginRan = false;
        // Any dialog is rejected, so the change goes no further. loginRan records whether it was
        // the login dialog.
        seams.scriptDialog([&](QDialog *d) {
            loginRan = qobject_cast<CDengluDlg *>(d) != nullptr;
            return int(QDialog::Rejected);
        });
        auto frame = makeFrame();
        // runCommand reports the command as handled even when it is refused.
        QVERIFY(frame->runCommand(u"更换操作员"));
        QCOMPARE(seams.dialogsRun.size(), opens ? 1 : 0);
        if (opens) {
            QVERIFY(loginRan);
            QVERIFY(seams.messages.isEmpty());
        } else {
            // A refusal shows one message, with no parent window.
            QCOMPARE(seams.texts(), QStringList { QStringLiteral("对不起,您没有此权限!") });
            QCOMPARE(seams.messages.first().caption, QStringLiteral("提示信息"));
            QCOMPARE(seams.messages.first().parent, nullptr);
        }
        // Clears the userid, level and number set above.
        theApp.Reset();
    }

    // A right is asked when a window opens, so a window the administrator left open would serve
    // whoever takes over the till. The new operator keeps the windows he could open himself,
    // those opened from another window included, and every window that needs no right.
    void anotherOperatorKeepsOnlyTheWindowsHeMayOpen_data()
    {
        QTest::addColumn<db::Backend>("backend");
        QTest::addColumn<QString>("level"); // empty: the login is cancelled
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<bool>("rightsUnreadable");
        QTest::addColumn<QStringList>("staying");
        // Every named window, in key order, which is what openWindows returns when nothing closes.
        const QStringList all { u"card journal"_s, u"employees"_s,      u"finances"_s,
                                u"home"_s,         u"journal"_s,        u"points details"_s,
                                u"stock movements"_s };
        // The windows that need no right, kept by any operator.
        const QStringList free { u"employees"_s, u"home"_s };
        const std::pair<const char *, db::Backend> backends[] {
            { "sqlite", db::Backend::Sqlite }, { "postgresql", db::Backend::Postgres }
        };
        for (const auto &[name, backend] : backends) {
            QTest::addRow("%s: ordinary, without these rights", name)
                << backend << Ordinary << u"0001"_s << QStringList() << false << free;
            // The journal right keeps the card journal too, since it opens from the journal.
            QTest::addRow("%s: ordinary, with the journal", name)
                << backend << Ordinary << u"0001"_s << QStringList { u"会员操作流水"_s } << false
                << QStringList { u"card journal"_s, u"employees"_s, u"home"_s, u"journal"_s };
            // The finance report asks for 会员充值 too when it opens.
            QTest::addRow("%s: ordinary, with the finances alone", name)
                << backend << Ordinary << u"0001"_s << QStringList { u"会员财务状况"_s } << false
                << free;
            // The finance report stays only when both rights are granted.
            QTest::addRow("%s: ordinary, with the finances and recharging", name)
                << backend << Ordinary << u"0001"_s
                << QStringList { u"会员财务状况"_s, u"会员充值"_s } << false
                << QStringList { u"employees"_s, u"finances"_s, u"home"_s };
            QTest::addRow("%s: ordinary, with the stock", name)
                << backend << Ordinary << u"0001"_s << QStringList { u"库存状况"_s } << false
                << QStringList { u"employees"_s, u"home"_s, u"stock movements"_s };
            QTest::addRow("%s: ordinary, with the points report", name)
                << backend << Ordinary << u"0001"_s << QStringList { u"会员积分状况"_s } << false
                << QStringList { u"employees"_s, u"home"_s, u"points details"_s };
            QTest::addRow("%s: another administrator", name)
                << backend << Administrator << u"boss"_s << QStringList() << false << all;
            // A cancelled login changes no operator, so every window stays.
            QTest::addRow("%s: the change cancelled", name)
                << backend << QString() << QString() << QStringList() << false << all;
            // What the database cannot tell is not granted.
            QTest::addRow("%s: the rights cannot be read", name)
                << backend << Ordinary << u"0001"_s << QStringList { u"会员操作流水"_s } << true
                << free;
        }
    }

    void anotherOperatorKeepsOnlyTheWindowsHeMayOpen()
    {
        QFETCH(db::Backend, backend);
        QFETCH(QString, level);
        QFETCH(QString, number);
        QFETCH(QStringList, granted);
        QFETCH(bool, rightsUnreadable);
        QFETCH(QStringList, staying);
        if (test::skipRowWithoutServer(backend))
            return;
        HandOver f(backend);
        CMainFrame &frame = *f.frame;
        // All windows are opened while the administrator holds the session, so none is refused.
        f.open(u"journal"_s, [&] { QVERIFY(frame.runCommand(u"会员操作流水")); });
        f.open(u"finances"_s, [&] { QVERIFY(frame.runCommand(u"会员财务状况")); });
        f.open(u"employees"_s, [&] { QVERIFY(frame.runCommand(u"员工信息")); });
        // The details of the member reports and of the stock, as their windows open them.
        f.open(u"card journal"_s,
               [&] { reports::openLiushuiView(frame, u"M1"_s, QString(), &frame); });
        f.open(u"points details"_s, [&] { reports::openHyjifenMxView(frame, u"M1"_s); });
        // The goods id from addGoods picks the stock whose movements are shown.
        const qint64 rice = f.addGoods(u"大米"_s);
        f.open(u"stock movements"_s, [&] { goods::openKucunMxView(frame, rice, f.did, &frame); });
        QVERIFY(f.seams.messages.isEmpty());

        // Rights are granted only after the windows are open, so only the check at hand-over can
        // decide what stays.
        for (const QString &right : granted)
            f.setRight(right, 1);
        if (rightsUnreadable)
            f.breakWith(u"drop table hy_quan"_s);
        // The password must match the one the constructor stored for that operator.
        f.changeOperator(level, number, level == Administrator ? u"boss"_s : u"1234"_s);
        QCOMPARE(f.openWindows(), staying);
        QCOMPARE(f.seams.messages.size(), rightsUnreadable ? 1 : 0);
        if (!level.isEmpty()) {
            // The session holds the new operator's number after a completed login.
            QCOMPARE(theApp.m_session.op().bianhao, number);
            // The status bar names the new operator at once, not at the clock's next second.
            QCOMPARE(f.frame->PaneText(2), u"员工编号:"_s + number);
        }
    }

    // The operator changes while the journal's export still runs under its please-wait box,
    // which paints, and runs whatever was queued, as it opens: the window closes once the box is
    // gone, not from under the export, which ends as it began.
    void aBusyWindowClosesOnceItsWorkIsDone()
    {
        // The hand-over zeroes all rights, so the ordinary operator may not keep the journal.
        HandOver f(db::Backend::Sqlite);
        QVERIFY(f.frame->runCommand(u"会员操作流水"));
        QPointer<QMdiSubWindow> journal = f.frame->mdiArea()->subWindowList().last();
        auto *list = qobject_cast<ui::ListWindow *>(journal->widget());
        QVERIFY(list);
        bool exporting = true;
        bool goneWhileExporting = false;
        // The handler records whether the list was destroyed while the export was still running.
        connect(list, &QObject::destroyed, this, [&] { goneWhileExporting = exporting; });
        // The ordinary operator's ygid, read back from the row addOperator inserted.
        const qint64 ordinary
            = f.conn.GetRecordset(db::Sql("select ygid from hy_yuangong where bianhao=?",
                                          { u"0001"_s }))
                  .integer(u"ygid");
        // Queued, so it runs only when an event loop runs, which is inside the please-wait box
        // during exportExcel.
        QMetaObject::invokeMethod(
            this,
            [&] { theApp.m_session.setOperator({ ordinary, u"0001"_s, Ordinary }); },
            Qt::QueuedConnection);

        // The export returns the file's path and opens it once, which seams.opened records.
        const QString path = list->exportExcel();
        exporting = false;
        // The operator change did run during the export.
        QCOMPARE(theApp.m_session.op().bianhao, u"0001"_s);
        QVERIFY(!goneWhileExporting);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(f.seams.opened.size(), 1);
        // The journal is hidden at once but deleted later. QTRY_VERIFY waits for the deletion.
        QVERIFY(journal->isHidden());
        QTRY_VERIFY(journal.isNull());
    }
};

// QTEST_MAIN creates the QApplication that every frame and widget above needs.
QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
