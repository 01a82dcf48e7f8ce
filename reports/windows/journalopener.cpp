/*
 * Keeps one JournalOpener for the whole program in a function-local static: registerJournalOpener
 * overwrites it, and openJournal calls it only when it is set.
 */
#include "journalopener.h"

namespace tavelro::reports {

namespace {

    JournalOpener &registeredOpener()
    {
        static JournalOpener opener;
        return opener;
    }

} // namespace

void registerJournalOpener(JournalOpener opener)
{
    registeredOpener() = std::move(opener);
}

void openJournal(ui::Workspace &workspace, QWidget *parent, const QString &kahao,
                 const QString &kind)
{
    if (const JournalOpener &open = registeredOpener())
        open(workspace, parent, kahao, kind);
}

} // namespace tavelro::reports
