#pragma once
// A dialog's controls as a test reads them.

#include <QComboBox>
#include <QStringList>

namespace tavelro::test {

// The entries a combo box offers, top to bottom.
inline QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace tavelro::test
