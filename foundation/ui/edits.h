#pragma once
// Edit fields that hold the operator to what a field may take: numbers, alphanumeric user names,
// or texts capped in GBK bytes. They keep no value of their own and check no value as a whole;
// the dialogs do that when they save. Set them up like any QLineEdit.
//
// Whatever the operator puts in goes through one rule, whether typed, committed by an input
// method or pasted by key, menu or middle button: a paste counts as its characters typed one by
// one at the caret. A number or user-name field refuses such a text whole when the rule refuses
// any character of it, so that it never turns into another number or name, and tells the
// operator at the field (a beep and a short tip saying what it takes); a free-text field takes
// what fits its cap. Text that the program sets with setText() is never filtered.

#include "foundation/util/figures.h"
#include "foundation/util/gbk.h"

#include <QClipboard>
#include <QLineEdit>
#include <optional>

class QLabel;
class QTimer;

namespace tavelro::ui {

class RestrictedEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Pastes the clipboard through the field's rule; the context menu's paste comes here.
    void pasteAdmitted();
    // What the field tells at its last refusal while it shows it (for three seconds, or until
    // the operator leaves the field); empty otherwise.
    QString shownTip() const;

signals:
    // The rule refused what the operator typed, pasted or committed; `tip` is what the field
    // told.
    void refused(const QString &tip);

protected:
    // The number and user-name fields take no Ctrl shortcuts but select-all and paste (which
    // goes through the rule, as the menu's does); the free-text fields keep them all.
    enum class CtrlLetters { Pass, Swallow };
    RestrictedEdit(CtrlLetters ctrlLetters, QWidget *parent);

    struct Admission
    {
        QString text; // what goes in
        QString refusal; // when not empty: the rest was refused, and the operator is told this
    };
    // What of `insertion` may go in at `pos` of `text`, where `text` is the field's text without
    // the selection that the insertion replaces.
    virtual Admission admit(const QString &text, int pos, const QString &insertion) const = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Admission admitAtCaret(const QString &insertion) const;
    // A paste or an input method's text, whole or not at all.
    void insertAdmitted(const QString &insertion);
    void pasteFrom(QClipboard::Mode mode);
    void tellRefusal(const QString &tip);
    void hideTip();

    CtrlLetters m_ctrlLetters;
    QLabel *m_tip = nullptr;
    QTimer *m_tipTimer = nullptr;
};

} // namespace tavelro::ui

// Numbers: amounts, prices, quantities, points, discounts. Digits, a leading minus sign and one
// decimal point (not first, not right after the minus) as the field's rule takes them, no more
// decimals than it keeps, and never a figure beyond its limit (foundation/util/figures.h). Without
// a rule it is a quantity: five decimals and a sign.
class CShuziEdit : public tavelro::ui::RestrictedEdit
{
    Q_OBJECT
public:
    explicit CShuziEdit(QWidget *parent = nullptr);
    explicit CShuziEdit(const tavelro::FigureRule &rule, QWidget *parent = nullptr);

    const tavelro::FigureRule &rule() const { return m_rule; }

protected:
    Admission admit(const QString &text, int pos, const QString &insertion) const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    tavelro::FigureRule m_rule;
};

namespace tavelro::ui {

// The figure a number field holds as its form posts it (readField(): an empty field is 0), or
// nothing once the operator has been told why not, by the field's name ("充值现金不是有效的数字!"),
// with the focus on the field. A text the field holds that is no number (a lone minus sign) is
// never read as 0.
std::optional<Decimal> postedFigure(CShuziEdit *edit, const QString &name);

// Free text capped in GBK bytes, the way the old code page counted: a Chinese character takes two.
class CappedEdit : public RestrictedEdit
{
    Q_OBJECT
protected:
    CappedEdit(int maxBytes, QWidget *parent);
    Admission admit(const QString &text, int pos, const QString &insertion) const override;

private:
    int m_maxBytes;
};

} // namespace tavelro::ui

// The long remarks: at most 150 GBK bytes.
class CLongEdit : public tavelro::ui::CappedEdit
{
    Q_OBJECT
public:
    static constexpr int MaxBytes = tavelro::gbk::LongTextBytes;
    explicit CLongEdit(QWidget *parent = nullptr);
};

// Names, phone numbers, addresses, numbers, passwords, short remarks: at most 60 GBK bytes.
class CShortEdit : public tavelro::ui::CappedEdit
{
    Q_OBJECT
public:
    static constexpr int MaxBytes = tavelro::gbk::ShortTextBytes;
    explicit CShortEdit(QWidget *parent = nullptr);
};

// ASCII letters and digits only: the account's user name.
class CAlnumEdit : public tavelro::ui::RestrictedEdit
{
    Q_OBJECT
public:
    explicit CAlnumEdit(QWidget *parent = nullptr);

protected:
    Admission admit(const QString &text, int pos, const QString &insertion) const override;
};
