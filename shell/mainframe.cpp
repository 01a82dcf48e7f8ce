#include "mainframe.h"
#include "childframe.h"
#include "daohangview.h"
#include "tavelroapp.h"

#include "accounts/engine/rights.h"
#include "accounts/windows/rightchecks.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/platform/paths.h"
#include "foundation/session/session.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/icons.h"
#include "foundation/ui/waitdlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <algorithm>

using namespace tavelro;

namespace {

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
    setWindowTitle(platform::ProgramTitle);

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

    // A right is asked when a window opens: the windows a new operator could not open go. Under a
    // busy box the code that opened it is still at work in one of them.
    connect(&session(), &Session::operatorChanged, this, [this] {
        followOperator();
        ui::afterBusyBoxes(this, [this] { closeWindowsBeyondOperator(); });
    });

    SetPaneText(0, platform::now().toString(u"yyyy年MM月dd日"));
    connect(&m_clock, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_clock.start(1000);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::buildMenus()
{
    QMenu *popup = nullptr;
    for (const ui::Command &command : ui::commands()) {
        auto *action = new QAction(command.caption, this);
        // A menu bar shows an icon instead of the caption of an action of its own.
        if (!command.popup.isEmpty())
            action->setIcon(ui::commandIcon(action->text()));
        action->setEnabled(bool(command.run));
        const QString caption = command.caption;
        connect(action, &QAction::triggered, this, [this, caption] { runCommand(caption); });
        m_commandActions.insert(caption, action);

        if (command.popup.isEmpty()) {
            popup = nullptr;
            menuBar()->addAction(action);
            continue;
        }
        if (!popup || popup->title() != command.popup)
            popup = menuBar()->addMenu(command.popup);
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
    QList<ui::Command> buttons = ui::commands();
    buttons.removeIf([](const ui::Command &c) { return c.toolLabel.isEmpty(); });
    std::stable_sort(
        buttons.begin(), buttons.end(),
        [](const ui::Command &a, const ui::Command &b) { return a.toolOrder < b.toolOrder; });
    for (const ui::Command &button : buttons) {
        QAction *action = commandAction(button.caption);
        action->setIconText(button.toolLabel);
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
    // A login writes the session; the status bar is the shell's and follows it.
    followOperator();
}

void CMainFrame::followOperator()
{
    const QString bianhao = session().op().bianhao;
    if (bianhao == m_shownOperator)
        return;
    m_shownOperator = bianhao;
    SetPaneText(2, QStringLiteral("员工编号:") + bianhao);
}

QAction *CMainFrame::commandAction(QStringView caption) const
{
    return m_commandActions.value(caption.toString());
}

bool CMainFrame::runCommand(QStringView caption)
{
    QAction *action = commandAction(caption);
    const ui::Command command = ui::findCommand(caption);
    if (!action || !command.run || !action->isEnabled())
        return false;
    if (!command.right.isEmpty() && !accounts::checkCommandRight(session(), command.right))
        return true;
    const QScopedValueRollback running(m_runningRight, command.right);
    command.run(*this);
    return true;
}

void CMainFrame::closeWindowsBeyondOperator()
{
    QList<QMdiSubWindow *> closing;
    QHash<QString, bool> granted; // by right, asked once each
    const bool answered = ui::guarded(this, [&] {
        for (QMdiSubWindow *child : m_mdiArea->subWindowList()) {
            for (const QString &right : ui::requiredRights(child->widget())) {
                auto known = granted.constFind(right);
                if (known == granted.cend())
                    known = granted.insert(right, accounts::rightGranted(session().conn(),
                                                                          session().userid(),
                                                                          session().op(), right));
                if (!*known) {
                    closing << child;
                    break;
                }
            }
        }
    });
    // A window the operator might not open goes as one he may not.
    if (!answered) {
        closing.clear();
        for (QMdiSubWindow *child : m_mdiArea->subWindowList()) {
            if (!ui::requiredRights(child->widget()).isEmpty())
                closing << child;
        }
    }
    for (QMdiSubWindow *child : std::as_const(closing))
        child->close();
}

tavelro::Session &CMainFrame::session()
{
    return theApp.m_session;
}

CChildFrame *CMainFrame::openChildView(QWidget *view)
{
    ui::requireRight(view, m_runningRight);
    auto *frame = new CChildFrame;
    // A view that asks something before it fills (the movement view's period) is already known
    // by its own name while it asks.
    frame->setWindowTitle(view->windowTitle().isEmpty() ? platform::ProgramTitle
                                                        : view->windowTitle());
    frame->setWidget(view);
    m_mdiArea->addSubWindow(frame);
    // The area gives its children a system menu; ours have none.
    frame->setWindowFlags(CChildFrame::frameFlags());
    frame->showMaximized();
    theApp.m_pChildFrame = frame;
    return frame;
}

CChildFrame *CMainFrame::newHomePage()
{
    // The home page's window is known by its title, and kept open by it.
    CChildFrame *frame = openChildView(new CDaohangView);
    frame->setWindowTitle(CChildFrame::homePageTitle());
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

CMainFrame *createMainFrame()
{
    auto *frame = new CMainFrame;
    frame->newHomePage();
    frame->restoreLayout();
    return frame;
}
