#include "foundation/ui/edits.h"
#include "foundation/util/gbk.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tavelro;

namespace {

enum class Kind { Shuzi, Alnum, Short, Long };
// Typed key by key; pasted with Shift+Insert, with Ctrl+V or from the context menu; committed by
// an input method.
enum class Input { Type, PasteKey, CtrlV, MenuPaste, Ime };

std::unique_ptr<QLineEdit> makeEdit(Kind kind)
{
    switch (kind) {
    case Kind::Shuzi:
        return std::make_unique<CShuziEdit>();
    case Kind::Alnum:
        return std::make_unique<CAlnumEdit>();
    case Kind::Short:
        return std::make_unique<CShortEdit>();
    case Kind::Long:
        return std::make_unique<CLongEdit>();
    }
    return {};
}

void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        const bool ascii = c.unicode() < 0x80 && c.isPrint();
        const auto key = ascii ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

void pasteFromMenu(QLineEdit *edit)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *paste = nullptr;
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text().startsWith(QLineEdit::tr("&Paste")))
            paste = action;
    }
    QVERIFY(paste);
    paste->trigger();
    menu->close();
}

void enter(QLineEdit *edit, Input input, const QString &text)
{
    switch (input) {
    case Input::Type:
        typeText(edit, text);
        break;
    case Input::PasteKey:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Input::CtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case Input::MenuPaste:
        QApplication::clipboard()->setText(text);
        pasteFromMenu(edit);
        break;
    case Input::Ime: {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(edit, &event);
        break;
    }
    }
}

} // namespace

class TestEdits : public QObject
{
    Q_OBJECT

private slots:
    void inputIsHeldToTheRule_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selected"); // characters selected from the caret on
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");

        const QString a59 = QStringLiteral("a").repeated(59);
        const QString a60 = QStringLiteral("a").repeated(60);
        const QString zh = QStringLiteral("中");

