/*
 * Two dialogs for goods categories. CSpleiDlg adds or renames one category. CSpleiListDlg lists
 * all categories and starts adds, renames and deletes, or in Choose mode hands back the category
 * that was double-clicked. The list rereads its grid whenever the categories topic is announced,
 * so a save in CSpleiDlg shows there without the list asking. The right is checked by the list
 * before each change, not by CSpleiDlg itself.
 */
#include "spleidlg.h"
#include "goods/engine/registration.h"

#include "goods/engine/goodscategories.h"
#include "goods/engine/topics.h"

#include "accounts/windows/dialogform.h"
#include "accounts/windows/rightchecks.h"

#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using ui::Grid;

namespace {

const QString Title = QStringLiteral("商品服务类别");
const QString &Right = tavelro::goods::RightGoods;
// Grid columns: 0 is the running number, 1 the hidden key and 2 the name.
constexpr int LeiidColumn = 1;
constexpr int LeiColumn = 2;

} // namespace

CSpleiDlg::CSpleiDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(Title);
    accounts::form::useDialogFont(this);
    m_edtLei = new CShortEdit(this);
    m_btnOk = accounts::form::button(QStringLiteral("保存"), this);
    m_btnOk->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("类别名称:"), this));
    row->addWidget(m_edtLei);
    layout->addLayout(row);
    layout->addLayout(accounts::form::buttonRow({ m_btnOk }));
    connect(m_btnOk, &QPushButton::clicked, this, &CSpleiDlg::OnOK);
}

bool CSpleiDlg::OnInitDialog()
{
    // Edit reads the category first; add starts from an empty m_strLei.
    if (m_mode == Mode::Edit) {
        std::optional<goods::GoodsCategory> category;
        if (!ui::guarded(this,
                         [&] {
                             category = goods::loadCategory(m_session.conn(), m_session.userid(),
                                                            m_leiid);
                         })
            || !category) {
            // A failed read cancels without this message; only a category that is gone gets it.
            if (!category)
                platform::msg::info(goods::kCategoryMissing, this);
            done(QDialog::Rejected);
            return false;
        }
        m_strLei = category->lei;
    }
    UpdateData(false);
    return true;
}

void CSpleiDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strLei = m_edtLei->text();
    else
        m_edtLei->setText(m_strLei);
}

void CSpleiDlg::OnOK()
{
    UpdateData(true);
    const bool edit = m_mode == Mode::Edit;
    goods::CategoryResult result;
    const bool ran = ui::guarded(this, [&] {
        result = edit ? goods::renameCategory(m_session.conn(), m_session.userid(),
                                              m_leiid, m_strLei)
                      : goods::addCategory(m_session.conn(), m_session.userid(), m_strLei);
    });
    // A refusal keeps the dialog open and the typed name in place for another try.
    if (ran && !result.ok()) {
        platform::msg::info(result.refusal, this);
        m_edtLei->setFocus();
        return;
    }
    // After a failed save, the name just read goes back into the edit and the dialog stays open.
    if (!ran) {
        UpdateData(false);
        return;
    }
    // A rename ends with its message, while an add keeps the dialog open for the next name.
    if (edit) {
        platform::msg::done(QStringLiteral("商品类别修改成功!"), this);
        accept();
        return;
    }
    // Added without a word: the list behind shows it, and the next name goes in here.
    m_strLei.clear();
    UpdateData(false);
    m_edtLei->setFocus();
}

CSpleiListDlg::CSpleiListDlg(Session &session, QWidget *parent)
    : ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(Title);
    accounts::form::useDialogFont(this);
    m_grid = new Grid(this);
    m_btnAdd = accounts::form::button(QStringLiteral("新增"), this);
    m_btnEdit = accounts::form::button(QStringLiteral("修改"), this);
    m_btnDelete = accounts::form::button(QStringLiteral("删除"), this);
    m_lblHint = new QLabel(QStringLiteral("***双击选中"), this);
    // Enter adds.
    m_btnAdd->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    auto *buttons = accounts::form::buttonRow({ m_btnAdd, m_btnEdit, m_btnDelete });
    buttons->insertWidget(0, m_lblHint);
    layout->addLayout(buttons);

    connect(m_btnAdd, &QPushButton::clicked, this, &CSpleiListDlg::OnAdd);
    connect(m_btnEdit, &QPushButton::clicked, this, &CSpleiListDlg::OnEdit);
    connect(m_btnDelete, &QPushButton::clicked, this, &CSpleiListDlg::OnDelete);
    connect(m_grid, &Grid::cellDoubleClicked, this, &CSpleiListDlg::OnDoubleClick);
    // Each category saved anywhere shows at once, in key order.
    m_session.watch(this, { goods::topics::Categories }, [this] { RefreshGrid(); });
}

