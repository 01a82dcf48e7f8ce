/*
 * Builds the stock list window. Its SQL comes from stockListSelect for the store shown, narrowed
 * by the search or the chosen category. Each fill ends in gridFilled, which asks stockTotal for
 * the same store and filter and puts the sum in a footer row. The store shown, m_did, starts as
 * the workstation's store, changes through 选择门店, and goes back to 0 with the show-all button; each
 * change refills the list. Opening a row hands its spid and m_did to the movement view in the
 * workspace.
 */
#include "kucunview.h"
#include "kucunmxview.h"

#include "accounts/engine/stores.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodslist.h"
#include "goods/engine/stockposting.h"
#include "goods/engine/stockqueries.h"
#include "goods/engine/topics.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/xuanzedlg.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

CKucunView::CKucunView(Session &session, ui::Workspace &workspace, QWidget *parent)
    : ui::ListWindow(session, Title, Search | ShowAll | Export | Tree, parent)
    , m_workspace(workspace)
{
    m_btnAdd->hide();
    m_btnDelete->hide();
    m_btnEdit->setText(u"查看明细"_s);
    // Every order posted or voided, from any window or thread of the program, and every goods
    // or category saved.
    watch({ goods::kStockTopic, goods::topics::Goods, goods::topics::Categories });
    watchTree({ goods::topics::Categories });

    m_stcStore = new QLabel(u"门店:"_s, this);
    m_stcStore->setPalette(m_stcHint->palette());
    m_btnSelectStore = new QPushButton(u"选择门店"_s, this);
    connect(m_btnSelectStore, &QPushButton::clicked, this, &CKucunView::OnSelectStore);
    addCaptionLine({ m_stcStore });
    setButtonRow({ m_btnSelectStore, m_btnEdit, m_btnShowAll, m_btnExport, m_btnHelp });
}

bool CKucunView::OnInitialUpdate()
{
    // The workstation's store first; a workstation without one shows all stores.
    std::optional<accounts::Store> store;
    // A failed or empty lookup leaves m_did at 0, so the list opens over all stores instead of not
    // opening.
    ui::guarded(this, [&] {
        store = accounts::storeOfWorkstation(m_conn, session().userid(), session().workstation());
    });
    if (store) {
        m_did = store->did;
        m_stcStore->setText(u"门店:"_s + store->fields.ming);
    }
    return ListWindow::OnInitialUpdate();
}

QList<ui::TreeCategory> CKucunView::treeCategories() const
{
    // A category replaces a search, and the reverse; the store stays.
    QList<ui::TreeCategory> categories;
    // Each tree node carries the category's name and a filter on its leiid.
    for (const goods::GoodsCategory &category : goods::listCategories(m_conn, session().userid()))
        categories.append({ category.lei, goods::goodsCategoryCondition(category.leiid) });
    return categories;
}

void CKucunView::OnSelectStore()
{
    CXuanzeDlg picker(session(), this);
    picker.m_strMode = u"选择门店"_s;
    picker.m_arrFields = QStringList { u"选择类别查找"_s, u"名称"_s, u"地址"_s, u"电话"_s };
    picker.m_nFields = int(picker.m_arrFields.size());
    // Cancel, or a picker closed without a chosen row, changes nothing.
    if (platform::runDialog(&picker) != QDialog::Accepted || picker.m_strId.isEmpty())
        return;
    std::optional<accounts::Store> store;
    if (!ui::guarded(this, [&] {
            store = accounts::findStore(m_conn, session().userid(), picker.m_strId.toLongLong());
        }))
        return;
    // A store deleted meanwhile leaves the list as it was.
    if (!store)
        return;
    m_did = store->did;
    m_stcStore->setText(u"门店:"_s + store->fields.ming);
    // Only the store changes here; the refill reads it again through selectPart and gridFilled's
    // total.
    RefreshGrid();
}

void CKucunView::OnShowAll()
{
    // The store resets before the base handler runs, so whatever that handler fills already covers
    // all stores.
    m_did = 0;
    m_stcStore->setText(u"门店:全部门店"_s);
    ListWindow::OnShowAll();
}

bool CKucunView::editRecord(qint64 key)
{
    // key is the row's spid; m_did passes on the store shown, where 0 means every store.
    goods::openKucunMxView(m_workspace, key, m_did, this);
    return false;
}

void CKucunView::gridFilled()
{
    // An empty list shows its totals row alone.
    if (m_grid->rowCount() == 1 && !m_grid->id(0).isValid())
        m_grid->setRowCount(0);
    // The total uses the same store and filter as the list, so it sums every matching row, not
    // only the rows the grid has read so far.
    const Decimal total = goods::stockTotal(m_conn, session().userid(), m_did, condition());
    QStringList totals(m_grid->columnCount());
    totals[0] = TotalsLabel;
    totals[6] = total.toPlainText();
    m_grid->setFooter(totals, QColor(250, 240, 230));
    // Until a goods row is picked, 查看明细 finds the totals row and opens nothing.
    m_grid->setCurrentRow(m_grid->footerRow());
}

QList<ui::ListColumn> CKucunView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        { QString(), 0, Grid::idField(u"spid"_s) },
        { u"商品类别"_s, 1200, Grid::field(u"lei"_s), centre },
        { u"商品编号"_s, 1600, Grid::field(u"bianma"_s) },
        { u"商品名称"_s, 1800, Grid::field(u"ming"_s) },
        { u"计量单位"_s, 800, Grid::field(u"danwei"_s), centre },
        { u"商品库存"_s, 800, Grid::decimalField(u"kucun"_s), centre },
    };
}

db::Sql CKucunView::selectPart() const
{
    // m_did is read at each fill, so a store change shows from the next refill on.
    return goods::stockListSelect(session().userid(), m_did);
}

QString CKucunView::keyColumn() const
{
    // The list is ordered and read by the goods key, the same spid the id column holds.
    return goods::stockListKey();
}

