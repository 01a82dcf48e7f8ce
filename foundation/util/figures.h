#pragma once
// What an operator may type into a number field: one rule for the field while it is typed
// (CShuziEdit) and for the checks that a dialog's values pass before they are saved or posted.
//
// The columns keep amounts, quantities and points as whole millionths in 64 bits, at most
// 9,223,372,036,854.775807 (decimal.h). A typed figure stays below 1,000,000,000: stock, balances
// and totals are sums of many typed figures and must still fit the columns long after, where a
// figure near the columns' edge would make every later posting of the same goods or card fail.
// A figure computed from typed ones (a quantity times a price) is held to the same limit by the
// check of the posting that would store it.
//
// Money keeps two decimals, the fen the shops count. Quantities keep five, the number field's own
// rule, for goods sold by weight or length. Fields of digits only (percentages, points, uses and
// the steps of the card rules) take whole numbers without a sign. A field of digits that are no
// figure (a phone number) has no limit of size.
//
// The field takes a sign wherever the rule does; whether a value may be negative or zero is the
// check of the dialog that saves it, which names the field.

#include "decimal.h"

#include <QString>
#include <QStringView>

namespace tavelro {

struct FigureRule
{
    int decimals = 5; // digits after the point, 0 for no point
    bool sign = true; // a leading minus sign may be typed
    bool bounded = true; // held below kFigureLimit
};

namespace figures {
    inline constexpr FigureRule Money { 2, true, true };
    inline constexpr FigureRule Quantity { 5, true, true };
    inline constexpr FigureRule Whole { 0, false, true };
    inline constexpr FigureRule Digits { 0, false, false };
} // namespace figures

// The magnitude that every bounded figure stays below.
inline constexpr qint64 kFigureLimit = 1'000'000'000;

enum class FigureFault { None, NotANumber, Decimals, Range };

struct Figure
{
    Decimal value;
    FigureFault fault = FigureFault::None;
    bool ok() const { return fault == FigureFault::None; }
};

// The figure a text holds under the rule: digits with at most one point and, where the rule takes
// one, a leading minus sign; blanks around it do not count. "1." is 1 and ".5" is 0.5, as a field
// may be left holding them; "", "-", "1e3", "+1" and "1,5" are no number. The decimals are counted
// as typed, so "1.500" has three.
Figure readFigure(QStringView text, const FigureRule &rule);
// A field's text as a form posts it: an empty field is 0 (the form's check of 0 names it), and
// anything else is held to the rule as readFigure() holds it. No text that is no number (a
// full-width digit, "NaN", "-", "1e5") ever reads as 0.
Figure readField(QStringView text, const FigureRule &rule);
// A value that was not typed (a carried or computed figure) held to the rule's decimals and limit.
FigureFault checkFigure(Decimal value, const FigureRule &rule);
// What a window works out from a figure's text to show it (a line's amount from its price, a
// total): the number, or 0 for a text that is none. A posting never reads a text so: it refuses
// what is no number, by its name.
Decimal shownFigure(QStringView text);

// What a dialog says of a refused figure: "请输入正确的数字!", "小数不能超过2位!", "请输入整数!",
// "数值超出范围!"; empty for FigureFault::None.
QString figureFaultText(FigureFault fault, const FigureRule &rule);
// The same after the figure's name, as a posting names what it refuses: "数量不是有效的数字!",
// "单价小数不能超过2位!", "金额数值超出范围!".
QString figureFaultText(const QString &name, FigureFault fault, const FigureRule &rule);
// What a field of the rule takes, told at a refused keystroke: "只能输入数字,小数不超过2位".
QString figureHint(const FigureRule &rule);

} // namespace tavelro
