#pragma once
// The main window: the program's menu, the tool bar, the status bar with the date, the clock and
// the logged-in operator, and the area in which every list window and the home page live as
// maximised, tabbed child windows. The menu and the tool bar show the commands the subsystems
// registered (ui::commands()); they run here, so they work whichever child window is active.

#include "mainframebase.h"

#include "foundation/ui/workspace.h"

#include <QHash>
#include <QTimer>
#include <QVector>

class QAction;
class QCloseEvent;
class QLabel;
class QMdiArea;
class CChildFrame;

class CMainFrame : public CMainFrameBase, public tavelro::ui::Workspace
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Pane 0 the date of the frame's creation, 1 the clock, 2 the operator, 3 blank.
    void SetPaneText(int pane, const QString &text) override;
    QString PaneText(int pane) const override;

    // Runs the menu command with this caption as the menu does: the right of an ordinary
    // operator first, where the command tests one. False when the command is not available.
    // The commands are those registered when the frame was built. The views the command opens
    // need its right for as long as they stay open (ui::requireRight()).
    bool runCommand(QStringView caption);
    // The menu's action of a command (also on the tool bar), or null.
    QAction *commandAction(QStringView caption) const;

    // Shows a view in a new maximised child window, titled as the view is (the program's title for
    // a view without one) until the view titles it.
    // A command never reuses an open window: each call opens one more.
    CChildFrame *openChildView(QWidget *view);
    // One more home page window (the start-up's, and Ctrl+N).
    CChildFrame *newHomePage();
    QMdiArea *mdiArea() const { return m_mdiArea; }

    // Applies and stores a visual style (32833 to 32842); any other id keeps the style in effect
    // and is stored all the same.
    void OnApplicationLook(unsigned id);
    unsigned appLook() const { return m_nAppLook; }

    // The window's geometry and bar state, kept when the operator closes the program.
    void saveLayout() const;
    void restoreLayout();

    // The workspace the commands run in.
    tavelro::Session &session() override;
    QWidget *window() override { return this; }
    void openView(QWidget *view) override { openChildView(view); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void OnTimer();
    // Shows the session's operator in pane 2 when another one logged in since it was shown.
    void followOperator();
    // Closes every child window whose view needs a right the operator lacks: all of them that
    // need one when the database cannot say.
    void closeWindowsBeyondOperator();

    QMdiArea *m_mdiArea = nullptr;
    QVector<QLabel *> m_panes;
    QHash<QString, QAction *> m_commandActions; // by caption
    QTimer m_clock;
    unsigned m_nAppLook = 0;
    QString m_shownOperator;
    QString m_runningRight; // the right of the command running now, given to the views it opens
};

// Builds the main window with its home page and the layout of the last run; the start-up shows it.
CMainFrame *createMainFrame();
