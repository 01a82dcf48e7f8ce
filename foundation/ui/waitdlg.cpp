#include "waitdlg.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/process.h"
#include "foundation/desktop/windowcreation.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace tavelro::ui {

namespace {

// Dialog units of the boxes' 9-point font: a quarter of the average character width and an eighth
// of the line height.
QSize pixelsOf(const QFont &font, QSize units)
{
    const QFontMetrics fm(font);
    return {units.width() * fm.averageCharWidth() / 4, units.height() * fm.height() / 8};
}

// Holds every close the operator asks for while work runs beside the windows: the window would go
// from under the code that waits for the work. Closes the program makes itself go through.
class CloseHolder : public QObject
{
public:
    CloseHolder() { qApp->installEventFilter(this); }
    ~CloseHolder() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !event->spontaneous() || !watched->isWidgetType())
            return false;
        event->ignore();
        return true;
    }
};

// The boxes open now, and what waits for the last of them to go.
struct BusyBoxes
{
    struct Waiting
    {
        QPointer<const QObject> context;
        std::function<void()> action;
    };
    int open = 0;
    QList<Waiting> waiting;
};

BusyBoxes &busyBoxes()
{
    static BusyBoxes boxes;
    return boxes;
}

} // namespace

void afterBusyBoxes(const QObject *context, std::function<void()> action)
{
    BusyBoxes &boxes = busyBoxes();
    if (boxes.open == 0)
        action();
    else
        boxes.waiting.append({ context, std::move(action) });
}

// The box belongs to its owner's top-level window: owned by a view inside the workspace, its first
// showing left the main window unpainted under the X11 window manager until the next click.
BusyBoxBase::BusyBoxBase(QWidget *parent, QSize dialogUnits)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(false);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(pixelsOf(font(), dialogUnits));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The thin frame the box had before it lost its caption.
    setStyleSheet(QStringLiteral("CWaitDlg, CJinduDlg { border: 1px solid gray; }"));
    ++busyBoxes().open;
}

BusyBoxBase::~BusyBoxBase()
{
    BusyBoxes &boxes = busyBoxes();
    --boxes.open;
    // An action may open a box of its own, which then holds the rest.
    while (boxes.open == 0 && !boxes.waiting.isEmpty()) {
        const BusyBoxes::Waiting next = boxes.waiting.takeFirst();
        if (next.context)
            next.action();
    }
}

bool BusyBoxBase::Create()
{
    return platform::createWindow(this);
}

void BusyBoxBase::showNow()
{
    const QRect over = parentWidget() ? parentWidget()->window()->frameGeometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (over.isValid())
        move(over.center() - rect().center());
    show();
    repaintNow();
}

