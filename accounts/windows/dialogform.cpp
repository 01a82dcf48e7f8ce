/*
 * Builds the widgets and layouts the account dialogs share, each helper creating its widget under
 * the given parent. The edit helpers differ only in the field class and the length cap they set.
 * addRow and buttonRow place whatever they are given into a three-column form grid and a
 * right-aligned button row.
 */
#include "dialogform.h"

#include "foundation/ui/edits.h"
#include "foundation/ui/iconbutton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace tavelro::accounts::form {

void useDialogFont(QWidget *dialog)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    dialog->setFont(font);
}

QLabel *colouredLabel(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLineEdit *shortEdit(QWidget *parent)
{
    return new CShortEdit(parent);
}

QLineEdit *shortDigitsEdit(QWidget *parent)
{
    // Digits refused visibly like every number field; a digit takes one GBK byte of the short cap.
    auto *edit = new CShuziEdit(figures::Digits, parent);
    edit->setMaxLength(CShortEdit::MaxBytes);
    return edit;
}

QLineEdit *masked(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLineEdit *alnumEdit(QWidget *parent)
{
    // Letters and digits take one GBK byte each: the short fields' limit in characters.
    auto *edit = new CAlnumEdit(parent);
    edit->setMaxLength(CShortEdit::MaxBytes);
    return edit;
}

void addRow(QGridLayout *grid, const QString &label, QWidget *field, QWidget *note)
{
    // An empty QGridLayout still reports one row, so the first row is put at 0 explicitly. After
    // that, rowCount is the next free row: after two rows it is 2, and the third row lands at row
    // 2.
    const int row = grid->count() == 0 ? 0 : grid->rowCount();
    // The label takes the field's parent, so the field must already have one.
    grid->addWidget(new QLabel(label, field->parentWidget()), row, 0);
    grid->addWidget(field, row, 1);
    if (note)
        grid->addWidget(note, row, 2);
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    // The stretch in front takes the free width and pushes the buttons to the right edge.
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new CIconButton(text, parent);
    b->SetFlat(false);
    return b;
}

} // namespace tavelro::accounts::form
