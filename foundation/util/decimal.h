#pragma once
// One exact type for money, quantities and points. It holds a whole number of millionths, so
// every amount an operator can type (at most five decimals) is exact, and it never goes through a
// double. Rounding is always half away from zero, the shops' rule: 8.5 -> 9, -2.5 -> -3.
//
// The database keeps the same millionths in a 64-bit column, so a value is at most
// 9,223,372,036,854.775807 either way. Arithmetic whose result lies beyond that throws
// DecimalOverflow rather than wrapping round into a wrong amount.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <stdexcept>
#include <compare>
#include <limits>
#include <optional>

namespace tavelro {

// A result too large for the money type. Logic lets it unwind like a database error, so an open
// transaction rolls back; a window shows description().
class DecimalOverflow
{
public:
    QString description() const;
};

// A divisor of zero where the caller must have ruled it out: no amount stands for it, and a zero
// in its place would post a wrong figure without anyone seeing it.
class DecimalDivisionByZero : public std::domain_error
{
public:
    DecimalDivisionByZero() : std::domain_error("decimal division by zero") { }
};

class Decimal
{
public:
    static constexpr int Places = 6;
    static constexpr qint64 Scale = 1'000'000;
    // The range is symmetric, so that every value can be negated.
    static constexpr qint64 MaxRaw = std::numeric_limits<qint64>::max();
    static constexpr qint64 MinRaw = -MaxRaw;

    constexpr Decimal() = default;
    static constexpr Decimal fromRaw(qint64 raw) { return Decimal(raw); }
    // Throws DecimalOverflow beyond the range.
    static Decimal fromInt(qint64 units);
    static Decimal max() { return Decimal(MaxRaw); }
    static Decimal min() { return Decimal(MinRaw); }

    // The whole text must be a number: blanks around, a sign, digits, one point. It is rounded
    // once, straight from its own digits, to `places` decimals (0 to 6): "74.49999951" is 74 at
    // no decimals, where rounding first to six decimals (74.5) and then to none would give 75.
    // Anything else, and a number beyond the range, gives nothing.
    static std::optional<Decimal> parse(QStringView text, int places = Places);
    // The leading number of a text: blanks, a sign, digits and one point are taken, anything else
    // ends it, and a text without digits is 0. No exponents: "1e5" is 1. Rounded once to `places`
    // decimals like parse(); a number beyond the range throws DecimalOverflow. For texts the
    // database holds from older editions; a figure typed or handed to a posting is read whole
    // (parse(), foundation/util/figures.h), so that "１" or "NaN" is never taken for 0.
    static Decimal fromLeadingNumber(QStringView text, int places = Places);

    constexpr qint64 raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }

    // Rounded to the given number of decimals (0 to 6), half away from zero.
    Decimal rounded(int places) const;
    // The whole units, rounded half away from zero ("%0.0f" as a number).
    qint64 toWholeUnits() const;
    // a × b ÷ c, rounded once to `places` decimals (0 to 6), half away from zero, from the exact
    // product: a * b / c rounds twice, and the first rounding can move a half ("%0.0f" of a
    // percentage of a price). A divisor of zero throws DecimalDivisionByZero; a result beyond the
    // range throws DecimalOverflow.
    static Decimal mulDiv(Decimal a, Decimal b, Decimal c, int places);

    // "%0.0f", "%1.1f", ...: fixed decimals, halves away from zero. A value that rounds to zero
    // prints without a sign.
    QString toFixed(int places) const;
    // The plain text of the number: no trailing zeros, no point when whole ("150", "100.75").
    QString toPlainText() const;

    // Every operator throws DecimalOverflow when its result lies beyond the range.
    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a);
    Decimal &operator+=(Decimal b) { return *this = *this + b; }
    Decimal &operator-=(Decimal b) { return *this = *this - b; }
    // Products and quotients are rounded to six decimals, half away from zero.
    friend Decimal operator*(Decimal a, Decimal b);
    // Division by zero gives zero; callers that must tell test the divisor first.
    friend Decimal operator/(Decimal a, Decimal b);

    friend constexpr auto operator<=>(Decimal, Decimal) = default;
    friend constexpr bool operator==(Decimal, Decimal) = default;

private:
    constexpr explicit Decimal(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};

// The printf formats the shops' texts use, with their rounding: "%0.0f" and "%1.1f".
inline QString format0(Decimal d) { return d.toFixed(0); }
inline QString format1(Decimal d) { return d.toFixed(1); }

// A flag is on only when it equals 1; 2, -1 or empty count as off.
bool flagOn(const QVariant &value);

} // namespace tavelro

Q_DECLARE_METATYPE(tavelro::Decimal)