void BusyBoxBase::repaintNow()
{
    repaint();
    // Let the window system take the new pixels; the operator's input waits until the work ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BoxCloser::operator()(QDialog *box) const
{
    if (!box)
        return;
    box->close();
    delete box;
}

template<typename Box>
static std::unique_ptr<Box, BoxCloser> createBox(std::unique_ptr<Box, BoxCloser> box)
{
    if (!box->Create()) {
        box.reset();
        platform::msg::framework(QStringLiteral("is   error"));
        platform::exitProcess(1);
    }
    return box;
}

template<class Box>
static std::unique_ptr<Box, BoxCloser> openBox(std::unique_ptr<Box, BoxCloser> box)
{
    box = createBox(std::move(box));
    box->showNow();
    return box;
}

WaitBox createWaitBox(QWidget *parent)
{
    return createBox(WaitBox(new CWaitDlg(parent)));
}

WaitBox openWaitBox(QWidget *parent, const QString &text)
{
    WaitBox box = openBox(WaitBox(new CWaitDlg(parent)));
    if (!text.isEmpty())
        box->setText(text);
    return box;
}

WaitBox openCaptionedWaitBox(const QString &caption, const QString &text)
{
    WaitBox box(new CWaitDlg(nullptr));
    // Without a close button: the work beside it cannot be left half done.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setWindowTitle(caption);
    box->setWindowModality(Qt::ApplicationModal);
    box->setFixedSize(box->width() * 3 / 2, box->height() * 3 / 2);
    box->m_stcText->setWordWrap(true);
    box = openBox(std::move(box));
    box->setText(text);
    return box;
}

ProgressBox openProgressBox(QWidget *parent, qint64 items)
{
    ProgressBox box(new CJinduDlg(parent));
    box->setRange(items);
    box->showNow();
    return box;
}

ProgressFeed::ProgressFeed(CJinduDlg &box) : m_box(box)
{
    connect(this, &ProgressFeed::reported, this, &ProgressFeed::show, Qt::QueuedConnection);
}

void ProgressFeed::report(qint64 done, qint64 items)
{
    m_items.store(items);
    m_done.store(done);
    if (!m_posted.exchange(true))
        emit reported();
}

void ProgressFeed::show()
{
    // Cleared before reading: a report after this read posts again.
    m_posted.store(false);
    const qint64 done = m_done.load();
    const qint64 items = m_items.load();
    if (items != m_box.items())
        m_box.setRange(items);
    m_box.setItemsDone(done);
}

void runBeside(BusyBoxBase &box, const std::function<void()> &work)
{
    QEventLoop loop;
    // A connect that fails in the work reports itself; the box showing that belongs to this
    // thread, which runs its events until the work is done.
    QThread *const windows = QThread::currentThread();
    const db::ConnectFailureReporter reporter = db::setConnectFailureReporter({});
    db::setConnectFailureReporter([&](const QString &text) {
        if (!reporter)
            return;
        if (QThread::currentThread() == windows)
            reporter(text);
        else
            QMetaObject::invokeMethod(&loop, [&] { reporter(text); }, Qt::BlockingQueuedConnection);
    });

    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (const std::bad_alloc &) {
            failure = std::make_exception_ptr(
                db::DbError(QStringLiteral("内存不足,操作没有完成,什么也没有写入。")));
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    {
        const CloseHolder holder;
        thread->start();
        box.raise();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        thread->wait();
    }
    db::setConnectFailureReporter(reporter);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tavelro::ui

CWaitDlg::CWaitDlg(QWidget *parent) : BusyBoxBase(parent, {124, 29})
{
    m_stcText = new QLabel(this);
    m_stcText->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcText);
}

void CWaitDlg::setText(const QString &text)
{
    m_stcText->setText(text);
    // A box whose text wraps grows to show the whole of it (the upgrade's says what holds it and
    // what to do in a few sentences), and keeps its size when a shorter text follows.
    if (m_stcText->wordWrap()) {
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            setFixedHeight(needed);
    }
    if (isVisible())
        repaintNow();
}

QString CWaitDlg::text() const
{
    return m_stcText->text();
}

void CWaitDlg::postText(const QString &text)
{
    QMetaObject::invokeMethod(this, [this, text] { setText(text); }, Qt::QueuedConnection);
}

CJinduDlg::CJinduDlg(QWidget *parent) : BusyBoxBase(parent, {201, 54})
{
    m_stcText = new QLabel(QStringLiteral("正在加载号码,请稍候..."), this);
    m_stcText->setAlignment(Qt::AlignCenter);
    m_ctlProgress = new QProgressBar(this);
    m_ctlProgress->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stcText);
    layout->addWidget(m_ctlProgress);
}

void CJinduDlg::setRange(qint64 items)
{
    m_nItems = std::max<qint64>(0, items);
    // An empty range would make the bar a busy indicator: a batch of nothing stays empty.
    m_ctlProgress->setRange(0, int(std::clamp<qint64>(m_nItems, 1, MaxSteps)));
    m_ctlProgress->setValue(0);
}

void CJinduDlg::setItemsDone(qint64 done)
{
    const qint64 steps = m_ctlProgress->maximum();
    done = std::clamp<qint64>(done, 0, m_nItems);
    // Rounded down, so the bar is full only once the last item is done.
    const qint64 position = m_nItems <= steps ? done : done * steps / m_nItems;
    // The bar repaints itself when the change shows.
    m_ctlProgress->setValue(int(position));
}
