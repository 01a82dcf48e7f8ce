#include "workspace.h"

#include <QVariant>
#include <QWidget>

namespace tavelro::ui {

namespace {

    // Kept on the view itself, so they go with it whoever deletes it.
    constexpr char RightsProperty[] = "tavelroRequiredRights";

} // namespace

void requireRight(QWidget *view, const QString &right)
{
    if (right.isEmpty())
        return;
    view->setProperty(RightsProperty, requiredRights(view) << right);
}

QStringList requiredRights(const QWidget *view)
{
    return view ? view->property(RightsProperty).toStringList() : QStringList();
}

} // namespace tavelro::ui
