#pragma once
// The pieces the account dialogs share: their font, coloured notes, and the edit fields with the
// restrictions each field carries.

#include <QColor>
#include <QString>
#include <initializer_list>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavelro::accounts::form {

// The dialogs' 9-point 宋体.
void useDialogFont(QWidget *dialog);
QLabel *colouredLabel(const QString &text, const QColor &colour, QWidget *parent);

// Names, phones, addresses and passwords: short free text.
QLineEdit *shortEdit(QWidget *parent);
// A short field that takes digits only (the account's phone).
QLineEdit *shortDigitsEdit(QWidget *parent);
// Masks a password field: typed in unseen, never copied out.
QLineEdit *masked(QLineEdit *edit);
// The account's user name: ASCII letters and digits only, as many as a short field holds.
QLineEdit *alnumEdit(QWidget *parent);
// A row of the dialogs' form: the label, its field and an optional note beside it.
void addRow(QGridLayout *grid, const QString &label, QWidget *field, QWidget *note = nullptr);
// The dialog's buttons, at the right.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons);

// A captioned push button in the raised look of the dialogs' buttons.
QPushButton *button(const QString &text, QWidget *parent);

} // namespace tavelro::accounts::form
