#pragma once
// How the timed consumption list reaches the timing dialog without knowing it: the dialog's
// registration sets the opener, the list calls it. Until one is set, opening shows nothing.

#include <QString>
#include <functional>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::cashdesk {

// Runs the timing dialog modally in `mode` ("" a new timing, "jiesuan" to settle the open timing
// `bianhao`, "view" to show, reprint or void the settled one); true when it ended with OK.
using TimingOpener = std::function<bool(Session &session, QWidget *parent, const QString &mode,
                                        const QString &bianhao)>;

void setTimingOpener(TimingOpener opener);
// False without an opener.
bool openTiming(Session &session, QWidget *parent, const QString &mode, const QString &bianhao);

} // namespace tavelro::cashdesk
