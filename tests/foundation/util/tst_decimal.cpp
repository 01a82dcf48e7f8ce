/*
 * Checks the Decimal type, which the rows show holding an amount as a signed 64-bit count of
 * millionths: fromRaw(150'000'000) prints as 150, and the range ends at ±9223372036854.775807.
 * Each test pairs a _data slot that lists named rows with a slot that fetches them, builds values
 * through the dec helper and compares printed text or thrown exceptions. The rows fix rounding
 * half away from zero at a chosen number of places, strict and lenient parsing, and exact sums.
 * They also fix products and quotients rounded at the sixth decimal, and refusal by
 * DecimalOverflow of any result beyond the range. A last table checks flagOn on QVariant values.
 */
#include "foundation/util/decimal.h"

#include <QTest>
#include <QVariant>

using namespace Qt::StringLiterals;
using namespace tavelro;

class TestDecimal : public QObject
{
    Q_OBJECT

private slots:
    void toFixed_data();
    void toFixed();
    void leadingNumber_data();
    void leadingNumber();
    void parse_data();
    void parse();
    void parseRoundsOnce_data();
    void parseRoundsOnce();
    void plainText_data();
    void plainText();
    void sumsAreExact();
    void products_data();
    void products();
    void quotients_data();
    void quotients();
    void mulDivRoundsOnce_data();
    void mulDivRoundsOnce();
    void mulDivByZeroThrows();
    void overflowRefuses_data();
    void overflowRefuses();
    void rangeEdgesPrint();
    void flagOn_data();
    void flagOn();
};

namespace {

// Parses a row's text strictly. qFatal stops the whole run when parse rejects the text, so a
// mistyped row fails loudly instead of being read as some other amount.
Decimal dec(const char *text)
{
    const auto d = Decimal::parse(QString::fromLatin1(text));
    if (!d)
        qFatal("bad test value %s", text);
    return *d;
}

} // namespace

// Halves go away from zero, also where glibc's printf would round to even (0.5, 2.5) or where the
// double nearest the value lies below the half (0.35, 1.05, 1.005).
void TestDecimal::toFixed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    QTest::addRow("8.5") << u"8.5"_s << 0 << u"9"_s;
    QTest::addRow("-2.5") << u"-2.5"_s << 0 << u"-3"_s;
    QTest::addRow("0.5") << u"0.5"_s << 0 << u"1"_s;
    QTest::addRow("2.5") << u"2.5"_s << 0 << u"3"_s;
    QTest::addRow("1.49") << u"1.49"_s << 0 << u"1"_s;
    QTest::addRow("1.499999") << u"1.499999"_s << 0 << u"1"_s;
    QTest::addRow("-0.5") << u"-0.5"_s << 0 << u"-1"_s;
    // -0.4 rounds to zero, and the sign is dropped rather than printed as -0.
    QTest::addRow("-0.4, no negative zero") << u"-0.4"_s << 0 << u"0"_s;
    QTest::addRow("0") << u"0"_s << 0 << u"0"_s;
    QTest::addRow("big") << u"123456789012.5"_s << 0 << u"123456789013"_s;
    QTest::addRow("0.25") << u"0.25"_s << 1 << u"0.3"_s;
    QTest::addRow("0.35") << u"0.35"_s << 1 << u"0.4"_s;
    QTest::addRow("1.05") << u"1.05"_s << 1 << u"1.1"_s;
    QTest::addRow("0.15") << u"0.15"_s << 1 << u"0.2"_s;
    QTest::addRow("-0.25") << u"-0.25"_s << 1 << u"-0.3"_s;
    QTest::addRow("0.249999") << u"0.249999"_s << 1 << u"0.2"_s;
    QTest::addRow("-0.04, no negative zero") << u"-0.04"_s << 1 << u"0.0"_s;
    QTest::addRow("-0.05") << u"-0.05"_s << 1 << u"-0.1"_s;
    // The carry out of the decimals raises the whole part: 9.96 at one place becomes 10.0.
    QTest::addRow("9.96 carries into the units") << u"9.96"_s << 1 << u"10.0"_s;
    // toFixed pads to the places asked for (7.0, 0.00), unlike toPlainText, which drops trailing
    // zeros.
    QTest::addRow("whole value padded") << u"7"_s << 1 << u"7.0"_s;
    QTest::addRow("1.005 at two places") << u"1.005"_s << 2 << u"1.01"_s;
    QTest::addRow("0.0001 at two places") << u"0.0001"_s << 2 << u"0.00"_s;
    QTest::addRow("six places") << u"-1.000001"_s << 6 << u"-1.000001"_s;
}

