#include "tests/support/seams.h"

#include "foundation/ui/waitdlg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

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

    void aProgressBoxEndsFull()
    {
        constexpr int Items = 7;
        auto box = ui::openProgressBox(nullptr, Items);
        QCOMPARE(box->m_stcText->text(), QStringLiteral("正在加载号码,请稍候..."));
        for (int i = 0; i < Items; ++i)
            box->setItemDone(i);
        QCOMPARE(box->m_ctlProgress->value(), Items);
        QCOMPARE(box->m_ctlProgress->maximum(), Items);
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
