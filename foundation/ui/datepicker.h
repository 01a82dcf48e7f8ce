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

// What a period field says of a first day after the last.
inline const QString PeriodOutOfOrder = QStringLiteral("开始时间不能晚于结束时间!");

} // namespace tavelro::ui