// Besides toFixed, the shorthand formatters must agree with it: format0 and toWholeUnits at zero
// places, and format1 at one place. All of them therefore share one rounding rule.
void TestDecimal::toFixed()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, expected);

    // The rows hold only ASCII, so the Latin-1 bytes carry the text unchanged into dec.
    const Decimal d = dec(value.toLatin1().constData());
    QCOMPARE(d.toFixed(places), expected);
    if (places == 0) {
        QCOMPARE(format0(d), expected);
        QCOMPARE(QString::number(d.toWholeUnits()), expected);
    }
    if (places == 1)
        QCOMPARE(format1(d), expected);
}

// fromLeadingNumber reads the number at the start, after blanks and tabs, and ignores what
// follows. Where no digit begins the text it gives 0 rather than refusing.
void TestDecimal::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::addRow("blanks and trailing text") << u"  12.5abc"_s << u"12.5"_s;
    QTest::addRow("tab") << u"\t7"_s << u"7"_s;
    QTest::addRow("negative") << u"-3"_s << u"-3"_s;
    QTest::addRow("plus and bare point") << u"+4."_s << u"4"_s;
    QTest::addRow("no leading digit") << u"-.5"_s << u"-0.5"_s;
    QTest::addRow("letters") << u"abc"_s << u"0"_s;
    QTest::addRow("empty") << QString() << u"0"_s;
    QTest::addRow("sign only") << u"-"_s << u"0"_s;
    QTest::addRow("point only") << u"."_s << u"0"_s;
    // Reading stops at the 'e', so no exponent is applied and 1e5 gives 1.
    QTest::addRow("no exponent") << u"1e5"_s << u"1"_s;
    QTest::addRow("full-width digits are none") << u"１２"_s << u"0"_s;
    QTest::addRow("NaN") << u"NaN"_s << u"0"_s;
    QTest::addRow("second point ends it") << u"1.2.3"_s << u"1.2"_s;
    // The sign must touch the digits; a blank between them means no number, hence 0.
    QTest::addRow("blank after the sign") << u" - 5"_s << u"0"_s;
    QTest::addRow("comma ends it") << u"12,5"_s << u"12"_s;
    // The seventh decimal decides rounding, half away from zero. 1.2345675 gives 1.234568 and
    // 1.23456749 gives 1.234567; -0.0000005 gives -0.000001.
    QTest::addRow("seventh decimal rounds up") << u"1.2345675"_s << u"1.234568"_s;
    QTest::addRow("seventh decimal rounds down") << u"1.23456749"_s << u"1.234567"_s;
    QTest::addRow("negative half of the last place") << u"-0.0000005"_s << u"-0.000001"_s;
}

void TestDecimal::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::fromLeadingNumber(text).toPlainText(), expected);
}

