#pragma once
// Edit fields that hold the operator to what a field may take: numbers, alphanumeric user names,
// or texts capped in GBK bytes. They keep no value of their own and check no value as a whole;
// the dialogs do that when they save. Set them up like any QLineEdit.
//
// Whatever the operator puts in goes through one rule, whether typed, committed by an input
// method or pasted by key, menu or middle button: a paste counts as its characters typed one by
// one at the caret, so what the rule refuses is left out and the caret ends after what went in.
// Text that the program sets with setText() is never filtered.

#include <QLineEdit>

namespace tavelro::ui {

class RestrictedEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Pastes the clipboard through the field's rule; the context menu's paste comes here.
    void pasteAdmitted();

protected:
    // The number and user-name fields take no clipboard shortcuts (Ctrl with a letter); the
    // free-text fields keep them.
    enum class CtrlLetters { Pass, Swallow };
    RestrictedEdit(CtrlLetters ctrlLetters, QWidget *parent);

    // The part of `insertion` that may go in at `pos` of `text`, where `text` is the field's text
    // without the selection that the insertion replaces.
    virtual QString admit(const QString &text, int pos, const QString &insertion) const = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString admitAtCaret(const QString &insertion) const;
    void insertAdmitted(const QString &insertion);

    CtrlLetters m_ctrlLetters;
};

} // namespace tavelro::ui

// Numbers: amounts, prices, quantities, points, discounts, years. Digits, one leading minus
// sign, one decimal point (not first, not right after the minus) and at most five decimals, and
// never a number beyond what the money type and its columns hold.
class CShuziEdit : public tavelro::ui::RestrictedEdit
{
    Q_OBJECT
public:
    explicit CShuziEdit(QWidget *parent = nullptr);

protected:
    QString admit(const QString &text, int pos, const QString &insertion) const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_nDecimals = 5;
};

namespace tavelro::ui {

// Free text capped in GBK bytes, the way the old code page counted: a Chinese character takes two.
class CappedEdit : public RestrictedEdit
{
    Q_OBJECT
protected:
    CappedEdit(int maxBytes, QWidget *parent);
    QString admit(const QString &text, int pos, const QString &insertion) const override;

private:
    int m_maxBytes;
};

} // namespace tavelro::ui

// The long remarks: at most 150 GBK bytes.
class CLongEdit : public tavelro::ui::CappedEdit
{
    Q_OBJECT
public:
    static constexpr int MaxBytes = 150;
    explicit CLongEdit(QWidget *parent = nullptr);
};

// Names, phone numbers, addresses, numbers, passwords, short remarks: at most 60 GBK bytes.
class CShortEdit : public tavelro::ui::CappedEdit
{
    Q_OBJECT
public:
    static constexpr int MaxBytes = 60;
    explicit CShortEdit(QWidget *parent = nullptr);
};

// ASCII letters and digits only: the account's user name.
class CAlnumEdit : public tavelro::ui::RestrictedEdit
{
    Q_OBJECT
public:
    explicit CAlnumEdit(QWidget *parent = nullptr);

protected:
    QString admit(const QString &text, int pos, const QString &insertion) const override;
};
