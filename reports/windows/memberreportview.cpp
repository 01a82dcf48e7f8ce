/*
 * Member reports as one list window whose figure (balance, consumption or points) is fixed at
 * construction; report() turns that figure into the title, headers and help topic that the
 * overrides use. The base ListWindow calls treeCategories() to build the card-type tree, and the
 * names it stores in m_categories are what gridFilled() later compares against the active
 * condition to pick how the footer total is computed. editRecord() reads the card number from the
 * current grid row and opens the journal or the points detail.
 */
#include "memberreportview.h"
#include "hyjifenmxvew.h"
#include "journalopener.h"

#include "members/engine/membercards.h"
#include "members/engine/memberlist.h"
#include "members/engine/registration.h"
#include "members/engine/topics.h"

#include "accounts/windows/rightchecks.h"

#include "foundation/ui/workspace.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using reports::MemberFigure;
using ui::Grid;

namespace {

// What differs from report to report.
struct Report
{
    QString title;
    QString figureHeader; // the grid's
    QString exportHeader; // the workbook's
    int helpTopic;
};

// Points and any value not matched by the switch both reach the points record after it; only
// Balance has help topic 19.
Report report(MemberFigure figure)
{
    switch (figure) {
    case MemberFigure::Balance:
        return { u"会员财务状况"_s, u"卡内余额(次)"_s, u"卡内金额(次)"_s, 19 };
    case MemberFigure::Consumption:
        return { u"会员消费状况"_s, u"消费累计"_s, u"累计消费"_s, 20 };
    case MemberFigure::Points:
        break;
    }
    return { u"会员积分状况"_s, u"积分累计"_s, u"累计积分"_s, 20 };
}

constexpr int FigureColumn = 8; // of the grid
constexpr int CardColumn = 3;

} // namespace

// The base window's title comes from report(figure); the flags give it search, show-all, export
// and a tree.
CMemberReportView::CMemberReportView(ui::Workspace &workspace, MemberFigure figure,
                                     QWidget *parent)
    : ui::ListWindow(workspace.session(), report(figure).title, Search | ShowAll | Export | Tree,
                     parent)
    , m_figure(figure)
    , m_workspace(workspace)
{
    // Add and delete are hidden, and their overrides do nothing, so the list is read-only.
    m_btnAdd->hide();
    m_btnDelete->hide();
    m_btnEdit->setText(u"显示明细"_s);
    // Every posting changes some member's figures; the tree follows the card types.
    watch({ members::topics::Members, members::topics::CardTypes });
    // The tree is rebuilt only when card types change, not on every member posting.
    watchTree({ members::topics::CardTypes });
    setButtonRow({ m_btnEdit, m_btnShowAll, m_btnExport, m_btnHelp });
}

bool CMemberReportView::checkRight()
{
    // Only the balance report needs an extra right; the other two pass at once.
    if (m_figure != MemberFigure::Balance)
        return true;
    ui::requireRight(this, members::RightRecharge);
    return accounts::checkDialogRight(session(), members::RightRecharge, this);
}

QList<ui::ListColumn> CMemberReportView::columns() const
{
    return {
        { QString(), 0, Grid::idField(u"hyid"_s) },
        { u"会员类别"_s, 1200, Grid::field(u"lei"_s) },
        { u"会员卡号"_s, 1500, Grid::field(u"bianhao"_s) },
        { u"持卡人"_s, 1200, Grid::field(u"ming"_s) },
        { u"联系电话"_s, 1200, Grid::field(u"dianhua"_s) },
        { u"地址"_s, 1800, Grid::field(u"dizhi"_s) },
        { u"出生日期"_s, 1000, Grid::dateField(u"chusheng"_s) },
        { report(m_figure).figureHeader, 1000,
          Grid::decimalField(reports::figureColumn(m_figure)), Qt::AlignCenter },
        { u"备注"_s, 1500, Grid::field(u"beizhu"_s) },
    };
}

db::Sql CMemberReportView::selectPart() const
{
    return reports::memberReportSelect(session().userid(), m_figure);
}

QString CMemberReportView::keyColumn() const
{
    return reports::memberReportKey();
}

QList<ui::TreeCategory> CMemberReportView::treeCategories() const
{
    QList<ui::TreeCategory> categories;
    // Refreshed on every tree build, which is why the member is mutable in a const method, so
    // gridFilled() compares against the names the tree shows.
    m_categories = members::cardTypeNames(m_conn, session().userid());
    for (const QString &name : std::as_const(m_categories))
        categories.append({ name, members::memberCategoryCondition(name) });
    return categories;
}

void CMemberReportView::gridFilled()
{
    // An empty list shows its totals row alone.
    if (m_grid->rowCount() == 1 && !m_grid->id(0).isValid())
        m_grid->setRowCount(0);
    // Every member or a card type's are summed from kept figures; a search's from its members.
    std::optional<QString> category;
    // No condition means every member; otherwise the first card type whose condition equals the
    // current one wins, e.g. picking 金卡 in the tree gives category 金卡, while a search matches none
    // and is summed by its condition.
    bool kept = condition().isEmpty();
    for (const QString &name : std::as_const(m_categories)) {
        if (!kept && condition() == members::memberCategoryCondition(name)) {
            category = name;
            kept = true;
        }
    }
    const Decimal total = kept
        ? reports::memberReportTotal(m_conn, session().userid(), m_figure, category)
        : reports::memberReportTotal(m_conn, session().userid(), m_figure, condition());
    // Every cell starts empty; only the label cell and the figure cell are filled.
    QStringList totals(m_grid->columnCount());
    totals[0] = u"  合计:"_s;
    totals[FigureColumn] = total.toPlainText();
    m_grid->setFooter(totals, QColor(250, 240, 230));
    // Until a member is picked, 显示明细 finds the totals row and opens nothing.
    m_grid->setCurrentRow(m_grid->footerRow());
}

bool CMemberReportView::editRecord(qint64)
{
    // The key argument is ignored; the card number is read from the current row, so on the totals
    // row it is whatever text that row holds there.
    const QString kahao = m_grid->text(m_grid->currentRow(), CardColumn);
    switch (m_figure) {
    case MemberFigure::Balance:
        reports::openJournal(m_workspace, this, kahao);
        break;
    case MemberFigure::Consumption:
        reports::openJournal(m_workspace, this, kahao, u"消费"_s);
        break;
    case MemberFigure::Points:
        reports::openHyjifenMxView(m_workspace, kahao);
        break;
    }
    // Returns false in every case.
    return false;
}

QString CMemberReportView::searchKind() const
{
    return u"会员信息查询"_s;
}

QList<ui::ExportColumn> CMemberReportView::exportColumns() const
{
    QList<ui::ExportColumn> result = ListWindow::exportColumns();
    // Export entries are indexed two below the grid columns here: with FigureColumn 8, entry 6
    // gets the workbook header.
    result[FigureColumn - 2].header = report(m_figure).exportHeader;
    return result;
}

int CMemberReportView::helpTopic() const
{
    return report(m_figure).helpTopic;
}