// parse accepts text only when, after surrounding blanks are trimmed, the whole of it is one
// number. Otherwise it returns an empty optional.
void TestDecimal::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expected");

    QTest::addRow("number") << u"100.75"_s << true << u"100.75"_s;
    QTest::addRow("blanks around") << u" -2.5\t"_s << true << u"-2.5"_s;
    // "-0" gives zero, printed without a sign.
    QTest::addRow("negative zero") << u"-0"_s << true << u"0"_s;
    QTest::addRow("trailing text") << u"12.5abc"_s << false << QString();
    QTest::addRow("two points") << u"1.2.3"_s << false << QString();
    QTest::addRow("exponent") << u"1e5"_s << false << QString();
    QTest::addRow("blank inside") << u"1 000"_s << false << QString();
    QTest::addRow("empty") << QString() << false << QString();
    QTest::addRow("point only") << u"."_s << false << QString();
    QTest::addRow("largest") << u"9223372036854.775807"_s << true << u"9223372036854.775807"_s;
    QTest::addRow("smallest") << u"-9223372036854.775807"_s << true << u"-9223372036854.775807"_s;
    // The range is symmetric: the smallest is minus the largest, so one step below it is refused
    // even though a 64-bit count could hold it.
    QTest::addRow("one step past the largest") << u"9223372036854.775808"_s << false << QString();
    QTest::addRow("one step past the smallest") << u"-9223372036854.775808"_s << false << QString();
    // Digits past the sixth decimal are rounded before the range check. 9223372036854.7758075
    // rounds up to one step past the largest and is refused; ...7758074 rounds down and fits.
    QTest::addRow("rounds past the largest") << u"9223372036854.7758075"_s << false << QString();
    QTest::addRow("rounds down to the largest")
        << u"9223372036854.7758074"_s << true << u"9223372036854.775807"_s;
    QTest::addRow("far too many digits")
        << u"123456789012345678901234567890"_s << false << QString();
    // What an input method or another program hands over is no number unless it is one whole.
    QTest::addRow("full-width digits") << u"１２"_s << false << QString();
    QTest::addRow("NaN") << u"NaN"_s << false << QString();
    QTest::addRow("sign only") << u"-"_s << false << QString();
    QTest::addRow("a valid figure") << u"7"_s << true << u"7"_s;
}

void TestDecimal::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, expected);

    const auto d = Decimal::parse(text);
    QCOMPARE(d.has_value(), valid);
    if (valid)
        QCOMPARE(d->toPlainText(), expected);
}

// One rounding, from the text's own digits, to the places asked for. Rounding first to six
// decimals and then again would turn 74.49999951 into 74.5 and then 75.
void TestDecimal::parseRoundsOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    QTest::addRow("just below the half, whole units") << u"74.49999951"_s << 0 << u"74"_s;
    QTest::addRow("same text at six places") << u"74.49999951"_s << 6 << u"74.5"_s;
    QTest::addRow("negative just below the half") << u"-74.49999951"_s << 0 << u"-74"_s;
    QTest::addRow("exact half, whole units") << u"74.5"_s << 0 << u"75"_s;
    QTest::addRow("negative half goes away from zero") << u"-2.5"_s << 0 << u"-3"_s;
    QTest::addRow("one place, just below the half") << u"0.2499999"_s << 1 << u"0.2"_s;
    // toPlainText drops the zero that toFixed would keep: 9.96 at one place is 10.0, printed as
    // 10.
    QTest::addRow("one place, carries") << u"9.96"_s << 1 << u"10"_s;
    QTest::addRow("two places") << u"1.00499999"_s << 2 << u"1"_s;
    QTest::addRow("no decimals in the text") << u"12"_s << 0 << u"12"_s;
}

// Besides the printed value, the result must already sit at the places asked for. A lenient read
// of the same text with trailing words must give the same value. At zero places, toWholeUnits of
// the lenient read must print the same figure.
void TestDecimal::parseRoundsOnce()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(QString, expected);

    const auto d = Decimal::parse(text, places);
    QVERIFY(d);
    QCOMPARE(d->toPlainText(), expected);
    // Rounding an already rounded value to the same places must change nothing.
    QCOMPARE(*d, d->rounded(places));
    QCOMPARE(Decimal::fromLeadingNumber(text + u" yuan"_s, places), *d);
    if (places == 0)
        QCOMPARE(QString::number(Decimal::fromLeadingNumber(text, 0).toWholeUnits()), expected);
}

