/*
 * Fills the goods list window. The ListWindow base is given the columns, the select, the key
 * column and the category tree, and it calls back into addRecord, editRecord and deleteRecord.
 * Adds and edits run the goods dialog. Deletes go straight to the engine, and the engine's refusal
 * text is returned to the base. The list and the tree are read again when the goods or categories
 * topics are announced.
 */
#include "shangpinview.h"
#include "goods/engine/registration.h"
#include "shangpindlg.h"
#include "spleidlg.h"

#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/engine/goodslist.h"
#include "goods/engine/topics.h"

#include "accounts/windows/rightchecks.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/guard.h"

#include <QPushButton>

using namespace tavelro;
using ui::Grid;

namespace {

const QString Title = QStringLiteral("商品服务信息");
const QString &Right = tavelro::goods::RightGoods;

} // namespace

CShangpinView::CShangpinView(Session &session, QWidget *parent)
    : ui::ListWindow(session, Title, Search | ShowAll | Export | Tree, parent)
{
    setButtonTexts(QStringLiteral("新增商品(服务)"), QStringLiteral("编辑商品(服务)"),
                   QStringLiteral("删除商品(服务)"));
    // Every saved goods, from this list's dialog or any other window, and a renamed category.
    watch({ goods::topics::Goods, goods::topics::Categories });
    // The tree is built only from categories, so only that topic refreshes it.
    watchTree({ goods::topics::Categories });

    m_btnLei = new QPushButton(QStringLiteral("商品(服务)类别"), this);
    connect(m_btnLei, &QPushButton::clicked, this, &CShangpinView::OnLei);
    // The category button goes between delete and show-all in the row.
    setButtonRow({ m_btnAdd, m_btnEdit, m_btnDelete, m_btnLei, m_btnShowAll, m_btnExport,
                   m_btnHelp });
}

bool CShangpinView::checkDeleteRight()
{
    return accounts::checkDialogRight(session(), Right, this);
}

void CShangpinView::OnLei()
{
    CSpleiListDlg dlg(session(), this);
    dlg.m_mode = CSpleiListDlg::Mode::Maintain;
    platform::runDialog(&dlg);
    // The tree is read again however the dialog ended, since maintenance may have added, renamed
    // or deleted categories.
    ui::guarded(this, [this] { FillTree(); });
}


QList<ui::ListColumn> CShangpinView::columns() const
{
    const Qt::Alignment centre = Qt::AlignCenter;
    return {
        { QString(), 0, Grid::idField(QStringLiteral("spid")) },
        { QStringLiteral("商品服务类别"), 1200, Grid::field(QStringLiteral("lei")), centre },
        { QStringLiteral("商品服务编号"), 1600, Grid::field(QStringLiteral("bianma")) },
        { QStringLiteral("商品服务名称"), 1800, Grid::field(QStringLiteral("ming")) },
        { QStringLiteral("计量单位"), 800, Grid::field(QStringLiteral("danwei")), centre },
        { QStringLiteral("预设单价"), 800, Grid::decimalField(QStringLiteral("jia")), centre },
        { QStringLiteral("计入库存"), 800,
          [](const db::Recordset &rs) {
              // The grid reads the flag as an integer: only 1 shows 是, so 0 and any other value
              // show 否.
              return QVariant(rs.integer(u"jiru") == 1 ? QStringLiteral("是")
                                                       : QStringLiteral("否"));
          },
          centre },
    };
}

db::Sql CShangpinView::selectPart() const
{
    return goods::goodsListSelect(session().userid());
}

QString CShangpinView::keyColumn() const
{
    return goods::goodsListKey();
}

QList<ui::TreeCategory> CShangpinView::treeCategories() const
{
    QList<ui::TreeCategory> categories;
    // Each category becomes a tree node filtered by the engine's condition on its key; it is read
    // directly on m_conn without a guard here.
    for (const goods::GoodsCategory &category : goods::listCategories(m_conn, session().userid()))
        categories.append({ category.lei, goods::goodsCategoryCondition(category.leiid) });
    return categories;
}

void CShangpinView::addRecord()
{
    // The dialog stays open for the next goods; each one shows from its announcement.
    CShangpinDlg dlg(session(), this);
    // No opener is set, so the dialog keeps its List default and 复制新增 is offered.
    dlg.m_mode = CShangpinDlg::Mode::Add;
    platform::runDialog(&dlg);
    // Its category chooser may have added categories.
    FillTree();
}

bool CShangpinView::editRecord(qint64 key)
{
    CShangpinDlg dlg(session(), this);
    dlg.m_mode = CShangpinDlg::Mode::Edit;
    dlg.m_spid = key;
    // True only when the dialog ends with OK, which in edit mode follows a saved edit.
    return platform::runDialog(&dlg) == QDialog::Accepted;
}

QString CShangpinView::deleteQuestion() const
{
    return QStringLiteral("确定要删除商品(服务):");
}

QString CShangpinView::deleteRecord(qint64 key)
{
    return goods::deleteGoods(m_conn, session().userid(), key).refusal;
}

QString CShangpinView::searchKind() const
{
    return QStringLiteral("商品查询");
}

QList<ui::ExportColumn> CShangpinView::exportColumns() const
{
    // The workbook names its columns otherwise than the grid, and counts every stock flag but
    // "0" as kept in stock.
    return {
        { QStringLiteral("商品类别"), Grid::field(QStringLiteral("lei")) },
        { QStringLiteral("商品编号"), Grid::field(QStringLiteral("bianma")) },
        { QStringLiteral("商品(服务)名"), Grid::field(QStringLiteral("ming")) },
        { QStringLiteral("计量单位"), Grid::field(QStringLiteral("danwei")) },
        { QStringLiteral("预设单价"), Grid::decimalField(QStringLiteral("jia")) },
        { QStringLiteral("计入库存"),
          [](const db::Recordset &rs) {
              return QVariant(rs.text(u"jiru") == u"0" ? QStringLiteral("否")
                                                       : QStringLiteral("是"));
          } },
    };
}
