#include "tests/support/seams.h"

#include "foundation/ui/waitdlg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tavelro;

class TestWaitBoxes : public QObject
{
    Q_OBJECT

private slots:
    void aWaitBoxShowsOnlyWhatTheCallerWrites()
    {
        auto box = ui::openWaitBox(nullptr);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QString());
        box->setText(QStringLiteral("正在检测网络..."));
        QCOMPARE(box->m_stcText->text(), QStringLiteral("正在检测网络..."));
        QPointer<CWaitDlg> watch(box.get());
        box.reset();
        QVERIFY(watch.isNull()); // destroyed, no window left behind
    }

    // The upgrade's box shows the whole of what it is told, however many lines that wraps to: a
    // wait for another program names the file and says what to do. It keeps its size when a
    // shorter text follows, so it does not jump between two stages.
    void aCaptionedBoxShowsItsWholeText()
    {
        auto box = ui::openCaptionedWaitBox(QStringLiteral("青禾坊会员云签本2.0"),
                                            QStringLiteral("正在升级数据库,请稍候…"));
        const auto whole = [&box] {
            QLabel *label = box->m_stcText;
            return label->heightForWidth(label->width()) <= label->height();
        };
        QVERIFY(whole());
        const QSize first = box->size();
        box->setText(QStringLiteral("正在升级数据库,请稍候…\n等待其他程序读完数据库…\n另一个程序正在读取"
                                    "数据库文件 /home/shop/.local/share/tavelro/QHF_YQB_Data/Data/yqb.db,"
                                    "升级暂停,以免日志文件不断增大。请关闭正在读取该文件的程序(如备份、"
                                    "复制或导出工具),升级随即自动继续。"));
        QVERIFY(whole());
        QVERIFY(box->height() > first.height());
        QCOMPARE(box->width(), first.width());
        const QSize grown = box->size();
        box->setText(QStringLiteral("正在升级数据库,请稍候…\n建立索引 35%"));
        QCOMPARE(box->size(), grown);
    }

    // A view deep in the workspace hands its box to its top-level window, which the window
    // manager knows, and the box stands over that window's middle.
    void aBoxBelongsToItsOwnersWindow()
    {
        QWidget window;
        window.resize(400, 300);
        auto *view = new QWidget(&window);
        view->setGeometry(10, 10, 50, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto box = ui::openWaitBox(view, QStringLiteral("正在获取数据,请稍候..."));
        QCOMPARE(box->parentWidget(), &window);
        QCOMPARE(box->frameGeometry().center(), window.frameGeometry().center());
    }

    // The bar takes at most 65,535 steps: a longer batch moves it in proportion, and every batch
    // fills it with its last item, not before.
    void aProgressBoxEndsFull_data()
    {
        QTest::addColumn<qint64>("items");
        QTest::addColumn<int>("steps");
        QTest::addRow("one") << qint64(1) << 1;
        QTest::addRow("seven") << qint64(7) << 7;
        QTest::addRow("as many as steps") << qint64(65535) << 65535;
        QTest::addRow("one more than steps") << qint64(65536) << 65535;
        QTest::addRow("a hundred thousand") << qint64(100000) << 65535;
        QTest::addRow("beyond an int") << qint64(5'000'000'000) << 65535;
    }
    void aProgressBoxEndsFull()
    {
        QFETCH(qint64, items);
        QFETCH(int, steps);
        auto box = ui::openProgressBox(nullptr, items);
        QVERIFY(box->isVisible());
        QCOMPARE(box->m_stcText->text(), QStringLiteral("正在加载号码,请稍候..."));
        QCOMPARE(box->m_ctlProgress->maximum(), steps);
        QCOMPARE(box->m_ctlProgress->value(), 0);
        box->setItemsDone(items / 2);
        QVERIFY(qAbs(box->m_ctlProgress->value() - steps / 2) <= 1);
        box->setItemsDone(items - 1);
        QVERIFY(box->m_ctlProgress->value() < steps);
        box->setItemsDone(items);
        QCOMPARE(box->m_ctlProgress->value(), steps);
    }

    // Work beside the windows moves the bar through the feed, never touching the box itself;
    // the box learns the batch's size from the first report and ends full.
    void aFeedCarriesWorkBesideTheWindowsToTheBar()
    {
        constexpr qint64 Items = 100000;
        auto box = ui::openProgressBox(nullptr);
        QCOMPARE(box->m_ctlProgress->value(), 0);
        ui::ProgressFeed feed(*box);
        QList<int> seen; // the bar's positions as the windows' thread painted them
        connect(box->m_ctlProgress, &QProgressBar::valueChanged, this, [&](int v) { seen << v; });
        QThread *worker = nullptr;
        ui::runBeside(*box, [&] {
            worker = QThread::currentThread();
            for (qint64 done = 0; done <= Items; ++done)
                feed.report(done, Items);
        });
        QVERIFY(worker && worker != QThread::currentThread());
        QCOMPARE(box->items(), Items);
        QCOMPARE(box->m_ctlProgress->value(), CJinduDlg::MaxSteps);
        QVERIFY(!seen.isEmpty());
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    }

    // What would close a window waits while a busy box is open, since the code that opened the
    // box still works in that window, and runs once the last box is gone; not at all when what
    // it acts on went meanwhile.
    void anActionWaitsForTheLastBusyBox_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("contextStays");
        QTest::addColumn<bool>("runs");
        QTest::addRow("no box: at once") << 0 << true << true;
        QTest::addRow("a box") << 1 << true << true;
        QTest::addRow("a box within a box") << 2 << true << true;
        QTest::addRow("its context gone meanwhile") << 1 << false << false;
    }
    void anActionWaitsForTheLastBusyBox()
    {
        QFETCH(int, boxes);
        QFETCH(bool, contextStays);
        QFETCH(bool, runs);
        auto context = std::make_unique<QObject>();
        std::vector<ui::WaitBox> open;
        for (int i = 0; i < boxes; ++i)
            open.push_back(ui::openWaitBox(nullptr));
        int ran = 0;
        ui::afterBusyBoxes(context.get(), [&] { ++ran; });
        QCOMPARE(ran, boxes == 0 ? 1 : 0);
        if (!contextStays)
            context.reset();
        while (open.size() > 1) {
            open.pop_back();
            QCOMPARE(ran, 0);
        }
        open.clear();
        QCOMPARE(ran, runs ? 1 : 0);
    }

    void aBoxThatCannotBeCreatedEndsTheProgram()
    {
        test::Seams seams;
        seams.refuseWindows();
        bool workDone = false;
        try {
            auto box = ui::openWaitBox(nullptr, QStringLiteral("正在导出,请稍候..."));
            workDone = true;
        } catch (const platform::ProcessExit &e) {
            QCOMPARE(e.code, 1);
        }
        QVERIFY(!workDone);
        QCOMPARE(seams.texts(), QStringList {QStringLiteral("is   error")});
        QCOMPARE(seams.messages.first().caption, platform::ProgramTitle);
        QCOMPARE(seams.exits, QList<int> {1});
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            QVERIFY(!qobject_cast<CWaitDlg *>(w));
    }
};

QTEST_MAIN(TestWaitBoxes)
#include "tst_waitboxes.moc"