// Raw values are millionths, so 100'750'000 / 1'000'000 gives 100.75. Neither trailing fraction
// zeros nor a bare point is printed.
void TestDecimal::plainText_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("expected");

    QTest::addRow("whole") << qint64(150'000'000) << u"150"_s;
    QTest::addRow("round ten") << qint64(1'000'000'000) << u"1000"_s;
    QTest::addRow("two decimals") << qint64(100'750'000) << u"100.75"_s;
    QTest::addRow("negative fraction") << qint64(-500'000) << u"-0.5"_s;
    QTest::addRow("zero") << qint64(0) << u"0"_s;
    QTest::addRow("smallest step") << qint64(1) << u"0.000001"_s;
    QTest::addRow("negative whole") << qint64(-150'000'000) << u"-150"_s;
}

void TestDecimal::plainText()
{
    QFETCH(qint64, raw);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::fromRaw(raw).toPlainText(), expected);
}

// In double, 0.1 + 0.2 is 0.30000000000000004; a report's total must not show that.
void TestDecimal::sumsAreExact()
{
    // 0.1 and 0.2 are raw 100000 and 200000, so their sum is exactly raw 300000.
    const Decimal sum = dec("0.1") + dec("0.2");
    QCOMPARE(sum, dec("0.3"));
    QCOMPARE(sum.toPlainText(), u"0.3"_s);

    // A default-constructed Decimal starts at zero; ten additions of 0.1 must reach exactly 1.
    Decimal total;
    for (int i = 0; i < 10; ++i)
        total += dec("0.1");
    QCOMPARE(total, Decimal::fromInt(1));
    total -= dec("0.3");
    QCOMPARE(total.toPlainText(), u"0.7"_s);
}

// Products keep six decimals and round the seventh half away from zero.
void TestDecimal::products_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");

    QTest::addRow("exact") << u"19.99"_s << u"0.85"_s << u"16.9915"_s;
    QTest::addRow("signs") << u"-1.5"_s << u"1.5"_s << u"-2.25"_s;
    QTest::addRow("both negative") << u"-2"_s << u"-0.5"_s << u"1"_s;
    // 0.000001 × 0.5 = 0.0000005 is exactly half the last place and rounds away to 0.000001. × 0.4
    // gives 0.0000004, which rounds to 0.
    QTest::addRow("half of the last place rounds up") << u"0.000001"_s << u"0.5"_s << u"0.000001"_s;
    QTest::addRow("negative half rounds away") << u"-0.000001"_s << u"0.5"_s << u"-0.000001"_s;
    QTest::addRow("below half rounds down") << u"0.000001"_s << u"0.4"_s << u"0"_s;
    // Each factor is raw 10^12, and their raw product is 10^24, far past 64 bits. The result 10^12
    // is still in range, so the row fails if the raw product wraps before it is scaled down.
    QTest::addRow("large, no overflow in between")
        << u"1000000"_s << u"1000000"_s << u"1000000000000"_s;
}

void TestDecimal::products()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    const Decimal x = dec(a.toLatin1().constData());
    const Decimal y = dec(b.toLatin1().constData());
    QCOMPARE((x * y).toPlainText(), expected);
    // Both orders are compared, so the operator must be symmetric in its operands, sign handling
    // included.
    QCOMPARE((y * x).toPlainText(), expected);
}

void TestDecimal::quotients_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");

    // Quotients are rounded at six decimals, half away from zero: 2/3 = 0.6666666… gives 0.666667.
    QTest::addRow("a third") << u"1"_s << u"3"_s << u"0.333333"_s;
    QTest::addRow("two thirds rounds up") << u"2"_s << u"3"_s << u"0.666667"_s;
    QTest::addRow("negative dividend") << u"-2"_s << u"3"_s << u"-0.666667"_s;
    QTest::addRow("negative divisor") << u"2"_s << u"-3"_s << u"-0.666667"_s;
    QTest::addRow("exact") << u"10"_s << u"4"_s << u"2.5"_s;
    QTest::addRow("by a fraction") << u"1.5"_s << u"0.25"_s << u"6"_s;
    // operator/ by zero gives zero rather than throwing; mulDiv throws DecimalDivisionByZero
    // instead.
    QTest::addRow("by zero") << u"5"_s << u"0"_s << u"0"_s;
}

