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
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace tavelro::ui {

class BusyBoxBase : public QDialog
{
    Q_OBJECT
public:
    ~BusyBoxBase() override;

    // Creates the window; false when it cannot be created.
    bool Create();
    // Shows the box over its owner (the screen when it has none) and paints it now.
    void showNow();

protected:
    BusyBoxBase(QWidget *parent, QSize dialogUnits);
    void repaintNow();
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

// The progress box: a fixed line of text and a bar over n items. The bar takes at most 65,535
// steps, as the control it replaces did; a longer batch moves it in proportion, so it still ends
// full with the last item.
class CJinduDlg : public tavelro::ui::BusyBoxBase
{
    Q_OBJECT
public:
    static constexpr int MaxSteps = 65535;

    explicit CJinduDlg(QWidget *parent = nullptr);
    // Empties the bar for a batch of `items`.
    void setRange(qint64 items);
    qint64 items() const { return m_nItems; }
    // The first `done` items are done (after the i-th item, counting from 0, i + 1 are).
    void setItemsDone(qint64 done);

    QLabel *m_stcText = nullptr;
    QProgressBar *m_ctlProgress = nullptr;

private:
    qint64 m_nItems = 0;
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
// A please-wait box of its own on the desktop, with a caption the operator can move it by and
// room for two lines, for the start's own long work (an upgrade of the data before any other
// window is up, a write that waits for the check of the file). It takes no input either: run the
// work beside it.
WaitBox openCaptionedWaitBox(const QString &caption, const QString &text);
// A progress box, shown and painted, over `items` (0: not known yet, the bar stays empty). Made
// in Qt, its window cannot fail to be made: no "is   error" here.
ProgressBox openProgressBox(QWidget *parent, qint64 items = 0);

// Carries the progress of work running beside the windows (runBeside()) to a progress box. The
// work calls report() from its own thread as often as it likes; the box follows through a queued
// signal when its own thread next runs its events, one at a time, so a fast batch never floods
// the windows' thread and the box never shows an older figure after a newer one.
class ProgressFeed : public QObject
{
    Q_OBJECT
public:
    explicit ProgressFeed(CJinduDlg &box);
    // Any thread: `done` of `items` are done.
    void report(qint64 done, qint64 items);

signals:
    void reported();

private:
    void show();

    CJinduDlg &m_box;
    std::atomic<qint64> m_done { 0 };
    std::atomic<qint64> m_items { 0 };
    std::atomic<bool> m_posted { false };
};

// Runs `action` at once when no busy box is open, else when the last one goes, unless `context`
// is gone by then. The code that opened a box is at work under it, and whatever it runs the
// events of meanwhile (a box's painting, the work beside the windows) must not close a window
// from under that code, which would return to a deleted window. Boxes belong to the windows'
// thread; so does this.
void afterBusyBoxes(const QObject *context, std::function<void()> action);

// Runs `work` on a thread of its own while `box` shows: the windows keep painting, and the
// operator's input, closing a window included, waits until the work is done. What the work throws
// is thrown here, on the caller's thread (a lack of memory as a DbError). The work takes its
// database connections from its own thread (Session::conn() there opens them; they close when it
// ends); a failed connect is shown on the windows' thread.
void runBeside(BusyBoxBase &box, const std::function<void()> &work);

} // namespace tavelro::ui
