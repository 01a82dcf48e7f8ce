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

// Reads blanks, a sign, digits and one point from the start of text. Returns the number and how
// many digits it saw; stops at the first character that does not belong.
Decimal readNumber(QStringView text, qsizetype &consumed, int &digits)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    i128 whole = 0;
    i128 fraction = 0;      // in units of 10^-places_seen, kept to Places + 1 digits
    int fractionDigits = 0;
    bool point = false;
    digits = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        ++digits;
        const int v = c.unicode() - u'0';
        if (!point) {
            if (whole < i128(1) << 100)
                whole = whole * 10 + v;
        } else if (fractionDigits <= Decimal::Places) {
            fraction = fraction * 10 + v;
            ++fractionDigits;
        }
    }
    consumed = i;
    // Bring the fraction to Places digits, rounding the one extra digit half away from zero.
    i128 scaledFraction = fraction;
    if (fractionDigits > Decimal::Places)
        scaledFraction = divRound(fraction, 10);
    else
        scaledFraction = fraction * pow10(Decimal::Places - fractionDigits);
    i128 raw = whole * Decimal::Scale + scaledFraction;
    constexpr i128 limit = std::numeric_limits<qint64>::max();
    if (raw > limit)
        raw = limit;
    return Decimal::fromRaw(qint64(negative ? -raw : raw));
}

} // namespace

std::optional<Decimal> Decimal::parse(QStringView text)
{
    qsizetype consumed = 0;
    int digits = 0;
    const Decimal d = readNumber(text, consumed, digits);
    if (digits == 0)
        return std::nullopt;
    for (qsizetype i = consumed; i < text.size(); ++i) {
        if (text[i] != u' ' && text[i] != u'\t')
            return std::nullopt;
    }
    return d;
}

Decimal Decimal::fromLeadingNumber(QStringView text)
{
    qsizetype consumed = 0;
    int digits = 0;
    const Decimal d = readNumber(text, consumed, digits);
    return digits == 0 ? Decimal() : d;
}

Decimal Decimal::rounded(int places) const
{
    places = qBound(0, places, Places);
    const qint64 step = pow10(Places - places);
    return Decimal(qint64(divRound(m_raw, step) * step));
}

qint64 Decimal::toWholeUnits() const
{
    return qint64(divRound(m_raw, Scale));
}

QString Decimal::toFixed(int places) const
{
    places = qBound(0, places, Places);
    const qint64 units = qint64(divRound(m_raw, pow10(Places - places)));
    const qint64 magnitude = units < 0 ? -units : units;
    const qint64 div = pow10(places);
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

Decimal operator*(Decimal a, Decimal b)
{
    return Decimal(qint64(divRound(i128(a.m_raw) * b.m_raw, Decimal::Scale)));
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.m_raw == 0)
        return Decimal();
    return Decimal(qint64(divRound(i128(a.m_raw) * Decimal::Scale, b.m_raw)));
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
