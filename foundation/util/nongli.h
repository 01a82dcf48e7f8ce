#pragma once
// Members may keep their birthday by the Chinese lunar calendar. CNongli turns a Gregorian date
// into the lunar year, month and day, with a flag for a leap month, from a built-in table of the
// lunar years 1921 to 2100 (8 February 1921 to 28 January 2101).

#include <QDate>
#include <QtGlobal>

#include <span>

class CNongli
{
public:
    struct Date
    {
        int year = 0;
        int month = 0;
        int day = 0;
    };

    static constexpr int FirstYear = 1921;
    static constexpr int LastYear = 2100;

    CNongli() = default;
    virtual ~CNongli() = default;

    // Returns 1 and fills both outputs (leap: 1 for a leap month, else 0), or 0 without touching
    // them when a pointer is null or the date lies outside the table.
    int ToLunar(const QDate &solar, Date *lunar, int *leap) const;

    // A lunar date held as a date value with the lunar year, month and day, which is how lunar
    // birthdays are stored and compared. Days that no Gregorian month has (the 30th of the 2nd
    // month, say) give an invalid date; callers must allow for it.
    static QDate ToOleDate(const Date &d);

    // One value per lunar year from FirstYear: the months' lengths as bits (first month highest,
    // set = 30 days); 13 months when the value is 4095 or more, the leap month then following the
    // month numbered in bits 16 and up.
    static std::span<const qint32> yearTable();
};
