// The one rule for what an operator may type into a number field, as the dialogs' checks read it:
// the shapes that are numbers, the decimals each kind of field keeps and the limit below the
// columns' edge.

#include "foundation/util/figures.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavelro;

// Declared as a metatype so FigureFault can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(tavelro::FigureFault)

namespace {

// Rows name a rule through Kind, which ruleOf maps to the matching figures:: constant.
enum class Kind { Money, Quantity, Whole, Digits };

FigureRule ruleOf(Kind kind)
{
    switch (kind) {
    case Kind::Money:
        return figures::Money;
    case Kind::Quantity:
        return figures::Quantity;
    case Kind::Whole:
        return figures::Whole;
    case Kind::Digits:
        return figures::Digits;
    }
    // Reached only for a value outside the enum; it gives a default-constructed rule.
    return {};
}

} // namespace

class TestFigures : public QObject
{
    Q_OBJECT

private slots:
    // readFigure gives a fault and a value. Every refused row expects the value 0, so a refused
    // figure carries zero.
    void typed_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<FigureFault>("fault");
        QTest::addColumn<QString>("value"); // the plain text of the value read

        using F = FigureFault;
        QTest::addRow("money") << Kind::Money << u"100.05"_s << F::None << u"100.05"_s;
        QTest::addRow("a trailing point is the whole number")
            << Kind::Money << u"1."_s << F::None << u"1"_s;
        QTest::addRow("a leading point") << Kind::Money << u".5"_s << F::None << u"0.5"_s;
        QTest::addRow("blanks around") << Kind::Money << u" -12.5\t"_s << F::None << u"-12.5"_s;
        QTest::addRow("third decimal of money")
            << Kind::Money << u"100.005"_s << F::Decimals << u"0"_s;
        // Decimals are counted as typed, not after trimming zeros. 1.500 has three and money keeps
        // two, so it is refused though it equals 1.5.
        QTest::addRow("decimals counted as typed")
            << Kind::Money << u"1.500"_s << F::Decimals << u"0"_s;
        QTest::addRow("fifth decimal of a quantity")
            << Kind::Quantity << u"0.12345"_s << F::None << u"0.12345"_s;
        QTest::addRow("sixth decimal of a quantity")
            << Kind::Quantity << u"0.123456"_s << F::Decimals << u"0"_s;
        QTest::addRow("a whole field takes no decimals")
            << Kind::Whole << u"5.5"_s << F::Decimals << u"0"_s;
        // A minus sign in a whole field gives NotANumber, not Range.
        QTest::addRow("a whole field takes no sign")
            << Kind::Whole << u"-5"_s << F::NotANumber << u"0"_s;
        // Only strict shapes are numbers: no exponent, plus sign, comma, doubled sign or point, or
        // full-width digit. Empty or blank text is no number either.
        for (const char *bad : { "", " ", "-", ".", "1e3", "+1", "1,5", "--1", "1.2.3", "１" }) {
            QTest::addRow("no number '%s'", bad)
                << Kind::Quantity << QString::fromUtf8(bad) << F::NotANumber << u"0"_s;
        }
        // The limit lies between the last figure with nine whole digits and the next.
        QTest::addRow("largest money")
            << Kind::Money << u"999999999.99"_s << F::None << u"999999999.99"_s;
        QTest::addRow("smallest quantity")
            << Kind::Quantity << u"-999999999.99999"_s << F::None << u"-999999999.99999"_s;
        // The limit 1000000000 is itself refused in either sign, and it lies well below the
        // column's edge of 9223372036854.
        QTest::addRow("the limit itself") << Kind::Whole << u"1000000000"_s << F::Range << u"0"_s;
        QTest::addRow("below minus the limit")
            << Kind::Money << u"-1000000000"_s << F::Range << u"0"_s;
        QTest::addRow("the column's edge")
            << Kind::Quantity << u"9223372036854"_s << F::Range << u"0"_s;
        QTest::addRow("beyond the column")
            << Kind::Quantity << u"99999999999999999999"_s << F::Range << u"0"_s;
        // The Digits rule has no limit: 13800000000 is past 1000000000 and still accepted.
        QTest::addRow("a phone has no limit")
            << Kind::Digits << u"13800000000"_s << F::None << u"13800000000"_s;
    }
    void typed()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(FigureFault, fault);
        QFETCH(QString, value);
        const Figure figure = readFigure(text, ruleOf(kind));
        QCOMPARE(figure.fault, fault);
        QCOMPARE(figure.value.toPlainText(), value);
    }

    // Values that were carried or computed rather than typed meet the same decimals and limit.
    void carried_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<FigureFault>("fault");
        QTest::addColumn<QString>("text");

        using F = FigureFault;
        QTest::addRow("money") << Kind::Money << u"-0.01"_s << F::None << QString();
        QTest::addRow("a third decimal")
            << Kind::Money << u"100.005"_s << F::Decimals << u"小数不能超过2位!"_s;
        QTest::addRow("a half of a whole")
            << Kind::Whole << u"0.5"_s << F::Decimals << u"请输入整数!"_s;
        QTest::addRow("the limit")
            << Kind::Quantity << u"1000000000"_s << F::Range << u"数值超出范围!"_s;
        QTest::addRow("beyond the limit, with decimals")
            << Kind::Quantity << u"9223372036854.775807"_s << F::Range << u"数值超出范围!"_s;
        QTest::addRow("a phone's digits")
            << Kind::Digits << u"13800000000"_s << F::None << QString();
    }
    // checkFigure applies the decimals and limit to an already parsed Decimal. figureFaultText
    // gives empty text for None, and for Decimals a message that depends on the rule.
    void carried()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, value);
        QFETCH(FigureFault, fault);
        QFETCH(QString, text);
        const FigureRule rule = ruleOf(kind);
        // Every row's value parses, so value() never finds the optional empty.
        const FigureFault found = checkFigure(Decimal::parse(value).value(), rule);
        QCOMPARE(found, fault);
        QCOMPARE(figureFaultText(found, rule), text);
    }

    // A field's text as a posting reads it and names what it refuses, and as a window shows a
    // figure worked out from it: an empty field is 0, a text that is no number never is.
    void posted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // empty: refused
        QTest::addColumn<QString>("refusal"); // after the field's name
        QTest::addColumn<QString>("shown");

        QTest::addRow("a valid figure") << u"7"_s << u"7"_s << QString() << u"7"_s;
        QTest::addRow("an empty field") << QString() << u"0"_s << QString() << u"0"_s;
        QTest::addRow("blanks alone") << u"  "_s << u"0"_s << QString() << u"0"_s;
        const QString notANumber = u"单价不是有效的数字!"_s;
        for (const QString &text : { u"１２"_s, u"NaN"_s, u"-"_s, u"1e5"_s })
            QTest::addRow("\"%s\"", qPrintable(text)) << text << QString() << notANumber << u"0"_s;
        QTest::addRow("a third decimal")
            << u"7.005"_s << QString() << u"单价小数不能超过2位!"_s << u"7.005"_s;
        QTest::addRow("beyond the limit")
            << u"1000000000"_s << QString() << u"单价数值超出范围!"_s << u"1000000000"_s;
    }
    // readField reads an empty or blank field as 0 without a fault. The three-argument
    // figureFaultText puts the field's name before the message. shownFigure shows 0 for text that
    // is no number, but the read value for a figure refused only for its decimals or range.
    void posted()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, shown);
        const Figure figure = readField(text, figures::Money);
        QCOMPARE(figure.ok() ? figure.value.toPlainText() : QString(), value);
        QCOMPARE(figureFaultText(u"单价"_s, figure.fault, figures::Money), refusal);
        QCOMPARE(shownFigure(text).toPlainText(), shown);
    }
};

QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
