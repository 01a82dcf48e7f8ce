#pragma once
// The machine's time zone for one test, put back when the scope ends: how a test sees what a
// workstation in a zone with summer time sees.
//
//     const test::TimeZoneScope zone("America/Sao_Paulo");

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace tavelro::test {

class TimeZoneScope
{
public:
    explicit TimeZoneScope(const QByteArray &zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        tzset();
    }
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    QByteArray m_previous;
};

} // namespace tavelro::test
