#pragma once
// The member picker as the member fields of the dialogs open it: one member, found by card
// number, card type, holder, phone or address, starting from the text given.

#include <QString>
#include <optional>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::members {

// The picked member's key; nothing when the picker was cancelled.
std::optional<qint64> pickMember(Session &session, QWidget *parent, const QString &search = {});

} // namespace tavelro::members
