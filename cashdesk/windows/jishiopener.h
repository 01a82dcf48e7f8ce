#pragma once
// How the timing list opens the timing dialog without knowing it: the dialog's registration sets
// the opener; until then opening shows nothing.

#include <QString>
#include <functional>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::cashdesk {

// Runs the timing dialog modally in `mode` (empty: start timings; "jiesuan": settle the timing
// `bianhao`; "view": reprint or void it). True when it closed with OK: a timing was settled or
// voided.
using TimingOpener = std::function<bool(Session &session, QWidget *parent, const QString &mode,
                                        const QString &bianhao)>;

void setTimingOpener(TimingOpener opener);
// False without an opener.
bool openTiming(Session &session, QWidget *parent, const QString &mode, const QString &bianhao);

} // namespace tavelro::cashdesk
