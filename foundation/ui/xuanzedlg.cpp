/*
 * Shows the rows of a registered picker mode, lets the operator narrow them by a field and pick
 * one row or tick several, and returns the ids. OnInitDialog must run after the caller has set the
 * public fields: it resolves the mode and sub-mode, fills the field list and loads the mode's
 * first statement into the grid. OnQuery and OnAdd then swap m_strSql and call RefreshGrid, which
 * rebuilds the columns each time. OnOK and OnDblClickGrid write m_strId and, where the mode has an
 * id list, one of the three result lists, with m_nChosen as its count. Add handlers sit in one
 * table keyed by mode name, shared by every dialog.
 */
#include "xuanzedlg.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using tavelro::db::Sql;
using tavelro::ui::Grid;

namespace {

// A function-local static, built on first call, so a subsystem can register before any dialog
// exists.
QHash<QString, CXuanzeDlg::AddHandler> &addHandlers()
{
    static QHash<QString, CXuanzeDlg::AddHandler> handlers;
    return handlers;
}

} // namespace

CXuanzeDlg::CXuanzeDlg(Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
    , m_conn(session.conn())
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    m_cboField = new QComboBox(this);
    m_cboField->setEditable(true);
    m_cboField->setInsertPolicy(QComboBox::NoInsert);
    m_edtSearch = new QLineEdit(this);
    m_cboCategory = new QComboBox(this);
    m_cboCategory->setEditable(true);
    m_cboCategory->setInsertPolicy(QComboBox::NoInsert);
    m_btnQuery = new QPushButton(QStringLiteral("查询"), this);
    m_grid = new Grid(this);
    m_chkAll = new QCheckBox(QStringLiteral("全部选中"), this);
    m_stcHint = new QLabel(QStringLiteral("***双击选中"), this);
    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnAdd = new QPushButton(QStringLiteral("新增"), this);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in the search text confirms the choice, as it always has; 查询 needs its button.
    m_btnOk->setDefault(true);
    // Without this, a focused 查询, 新增 or 取消 would take Enter away from 确定.
    for (QPushButton *b : { m_btnQuery, m_btnAdd, m_btnCancel })
        b->setAutoDefault(false);

    auto *search = new QHBoxLayout;
    search->addWidget(m_cboField, 2);
    // The category list takes the place of the search text for a category field.
    search->addWidget(m_edtSearch, 3);
    search->addWidget(m_cboCategory, 3);
    search->addWidget(m_btnQuery);
    auto *below = new QHBoxLayout;
    below->addWidget(m_chkAll);
    below->addStretch();
    below->addWidget(m_stcHint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addStretch();
    buttons->addWidget(m_btnAdd);
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_grid, 1);
    layout->addLayout(below);
    layout->addLayout(buttons);
    resize(480, 360);

    connect(m_cboField, &QComboBox::currentIndexChanged, this, &CXuanzeDlg::OnSelchangeField);
    connect(m_btnQuery, &QPushButton::clicked, this, &CXuanzeDlg::OnQuery);
    connect(m_grid, &Grid::cellClicked, this, &CXuanzeDlg::OnClickGrid);
    // A row reached with the arrow keys is picked as surely as a clicked one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A cleared grid reports an invalid current index, which must not count as a pick.
                if (current.isValid())
                    m_bRowClicked = true;
            });
    connect(m_grid, &Grid::cellDoubleClicked, this, &CXuanzeDlg::OnDblClickGrid);
    connect(m_chkAll, &QCheckBox::clicked, this, &CXuanzeDlg::OnCheckAll);
    connect(m_btnOk, &QPushButton::clicked, this, &CXuanzeDlg::OnOK);
    connect(m_btnAdd, &QPushButton::clicked, this, &CXuanzeDlg::OnAdd);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CXuanzeDlg::~CXuanzeDlg() = default;

void CXuanzeDlg::setAddHandler(const QString &mode, AddHandler handler)
{
    // An empty function is removed rather than stored, so hasAddHandler and the enabled 新增 button
    // mean a handler that can be called.
    if (handler)
        addHandlers().insert(mode, std::move(handler));
    else
        addHandlers().remove(mode);
}

bool CXuanzeDlg::hasAddHandler(const QString &mode)
{
    return addHandlers().contains(mode);
}

int CXuanzeDlg::columnOf(picker::Cell cell) const
{
    // Linear scan in column order, so a mode with two id columns uses its first.
    for (int col = 0; col < m_mode.columns.size(); ++col)
        if (m_mode.columns[col].cell == cell)
            return col;
    return -1;
}

