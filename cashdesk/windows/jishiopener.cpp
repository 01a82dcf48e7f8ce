/*
 * Holds one timing opener in a function-local static; setting it again replaces the last.
 */
#include "jishiopener.h"

namespace tavelro::cashdesk {

namespace {
    TimingOpener &opener()
    {
        static TimingOpener registered;
        return registered;
    }
} // namespace

void setTimingOpener(TimingOpener o)
{
    opener() = std::move(o);
}

bool openTiming(Session &session, QWidget *parent, const QString &mode, const QString &bianhao)
{
    // An empty opener tests false and is never called.
    return opener() && opener()(session, parent, mode, bianhao);
}

} // namespace tavelro::cashdesk
