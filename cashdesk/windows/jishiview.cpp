#include "jishiview.h"
#include "jishiopener.h"

#include "cashdesk/engine/timing.h"
#include "cashdesk/engine/topics.h"

#include "accounts/engine/options.h"
#include "accounts/engine/topics.h"
#include "goods/engine/topics.h"
#include "goods/windows/periodquestion.h"
#include "members/engine/topics.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/clock.h"
#include "foundation/ui/chaxundlg.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/workspace.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

namespace {

const int StatusColumn = 11;

// A range's last day ends at its last second in the caption, as the timings within it do.
const QString LastDayEnd = QStringLiteral("23:59:59");

// "是" settled, "否" open with its end ahead, "超时" open with its end reached, at `now`.
QString statusOf(const db::Recordset &rs, const QDateTime &now)
{
    if (rs.flag(u"jiesuan"))
        return u"是"_s;
    return now.secsTo(rs.dateTime(u"shijian2")) > 0 ? u"否"_s : u"超时"_s;
}

// A time as its unit shows it: a moment by the hour, the date alone by the day; the export
// writes them as Excel's dates and times, as every other export does.
Grid::CellSource timeField(const QString &column)
{
    return [column](const db::Recordset &rs) -> QVariant {
        const QDateTime t = rs.dateTime(column);
        if (!t.isValid())
            return {};
        if (rs.text(u"fangshi") == cashdesk::unitText(cashdesk::TimingUnit::Day))
            return t.date();
        return t;
    };
}

} // namespace

namespace tavelro::cashdesk {

void openJishiView(ui::Workspace &workspace)
{
    ui::openList<CJishiView>(workspace);
}

} // namespace tavelro::cashdesk

CJishiView::CJishiView(Session &session, QWidget *parent)
    : ui::ListWindow(session, Title, Search | ShowAll | Export, parent)
{
    setButtonTexts(u"新增消费"_s, u"结算/查看"_s, u"作废"_s);
    // 作废 voids rather than deletes: it asks its own question after the option.
    disconnect(m_btnDelete, nullptr, this, nullptr);
    connect(m_btnDelete, &QPushButton::clicked, this, &CJishiView::OnVoid);
    // Timings started, settled or voided anywhere, and the names they show.
    watch({ cashdesk::topics::Timings, members::topics::Members, goods::topics::Goods,
            accounts::topics::Employees });
    m_stcPeriod = new QLabel(u"所有时间"_s, this);
    m_stcPeriod->setPalette(m_stcHint->palette());
    // Beside the search label, which the period came from.
    searchRow()->insertWidget(searchRow()->count() - 1, m_stcPeriod);
}

bool CJishiView::OnInitialUpdate()
{
    askPeriod();
    return ListWindow::OnInitialUpdate();
}

void CJishiView::askPeriod()
{
    const std::optional<goods::PeriodAnswer> answer = goods::askPeriod(this, LastDayEnd);
    if (!answer)
        return;
    const QDate first = answer->period.from.date();
    // A month holds the timings that start in it; a range those that start and end within it.
    const qint64 userid = session().userid();
    setCondition(answer->month ? cashdesk::timingsOfMonth(userid, first.year(), first.month())
                               : cashdesk::timingsWithin(userid, first,
                                                         answer->period.to.date().addDays(-1)));
    m_stcPeriod->setText(answer->caption);
}

void CJishiView::OnShowAll()
{
    m_stcPeriod->setText(u"所有时间"_s);
    ListWindow::OnShowAll();
}