void TestDecimal::quotients()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    QCOMPARE((dec(a.toLatin1().constData()) / dec(b.toLatin1().constData())).toPlainText(),
             expected);
}

// a × b ÷ c rounded once from the exact product: 33.333333 × 7.5 = 249.99999975, which rounds
// to 250 at six decimals, so a * b / 100 would print "%0.0f" as 3 where the price is 2.
void TestDecimal::mulDivRoundsOnce_data()
{
    QTest::addColumn<Decimal>("a");
    QTest::addColumn<Decimal>("b");
    QTest::addColumn<Decimal>("c");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected"); // empty: refused

    const Decimal one = Decimal::fromInt(1);
    const Decimal hundred = Decimal::fromInt(100);
    const Decimal max = Decimal::max();

    // 33.333333 × 7.5 / 100 = 2.4999999975 exactly, which rounds to 2 at zero places.
    QTest::addRow("one rounding, not two")
        << dec("33.333333") << dec("7.5") << hundred << 0 << u"2"_s;
    // 85 × 19.99 / 100 = 16.9915, which rounds to 17.
    QTest::addRow("a percentage of a price")
        << dec("85") << dec("19.99") << hundred << 0 << u"17"_s;
    QTest::addRow("half rounds up") << dec("9.5") << hundred << hundred << 0 << u"10"_s;
    QTest::addRow("negative half rounds away") << dec("-2.5") << one << one << 0 << u"-3"_s;
    // 5 × 1 / -2 = -2.5 goes away from zero to -3; with both operands negative, +2.5 gives 3.
    QTest::addRow("negative divisor, half away") << dec("5") << one << dec("-2") << 0 << u"-3"_s;
    QTest::addRow("both negative") << dec("-5") << one << dec("-2") << 0 << u"3"_s;
    QTest::addRow("just below half") << dec("2.499999") << one << one << 0 << u"2"_s;
    QTest::addRow("negative just below half") << dec("-2.499999") << one << one << 0 << u"-2"_s;
    QTest::addRow("one decimal") << dec("2") << one << dec("3") << 1 << u"0.7"_s;
    QTest::addRow("one decimal, negative half") << dec("-0.25") << one << one << 1 << u"-0.3"_s;
    QTest::addRow("six decimals as a quotient")
        << dec("2") << one << dec("3") << 6 << u"0.666667"_s;
    // 250 × 3 / 100 = 7.5, which rounds to 8.
    QTest::addRow("points per step") << dec("250") << dec("3") << dec("100") << 0 << u"8"_s;
    // Dividing by raw 1 (0.000001) multiplies by a million: 1 / 0.000001 = 1000000.
    QTest::addRow("by the smallest step") << one << one << Decimal::fromRaw(1) << 0 << u"1000000"_s;
    // max × max is far past 64 bits of raw value, yet dividing by max brings it back. The row
    // passes only if the product is held wider until the division.
    QTest::addRow("largest squared, by itself")
        << max << max << max << 6 << u"9223372036854.775807"_s;
    // 9223372036854.775807 at zero places rounds up to 9223372036855, past the largest, so it is
    // refused. The smallest likewise rounds down past the range, while 9223372036854.4 rounds down
    // and fits.
    QTest::addRow("largest to whole units rounds up past it")
        << max << one << one << 0 << QString();
    QTest::addRow("smallest to whole units rounds down past it")
        << Decimal::min() << one << one << 0 << QString();
    QTest::addRow("the last whole unit")
        << dec("9223372036854.4") << one << one << 0 << u"9223372036854"_s;
    QTest::addRow("doubled past the range") << max << dec("2") << one << 6 << QString();
}

