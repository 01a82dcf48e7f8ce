/*
 * Builds the window that lists one goods' stock movements. The constructor hides adding and
 * deleting, adds captions styled like the hint label, and refills on stock, goods, category and
 * employee announcements. OnInitialUpdate names the store, asks the period, fills the list under a
 * wait box and then names the goods. The list's SQL and key come from the goods engine's movement
 * queries, with the spid and did fixed at construction and the period chosen at opening. Opening a
 * movement checks that its number still has movements, hands it to the opener registered for its
 * kind, and refills the list.
 */
#include "kucunmxview.h"
#include "goods/engine/registration.h"
#include "documentopeners.h"
#include "periodquestion.h"

#include "accounts/engine/stores.h"
#include "accounts/engine/topics.h"
#include "accounts/windows/rightchecks.h"
#include "goods/engine/stockposting.h"
#include "goods/engine/topics.h"

#include "foundation/desktop/desktop.h"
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

// Copies the model label's palette so that each new caption looks like the hint label.
QLabel *labelLike(QLabel *model, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setPalette(model->palette());
    return label;
}

} // namespace

CKucunMxView::CKucunMxView(Session &session, qint64 spid, qint64 did, QWidget *parent)
    : ui::ListWindow(session, Title, Export, parent)
    , m_spid(spid)
    , m_did(did)
{
    m_btnAdd->hide();
    m_btnDelete->hide();
    m_btnEdit->setText(u"查看明细"_s);
    // Every order posted or voided, from any window or thread of the program, and the names the
    // movements show.
    watch({ goods::kStockTopic, goods::topics::Goods, goods::topics::Categories,
            accounts::topics::Employees });
    m_stcGoods = labelLike(m_stcHint, u"所有商品"_s, this);
    m_stcStore = labelLike(m_stcHint, u"所有门店"_s, this);
    m_stcPeriod = labelLike(m_stcHint, u"所有时间段"_s, this);
    addCaptionLine({ m_stcGoods, m_stcStore });
    addCaptionLine({ m_stcPeriod });
    setButtonRow({ m_btnEdit, m_btnExport, m_btnHelp });
}

bool CKucunMxView::OnInitialUpdate()
{
    if (m_did != 0) {
        std::optional<accounts::Store> store;
        // A failed lookup stops the set-up before the period is asked or anything is read. A store
        // that is not found keeps the caption 所有门店, while the list still filters by m_did.
        if (!ui::guarded(this,
                         [&] { store = accounts::findStore(m_conn, session().userid(), m_did); }))
            return false;
        if (store)
            m_stcStore->setText(u"门店:"_s + store->fields.ming);
    }
    // The period is asked before the first fill, so the first query already uses it. Cancel leaves
    // m_period invalid, and movementsSelect reads that as all times.
    askPeriod();
    {
        // The wait box lives only for this block, so it closes once the list is filled and before
        // the goods' name is read.
        ui::WaitBox box = ui::openWaitBox(this, u"正在获取数据,请稍候..."_s);
        if (!ListWindow::OnInitialUpdate())
            return false;
    }
    // The result of this lookup is ignored, so a failure here does not stop the window from
    // opening. An empty name keeps 所有商品.
    ui::guarded(this, [this] {
        const QString ming = goods::goodsName(m_conn, session().userid(), m_spid);
        if (!ming.isEmpty())
            m_stcGoods->setText(u"商品:"_s + ming);
    });
    return true;
}

void CKucunMxView::askPeriod()
{
    if (const std::optional<goods::PeriodAnswer> answer = goods::askPeriod(this)) {
        m_period = answer->period;
        m_stcPeriod->setText(answer->caption);
    }
}

void CKucunMxView::fill()
{
    ui::WaitBox box = ui::openWaitBox(this, u"正在获取数据,请稍候..."_s);
    RefreshGrid();
}

bool CKucunMxView::editRecord(qint64)
{
    // The number and kind are read from the current row; the key argument is not used.
    const int row = m_grid->currentRow();
    const QString bianhao = m_grid->text(row, 2);
    const QString kind = m_grid->text(row, 3);
    // A number that no movement carries any more shows a notice and opens nothing.
    if (!goods::documentHasMovements(m_conn, session().userid(), bianhao)) {
        platform::msg::info(u"该操作明细不存在!"_s, this);
        return false;
    }
    // A kind with no registered opener opens nothing, but the list is still refilled below.
    if (const goods::DocumentOpener open = goods::documentOpener(kind))
        open(session(), this, bianhao);
    // The document may have been voided meanwhile.
    fill();
    return false;
}

QList<ui::ListColumn> CKucunMxView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        { QString(), 0, Grid::idField(u"kcmxid"_s) },
        { u"单据编号"_s, 1800, Grid::field(u"bianhao"_s) },
        { u"单据类别"_s, 1200, Grid::field(u"lei"_s), centre },
        { u"经手人"_s, 1200, Grid::field(u"yuangong"_s), centre },
        { u"商品名称"_s, 1600, Grid::field(u"ming"_s) },
        { u"商品编码"_s, 1600, Grid::field(u"bianma"_s), centre },
        { u"商品类别"_s, 1200, Grid::field(u"splei"_s), centre },
        { u"数量"_s, 1000, Grid::decimalField(u"shu"_s), centre },
        { u"单价"_s, 1000, Grid::decimalField(u"jia"_s), centre },
        { u"金额"_s, 1000, Grid::decimalField(u"jine"_s), centre },
        { u"备注"_s, 1500, Grid::field(u"beizhu"_s) },
        { u"时间"_s, 1800, Grid::dateTimeField(u"shijian"_s), centre },
    };
}

db::Sql CKucunMxView::selectPart() const
{
    // The period is the one askPeriod last set. The goods and store stay as they were at
    // construction.
    return goods::movementsSelect(session().userid(), m_spid, m_did, m_period);
}

QString CKucunMxView::keyColumn() const
{
    return goods::movementsKey();
}


namespace tavelro::goods {

void openKucunMxView(ui::Workspace &workspace, qint64 spid, qint64 did, QWidget *parent)
{
    // An operator refused the right gets no window; the check runs before the view is built.
    if (!accounts::checkCommandRight(workspace.session(), RightStock, parent))
        return;
    auto *view = new CKucunMxView(workspace.session(), spid, did);
    ui::requireRight(view, RightStock);
    workspace.openView(view);
    // Runs after openView, once the window is in the workspace; its result is not checked here.
    view->OnInitialUpdate();
}

} // namespace tavelro::goods
