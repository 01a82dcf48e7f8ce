#pragma once
// The boxes shown while a long operation runs. They take no input and have no caption or buttons;
// the caller creates one, shows it, sets its text or bar, does its work and destroys it. Work done
// on the user-interface thread paints every change at once; work that may take minutes runs
// beside the windows instead (runBeside()), so they keep painting meanwhile.
//
//     auto box = openWaitBox(nullptr, QStringLiteral("正在获取数据,请稍候..."));
//     ...work...
//     box.reset();   // or let it go out of scope

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace tavelro::ui {

class BusyBoxBase : public QDialog
{
    Q_OBJECT
public:
    // Creates the window; false when it cannot be created.
    bool Create();
    // Shows the box over its owner (the screen when it has none) and paints it now.
    void showNow();

protected:
    BusyBoxBase(QWidget *parent, QSize dialogUnits);
    void repaintNow();

private:
    QSize m_dialogUnits;
};

} // namespace tavelro::ui

// The please-wait box: one line of text, blank until the caller writes one.
class CWaitDlg : public tavelro::ui::BusyBoxBase
{
    Q_OBJECT
public:
    explicit CWaitDlg(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    // Sets the text from work running beside the windows (see ui::runBeside()): the box changes
    // when its own thread next runs its events.
    void postText(const QString &text);

    QLabel *m_stcText = nullptr;
};

// The progress box: a fixed line of text and a bar over n items.
class CJinduDlg : public tavelro::ui::BusyBoxBase
{
    Q_OBJECT
public:
    explicit CJinduDlg(QWidget *parent = nullptr);
    void setRange(int items);
    // After the i-th item (counting from 0) the bar stands at i + 1.
    void setItemDone(int index);

    QLabel *m_stcText = nullptr;
    QProgressBar *m_ctlProgress = nullptr;
};

namespace tavelro::ui {

struct BoxCloser
{
    void operator()(QDialog *box) const;
};
using WaitBox = std::unique_ptr<CWaitDlg, BoxCloser>;
using ProgressBox = std::unique_ptr<CJinduDlg, BoxCloser>;

// Creates, shows and paints a box. When it cannot be created the program cannot show that it is
// busy: it says "is   error" and ends with exit code 1 before any work is done.
WaitBox openWaitBox(QWidget *parent, const QString &text = {});
// The same box made but not shown yet, for a caller that shows it only at times.
WaitBox createWaitBox(QWidget *parent);
ProgressBox openProgressBox(QWidget *parent, int items);

// Runs `work` on a thread of its own while `box` shows: the windows keep painting, and the
// operator's input, closing a window included, waits until the work is done. What the work throws
// is thrown here, on the caller's thread (a lack of memory as a DbError). The work takes its
// database connections from its own thread (Session::conn() there opens them; they close when it
// ends); a failed connect is shown on the windows' thread.
void runBeside(CWaitDlg &box, const std::function<void()> &work);

} // namespace tavelro::ui
