// Qt's own message box as the program shows it, offscreen: its standard buttons in Chinese once
// the program's translations are installed, and a box wide enough for its caption however short
// its text.

#include "foundation/desktop/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

struct Shown
{
    QString caption;
    QStringList buttons; // sorted
    int width = 0;
    QFont font;
};

// Shows the box through the program's one message function and, once it is up, reads it and
// presses its first button.
Shown show(const platform::MessageRequest &request)
{
    Shown shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        shown.caption = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            shown.buttons << button->text();
        shown.buttons.sort();
        shown.width = box->width();
        shown.font = box->font();
        box->buttons().first()->click();
    });
    poll.start();
    platform::messageBox(request);
    return shown;
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(platform::installQtTranslations()); }

    void buttonsSpeakChineseAndCaptionsFit_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ok") << u"提示信息"_s << int(platform::Buttons::Ok)
                            << QStringList { u"确定"_s };
        QTest::newRow("ok, cancel") << u"完成信息"_s << int(platform::Buttons::OkCancel)
                                    << QStringList { u"取消"_s, u"确定"_s };
        QTest::newRow("yes, no") << u"询问信息"_s << int(platform::Buttons::YesNo)
                                 << QStringList { u"否(&N)"_s, u"是(&Y)"_s };
        QTest::newRow("yes, no, cancel") << u"询问信息"_s << int(platform::Buttons::YesNoCancel)
                                         << QStringList { u"取消"_s, u"否(&N)"_s, u"是(&Y)"_s };
        QTest::newRow("the program's own title")
            << platform::ProgramTitle << int(platform::Buttons::Ok) << QStringList { u"确定"_s };
    }
    void buttonsSpeakChineseAndCaptionsFit()
    {
        QFETCH(QString, caption);
        QFETCH(int, buttons);
        QFETCH(QStringList, texts);
        const Shown shown = show(
            { caption, u"好"_s, platform::Buttons(buttons), platform::Icon::Exclamation, nullptr });
        QCOMPARE(shown.caption, caption);
        QCOMPARE(shown.buttons, texts);

        // The title bar draws the caption bold and up to half as large again, beside the
        // window's icon and its buttons.
        QFont title = shown.font;
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.5);
        const int needed = QFontMetrics(title).horizontalAdvance(caption)
            + 6 * QFontMetrics(shown.font).height();
        QVERIFY2(shown.width >= needed, qPrintable(u"%1 < %2"_s.arg(shown.width).arg(needed)));
    }

    // No box goes up with an empty title bar: the framework's own box, and one whose caller names
    // no caption, carry the program's title.
    void boxesWithoutACaptionOfTheirOwnCarryTheProgramsTitle()
    {
        QList<platform::MessageRequest> seen;
        const platform::MessageHandler shown
            = platform::setMessageHandler([&](const platform::MessageRequest &r) {
                  seen << r;
                  return int(platform::IdOk);
              });
        platform::msg::framework(u"数据库错误"_s);
        platform::messageBox(
            { QString(), u"is   error"_s, platform::Buttons::Ok, platform::Icon::None, nullptr });
        platform::setMessageHandler(shown);
        QCOMPARE(seen.size(), 2);
        for (const platform::MessageRequest &r : std::as_const(seen))
            QCOMPARE(r.caption, platform::ProgramTitle);
        QCOMPARE(seen[0].icon, platform::Icon::Exclamation);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