QStringList *CXuanzeDlg::idArray()
{
    // None gives no list: such modes report only through m_strId.
    switch (m_mode.ids) {
    case picker::IdList::Goods:
        return &m_arrGoods;
    case picker::IdList::Members:
        return &m_arrMembers;
    case picker::IdList::Contacts:
        return &m_arrContacts;
    case picker::IdList::None:
        break;
    }
    return nullptr;
}

picker::Input CXuanzeDlg::input() const
{
    // Built from the fields, not the widgets, so callers that need the operator's latest entries
    // call UpdateData first, as OnQuery does.
    return { .userid = m_session.userid(),
             .subMode = m_strSubMode,
             .key = m_strLid,
             .text = m_strSearch,
             .category = m_strCategory };
}

bool CXuanzeDlg::OnInitDialog()
{
    // Before anything shows: a mode nobody registered is a fault of the caller.
    m_mode = picker::mode(m_strMode);
    m_subMode = picker::subMode(m_mode, m_strSubMode);
    setWindowTitle(m_strMode);
    m_chkAll->hide();
    m_cboCategory->hide();
    {
        // Blocked so that the filling does not run OnSelchangeField, which would switch widgets
        // and read names before the mode is set up.
        const QSignalBlocker quiet(m_cboField);
        m_cboField->clear();
        // Only the first m_nFields names are offered: 1 of two names shows the first alone, a
        // negative count shows none, a count past the list shows all.
        m_cboField->addItems(m_arrFields.mid(0, qMax(0, m_nFields)));
        m_cboField->setCurrentIndex(m_cboField->count() > 0 ? 0 : -1);
    }
    m_edtSearch->setText(m_strSearch);
    // Decided once as the dialog opens; a handler registered later does not enable the button.
    m_btnAdd->setEnabled(hasAddHandler(m_strMode));

    // Without a first statement the Sql is empty, and RefreshGrid leaves the grid empty.
    m_strSql = m_mode.first ? m_mode.first(input()) : Sql();
    RefreshGrid();
    // Cleared after the refill, because filling can move the current row and fire
    // currentRowChanged, which would set it.
    m_bRowClicked = false;

    // A list of names changed through 新增 (a category or card type added on the way) is read
    // again, the chosen name kept.
    QStringList topics;
    for (const picker::Field &field : std::as_const(m_subMode.fields))
        if (field.names)
            topics += field.topics;
    if (!topics.isEmpty())
        m_session.watch(this, topics, [this] {
            const picker::Field *field = picker::field(m_subMode, m_cboField->currentText());
            if (field && field->names)
                fillNames(m_cboCategory->currentText());
        });

    m_chkAll->setVisible(m_subMode.checkAllBox);
    m_stcHint->setVisible(m_subMode.doubleClickHint);
    return true;
}

void CXuanzeDlg::UpdateData()
{
    m_strField = m_cboField->currentText();
    m_strSearch = m_edtSearch->text();
    m_strCategory = m_cboCategory->currentText();
    m_bCheckAll = m_chkAll->isChecked();
}

void CXuanzeDlg::OnSelchangeField()
{
    const picker::Field *field = picker::field(m_subMode, m_cboField->currentText());
    const bool names = field && field->names;
    m_edtSearch->setVisible(!names);
    m_cboCategory->setVisible(names);
    // A new field starts with its first name chosen, since nothing is kept.
    fillNames(QString());
}

void CXuanzeDlg::fillNames(const QString &keep)
{
    m_cboCategory->clear();
    const picker::Field *field = picker::field(m_subMode, m_cboField->currentText());
    if (!field || !field->names)
        return;
    ui::guarded(this, [&] {
        // Each name is the first column of a record of the field's names statement, read for the
        // session's user.
        for (db::Recordset rs = m_conn.GetRecordset(field->names(m_session.userid())); !rs.atEnd();
             rs.next())
            m_cboCategory->addItem(rs.text(rs.columnNames().constFirst()));
        const int kept = keep.isEmpty() ? -1 : m_cboCategory->findText(keep);
        // For example, keeping "VIP" picks its index when listed; otherwise index 0, or -1 when
        // the list is empty.
        m_cboCategory->setCurrentIndex(kept >= 0 ? kept : m_cboCategory->count() > 0 ? 0 : -1);
    });
}

void CXuanzeDlg::OnQuery()
{
    UpdateData();
    // A field the mode does not search by runs the current statement again.
    if (const picker::Field *field = picker::field(m_subMode, m_strField); field && field->rows)
        m_strSql = field->rows(input());
    RefreshGrid();
}

