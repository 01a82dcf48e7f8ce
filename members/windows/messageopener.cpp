/*
 * Keeps one opener for the whole program in a function-local static: setMessageOpener replaces it,
 * and openMessage calls whatever was registered last.
 */
#include "messageopener.h"

namespace tavelro::members {

namespace {
    MessageOpener &messageOpener()
    {
        static MessageOpener opener;
        return opener;
    }
} // namespace

void setMessageOpener(MessageOpener opener)
{
    messageOpener() = std::move(opener);
}

bool hasMessageOpener()
{
    return bool(messageOpener());
}

bool openMessage(Session &session, QWidget *parent, const MessageTo &to)
{
    if (!messageOpener())
        return false;
    messageOpener()(session, parent, to);
    return true;
}

} // namespace tavelro::members
