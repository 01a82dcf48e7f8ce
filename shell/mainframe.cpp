#include "mainframe.h"
#include "aboutdlg.h"
#include "childframe.h"
#include "chushihuadlg.h"
#include "daohangview.h"
#include "systemreset.h"
#include "tavelroapp.h"
#include "tavelrodoc.h"

#include "accounts/windows/dengludlg.h"
#include "accounts/windows/mimadlg.h"
#include "accounts/windows/quanxiandlg.h"
#include "accounts/windows/rightchecks.h"
#include "accounts/windows/shangdianview.h"
#include "accounts/windows/yuangongview.h"
#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/platform/clock.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"
#include "foundation/platform/process.h"
#include "foundation/ui/icons.h"
#include "foundation/ui/waitdlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QUrl>

using namespace tavelro;

namespace {

using Handler = void (CMainFrame::*)();

// One row a menu command, in the menu's order. A command without a handler is not available yet
// and stays disabled; the subsystem that brings its window puts its handler here.
struct Command
{
    QStringView popup; // empty: an item of the menu bar itself
    QStringView caption;
    QStringView right; // tested before the handler when the operator is an ordinary one
    Handler handler;
    bool separatorBefore;
};

constexpr Command commands[] = {
    { u"会员管理", u"会员类别", {}, nullptr, false },
    { u"会员管理", u"会员信息", {}, nullptr, false },
    { u"会员管理", u"会员充值", {}, nullptr, false },
    { u"会员管理", u"会员续卡", {}, nullptr, false },
    { u"会员管理", u"会员消费", {}, nullptr, false },
    { u"会员管理", u"计时消费", u"计时消费", nullptr, false },
    { u"会员管理", u"积分兑换", {}, nullptr, false },
    { u"基本信息", u"商品服务信息", {}, nullptr, false },
    { u"基本信息", u"员工信息", {}, &CMainFrame::OnYuangongView, false },
    { u"基本信息", u"门店信息", {}, &CMainFrame::OnShangdianView, false },
    { u"商品进退货", u"进货单", {}, nullptr, false },
    { u"商品进退货", u"退货单", {}, nullptr, false },
    { u"短信平台", u"服务中心", {}, nullptr, false },
    { u"短信平台", u"短信模板", {}, nullptr, false },
    { u"短信平台", u"通讯录", {}, nullptr, false },
    { u"短信平台", u"发送短信", {}, nullptr, false },
    { {}, u"微信平台", {}, &CMainFrame::OnWeixin, false },
    { u"数据查询", u"会员操作流水", u"会员操作流水", nullptr, false },
    { u"数据查询", u"会员财务状况", u"会员财务状况", nullptr, false },
    { u"数据查询", u"会员消费状况", u"会员消费状况", nullptr, false },
    { u"数据查询", u"会员积分状况", u"会员积分状况", nullptr, false },
    { u"数据查询", u"库存状况", u"库存状况", nullptr, true },
    { u"系统管理", u"更换操作员", u"更换操作员", &CMainFrame::OnChangeOperator, false },
    { u"系统管理", u"权限设置", {}, &CMainFrame::OnQuanxian, false },
    { u"系统管理", u"修改密码", {}, &CMainFrame::OnMima, false },
    { u"系统管理", u"系统初始化", {}, &CMainFrame::OnChushihua, false },
    { u"系统管理", u"恢复默认配置", {}, &CMainFrame::OnRestoreDefaults, false },
    { u"系统管理", u"小票配置", {}, nullptr, true },
    { u"系统管理", u"导入2.0会员", {}, nullptr, true },
    { u"系统管理", u"退出系统", {}, &CMainFrame::OnExitSystem, false },
    { u"帮助(&H)", u"青禾坊会员云签本2.0", {}, &CMainFrame::OnAppAbout, false },
    { u"帮助(&H)", u"版本升级", {}, &CMainFrame::OnCheckUpgrade, false },
    { u"帮助(&H)", u"访问官网", {}, &CMainFrame::OnVisitSite, false },
};

// The tool bar's buttons: commands of the menu, some under a shorter label.
struct ToolButton
{
    QStringView caption;
    QStringView label;
};

constexpr ToolButton toolButtons[] = {
    { u"会员信息", u"会员信息" },     { u"会员消费", u"会员消费" }, { u"会员充值", u"会员充值" },
    { u"会员续卡", u"会员续卡" },     { u"服务中心", u"短信平台" }, { u"发送短信", u"发送短信" },
    { u"会员操作流水", u"操作流水" }, { u"退出系统", u"退出系统" },
};

int commandIndex(QStringView caption)
{
    for (int i = 0; i < int(std::size(commands)); ++i) {
        if (commands[i].caption == caption)
            return i;
    }
    return -1;
}

// The visual styles the operator's choice is kept as. Each maps onto Fusion with a palette close
// to the look's colours.
struct Look
{
    unsigned id;
    QRgb button;
    QRgb window;
    QRgb highlight;
    QRgb highlightedText;
};

constexpr unsigned DefaultLook = 32838;

constexpr Look looks[] = {
    { 32833, 0xd4d0c8, 0xd4d0c8, 0x0a246a, 0xffffff }, // Office 2000
    { 32834, 0xe8e6dc, 0xf0efe8, 0xb6bdd2, 0x000000 }, // Office XP
    { 32835, 0xc4dbf9, 0xe3effe, 0xfec777, 0x000000 }, // Office 2003
    { 32836, 0xece9d8, 0xece9d8, 0x316ac5, 0xffffff }, // Windows XP
    { 32837, 0xf5f4ee, 0xeeede5, 0xc1d2ee, 0x000000 }, // VS 2005
    { 32838, 0xd6e7fc, 0xbfdbff, 0xffe08c, 0x000000 }, // Office 2007 blue
    { 32839, 0x6a6a6a, 0x535353, 0xffd56a, 0x000000 }, // Office 2007 black
    { 32840, 0xe6e9ef, 0xd0d4dd, 0xffd56a, 0x000000 }, // Office 2007 silver
    { 32841, 0xdde8f1, 0xc9d9e6, 0xffd56a, 0x000000 }, // Office 2007 aqua
    { 32842, 0xf5f7fb, 0xe9ecf5, 0x3399ff, 0xffffff }, // VS 2008
};

const Look *findLook(unsigned id)
{
    for (const Look &look : looks) {
        if (look.id == id)
            return &look;
    }
    return nullptr;
}

void applyLook(const Look &look)
{
    if (QApplication::style()->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette { QColor(look.button), QColor(look.window) };
    palette.setColor(QPalette::Highlight, QColor(look.highlight));
    palette.setColor(QPalette::HighlightedText, QColor(look.highlightedText));
    QApplication::setPalette(palette);
}

const QString GeometryKey = QStringLiteral("MainFrameGeometry");
const QString StateKey = QStringLiteral("MainFrameState");
const QString LookKey = QStringLiteral("ApplicationLook");

} // namespace

CMainFrame::CMainFrame(QWidget *parent)
    : CMainFrameBase(parent)
{
    m_nAppLook = platform::setting(LookKey, DefaultLook).toUInt();
    setWindowTitle(QStringLiteral("青禾坊会员云签本2.0"));

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    // Every child stays maximised for good; the area would otherwise restore the window it leaves
    // to its normal size, and maximise the next one only when the one left was maximised.
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    setCentralWidget(m_mdiArea);

    OnApplicationLook(m_nAppLook);
    buildMenus();
    buildToolBar();
    buildStatusBar();

    auto *newHome = new QAction(this);
    newHome->setShortcut(QKeySequence::New);
    connect(newHome, &QAction::triggered, this, &CMainFrame::newHomePage);
    addAction(newHome);

    SetPaneText(0, platform::now().toString(u"yyyy年MM月dd日"));
    connect(&m_clock, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_clock.start(1000);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::buildMenus()
{
    QMenu *popup = nullptr;
    for (const Command &command : commands) {
        auto *action = new QAction(command.caption.toString(), this);
        // A menu bar shows an icon instead of the caption of an action of its own.
        if (!command.popup.isEmpty())
            action->setIcon(ui::commandIcon(action->text()));
        action->setEnabled(command.handler != nullptr);
        const QString caption = command.caption.toString();
        connect(action, &QAction::triggered, this, [this, caption] { runCommand(caption); });
        m_commandActions.append(action);

        if (command.popup.isEmpty()) {
            popup = nullptr;
            menuBar()->addAction(action);
            continue;
        }
        if (!popup || popup->title() != command.popup)
            popup = menuBar()->addMenu(command.popup.toString());
        if (command.separatorBefore)
            popup->addSeparator();
        popup->addAction(action);
    }
}

void CMainFrame::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("Standard"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButton &button : toolButtons) {
        QAction *action = commandAction(button.caption);
        action->setIconText(button.label.toString());
        bar->addAction(action);
    }
}

void CMainFrame::buildStatusBar()
{
    // Each pane is as wide as its first text.
    const QString initial[] = {
        QString(31, u' '),
        QStringLiteral("00：00：00"),
        QStringLiteral("登陆用户名:") + QString(22, u' '),
        QString(29, u' '),
    };
    for (const QString &text : initial) {
        auto *pane = new QLabel(text, this);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setMinimumWidth(pane->sizeHint().width());
        statusBar()->addWidget(pane);
        m_panes.append(pane);
    }
}

void CMainFrame::SetPaneText(int pane, const QString &text)
{
    if (pane < 0 || pane >= m_panes.size())
        return;
    m_panes[pane]->setText(text);
    if (m_panes[pane]->isVisible())
        m_panes[pane]->repaint();
}

QString CMainFrame::PaneText(int pane) const
{
    return pane >= 0 && pane < m_panes.size() ? m_panes[pane]->text() : QString();
}

void CMainFrame::OnTimer()
{
    // The date stays that of the start; only the clock moves on past midnight.
    SetPaneText(1, platform::now().toString(u"HH:mm:ss"));
}

QAction *CMainFrame::commandAction(QStringView caption) const
{
    const int i = commandIndex(caption);
    return i < 0 ? nullptr : m_commandActions.value(i);
}

bool CMainFrame::runCommand(QStringView caption)
{
    const int i = commandIndex(caption);
    if (i < 0 || !commands[i].handler || !m_commandActions[i]->isEnabled())
        return false;
    const Command &command = commands[i];
    if (!command.right.isEmpty()
        && !accounts::checkCommandRight(theApp.m_session, command.right.toString()))
        return true;
    (this->*command.handler)();
    return true;
}

CChildFrame *CMainFrame::openChildView(QWidget *view)
{
    auto *frame = new CChildFrame;
    frame->setWindowTitle(QStringLiteral("tavelro"));
    frame->setWidget(view);
    m_mdiArea->addSubWindow(frame);
    // The area gives its children a system menu; ours have none.
    frame->setWindowFlags(CChildFrame::frameFlags());
    frame->showMaximized();
    theApp.m_pChildFrame = frame;
    return frame;
}

void CMainFrame::OnShangdianView()
{
    auto *view = new CShangdianView(theApp.m_session);
    m_pShangdianView = view;
    openChildView(view);
    view->OnInitialUpdate();
}

void CMainFrame::OnYuangongView()
{
    auto *view = new CYuangongView(theApp.m_session);
    m_pYuangongView = view;
    openChildView(view);
    view->OnInitialUpdate();
}

CChildFrame *CMainFrame::newHomePage()
{
    auto doc = std::make_unique<CTavelroDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    CChildFrame *frame = openChildView(new CDaohangView);
    frame->setDocument(std::move(doc));
    return frame;
}

void CMainFrame::OnApplicationLook(unsigned id)
{
    m_nAppLook = id;
    if (const Look *look = findLook(id))
        applyLook(*look);
    platform::setSetting(LookKey, id);
}

void CMainFrame::saveLayout() const
{
    platform::setSetting(GeometryKey, saveGeometry());
    platform::setSetting(StateKey, saveState());
}

void CMainFrame::restoreLayout()
{
    restoreGeometry(platform::setting(GeometryKey).toByteArray());
    restoreState(platform::setting(StateKey).toByteArray());
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (!platform::msg::ask(QStringLiteral("确定要退出系统吗?"), this)) {
        event->ignore();
        return;
    }
    ui::openWaitBox(this, QStringLiteral("正在退出系统,请稍候...")).reset();
    m_clock.stop();
    saveLayout();
    CMainFrameBase::closeEvent(event);
}

void CMainFrame::OnExitSystem()
{
    // Ends at once: no question, and the layout of this run is not kept.
    ui::openWaitBox(nullptr, QStringLiteral("正在退出系统,请稍候...")).reset();
    platform::exitProcess(0);
}

// Each dialog records what it changes itself; the frame reads nothing back.
void CMainFrame::OnChangeOperator()
{
    CDengluDlg dlg(theApp.m_session, this);
    if (platform::runDialog(&dlg) == QDialog::Accepted)
        theApp.ShowOperatorStatus();
}

void CMainFrame::OnQuanxian()
{
    CQuanxianDlg dlg(theApp.m_session, this);
    platform::runDialog(&dlg);
}

void CMainFrame::OnMima()
{
    CMimaDlg dlg(theApp.m_session, this);
    platform::runDialog(&dlg);
}

// Both resets are for administrators only; the next start provisions the defaults again.
void CMainFrame::OnChushihua()
{
    if (!theApp.m_session.op().isAdministrator()) {
        platform::msg::info(QStringLiteral("对不起,只有系统管理员才可执行此操作!"));
        return;
    }
    CChushihuaDlg dlg;
    platform::runDialog(&dlg);
}

void CMainFrame::OnRestoreDefaults()
{
    if (!theApp.m_session.op().isAdministrator()) {
        platform::msg::info(QStringLiteral("对不起,只有系统管理员才可执行此操作!"));
        return;
    }
    try {
        shell::deleteAccountRows(theApp.m_conn, theApp.userid(),
                                 shell::defaultTables());
    } catch (const db::DbError &e) {
        ui::showDbError(e);
        return;
    }
    platform::msg::done(QStringLiteral("默认配置恢复成功,系统将重新启动!"));
    shell::restartProgram();
}

void CMainFrame::OnWeixin()
{
    platform::openUrl(platform::serviceBaseUrl().resolved(
        QUrl(QStringLiteral("/from_yqb.asp?userid=") + theApp.m_strUserid)));
}

void CMainFrame::OnVisitSite()
{
    platform::openUrl(platform::serviceBaseUrl().resolved(QUrl(QStringLiteral("/"))));
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    platform::runDialog(&dlg);
}

void CMainFrame::OnCheckUpgrade()
{
    theApp.OnCheckUpgrade();
}

CMainFrame *createMainFrame()
{
    auto *frame = new CMainFrame;
    frame->newHomePage();
    frame->restoreLayout();
    return frame;
}
