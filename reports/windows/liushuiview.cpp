#include "liushuiview.h"
#include "liushuichaxundlg.h"

#include "accounts/engine/topics.h"
#include "accounts/windows/rightchecks.h"
#include "documents/topics.h"
#include "goods/windows/documentopeners.h"
#include "goods/windows/periodquestion.h"
#include "members/engine/topics.h"
#include "reports/engine/journal.h"
#include "reports/engine/registration.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/waitdlg.h"
#include "foundation/ui/workspace.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

namespace {

const QString AllMembers = u"会员:全部"_s;
const QString AllKinds = u"操作:所有"_s;
const QString AllPeriods = u"时间段:所有"_s;

QString titleFor(const QString &kind)
{
    return kind.isEmpty() ? u"操作流水"_s : kind + u"明细"_s;
}

QLabel *labelLike(QLabel *model, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setPalette(model->palette());
    return label;
}

// The amount column holds money for most kinds and uses for a renewal; a query for one kind
// says which.
QString amountHeader(const QString &kind)
{
    if (kind == u"续卡"_s)
        return u"续卡次数"_s;
    if (kind == u"充值"_s)
        return u"充值金额"_s;
    if (kind == u"消费"_s)
        return u"消费金额(次)"_s;
    return u"发生金额(次)"_s;
}

} // namespace

CLiushuiView::CLiushuiView(Session &session, const QString &kahao, const QString &kind,
                           QWidget *parent)
    : ui::ListWindow(session, titleFor(kind), ShowAll | Export, parent)
    , m_strKahao(kahao)
    , m_strKind(kind)
{
    m_btnAdd->hide();
    m_btnDelete->hide();
    m_btnEdit->setText(u"查看明细"_s);
    m_btnQuery = new QPushButton(u"查询条件"_s, this);
    connect(m_btnQuery, &QPushButton::clicked, this, &CLiushuiView::OnQuery);
    // Every operation posted or voided, from any window or thread of the program, and the names
    // the lines show.
    watch({ documents::topics::Journal, members::topics::Members, members::topics::CardTypes,
            accounts::topics::Employees, accounts::topics::Stores });
    m_stcMember = labelLike(m_stcHint, AllMembers, this);
    m_stcKind = labelLike(m_stcHint, AllKinds, this);
    m_stcPeriod = labelLike(m_stcHint, AllPeriods, this);
    addCaptionLine({ m_stcMember, m_stcKind });
    addCaptionLine({ m_stcPeriod });
    setButtonRow({ m_btnQuery, m_btnEdit, m_btnShowAll, m_btnExport, m_btnHelp });
}

bool CLiushuiView::OnInitialUpdate()
{
    askPeriod();
    m_filter.card = m_strKahao;
    if (!m_strKahao.isEmpty())
        m_stcMember->setText(u"会员:"_s + m_strKahao);
    ui::WaitBox box = ui::openWaitBox(this, u"正在获取数据,请稍候..."_s);
    return ListWindow::OnInitialUpdate();
}

void CLiushuiView::askPeriod()
{
    m_filter = {};
    m_filter.lei = m_strKind;
    if (const std::optional<goods::PeriodAnswer> answer = goods::askPeriod(this, u"23:59:59"_s)) {
        m_stcPeriod->setText(answer->caption);
        m_filter.from = answer->period.from;
        m_filter.to = answer->period.to;
    }
}

void CLiushuiView::OnQuery()
{
    CLiushuiChaxunDlg dlg(session(), this);
    if (platform::runDialog(&dlg) == QDialog::Accepted) {
        // The query's conditions hold a period of their own and stand in for the opening's.
        m_filter = reports::journalFilter(dlg.m_query);
        m_strKahao = dlg.m_strKahao;
        m_strQueryKind = dlg.m_strLei;
        m_stcPeriod->setText(u"查询时间段:从"_s + dlg.m_strStart + u"至"_s + dlg.m_strEnd);
        m_stcMember->setText(u"会员:"_s + m_strKahao);
        m_stcKind->setText(u"操作:"_s + m_strQueryKind);
    }
    fill();
}

void CLiushuiView::OnShowAll()
{
    m_filter = {};
    m_strKahao.clear();
    m_strQueryKind.clear();
    m_stcMember->setText(AllMembers);
    m_stcKind->setText(AllKinds);
    m_stcPeriod->setText(AllPeriods);
    setCondition({});
    fill();
}

void CLiushuiView::fill()
{
    ui::WaitBox box = ui::openWaitBox(this, u"正在获取数据,请稍候..."_s);
    RefreshGrid();
}

bool CLiushuiView::editRecord(qint64)
{
    const int row = m_grid->currentRow();
    const QString bianhao = m_grid->text(row, 2);
    const QString kind = m_grid->text(row, 3);
    if (!reports::journalHasOperation(m_conn, session().userid(), bianhao)) {
        platform::msg::info(reports::kNoSuchJournalRow, this);
        // Voided at another workstation: the line goes.
        fill();
        return false;
    }
    // Each dialog checks its own rights and offers its reprint and void.
    if (const goods::DocumentOpener open = goods::documentOpener(kind))
        open(session(), this, bianhao);
    // The operation may have been voided meanwhile.
    fill();
    return false;
}