void TestDecimal::mulDivRoundsOnce()
{
    QFETCH(Decimal, a);
    QFETCH(Decimal, b);
    QFETCH(Decimal, c);
    QFETCH(int, places);
    QFETCH(QString, expected);
    // An empty expected text marks a row that must throw DecimalOverflow.
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, Decimal::mulDiv(a, b, c, places));
    } else {
        QCOMPARE(Decimal::mulDiv(a, b, c, places).toPlainText(), expected);
        // Swapping a and b must give the same result.
        QCOMPARE(Decimal::mulDiv(b, a, c, places).toPlainText(), expected);
    }
}

// A zero divisor is a fault of the caller, never an amount of zero that would post unseen.
void TestDecimal::mulDivByZeroThrows()
{
    // Decimal() is zero here; even 0 × 0 / 0 throws rather than giving 0.
    QVERIFY_THROWS_EXCEPTION(DecimalDivisionByZero,
                             Decimal::mulDiv(dec("5"), Decimal::fromInt(1), Decimal(), 0));
    QVERIFY_THROWS_EXCEPTION(DecimalDivisionByZero,
                             Decimal::mulDiv(Decimal(), Decimal(), Decimal(), 6));
}

// The database keeps millionths in a 64-bit column; a result beyond it must not wrap round into
// a wrong amount (10,000,000 × 10,000,000 used to give 7,766,279,631,452.24).
void TestDecimal::overflowRefuses_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<Decimal>("a");
    QTest::addColumn<Decimal>("b");
    QTest::addColumn<QString>("expected"); // empty: refused

    const Decimal max = Decimal::max();
    const Decimal min = Decimal::min();
    const Decimal step = Decimal::fromRaw(1);
    const Decimal tenMillion = Decimal::fromInt(10'000'000);

    // 10^7 × 10^7 = 10^14, past the largest 9223372036854.775807, so it is refused.
    QTest::addRow("ten million squared") << u"*"_s << tenMillion << tenMillion << QString();
    QTest::addRow("largest times minus one")
        << u"*"_s << max << Decimal::fromInt(-1) << u"-9223372036854.775807"_s;
    // max × 1.000001 exceeds max by about 9223372.04, so it is refused.
    QTest::addRow("largest times 1.000001") << u"*"_s << max << dec("1.000001") << QString();
    QTest::addRow("largest plus one step") << u"+"_s << max << step << QString();
    QTest::addRow("smallest minus one step") << u"-"_s << min << step << QString();
    // max minus min is twice max, past the range; min plus max, by contrast, is 0.
    QTest::addRow("largest minus the smallest") << u"-"_s << max << min << QString();
    QTest::addRow("largest plus nothing")
        << u"+"_s << max << Decimal() << u"9223372036854.775807"_s;
    QTest::addRow("smallest plus the largest") << u"+"_s << min << max << u"0"_s;
    // Dividing by 0.5 doubles the value, which is past the range.
    QTest::addRow("largest by a half") << u"/"_s << max << dec("0.5") << QString();
    QTest::addRow("largest by one")
        << u"/"_s << max << Decimal::fromInt(1) << u"9223372036854.775807"_s;
    // 9223372036854.775807 / 1'000'000 = 9223372.036854775807, which rounds at six decimals to
    // 9223372.036855.
    QTest::addRow("largest by a million")
        << u"/"_s << max << Decimal::fromInt(1'000'000) << u"9223372.036855"_s;
    QTest::addRow("largest to whole units rounds up past it")
        << u"round0"_s << max << Decimal() << QString();
    // fromInt(9'223'372'036'855) needs a raw value of 9223372036855 × 10^6, above the largest raw
    // 9223372036854775807, so it is refused. 9'223'372'036'854 fits.
    QTest::addRow("units past the range")
        << u"units"_s << Decimal::fromRaw(9'223'372'036'855) << Decimal() << QString();
    QTest::addRow("units at the range")
        << u"units"_s << Decimal::fromRaw(9'223'372'036'854) << Decimal() << u"9223372036854"_s;
}

