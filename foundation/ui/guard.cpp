#include "guard.h"

#include "foundation/db/adoconn.h"
#include "foundation/desktop/messagebox.h"

namespace tavelro::ui {

void showDbError(const db::DbError &error, QWidget *parent)
{
    platform::msg::framework(error.description(), parent);
}

void showOverflow(const DecimalOverflow &error, QWidget *parent)
{
    platform::msg::error(error.description(), parent);
}

void showConnectFailures()
{
    db::setConnectFailureReporter([](const QString &text) { platform::msg::framework(text); });
}

} // namespace tavelro::ui