QList<ui::ListColumn> CLiushuiView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        { QString(), 0, Grid::idField(u"cwmxid"_s) },
        { u"操作编号"_s, 1800, Grid::field(u"bianhao"_s) },
        { u"操作类别"_s, 1200, Grid::field(u"lei"_s), centre },
        { u"会员卡号"_s, 1500, Grid::field(u"kahao"_s) },
        { u"持卡人"_s, 1000, Grid::field(u"ming"_s), centre },
        { u"会员类别"_s, 1200, Grid::field(u"hylei"_s), centre },
        { u"经手人"_s, 1000, Grid::field(u"jingshou"_s), centre },
        { u"门店"_s, 1500, Grid::field(u"dian"_s) },
        { u"实付现金"_s, 1000, Grid::decimalField(u"xjine"_s), centre },
        { amountHeader(m_strQueryKind), 1000, Grid::decimalField(u"xmingxi"_s), centre },
        { u"发生时间"_s, 1800, Grid::dateTimeField(u"shijian"_s) },
        { u"备注"_s, 1500, Grid::field(u"beizhu"_s) },
    };
}

QList<ui::ExportColumn> CLiushuiView::exportColumns() const
{
    // The workbook holds the figures as they were stored, without the list's signs.
    return {
        { u"操作编号"_s, Grid::field(u"bianhao"_s) },
        { u"操作类别"_s, Grid::field(u"lei"_s) },
        { u"会员卡号"_s, Grid::field(u"kahao"_s) },
        { u"持卡人"_s, Grid::field(u"ming"_s) },
        { u"会员类别"_s, Grid::field(u"hylei"_s) },
        { u"经手人"_s, Grid::field(u"jingshou"_s) },
        { u"门店"_s, Grid::field(u"dian"_s) },
        { u"现金"_s, Grid::decimalField(u"jine"_s) },
        { u"发生金额(次)"_s, Grid::decimalField(u"mingxi"_s) },
        { u"发生时间"_s, Grid::dateTimeField(u"shijian"_s) },
        { u"备注"_s, Grid::field(u"beizhu"_s) },
    };
}

db::Sql CLiushuiView::selectPart() const
{
    // The totals read before the page tell both the index the rows are read through and the
    // keys they lie between: the statement is made whole here, its conditions with it.
    m_list = reports::journalPage(m_conn, session().userid(), m_filter);
    return m_list.select + m_list.where;
}

QString CLiushuiView::keyColumn() const
{
    return reports::journalKey();
}

void CLiushuiView::gridFilled()
{
    // An empty list shows its totals row alone.
    if (m_grid->rowCount() == 1 && !m_grid->id(0).isValid())
        m_grid->setRowCount(0);
    // Every row came in with the first page: their sums are the totals, which a statement would
    // cost again as much as the page did (a text found nowhere walks the whole span).
    if (!m_list.totalsLeft.isEmpty() && !m_grid->model()->canFetchMore({})) {
        reports::JournalTotals shown;
        for (int row = 0; row < m_grid->rowCount(); ++row) {
            shown.jine += m_grid->value(row, 9).value<Decimal>();
            shown.mingxi += m_grid->value(row, 10).value<Decimal>();
        }
        shown.rows = m_grid->rowCount();
        m_list.totals = shown;
        m_list.totalsLeft = {};
    }
    setTotalsRow();
    // Queued behind the fill, which paints the page when it ends.
    if (!m_list.totalsLeft.isEmpty())
        QMetaObject::invokeMethod(this, &CLiushuiView::showTotals, Qt::QueuedConnection);
}

void CLiushuiView::setTotalsRow()
{
    QStringList texts(m_grid->columnCount());
    texts[0] = TotalsLabel;
    if (m_list.totalsLeft.isEmpty()) {
        texts[9] = m_list.totals.jine.toPlainText();
        texts[10] = m_list.totals.mingxi.toPlainText();
    }
    m_grid->setFooter(texts, QColor(250, 240, 230));
}

void CLiushuiView::showTotals()
{
    // A later fill read them already.
    if (m_list.totalsLeft.isEmpty())
        return;
    // The page shows while the totals are read.
    m_grid->repaint();
    if (ui::guarded(this, [this] { reports::journalListTotals(m_conn, m_list); }))
        setTotalsRow();
}


namespace tavelro::reports {

void openLiushuiView(ui::Workspace &workspace, const QString &kahao, const QString &kind,
                     QWidget *parent)
{
    if (!accounts::checkCommandRight(workspace.session(), RightJournal, parent))
        return;
    auto *view = new CLiushuiView(workspace.session(), kahao, kind);
    ui::requireRight(view, RightJournal);
    workspace.openView(view);
    view->OnInitialUpdate();
}

} // namespace tavelro::reports