void TestDecimal::overflowRefuses()
{
    QFETCH(QString, op);
    QFETCH(Decimal, a);
    QFETCH(Decimal, b);
    QFETCH(QString, expected);

    // Maps the op text to one operation; any op not listed falls through to the "units" case.
    const auto compute = [&]() -> Decimal {
        if (op == u"+")
            return a + b;
        if (op == u"-")
            return a - b;
        if (op == u"*")
            return a * b;
        if (op == u"/")
            return a / b;
        if (op == u"round0")
            return a.rounded(0);
        // "units": the raw value taken as whole units
        return Decimal::fromInt(a.raw());
    };
    // The compound forms of + and - behave as the operators do.
    const auto compound = [&]() -> Decimal {
        // For ops other than + and -, the lambda runs compute again, so those rows check the same
        // throw or value twice.
        Decimal x = a;
        if (op == u"+")
            x += b;
        else if (op == u"-")
            x -= b;
        else
            x = compute();
        return x;
    };
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, compute());
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, compound());
        // The exception must carry a non-empty description.
        QVERIFY(!DecimalOverflow().description().isEmpty());
    } else {
        QCOMPARE(compute().toPlainText(), expected);
        QCOMPARE(compound().toPlainText(), expected);
    }
}

// Every value the type can hold prints as a number, negated or not; a raw value below the range
// (only fromRaw makes one) still prints whole instead of "--9223372036854.-775808".
void TestDecimal::rangeEdgesPrint()
{
    QCOMPARE(Decimal::max().toPlainText(), u"9223372036854.775807"_s);
    QCOMPARE((-Decimal::max()).toPlainText(), u"-9223372036854.775807"_s);
    QCOMPARE(Decimal::min(), -Decimal::max());
    // fromRaw accepts qint64's minimum, one step below min, and it still prints as a single
    // number.
    QCOMPARE(Decimal::fromRaw(std::numeric_limits<qint64>::min()).toPlainText(),
             u"-9223372036854.775808"_s);
    // Negating that value has no counterpart within the range, so it throws.
    QVERIFY_THROWS_EXCEPTION(DecimalOverflow,
                             -Decimal::fromRaw(std::numeric_limits<qint64>::min()));
    // fromLeadingNumber is lenient about trailing text, yet it throws for an amount past the range
    // rather than giving 0.
    QVERIFY_THROWS_EXCEPTION(DecimalOverflow,
                             Decimal::fromLeadingNumber(u"9223372036854.775808 yuan"));
    QCOMPARE(Decimal::fromLeadingNumber(u"-9223372036854.775807 yuan"), Decimal::min());
}

// Only values equal to exactly one count as on, whether int, real or text. Reals are not rounded,
// and an invalid or null QVariant is off.
void TestDecimal::flagOn_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("on");

    QTest::addRow("1") << QVariant(1) << true;
    QTest::addRow("text 1") << QVariant(u"1"_s) << true;
    QTest::addRow("2") << QVariant(2) << false;
    QTest::addRow("0") << QVariant(0) << false;
    QTest::addRow("-1") << QVariant(-1) << false;
    QTest::addRow("text 1.0") << QVariant(u"1.0"_s) << true;
    QTest::addRow("real 1") << QVariant(1.0) << true;
    QTest::addRow("real 1.4, not rounded") << QVariant(1.4) << false;
    QTest::addRow("real 0.6, not rounded") << QVariant(0.6) << false;
    QTest::addRow("text 2") << QVariant(u"2"_s) << false;
    QTest::addRow("text 1.4") << QVariant(u"1.4"_s) << false;
    QTest::addRow("empty text") << QVariant(QString()) << false;
    QTest::addRow("text") << QVariant(u"yes"_s) << false;
    QTest::addRow("invalid") << QVariant() << false;
    // A QVariant built from a metatype alone is a null int, like a null column value, and reads as
    // off.
    QTest::addRow("SQL null") << QVariant(QMetaType::fromType<int>()) << false;
}

void TestDecimal::flagOn()
{
    QFETCH(QVariant, value);
    QFETCH(bool, on);
    QCOMPARE(tavelro::flagOn(value), on);
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
