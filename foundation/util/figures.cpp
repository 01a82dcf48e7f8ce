#include "figures.h"

using namespace Qt::StringLiterals;

namespace tavelro {

namespace {

    bool beyondLimit(Decimal value)
    {
        const Decimal limit = Decimal::fromInt(kFigureLimit);
        return value >= limit || value <= -limit;
    }

} // namespace

Figure readFigure(QStringView text, const FigureRule &rule)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    if (rule.sign && i < t.size() && t[i] == u'-')
        ++i;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
            if (point)
                ++decimals;
        } else {
            return { Decimal(), FigureFault::NotANumber };
        }
    }
    if (digits == 0)
        return { Decimal(), FigureFault::NotANumber };
    if (decimals > rule.decimals)
        return { Decimal(), FigureFault::Decimals };
    // Within five decimals the money type holds the text exactly; beyond its range it holds
    // nothing.
    const std::optional<Decimal> value = Decimal::parse(t);
    if (!rule.bounded)
        return { value.value_or(Decimal()), FigureFault::None };
    if (!value || beyondLimit(*value))
        return { Decimal(), FigureFault::Range };
    return { *value, FigureFault::None };
}

Figure readField(QStringView text, const FigureRule &rule)
{
    return text.trimmed().isEmpty() ? Figure {} : readFigure(text, rule);
}

Decimal shownFigure(QStringView text)
{
    return Decimal::parse(text).value_or(Decimal());
}

FigureFault checkFigure(Decimal value, const FigureRule &rule)
{
    // A figure beyond the limit is out of range whatever its decimals: a text of too many
    // digits reads as the money type's largest value, whose last digits are no decimals anyone
    // typed.
    if (rule.bounded && beyondLimit(value))
        return FigureFault::Range;
    qint64 step = 1;
    for (int i = rule.decimals; i < Decimal::Places; ++i)
        step *= 10;
    if (value.raw() % step != 0)
        return FigureFault::Decimals;
    return FigureFault::None;
}

QString figureFaultText(FigureFault fault, const FigureRule &rule)
{
    switch (fault) {
    case FigureFault::None:
        break;
    case FigureFault::NotANumber:
        return u"请输入正确的数字!"_s;
    case FigureFault::Decimals:
        return rule.decimals == 0 ? u"请输入整数!"_s : u"小数不能超过%1位!"_s.arg(rule.decimals);
    case FigureFault::Range:
        return DecimalOverflow().description();
    }
    return {};
}

QString figureFaultText(const QString &name, FigureFault fault, const FigureRule &rule)
{
    if (fault == FigureFault::None)
        return {};
    // "请输入正确的数字!" after a name would ask rather than say what is wrong.
    if (fault == FigureFault::NotANumber)
        return name + u"不是有效的数字!"_s;
    return name + figureFaultText(fault, rule);
}

QString figureHint(const FigureRule &rule)
{
    return rule.decimals == 0 ? u"只能输入数字"_s
                              : u"只能输入数字,小数不超过%1位"_s.arg(rule.decimals);
}

} // namespace tavelro