QList<ui::ListColumn> CJishiView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        { QString(), 0, Grid::idField(u"jsid"_s) },
        { u"编号"_s, 2000, Grid::field(u"bianhao"_s) },
        { u"经手人"_s, 1000, Grid::field(u"jingshou"_s), centre },
        { u"会员"_s, 1200, Grid::field(u"hy"_s) },
        { u"商品"_s, 1600, Grid::field(u"sp"_s) },
        { u"计时方式"_s, 1000, Grid::field(u"fangshi"_s), centre },
        { u"开始时间"_s, 1800, timeField(u"shijian1"_s), centre },
        { u"结束时间"_s, 1800, timeField(u"shijian2"_s), centre },
        { u"单价"_s, 1000, Grid::decimalField(u"jia"_s), centre },
        { u"计时金额"_s, 1000, Grid::decimalField(u"jine"_s), centre },
        { u"是否结算"_s, 1000,
          [](const db::Recordset &rs) -> QVariant { return statusOf(rs, platform::now()); },
          centre },
        { u"备注"_s, 1600, Grid::field(u"beizhu"_s) },
    };
}

QList<ui::ExportColumn> CJishiView::exportColumns() const
{
    QList<ui::ExportColumn> cols = ListWindow::exportColumns();
    // The export tells settled or not; an overdue timing is "否" there.
    cols[StatusColumn - 2].source = [](const db::Recordset &rs) -> QVariant {
        return rs.flag(u"jiesuan") ? u"是"_s : u"否"_s;
    };
    return cols;
}

db::Sql CJishiView::selectPart() const
{
    // A search replaces the period; a period, asked alone or as the search's time range, is
    // read as a stretch of the order, otherwise the search is read as its condition leads.
    return cashdesk::timingListSelectFor(session().userid(), condition());
}

QString CJishiView::keyColumn() const
{
    return cashdesk::timingListKey();
}

db::Order CJishiView::rowOrder() const
{
    return cashdesk::timingListOrder();
}

void CJishiView::searchAccepted(const CChaxunDlg &dlg)
{
    // A search without a time range keeps the caption of the period it replaced.
    if (!dlg.m_bByTime)
        return;
    m_stcPeriod->setText(goods::daysCaption(dlg.m_dtFrom.date(), dlg.m_dtTo.date(), LastDayEnd));
}

void CJishiView::decorateRow(int row, const db::Recordset &)
{
    const QString status = m_grid->text(row, StatusColumn);
    if (status == u"是")
        return;
    const QColor colour = status == u"否" ? Running : Overdue;
    for (int col = 0; col < m_grid->columnCount(); ++col)
        m_grid->setTextColor(row, col, colour);
}

void CJishiView::addRecord()
{
    cashdesk::openTiming(session(), this, QString(), QString());
}

QString CJishiView::currentNumber()
{
    return m_grid->text(m_grid->currentRow(), 2);
}

bool CJishiView::editRecord(qint64)
{
    // The timing as it stands now: another till may have settled or voided it since the fill.
    const std::optional<cashdesk::StoredTiming> timing
        = cashdesk::loadTiming(m_conn, session().userid(), currentNumber());
    if (!timing) {
        platform::msg::info(cashdesk::kNoSuchTiming, this);
        return true;
    }
    QString mode = u"view"_s;
    if (!timing->settled) {
        if (platform::now().secsTo(timing->end) <= 0 && !platform::msg::ask(kOverdueQuestion, this))
            return false;
        mode = u"jiesuan"_s;
    }
    return cashdesk::openTiming(session(), this, mode, timing->bianhao);
}

void CJishiView::OnVoid()
{
    if (!currentKey())
        return;
    const QString bianhao = currentNumber();
    bool allowed = false;
    if (!ui::guarded(this, [&] {
            allowed = accounts::optionOn(m_conn, session().userid(), u"jsxiaofei"_s,
                                         u"允许作废"_s);
        }))
        return;
    if (!allowed) {
        platform::msg::info(kVoidRefused, this);
        return;
    }
    if (!platform::msg::ask(cashdesk::kVoidTimingQuestion, this))
        return;
    std::optional<QString> refusal;
    if (!ui::guarded(this,
                     [&] { refusal = cashdesk::voidTiming(m_conn, session().userid(), bianhao); }))
        return;
    if (refusal)
        platform::msg::info(*refusal, this);
    RefreshGrid();
}