void CXuanzeDlg::RefreshGrid()
{
    // Painting stays off while the grid is cleared and filled; both the normal and the error path
    // turn it back on.
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    m_nCount = 0;
    try {
        if (!m_strSql.isEmpty())
            fillGrid(m_conn.GetRecordset(m_strSql));
    } catch (const db::DbError &e) {
        // Cleared again so a grid filled halfway before the error is not shown and m_nCount stays
        // 0 with it.
        m_grid->clear();
        m_nCount = 0;
        m_grid->setUpdatesEnabled(true);
        ui::showDbError(e);
        return;
    }
    m_grid->setUpdatesEnabled(true);
}

void CXuanzeDlg::fillGrid(const db::Recordset &rs)
{
    QStringList headers;
    QList<int> widths;
    QList<Grid::CellSource> sources;
    for (const picker::Column &column : std::as_const(m_mode.columns)) {
        headers << column.header;
        // Ticks show only where the operator ticks; elsewhere a click ticks a hidden column.
        const bool hidden = column.cell == picker::Cell::Tick && !m_subMode.ticks;
        widths << (hidden ? 0 : Grid::fromTwips(column.twips));
        switch (column.cell) {
        case picker::Cell::RowNumber:
            sources << Grid::rowNumber();
            break;
        case picker::Cell::Id:
            sources << Grid::idField(column.field);
            break;
        case picker::Cell::Tick:
            // The tick column has no data; the grid itself holds the ticks.
            sources << Grid::CellSource();
            break;
        case picker::Cell::Text:
            sources << Grid::field(column.field);
            break;
        case picker::Cell::Decimal:
            sources << Grid::decimalField(column.field);
            break;
        }
    }
    m_grid->setColumns(headers, widths);
    for (int col = 0; col < m_mode.columns.size(); ++col)
        if (m_mode.columns[col].centred)
            m_grid->setColumnAlignment(col, Qt::AlignCenter);
    m_grid->setIdColumn(columnOf(picker::Cell::Id));
    m_grid->setCheckColumn(columnOf(picker::Cell::Tick));
    // The count is the recordset's size, taken before the grid reads the rows.
    m_nCount = rs.size();
    m_grid->fill(rs, sources);
}

void CXuanzeDlg::OnClickGrid(int, int)
{
    // The grid has ticked or cleared the row already in the modes with a tick column.
    m_bRowClicked = true;
}

void CXuanzeDlg::OnCheckAll()
{
    UpdateData();
    if (columnOf(picker::Cell::Tick) >= 0)
        m_grid->setAllChecked(m_bCheckAll);
}

void CXuanzeDlg::OnDblClickGrid(int row, int)
{
    // The id is read before the row is checked; a negative row or a row without an id does
    // nothing.
    const QString id = m_grid->text(row, columnOf(picker::Cell::Id));
    if (row < 0 || id.isEmpty())
        return;
    m_strId = id;
    if (QStringList *ids = idArray()) {
        *ids = QStringList { id };
        m_nChosen = 1;
    }
    accept();
}

void CXuanzeDlg::OnOK()
{
    // Nothing to choose from: the choice stays open, in every mode.
    if (m_grid->rowCount() == 0)
        return;
    m_nChosen = 0;
    QStringList *ids = idArray();
    if (ids)
        ids->clear();
    if (!m_subMode.ticks) {
        // Without a row picked since the last refill the first row is the choice.
        const int row = m_bRowClicked && m_grid->currentRow() >= 0 ? m_grid->currentRow() : 0;
        m_strId = m_grid->text(row, columnOf(picker::Cell::Id));
        // The callers of the one-row goods modes read the id list, as after a double-click.
        if (ids && !m_strId.isEmpty()) {
            ids->append(m_strId);
            m_nChosen = 1;
        }
        accept();
        return;
    }
    // m_strId ends as the last ticked row's id; m_nChosen counts every ticked row, also in modes
    // with no id list, and with none ticked the dialog stays open.
    for (int row : m_grid->checkedRows()) {
        m_strId = m_grid->text(row, columnOf(picker::Cell::Id));
        if (ids)
            ids->append(m_strId);
        ++m_nChosen;
    }
    if (m_nChosen > 0)
        accept();
}

void CXuanzeDlg::OnAdd()
{
    // An unregistered mode gives an empty function. The handler gets this dialog as parent; false
    // means nothing was saved and the grid stays as it is.
    const AddHandler handler = addHandlers().value(m_strMode);
    if (!handler || !handler(this))
        return;
    // The grid is reloaded through the mode's added statement so the new row shows; without one
    // the Sql is empty and the grid ends empty.
    m_strSql = m_mode.added ? m_mode.added(input()) : Sql();
    RefreshGrid();
}
