#pragma once
// What the cash desk's fields share: the big faces of the old dialogs, and fields that select
// their whole text when clicked, so the next code or figure typed replaces the last.

#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>

namespace tavelro::cashdesk {

inline QFont face(const QString &name, int points)
{
    QFont font(name);
    font.setPointSize(points);
    return font;
}

class SelectOnClick : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress
            || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        auto *edit = static_cast<QLineEdit *>(watched);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        return true;
    }
};

} // namespace tavelro::cashdesk
