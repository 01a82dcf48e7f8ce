#pragma once
// The operation journal of one member card, opened from the windows that lead into it (the
// member finance and consumption reports). The journal's window registers the opener where it
// is written, so those windows open it without knowing it; until one is registered, asking for
// the journal opens nothing.
//
//     reports::registerJournalOpener([](ui::Workspace &w, QWidget *parent, const QString &kahao,
//                                       const QString &kind) { ... });

#include <QString>
#include <functional>

class QWidget;

namespace tavelro::ui {
class Workspace;
}

namespace tavelro::reports {

// Opens the journal of the card in a new child window of the workspace, narrowed to the kind of
// operation ("消费") unless it is empty, after the operator's right to the journal; the parent
// shows the refusal.
using JournalOpener = std::function<void(ui::Workspace &workspace, QWidget *parent,
                                         const QString &kahao, const QString &kind)>;

// Registered again, it replaces the earlier opener.
void registerJournalOpener(JournalOpener opener);
void openJournal(ui::Workspace &workspace, QWidget *parent, const QString &kahao,
                 const QString &kind = {});

} // namespace tavelro::reports
