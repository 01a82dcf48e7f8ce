#pragma once
// A dialog's controls as a test reads them.

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QStringList>
#include <QTest>

namespace tavelro::test {

// The entries a combo box offers, top to bottom.
inline QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Puts a text into a field as an input method commits it, over the field's selection; an empty
// text takes the selection out, as Backspace does.
inline void commitText(QWidget *field, const QString &text)
{
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Backspace);
        return;
    }
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

} // namespace tavelro::test