bool CSpleiListDlg::OnInitDialog()
{
    RefreshGrid();
    return true;
}

void CSpleiListDlg::RefreshGrid()
{
    // Columns are set on every refresh; the key column has width 0, held for id() but not seen.
    m_grid->setColumns({ QStringLiteral("序号"), QString(), QStringLiteral("商品服务类别") },
                       { Grid::fromTwips(800), 0, Grid::fromTwips(1200) });
    m_grid->setIdColumn(LeiidColumn);
    m_grid->setColumnAlignment(0, Qt::AlignCenter);
    m_grid->setColumnAlignment(LeiColumn, Qt::AlignCenter);
    QList<goods::GoodsCategory> categories;
    if (!ui::guarded(this, [&] {
            categories = goods::listCategories(m_session.conn(), m_session.userid());
        }))
        return;
    QList<QStringList> rows;
    for (const goods::GoodsCategory &c : categories)
        rows.append({ QString::number(rows.size() + 1), QString::number(c.leiid), c.lei });
    // With no category the grid still shows one empty row.
    if (rows.isEmpty())
        rows.append(QStringList {});
    m_grid->setRows(rows);
}

std::optional<qint64> CSpleiListDlg::chosenLeiid()
{
    // With no current row the first row is taken; on the single empty row of an empty list the id
    // does not parse, so there is no key.
    if (m_grid->currentRow() < 0)
        m_grid->setCurrentRow(0);
    bool isKey = false;
    const qint64 leiid = m_grid->id(m_grid->currentRow()).toLongLong(&isKey);
    if (!isKey)
        return std::nullopt;
    return leiid;
}

bool CSpleiListDlg::maintenanceAllowed()
{
    return accounts::checkDialogRight(m_session, Right, this);
}

void CSpleiListDlg::OnAdd()
{
    if (!maintenanceAllowed())
        return;
    CSpleiDlg dlg(m_session, this);
    dlg.m_mode = CSpleiDlg::Mode::Add;
    platform::runDialog(&dlg);
}

void CSpleiListDlg::OnEdit()
{
    const std::optional<qint64> leiid = chosenLeiid();
    // The selection is checked before the right, so an empty list asks for no right.
    if (!leiid || !maintenanceAllowed())
        return;
    CSpleiDlg dlg(m_session, this);
    dlg.m_mode = CSpleiDlg::Mode::Edit;
    dlg.m_leiid = *leiid;
    platform::runDialog(&dlg);
}

void CSpleiListDlg::OnDelete()
{
    const std::optional<qint64> leiid = chosenLeiid();
    if (!leiid || !maintenanceAllowed())
        return;
    // The right is checked before this question, so a refused operator is never asked.
    if (!platform::msg::ask(QStringLiteral("确定要删除该商品类别?"), this))
        return;
    goods::CategoryResult result;
    if (!ui::guarded(this, [&] {
            result
                = goods::deleteCategory(m_session.conn(), m_session.userid(), *leiid);
        }))
        return;
    // Only a refusal is shown; a successful delete says nothing here.
    if (!result.ok())
        platform::msg::info(result.refusal, this);
}

void CSpleiListDlg::OnDoubleClick()
{
    // Outside Choose mode a double-click edits the row, with the same right check as 修改.
    if (m_mode != Mode::Choose) {
        OnEdit();
        return;
    }
    // Choose mode asks for no right, and no current row counts as the first row.
    const int row = std::max(m_grid->currentRow(), 0);
    m_strLei = m_grid->text(row, LeiColumn);
    // On the empty row of an empty list the key reads as 0 and the name as empty, which the goods
    // dialog's 设置 then selects as no category.
    m_leiid = m_grid->id(row).toLongLong();
    accept();
}
