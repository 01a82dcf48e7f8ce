/*
 * Runs the time-range dialog and turns its answer into a PeriodAnswer. Mode 0 gives a range of
 * whole days built from the two chosen dates. Any other mode gives one month built from the year
 * and month strings. Each answer carries its caption.
 */
#include "periodquestion.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/shijianduandlg.h"

using namespace Qt::StringLiterals;

namespace tavelro::goods {

QString daysCaption(const QDate &first, const QDate &last, const QString &lastDayEnd)
{
    return u"查询时间段:从"_s + first.toString(u"yyyy-MM-dd"_s) + u" 00:00:00至"_s
        + last.toString(u"yyyy-MM-dd"_s) + u' ' + lastDayEnd;
}

std::optional<PeriodAnswer> askPeriod(QWidget *parent, const QString &lastDayEnd)
{
    CShijianduanDlg dlg(parent);
    if (platform::runDialog(&dlg) != QDialog::Accepted)
        return std::nullopt;
    // Only the dates of the two times are kept, and the caption shows the first day from midnight.
    if (dlg.m_nMode == 0) {
        const QDate first = dlg.m_dtFrom.date();
        const QDate last = dlg.m_dtTo.date();
        return PeriodAnswer { Period::days(first, last), false,
                              daysCaption(first, last, lastDayEnd) };
    }
    return PeriodAnswer { Period::month(dlg.m_strYear.toInt(), dlg.m_strMonth.toInt()), true,
                          u"查询时间段:"_s + dlg.m_strYear + u"年"_s + dlg.m_strMonth + u"月"_s };
}

} // namespace tavelro::goods
