#pragma once
// The date pickers of the period fields: a date typed or picked from a calendar.

#include <QDateEdit>

namespace tavelro::ui {

inline QDateEdit *datePicker(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace tavelro::ui
