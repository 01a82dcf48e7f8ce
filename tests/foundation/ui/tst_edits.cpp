/*
 * Drives the restricted line edits through every route input can take, and checks the text, caret
 * and refusal tip each route leaves. The anonymous helpers build an edit of a given kind with
 * makeEdit, then feed it text with enter: by key clicks, by one of three paste routes after
 * loading the system clipboard, or by an input method commit. The data-driven inputIsHeldToTheRule
 * sets the starting text and caret or selection, spies on refused, enters the text and compares
 * the results. The other slots cover select-all, the posted figure, text set by the program,
 * read-only fields and losing focus. The clipboard is shared application state, so each paste
 * route sets it just before the key or menu action that reads it.
 */
#include "foundation/ui/edits.h"
#include "foundation/util/gbk.h"
#include "tests/support/seams.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// A number field as it is made without a rule (a quantity), and with the rules of money, of
// digits only and of a phone.
enum class Kind { Shuzi, Money, Whole, Phone, Alnum, Short, Long };
// Typed key by key; pasted with Shift+Insert, with Ctrl+V or from the context menu; committed by
// an input method.
enum class Input { Type, PasteKey, CtrlV, MenuPaste, Ime };

// Maps each Kind to its widget. The four number kinds are all CShuziEdit and differ only in the
// figures rule passed in, with none for a quantity; the result is a QLineEdit so the helpers can
// drive any kind alike.
std::unique_ptr<QLineEdit> makeEdit(Kind kind)
{
    switch (kind) {
    case Kind::Shuzi:
        return std::make_unique<CShuziEdit>();
    case Kind::Money:
        return std::make_unique<CShuziEdit>(figures::Money);
    case Kind::Whole:
        return std::make_unique<CShuziEdit>(figures::Whole);
    case Kind::Phone:
        return std::make_unique<CShuziEdit>(figures::Digits);
    case Kind::Alnum:
        return std::make_unique<CAlnumEdit>();
    case Kind::Short:
        return std::make_unique<CShortEdit>();
    case Kind::Long:
        return std::make_unique<CLongEdit>();
    }
    // Reached only for a value outside the enum, and the caller then gets a null pointer.
    return {};
}

// Sends one press and release per character, each carrying the character as its text, so the edit
// may refuse some characters while taking others; typed "1a 2,3中" becomes "123".
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        const bool ascii = c.unicode() < 0x80 && c.isPrint();
        // For printable ASCII the Qt key code equals the upper-case character code (Key_A is 'A'),
        // so letters and digits arrive as real keys; Chinese or full-width characters go as
        // Key_unknown and rely on the event text alone.
        const auto key = ascii ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// Opens the edit's own context menu as from the keyboard and triggers its paste entry, a route
// where the pasted text comes through no key event.
void pasteFromMenu(QLineEdit *edit)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
    // The menu has to be open as the active popup once sendEvent returns, or QVERIFY records a
    // failure.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *paste = nullptr;
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        // Matches the same translated label the menu uses, and startsWith lets any shortcut text
        // after the label still match.
        if (action->text().startsWith(QLineEdit::tr("&Paste")))
            paste = action;
    }
    QVERIFY(paste);
    paste->trigger();
    menu->close();
}

// Each paste route loads the clipboard first, since the key or menu action pastes whatever the
// clipboard holds at that moment.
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
    // The whole string arrives in one commit, so the edit judges it as one piece: number fields
    // refuse it whole, while the byte-capped texts cut it.
    case Input::Ime: {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(edit, &event);
        break;
    }
    }
}

} // namespace

