#pragma once
// What the cash desk's fields share: the big faces of the old dialogs, and fields that select
// their whole text when clicked, so the next code or figure typed replaces the last.

#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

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

// The edit's whole text is selected whenever `field` (the edit, or the combo box it belongs to)
// takes the focus, by Tab, a click or a refusal that points at it, so what is typed next replaces
// the entry kept from the last operation instead of adding to it. Selected once control is back
// in the event loop: the click that gave the focus would place the cursor over it.
inline void selectOnFocus(QWidget *field, QLineEdit *edit)
{
    class Filter : public QObject
    {
    public:
        explicit Filter(QLineEdit *edit)
            : QObject(edit)
            , m_edit(edit)
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::FocusIn)
                QTimer::singleShot(0, m_edit, &QLineEdit::selectAll);
            return false;
        }

    private:
        QLineEdit *m_edit;
    };
    field->installEventFilter(new Filter(edit));
}

} // namespace tavelro::cashdesk
