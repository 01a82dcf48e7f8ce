#include "nongli.h"

#include <iterator>

namespace {

// 1921-2020 are the values the system has always shipped; lunar birthdays already stored were
// computed from them, so they must not be "corrected" against other published tables, some of
// which differ in a few years. 2021-2100 come from lunar-javascript, which agrees with the first
// hundred years on every day (tests/support/tools/make_lunar_fixture.js --table prints them).
constexpr qint32 YearValues[] = {
    2635,   333387, 1701,   1748,   267701, 694,    2391,   133423, 1175,   396438, // 1921-1930
    3402,   3749,   331177, 1453,   694,    201326, 2350,   465197, 3221,   3402, // 1931-1940
    400202, 2901,   1386,   267611, 605,    2349,   137515, 2709,   464533, 1738, // 1941-1950
    2901,   330421, 1242,   2651,   199255, 1323,   529706, 3733,   1706,   398762, // 1951-1960
    2741,   1206,   267438, 2647,   1318,   204070, 3477,   461653, 1386,   2413, // 1961-1970
    330077, 1197,   2637,   268877, 3365,   531109, 2900,   2922,   398042, 2395, // 1971-1980
    1179,   267415, 2635,   661067, 1701,   1748,   398772, 2742,   2391,   330031, // 1981-1990
    1175,   1611,   200010, 3749,   527717, 1452,   2742,   332397, 2350,   3222, // 1991-2000
    268949, 3402,   3493,   133973, 1386,   464219, 605,    2349,   334123, 2709, // 2001-2010
    2890,   267946, 2773,   592565, 1210,   2651,   395863, 1323,   2707,   265877, // 2011-2020
    1706,   2773,   133557, 1206,   398510, 2638,   3366,   335142, 3411,   1450, // 2021-2030
    200042, 2413,   723293, 1197,   2637,   399947, 3365,   3410,   334676, 2906, // 2031-2040
    1389,   133467, 1179,   464023, 2635,   2725,   333477, 1746,   2778,   199350, // 2041-2050
    2359,   526639, 1175,   1611,   396618, 3749,   1714,   267628, 2734,   2350, // 2051-2060
    203054, 3222,   465557, 3402,   3493,   330581, 1386,   2669,   264797, 1325, // 2061-2070
    529707, 2709,   2890,   399018, 2773,   1370,   267450, 2651,   1323,   202023, // 2071-2080
    1683,   462419, 1706,   2773,   330165, 1206,   2647,   264782, 3350,   531750, // 2081-2090
    3410,   3498,   396650, 1389,   1198,   267421, 2605,   3349,   138021, 3410, // 2091-2100
};
static_assert(std::size(YearValues) == CNongli::LastYear - CNongli::FirstYear + 1);

int monthsInYear(qint32 value)
{
    return value >= 4095 ? 13 : 12;
}

// position is 1 for the year's first month.
int monthLength(qint32 value, int position)
{
    return (value >> (monthsInYear(value) - position)) & 1 ? 30 : 29;
}

} // namespace

int CNongli::ToLunar(const QDate &solar, Date *lunar, int *leap) const
{
    if (!lunar || !leap || !solar.isValid())
        return 0;

    // Day 1 is the first day of lunar 1921. Counting through the Julian day keeps the Gregorian
    // century rule right, which matters from 1 March 2100 on.
    static const qint64 firstJulianDay = QDate(FirstYear, 2, 8).toJulianDay();
    qint64 n = solar.toJulianDay() - firstJulianDay + 1;
    if (n < 1)
        return 0;

    for (qsizetype index = 0; index < qsizetype(std::size(YearValues)); ++index) {
        const qint32 value = YearValues[index];
        const int months = monthsInYear(value);
        for (int position = 1; position <= months; ++position) {
            const int length = monthLength(value, position);
            if (n > length) {
                n -= length;
                continue;
            }
            int month = position;
            int isLeap = 0;
            if (months == 13) {
                const int leapPosition = value / 65536 + 1;
                if (position == leapPosition) {
                    month = position - 1;
                    isLeap = 1;
                } else if (position > leapPosition) {
                    month = position - 1;
                }
            }
            lunar->year = FirstYear + int(index);
            lunar->month = month;
            lunar->day = int(n);
            *leap = isLeap;
            return 1;
        }
    }
    return 0;
}

QDate CNongli::ToOleDate(const Date &d)
{
    return QDate(d.year, d.month, d.day);
}

std::span<const qint32> CNongli::yearTable()
{
    return YearValues;
}