// Each slot builds its own edit, so no case depends on another's text; only the application
// clipboard carries over between cases.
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
        QTest::addColumn<QString>("tip"); // what the field told at its last refusal; empty: none

        // An ASCII letter is one GBK byte and 中 is two, so a60 fills a short text's 60-byte cap
        // exactly and a59 leaves one byte free.
        const QString a59 = QStringLiteral("a").repeated(59);
        const QString a60 = QStringLiteral("a").repeated(60);
        const QString zh = QStringLiteral("中");

        // Numbers. A refusal tells what the field takes, or that the figure is beyond the limit.
        const QString quantity = u"只能输入数字,小数不超过5位"_s;
        // The money tip differs from the quantity tip only in its count of decimals; the digits
        // tip belongs to both Whole and Phone, and the range tip marks a refusal by size.
        const QString money = u"只能输入数字,小数不超过2位"_s;
        const QString digits = u"只能输入数字"_s;
        const QString range = u"数值超出范围!"_s;
        QTest::addRow("sixth decimal refused")
            << Kind::Shuzi << "12.34567" << 8 << 0 << Input::Type << "8"
            << "12.34567" << 8 << quantity;
        // The caret sits before the point, so the digit joins the whole part and the five decimals
        // are unchanged: 12|.34567 becomes 128.34567 with the caret after the 8.
        QTest::addRow("digit just before the point taken")
            << Kind::Shuzi << "12.34567" << 2 << 0 << Input::Type << "8"
            << "128.34567" << 3 << QString();
        // Typed from 1.2|, the 3, 4, 5 and 6 bring the decimals to five (1.23456, caret 7); the 7
        // and 8 are each refused, and the tip is that of the last refusal.
        QTest::addRow("decimals stop at five")
            << Kind::Shuzi << "1.2" << 3 << 0 << Input::Type << "345678"
            << "1.23456" << 7 << quantity;
        QTest::addRow("minus first") << Kind::Shuzi << "" << 0 << 0 << Input::Type << "-5"
                                     << "-5" << 2 << QString();
        QTest::addRow("minus once") << Kind::Shuzi << "-5" << 0 << 0 << Input::Type << "-"
                                    << "-5" << 0 << quantity;
        QTest::addRow("minus not inside") << Kind::Shuzi << "5" << 1 << 0 << Input::Type << "-"
                                          << "5" << 1 << quantity;
        // A minus is taken at the very start even before existing digits, giving -5 with the caret
        // after the sign.
        QTest::addRow("minus before digits") << Kind::Shuzi << "5" << 0 << 0 << Input::Type << "-"
                                             << "-5" << 1 << QString();
        // Caret 0 in "-5" is before the sign, and a digit there would stand in front of the minus.
        QTest::addRow("no digit before the minus")
            << Kind::Shuzi << "-5" << 0 << 0 << Input::Type << "3"
            << "-5" << 0 << quantity;
        // The point is refused while no digit precedes it, yet the 5 after it is still typed,
        // leaving "5".
        QTest::addRow("point not first") << Kind::Shuzi << "" << 0 << 0 << Input::Type << ".5"
                                         << "5" << 1 << quantity;
        QTest::addRow("point not after minus")
            << Kind::Shuzi << "-" << 1 << 0 << Input::Type << ".5"
            << "-5" << 2 << quantity;
        QTest::addRow("point once") << Kind::Shuzi << "1.5" << 3 << 0 << Input::Type << ".2"
                                    << "1.52" << 4 << quantity;
        QTest::addRow("point between digits") << Kind::Shuzi << "12" << 1 << 0 << Input::Type << "."
                                              << "1.2" << 2 << QString();
        QTest::addRow("no letters blanks punctuation or Chinese")
            << Kind::Shuzi << "" << 0 << 0 << Input::Type << "1a 2,3中"
            << "123" << 3 << quantity;
        // Both characters of "-5" are selected, so the minus is judged against the empty text that
        // stays, not against the sign it replaces.
        QTest::addRow("typing over a selection judges what stays")
            << Kind::Shuzi << "-5" << 0 << 2 << Input::Type << "-"
            << "-" << 1 << QString();
        // Unlike typing, a paste is judged whole: a single refused character such as the comma
        // leaves the field untouched.
        QTest::addRow("paste with a refused character refused whole")
            << Kind::Shuzi << "" << 0 << 0 << Input::PasteKey << "-1,234.567890"
            << "" << 0 << quantity;
        // Pasting "9." at caret 1 in "12" gives 19.2, and the caret ends after the pasted text, at
        // 3.
        QTest::addRow("paste lands at the caret")
            << Kind::Shuzi << "12" << 1 << 0 << Input::PasteKey << "9."
            << "19.2" << 3 << QString();
        // The leading blank and trailing break are dropped rather than refused, while a break
        // between two figures refuses the paste, as the two-lines row shows.
        QTest::addRow("a pasted line break is no part of the figure")
            << Kind::Shuzi << "" << 0 << 0 << Input::PasteKey << " 12.5\n"
            << "12.5" << 4 << QString();
        QTest::addRow("menu paste refused whole")
            << Kind::Shuzi << "" << 0 << 0 << Input::MenuPaste << "ab12"
            << "" << 0 << quantity;
        QTest::addRow("Ctrl+V pastes as the menu does")
            << Kind::Shuzi << "7" << 1 << 0 << Input::CtrlV << "12"
            << "712" << 3 << QString();
        // Every character is a digit, so the refusal comes from the size limit and carries the
        // range tip.
        QTest::addRow("Ctrl+V of too many digits refused whole")
            << Kind::Money << "" << 0 << 0 << Input::CtrlV << "123456789012345678901234567890"
            << "" << 0 << range;
        QTest::addRow("a paste of two lines refused whole")
            << Kind::Shuzi << "" << 0 << 0 << Input::MenuPaste << "12\n34"
            << "" << 0 << quantity;
        QTest::addRow("menu paste beyond the limit refused whole")
            << Kind::Money << "" << 0 << 0 << Input::MenuPaste << "123456789012345678901234567890"
            << "" << 0 << range;
        // Full-width digits are not taken as digits and are refused with the money tip.
        QTest::addRow("full-width digits pasted refused whole")
            << Kind::Money << "" << 0 << 0 << Input::CtrlV << "２５"
            << "" << 0 << money;
        QTest::addRow("input method refused whole")
            << Kind::Shuzi << "" << 0 << 0 << Input::Ime << "１2三"
            << "" << 0 << quantity;
        QTest::addRow("input method digits taken")
            << Kind::Shuzi << "" << 0 << 0 << Input::Ime << "25"
            << "25" << 2 << QString();
        // Money keeps two decimals.
        QTest::addRow("third decimal of money refused")
            << Kind::Money << "100.00" << 6 << 0 << Input::Type << "5"
            << "100.00" << 6 << money;
        // A point at 12|345 would make 12.345, three decimals, so it is refused and the text and
        // caret stay.
        QTest::addRow("a point that would leave three decimals")
            << Kind::Money << "12345" << 2 << 0 << Input::Type << "."
            << "12345" << 2 << money;
        // Typed "1e3" is not read as a thousand: only the e is refused, leaving 13.
        QTest::addRow("a letter typed is refused, not read")
            << Kind::Money << "" << 0 << 0 << Input::Type << "1e3"
            << "13" << 2 << money;
        QTest::addRow("a pasted exponent refused whole")
            << Kind::Money << "" << 0 << 0 << Input::PasteKey << "1e3"
            << "" << 0 << money;
        QTest::addRow("money pasted with a third decimal refused whole")
            << Kind::Money << "" << 0 << 0 << Input::PasteKey << "100.005"
            << "" << 0 << money;
        QTest::addRow("digits only: no sign, no point")
            << Kind::Whole << "" << 0 << 0 << Input::Type << "-5.5"
            << "55" << 2 << digits;
        // Figures stay below 1,000,000,000.
        QTest::addRow("largest quantity typed whole")
            << Kind::Shuzi << "" << 0 << 0 << Input::Type << "999999999.99999"
            << "999999999.99999" << 15 << QString();
        // From 999999999| the 0 would make 9999999990, past the limit, and is refused with the
        // range tip; the point and the 5 still go in since decimals do not raise the whole part,
        // ending at 999999999.5 with the caret at 11.
        QTest::addRow("a tenth whole digit refused")
            << Kind::Shuzi << "999999999" << 9 << 0 << Input::Type << "0.5"
            << "999999999.5" << 11 << range;
        // A leading 1 would make 1999999999, so the limit is judged on the text as it would stand
        // after the key, wherever the caret is.
        QTest::addRow("leading digit that would leave the range")
            << Kind::Money << "999999999" << 0 << 0 << Input::Type << "1"
            << "999999999" << 0 << range;
        // Of the thirteen digits, the first nine fill the whole part to 922337203; each later
        // digit would pass the limit and is refused.
        QTest::addRow("the column's edge typed")
            << Kind::Shuzi << "" << 0 << 0 << Input::Type << "9223372036854"
            << "922337203" << 9 << range;
        // From -99999999 (eight nines) the first 9 makes nine nines and is taken; the second would
        // make ten and is refused, so negative figures are limited by their size too.
        QTest::addRow("negative figure beyond the limit")
            << Kind::Money << "-99999999" << 9 << 0 << Input::Type << "99"
            << "-999999999" << 10 << range;
        QTest::addRow("pasted figure beyond the limit refused whole")
            << Kind::Money << "" << 0 << 0 << Input::PasteKey << "1000000000"
            << "" << 0 << range;
        QTest::addRow("input method figure beyond the limit")
            << Kind::Shuzi << "" << 0 << 0 << Input::Ime << "99999999999999"
            << "" << 0 << range;
        // A phone is digits, not a figure: no limit of size, but no sign or point.
        QTest::addRow("eleven digits of a phone")
            << Kind::Phone << "" << 0 << 0 << Input::Type << "13800000000"
            << "13800000000" << 11 << QString();
        // Phone takes digits only: the point and minus are refused with the digits tip, and no
        // size limit applies, as the eleven-digit row shows.
        QTest::addRow("no point in a phone")
            << Kind::Phone << "138" << 3 << 0 << Input::Type << ".-"
            << "138" << 3 << digits;

        // User names.
        const QString alnum = u"只能输入英文字母和数字"_s;
        // Typed one by one, the minus, underscore, blank and 中 are each refused while the rest are
        // kept, giving abC9.
        QTest::addRow("ASCII letters and digits only")
            << Kind::Alnum << "" << 0 << 0 << Input::Type << "ab-C_9 中"
            << "abC9" << 4 << alnum;
        QTest::addRow("Ctrl+V pastes a user name")
            << Kind::Alnum << "" << 0 << 0 << Input::CtrlV << "abc"
            << "abc" << 3 << QString();
        QTest::addRow("pasted user name refused whole")
            << Kind::Alnum << "x" << 0 << 0 << Input::PasteKey << "a-b c1"
            << "x" << 0 << alnum;
        // Pasted at caret 0 of "x", the name goes in before it and the caret ends after the paste,
        // at 4.
        QTest::addRow("pasted user name taken")
            << Kind::Alnum << "x" << 0 << 0 << Input::PasteKey << "abc1"
            << "abc1x" << 4 << QString();
        // A commit mixing Chinese and an ASCII letter is refused whole, the letter included.
        QTest::addRow("Chinese from the input method refused")
            << Kind::Alnum << "" << 0 << 0 << Input::Ime << "中文a"
            << "" << 0 << alnum;

        // Texts capped in GBK bytes.
        QTest::addRow("sixty ASCII bytes")
            << Kind::Short << "" << 0 << 0 << Input::Type << a60 + u'b' << a60 << 60 << QString();
        // Thirty 中 fill the 60-byte cap and the 31st is dropped; none of the byte-capped rows
        // expects a refusal tip.
        QTest::addRow("thirty Chinese characters")
            << Kind::Short << "" << 0 << 0 << Input::Type << zh.repeated(31) << zh.repeated(30)
            << 30 << QString();
        // From a59 (59 bytes) the 中 would need two bytes and is dropped, while the one-byte b
        // still fits, reaching 60.
        QTest::addRow("a Chinese character takes two bytes")
            << Kind::Short << a59 << 59 << 0 << Input::Type << zh + u'b' << a59 + u'b' << 60
            << QString();
        // The cap applies even to the first paste into an empty field: 100 x become 60.
        QTest::addRow("first paste is capped as well")
            << Kind::Short << "" << 0 << 0 << Input::PasteKey << QStringLiteral("x").repeated(100)
            << QStringLiteral("x").repeated(60) << 60 << QString();
        // After the a (1 byte), 59 bytes are left, room for 29 Chinese characters (58 bytes); the
        // 30th would cross the cap and is dropped whole, so no character is split.
        QTest::addRow("menu paste cut at a whole character")
            << Kind::Short << "a" << 1 << 0 << Input::MenuPaste << zh.repeated(40)
            << u'a' + zh.repeated(29) << 30 << QString();
        // With the first ten a selected, 中 replaces them (2 + 50 bytes) and 文 follows (54 bytes);
        // the caret ends after the typed text, at 2.
        QTest::addRow("a selection makes room")
            << Kind::Short << a60 << 0 << 10 << Input::Type << "中文"
            << QStringLiteral("中文") + a60.left(50) << 2 << QString();
        // 55 bytes leave 5: 中文 take 4 and 输 would need 2 more, so the commit is cut after two
        // characters and the caret rests at 57.
        QTest::addRow("input method commit capped")
            << Kind::Short << a60.left(55) << 55 << 0 << Input::Ime << "中文输入"
            << a60.left(55) + QStringLiteral("中文") << 57 << QString();
        QTest::addRow("Ctrl+V pastes free text")
            << Kind::Short << "" << 0 << 0 << Input::CtrlV << "abc"
            << "abc" << 3 << QString();
        QTest::addRow("seventy-five Chinese characters in a long text")
            << Kind::Long << "" << 0 << 0 << Input::Type << zh.repeated(76) << zh.repeated(75) << 75
            << QString();
        QTest::addRow("long paste capped at 150 bytes")
            << Kind::Long << "" << 0 << 0 << Input::PasteKey << QStringLiteral("y").repeated(200)
            << QStringLiteral("y").repeated(150) << 150 << QString();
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
        QFETCH(QString, tip);

        auto edit = makeEdit(kind);
        edit->show();
        edit->setText(before);
        if (selected)
            edit->setSelection(caret, selected);
        else
            edit->setCursorPosition(caret);
        // Made before input so it records only refusals caused by the entered text, not by the
        // setText above.
        QSignalSpy refused(qobject_cast<ui::RestrictedEdit *>(edit.get()),
                           &ui::RestrictedEdit::refused);

        enter(edit.get(), input, text);

        QCOMPARE(edit->text(), after);
        QCOMPARE(edit->cursorPosition(), caretAfter);
        // Only the last refusal's tip is compared, so a row refused several times, such as the
        // five-decimals row, still names one tip.
        QCOMPARE(refused.isEmpty() ? QString() : refused.last().at(0).toString(), tip);
        // The operator sees it at the field, and still once the window has its focus back, as
        // it gets it just after a paste from the context menu.
        const auto *restricted = qobject_cast<ui::RestrictedEdit *>(edit.get());
        QCOMPARE(restricted->shownTip(), tip);
        QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        // The focus-in goes to the window handle, as the window gets its focus back after the
        // context menu closes; the tip must still show after it.
        QApplication::sendEvent(edit->window()->windowHandle(), &back);
        QCOMPARE(restricted->shownTip(), tip);
        // Checks the cap again through gbk::byteLength: 60 bytes for Short and 150 for Long.
        if (kind == Kind::Short || kind == Kind::Long)
            QVERIFY(gbk::byteLength(edit->text()) <= (kind == Kind::Short ? 60 : 150));
    }

    // Ctrl+A selects the whole field; copy and cut by shortcut still do nothing there.
    void selectAllByKey_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("number") << Kind::Money;
        QTest::newRow("user name") << Kind::Alnum;
    }
    // Starts with the caret at 1 in "12" and a 9 on the clipboard, so a copy or cut by shortcut
    // would show as a changed clipboard or text.
    void selectAllByKey()
    {
        QFETCH(Kind, kind);
        auto edit = makeEdit(kind);
        edit->show();
        edit->setText(u"12"_s);
        edit->setCursorPosition(1);
        QApplication::clipboard()->setText(u"9"_s);

        QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit->selectedText(), u"12"_s);
        QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit->text(), u"12"_s);
        // The clipboard still holds 9, so neither Ctrl+C nor Ctrl+X put the selection there.
        QCOMPARE(QApplication::clipboard()->text(), u"9"_s);
        // What is typed next replaces the selection.
        typeText(edit.get(), u"3"_s);
        QCOMPARE(edit->text(), u"3"_s);
    }

    // A number field's figure as its form posts it: an empty field is 0; a text that is no
    // number is told by the field's name, with the focus on the field, and never read as 0.
    void postedFigure_data()
    {
        // Each row gives the field's text, the figure postedFigure should return as plain text,
        // and the one message expected to be told, if any.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("figure"); // empty: none
        QTest::addColumn<QString>("told");
        QTest::addRow("a figure") << u"25"_s << u"25"_s << QString();
        QTest::addRow("empty") << QString() << u"0"_s << QString();
        // A lone minus passes the typing rule but is no number, so it must be told by the field's
        // name rather than posted as 0.
        QTest::addRow("a lone minus sign") << u"-"_s << QString() << u"充值现金不是有效的数字!"_s;
        // setText bypasses the typing rule, so a full-width digit can reach the field this way and
        // must still be told.
        QTest::addRow("set by the program") << u"１"_s << QString() << u"充值现金不是有效的数字!"_s;
    }
    void postedFigure()
    {
        QFETCH(QString, text);
        QFETCH(QString, figure);
        QFETCH(QString, told);
        // Seams collects the texts shown to the operator, and each row expects either none or
        // exactly its one message.
        test::Seams seams;
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *edit = new CShuziEdit(figures::Money, &window);
        window.show();
        QApplication::setActiveWindow(&window);
        // The window must be active for focusWidget to report the focus changes this case checks.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The focus starts on the other field, so the last check shows whether postedFigure moved
        // it, which it must do only when it told a message.
        other->setFocus();
        edit->setText(text);
        const std::optional<Decimal> posted = ui::postedFigure(edit, u"充值现金"_s);
        // An empty optional reads as the empty string, matching rows with no figure, while an
        // empty field posts 0.
        QCOMPARE(posted ? posted->toPlainText() : QString(), figure);
        QCOMPARE(seams.texts(), told.isEmpty() ? QStringList() : QStringList { told });
        QCOMPARE(QApplication::focusWidget(),
                 told.isEmpty() ? static_cast<QWidget *>(other) : edit);
    }

    void textSetByTheProgramIsNotCut()
    {
        CShortEdit edit;
        // Seventy bytes exceed the 60-byte cap, yet setText must keep all 35 characters; only
        // typed input is capped.
        const QString stored = QStringLiteral("中").repeated(35); // 70 bytes from an old row
        edit.setText(stored);
        QCOMPARE(edit.text(), stored);

        edit.setCursorPosition(35);
        // With the text already past the cap, no byte is free and the typed b is dropped.
        typeText(&edit, QStringLiteral("b"));
        QCOMPARE(edit.text(), stored);

        // Deleting always works; typing takes again once the text is under the cap.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        // Six backspaces leave 29 中, 58 bytes, so b brings it to 59 and c to 60, both fitting.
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
        // Called directly as well, so the read-only rule is checked apart from the routes that
        // reach it.
        edit.pasteAdmitted();
        QCOMPARE(edit.text(), QStringLiteral("12"));
    }

    void leavingANumberField_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::addColumn<QString>("after");

        // A lone minus is no figure, so leaving empties it, while 12., -0.5 and an empty text are
        // left exactly as typed.
        QTest::addRow("lone minus emptied") << "-" << Qt::TabFocusReason << "";
        QTest::addRow("trailing point kept") << "12." << Qt::MouseFocusReason << "12.";
        QTest::addRow("not padded or rounded") << "-0.5" << Qt::TabFocusReason << "-0.5";
        QTest::addRow("empty stays empty") << "" << Qt::TabFocusReason << "";
        // A focus-out for a popup is not leaving, so the context menu opening keeps the lone
        // minus.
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
        // Sent straight to the widget, so this case needs no shown window or real change of focus.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(&edit, &out);

        QCOMPARE(edit.text(), after);
        // The dialog hears of the emptied field like of any other change.
        QCOMPARE(changed.size(), before == after ? 0 : 1);
    }
};

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