        // Numbers.
        QTest::addRow("sixth decimal refused")
            << Kind::Shuzi << "12.34567" << 8 << 0 << Input::Type << "8"
            << "12.34567" << 8;
        QTest::addRow("digit just before the point taken")
            << Kind::Shuzi << "12.34567" << 2 << 0 << Input::Type << "8"
            << "128.34567" << 3;
        QTest::addRow("decimals stop at five")
            << Kind::Shuzi << "1.2" << 3 << 0 << Input::Type << "345678"
            << "1.23456" << 7;
        QTest::addRow("minus first") << Kind::Shuzi << "" << 0 << 0 << Input::Type << "-5"
                                     << "-5" << 2;
        QTest::addRow("minus once") << Kind::Shuzi << "-5" << 0 << 0 << Input::Type << "-"
                                    << "-5" << 0;
        QTest::addRow("minus not inside") << Kind::Shuzi << "5" << 1 << 0 << Input::Type << "-"
                                          << "5" << 1;
        QTest::addRow("minus before digits") << Kind::Shuzi << "5" << 0 << 0 << Input::Type << "-"
                                             << "-5" << 1;
        QTest::addRow("point not first") << Kind::Shuzi << "" << 0 << 0 << Input::Type << ".5"
                                         << "5" << 1;
        QTest::addRow("point not after minus")
            << Kind::Shuzi << "-" << 1 << 0 << Input::Type << ".5"
            << "-5" << 2;
        QTest::addRow("point once") << Kind::Shuzi << "1.5" << 3 << 0 << Input::Type << ".2"
                                    << "1.52" << 4;
        QTest::addRow("point between digits") << Kind::Shuzi << "12" << 1 << 0 << Input::Type << "."
                                              << "1.2" << 2;
        QTest::addRow("no letters blanks punctuation or Chinese")
            << Kind::Shuzi << "" << 0 << 0 << Input::Type << "1a 2,3中"
            << "123" << 3;
        QTest::addRow("typing over a selection judges what stays")
            << Kind::Shuzi << "-5" << 0 << 2 << Input::Type << "-"
            << "-" << 1;
        QTest::addRow("paste counts as typing")
            << Kind::Shuzi << "" << 0 << 0 << Input::PasteKey << "-1,234.567890"
            << "-1234.56789" << 11;
        QTest::addRow("paste lands at the caret")
            << Kind::Shuzi << "12" << 1 << 0 << Input::PasteKey << "x9."
            << "19.2" << 3;
        QTest::addRow("menu paste held to the rule")
            << Kind::Shuzi << "" << 0 << 0 << Input::MenuPaste << "ab12"
            << "12" << 2;
        QTest::addRow("Ctrl+V does nothing in a number")
            << Kind::Shuzi << "7" << 1 << 0 << Input::CtrlV << "12"
            << "7" << 1;
        QTest::addRow("input method held to the rule")
            << Kind::Shuzi << "" << 0 << 0 << Input::Ime << "１2三"
            << "2" << 1;
        // The amount columns hold at most 9,223,372,036,854.775807 either way.
        QTest::addRow("largest amount typed whole")
            << Kind::Shuzi << "" << 0 << 0 << Input::Type << "9223372036854.775807"
            << "9223372036854.77580" << 19;
        QTest::addRow("a digit past the largest whole part refused")
            << Kind::Shuzi << "9223372036854" << 13 << 0 << Input::Type << "0.5"
            << "9223372036854.5" << 15;
        QTest::addRow("decimals past the largest refused")
            << Kind::Shuzi << "9223372036854.7758" << 18 << 0 << Input::Type << "10"
            << "9223372036854.77580" << 19;
        QTest::addRow("decimals past the smallest refused")
            << Kind::Shuzi << "-9223372036854.7758" << 19 << 0 << Input::Type << "10"
            << "-9223372036854.77580" << 20;
        QTest::addRow("leading digit that would leave the range")
            << Kind::Shuzi << "9223372036854" << 0 << 0 << Input::Type << "1"
            << "9223372036854" << 0;
        QTest::addRow("pasted amount beyond the range stops there")
            << Kind::Shuzi << "" << 0 << 0 << Input::PasteKey << "100000000000000000"
            << "1000000000000" << 13;
        QTest::addRow("input method amount beyond the range")
            << Kind::Shuzi << "" << 0 << 0 << Input::Ime << "99999999999999"
            << "999999999999" << 12;

        // User names.
        QTest::addRow("ASCII letters and digits only")
            << Kind::Alnum << "" << 0 << 0 << Input::Type << "ab-C_9 中"
            << "abC9" << 4;
        QTest::addRow("Ctrl+V does nothing in a user name")
            << Kind::Alnum << "" << 0 << 0 << Input::CtrlV << "abc"
            << "" << 0;
        QTest::addRow("pasted user name filtered")
            << Kind::Alnum << "x" << 0 << 0 << Input::PasteKey << "a-b c1"
            << "abc1x" << 4;
        QTest::addRow("Chinese from the input method refused")
            << Kind::Alnum << "" << 0 << 0 << Input::Ime << "中文a"
            << "a" << 1;

