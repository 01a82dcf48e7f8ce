#include "decimal.h"

#include <QVariant>

namespace tavelro {

namespace {

using i128 = __int128;

// Divides with the remainder rounded half away from zero.
i128 divRound(i128 num, i128 den)
{
    const bool negative = (num < 0) != (den < 0);
    i128 n = num < 0 ? -num : num;
    const i128 d = den < 0 ? -den : den;
    i128 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// What readNumber found: the value in millionths (beyond the range when inRange is false) and how
// many digits it saw.
struct ReadNumber
{
    i128 raw = 0;
    int digits = 0;
    qsizetype consumed = 0;
    bool inRange = true;
};

// Reads blanks, a sign, digits and one point from the start of text, rounding once to `places`
// decimals; stops at the first character that does not belong.
ReadNumber readNumber(QStringView text, int places)
{
    places = qBound(0, places, Decimal::Places);
    ReadNumber result;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Past this many whole units the value is out of range whatever follows.
    constexpr i128 wholeCap = i128(Decimal::MaxRaw / Decimal::Scale) + 1;
    i128 whole = 0;
    // The decimals kept, one past `places`: half away from zero turns on that digit alone.
    i128 fraction = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        ++result.digits;
        const int v = c.unicode() - u'0';
        if (!point) {
            whole = qMin(whole * 10 + v, wholeCap);
        } else if (fractionDigits <= places) {
            fraction = fraction * 10 + v;
            ++fractionDigits;
        }
    }
    result.consumed = i;
    i128 scaled = 0; // the value in units of 10^-places
    if (fractionDigits > places)
        scaled = divRound(whole * pow10(places + 1) + fraction, 10);
    else
        scaled = whole * pow10(places) + fraction * pow10(places - fractionDigits);
    result.raw = scaled * pow10(Decimal::Places - places);
    result.inRange = result.raw <= Decimal::MaxRaw;
    if (negative)
        result.raw = -result.raw;
    return result;
}

[[noreturn]] void overflow()
{
    throw DecimalOverflow();
}

Decimal checked(i128 raw)
{
    if (raw > Decimal::MaxRaw || raw < Decimal::MinRaw)
        overflow();
    return Decimal::fromRaw(qint64(raw));
}

} // namespace

QString DecimalOverflow::description() const
{
    return QStringLiteral("数值超出范围!");
}

Decimal Decimal::fromInt(qint64 units)
{
    return checked(i128(units) * Scale);
}

std::optional<Decimal> Decimal::parse(QStringView text, int places)
{
    const ReadNumber n = readNumber(text, places);
    if (n.digits == 0 || !n.inRange)
        return std::nullopt;
    for (qsizetype i = n.consumed; i < text.size(); ++i) {
        if (text[i] != u' ' && text[i] != u'\t')
            return std::nullopt;
    }
    return Decimal(qint64(n.raw));
}

Decimal Decimal::fromLeadingNumber(QStringView text, int places)
{
    const ReadNumber n = readNumber(text, places);
    if (n.digits == 0)
        return Decimal();
    if (!n.inRange)
        overflow();
    return Decimal(qint64(n.raw));
}

Decimal Decimal::rounded(int places) const
{
    places = qBound(0, places, Places);
    const qint64 step = pow10(Places - places);
    return checked(divRound(m_raw, step) * step);
}

qint64 Decimal::toWholeUnits() const
{
    return qint64(divRound(m_raw, Scale));
}

Decimal Decimal::mulDiv(Decimal a, Decimal b, Decimal c, int places)
{
    if (c.m_raw == 0)
        throw DecimalDivisionByZero();
    places = qBound(0, places, Places);
    const qint64 step = pow10(Places - places);
    // a.raw × b.raw ÷ c.raw is the result in millionths; the product stays below 2^126 and the
    // divisor below 2^84, so both fit 128 bits.
    const i128 steps = divRound(i128(a.m_raw) * b.m_raw, i128(c.m_raw) * step);
    if (steps > MaxRaw / step || steps < MinRaw / step)
        overflow();
    return Decimal(qint64(steps * step));
}

QString Decimal::toFixed(int places) const
{
    places = qBound(0, places, Places);
    const i128 units = divRound(m_raw, pow10(Places - places));
    // Unsigned, so that even the raw value with no positive counterpart prints whole.
    const quint64 magnitude = quint64(units < 0 ? -units : units);
    const quint64 div = quint64(pow10(places));
    QString text = QString::number(magnitude / div);
    if (places > 0)
        text += u'.' + QString::number(magnitude % div).rightJustified(places, u'0');
    if (units < 0)
        text.prepend(u'-');
    return text;
}

QString Decimal::toPlainText() const
{
    QString text = toFixed(Places);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

Decimal operator+(Decimal a, Decimal b)
{
    return checked(i128(a.m_raw) + b.m_raw);
}

Decimal operator-(Decimal a, Decimal b)
{
    return checked(i128(a.m_raw) - b.m_raw);
}

Decimal operator-(Decimal a)
{
    return checked(-i128(a.m_raw));
}

// Both raw values are below 2^63, so their product and the scaled dividend fit 128 bits.
Decimal operator*(Decimal a, Decimal b)
{
    return checked(divRound(i128(a.m_raw) * b.m_raw, Decimal::Scale));
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.m_raw == 0)
        return Decimal();
    return checked(divRound(i128(a.m_raw) * Decimal::Scale, b.m_raw));
}

bool flagOn(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // A real number converts to an integer by rounding, which would turn 1.4 into a set flag.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble() == 1.0;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (ok)
        return n == 1;
    const auto d = Decimal::parse(value.toString());
    return d && *d == Decimal::fromInt(1);
}

} // namespace tavelro