        // Texts capped in GBK bytes.
        QTest::addRow("sixty ASCII bytes")
            << Kind::Short << "" << 0 << 0 << Input::Type << a60 + u'b' << a60 << 60;
        QTest::addRow("thirty Chinese characters") << Kind::Short << "" << 0 << 0 << Input::Type
                                                   << zh.repeated(31) << zh.repeated(30) << 30;
        QTest::addRow("a Chinese character takes two bytes")
            << Kind::Short << a59 << 59 << 0 << Input::Type << zh + u'b' << a59 + u'b' << 60;
        QTest::addRow("first paste is capped as well")
            << Kind::Short << "" << 0 << 0 << Input::PasteKey << QStringLiteral("x").repeated(100)
            << QStringLiteral("x").repeated(60) << 60;
        QTest::addRow("menu paste cut at a whole character")
            << Kind::Short << "a" << 1 << 0 << Input::MenuPaste << zh.repeated(40)
            << u'a' + zh.repeated(29) << 30;
        QTest::addRow("a selection makes room")
            << Kind::Short << a60 << 0 << 10 << Input::Type << "中文"
            << QStringLiteral("中文") + a60.left(50) << 2;
        QTest::addRow("input method commit capped")
            << Kind::Short << a60.left(55) << 55 << 0 << Input::Ime << "中文输入"
            << a60.left(55) + QStringLiteral("中文") << 57;
        QTest::addRow("Ctrl+V pastes free text")
            << Kind::Short << "" << 0 << 0 << Input::CtrlV << "abc"
            << "abc" << 3;
        QTest::addRow("seventy-five Chinese characters in a long text")
            << Kind::Long << "" << 0 << 0 << Input::Type << zh.repeated(76) << zh.repeated(75)
            << 75;
        QTest::addRow("long paste capped at 150 bytes")
            << Kind::Long << "" << 0 << 0 << Input::PasteKey << QStringLiteral("y").repeated(200)
            << QStringLiteral("y").repeated(150) << 150;
    }

    void inputIsHeldToTheRule()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(int, selected);
        QFETCH(Input, input);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);

        auto edit = makeEdit(kind);
        edit->show();
        edit->setText(before);
        if (selected)
            edit->setSelection(caret, selected);
        else
            edit->setCursorPosition(caret);

        enter(edit.get(), input, text);

        QCOMPARE(edit->text(), after);
        QCOMPARE(edit->cursorPosition(), caretAfter);
        if (kind == Kind::Short || kind == Kind::Long)
            QVERIFY(gbk::byteLength(edit->text()) <= (kind == Kind::Short ? 60 : 150));
    }

    void textSetByTheProgramIsNotCut()
    {
        CShortEdit edit;
        const QString stored = QStringLiteral("中").repeated(35); // 70 bytes from an old row
        edit.setText(stored);
        QCOMPARE(edit.text(), stored);

        edit.setCursorPosition(35);
        typeText(&edit, QStringLiteral("b"));
        QCOMPARE(edit.text(), stored);

        // Deleting always works; typing takes again once the text is under the cap.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        typeText(&edit, QStringLiteral("bc"));
        QCOMPARE(edit.text(), QStringLiteral("中").repeated(29) + u'b' + u'c');
    }

    void readOnlyFieldsTakeNothing()
    {
        CShortEdit edit;
        edit.show();
        edit.setText(QStringLiteral("12"));
        edit.setReadOnly(true);
        QApplication::clipboard()->setText(QStringLiteral("34"));
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        typeText(&edit, QStringLiteral("5"));
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("6"));
        QApplication::sendEvent(&edit, &event);
        edit.pasteAdmitted();
        QCOMPARE(edit.text(), QStringLiteral("12"));
    }

    void leavingANumberField_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<QString>("after");

        QTest::addRow("lone minus emptied") << "-" << Qt::TabFocusReason << "";
        QTest::addRow("trailing point kept") << "12." << Qt::MouseFocusReason << "12.";
        QTest::addRow("not padded or rounded") << "-0.5" << Qt::TabFocusReason << "-0.5";
        QTest::addRow("empty stays empty") << "" << Qt::TabFocusReason << "";
        QTest::addRow("context menu is no leaving") << "-" << Qt::PopupFocusReason << "-";
    }

    void leavingANumberField()
    {
        QFETCH(QString, before);
        QFETCH(Qt::FocusReason, reason);
        QFETCH(QString, after);

        CShuziEdit edit;
        edit.setText(before);
        QSignalSpy changed(&edit, &QLineEdit::textChanged);
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(&edit, &out);

        QCOMPARE(edit.text(), after);
        // The dialog hears of the emptied field like of any other change.
        QCOMPARE(changed.size(), before == after ? 0 : 1);
    }
};

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
