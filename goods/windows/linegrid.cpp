#include "linegrid.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/guard.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace tavelro::goods {

// The numeric editor of the figure cells. It keeps the open editor, so that 合计, 添加, 删除 and
// OK can commit what is being typed first.
class LineGrid::Delegate : public QStyledItemDelegate
{
public:
    Delegate(LineGrid *lines, QList<std::pair<int, FigureRule>> rules)
        : QStyledItemDelegate(lines)
        , m_lines(lines)
        , m_rules(std::move(rules))
    {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this] {
            m_editor = nullptr;
            // An edit that Return or a click elsewhere ended is told of once it has closed.
            QMetaObject::invokeMethod(m_lines, &LineGrid::tellRefusedCell, Qt::QueuedConnection);
        });
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        if (m_lines->isReadOnly() || !m_lines->hasGoods(index.row()))
            return nullptr;
        FigureRule rule = figures::Quantity;
        for (const auto &[col, r] : m_rules)
            if (col == index.column())
                rule = r;
        auto *edit = new CShuziEdit(rule, parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        m_editor = edit;
        m_beyondLimit = false;
        // A digit refused at the limit leaves the figure cut short of what was typed, until the
        // operator changes the text again.
        const QString beyond = figureFaultText(FigureFault::Range, rule);
        connect(edit, &ui::RestrictedEdit::refused, this, [this, edit, beyond](const QString &tip) {
            if (edit == m_editor && tip == beyond)
                m_beyondLimit = true;
        });
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            if (edit == m_editor)
                m_beyondLimit = false;
        });
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        static_cast<QLineEdit *>(editor)->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // A paste refused whole leaves the cell's own text, which stands as it is.
        if (editor == m_editor && m_beyondLimit
            && static_cast<QLineEdit *>(editor)->text() != index.data().toString()) {
            m_refused = index;
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // The cell whose figure the last edit refused; invalid when none (or told already).
    QModelIndex takeRefused()
    {
        const QModelIndex index = m_refused;
        m_refused = QPersistentModelIndex();
        return index;
    }

    void commit()
    {
        if (QWidget *editor = m_editor.data()) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

    bool isEditor(const QWidget *widget) const { return widget && widget == m_editor.data(); }

private:
    LineGrid *m_lines;
    QList<std::pair<int, FigureRule>> m_rules;
    mutable QPointer<QWidget> m_editor;
    mutable bool m_beyondLimit = false;
    mutable QPersistentModelIndex m_refused;
};

LineGrid::LineGrid(const Columns &columns, QWidget *parent)
    : QObject(parent)
    , m_grid(new ui::Grid(parent))
    , m_totals(new ui::Grid(parent))
    , m_delegate(new Delegate(this, columns.figures))
    , m_columnCount(int(columns.headers.size()))
{
    m_grid->setToolTip(u"双击修改信息"_s);
    // Tab leaves the grid, so the keyboard reaches the remark and OK; the arrows move in it.
    m_grid->setTabKeyNavigation(false);
    m_grid->setColumns(columns.headers, columns.widths);
    m_grid->setIdColumn(IdColumn);
    for (int col : columns.centred)
        m_grid->setColumnAlignment(col, Qt::AlignCenter);
    for (const auto &[col, rule] : columns.figures) {
        m_figureColumns.append(col);
        m_grid->setColumnEditable(col, true);
        m_grid->setItemDelegateForColumn(col, m_delegate);
    }

    QStringList totalsHeaders;
    QList<int> totalsWidths;
    for (int col = IdColumn; col < m_columnCount; ++col) {
        totalsHeaders.append(QString());
        totalsWidths.append(col == IdColumn ? columns.widths.value(NumberColumn)
                                            : columns.widths.value(col));
    }
    m_totals->horizontalHeader()->hide();
    m_totals->setColumns(totalsHeaders, totalsWidths);
    for (int col = 0; col < totalsHeaders.size(); ++col)
        m_totals->setColumnAlignment(col, Qt::AlignCenter);
    // The row is only as high as its figures: a scroll bar of its own would lie over them, so it
    // scrolls with the lines instead, by theirs.
    m_totals->setFixedHeight(m_totals->verticalHeader()->defaultSectionSize() + 4);
    m_totals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totals->setFocusPolicy(Qt::NoFocus);

    // The totals stand under the lines' columns whichever of the two grids fits its columns last,
    // and as the lines' scroll bar or its range changes.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &LineGrid::syncTotalsColumns);
    connect(m_totals->horizontalHeader(), &QHeaderView::sectionResized, this,
            &LineGrid::syncTotalsColumns);
    QScrollBar *linesBar = m_grid->horizontalScrollBar();
    QScrollBar *totalsBar = m_totals->horizontalScrollBar();
    connect(linesBar, &QScrollBar::rangeChanged, this, &LineGrid::syncTotalsColumns);
    connect(linesBar, &QScrollBar::valueChanged, totalsBar, &QScrollBar::setValue);
    // The totals' range follows their columns a moment later, and would have cut a value off.
    connect(totalsBar, &QScrollBar::rangeChanged, linesBar,
            [linesBar, totalsBar] { totalsBar->setValue(linesBar->value()); });
    connect(m_grid, &ui::Grid::cellEdited, this, [this](int row, int col, const QString &) {
        if (cellLeft)
            cellLeft(row, col);
    });
}

LineGrid::~LineGrid() = default;

void LineGrid::setup(int lines)
{
    m_grid->clear();
    m_grid->setRowCount(lines);
    numberRows();
    m_totals->clear();
    m_totals->setRowCount(1);
    m_totals->setText(0, 0, u"合 计:"_s);
}

void LineGrid::numberRows()
{
    for (int row = 0; row < m_grid->rowCount(); ++row)
        m_grid->setText(row, NumberColumn, QString::number(row + 1));
}

bool LineGrid::hasGoods(int row) const
{
    return !m_grid->text(row, IdColumn).isEmpty();
}

int LineGrid::freeRow()
{
    int row = 0;
    while (row < m_grid->rowCount() && hasGoods(row))
        ++row;
    if (row == m_grid->rowCount()) {
        m_grid->setRowCount(row + 1);
        m_grid->setText(row, NumberColumn, QString::number(row + 1));
    }
    return row;
}

void LineGrid::addRow()
{
    commit();
    const int row = m_grid->rowCount();
    m_grid->setRowCount(row + 1);
    m_grid->setText(row, NumberColumn, QString::number(row + 1));
    m_grid->setCurrentRow(row);
}

void LineGrid::deleteCurrent()
{
    commit();
    const int current = qMax(0, m_grid->currentRow());
    if (!hasGoods(current))
        return;
    QList<QStringList> rows;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        QStringList texts;
        for (int col = 0; col < m_columnCount; ++col)
            texts.append(row == current ? QString() : m_grid->text(row, col));
        if (row != current || m_grid->rowCount() == 1)
            rows.append(texts);
    }
    for (int row = 0; row < rows.size(); ++row)
        rows[row][NumberColumn] = QString::number(row + 1);
    m_grid->setRows(rows);
    m_grid->setCurrentRow(qMin(current, int(rows.size()) - 1));
}

bool LineGrid::commit()
{
    m_delegate->commit();
    return !tellRefusedCell();
}

bool LineGrid::tellRefusedCell()
{
    const QModelIndex index = m_delegate->takeRefused();
    if (!index.isValid())
        return false;
    const int row = index.row();
    const int col = index.column();
    const QString text = u"错误:第"_s + m_grid->text(row, NumberColumn) + u"行,"_s
        + m_grid->text(row, NameColumn)
        + figureFaultText(m_grid->model()->headerData(col, Qt::Horizontal).toString(),
                          FigureFault::Range, figures::Quantity);
    platform::messageBox({ u"报错信息"_s, text, platform::Buttons::Ok, platform::Icon::Exclamation,
                           m_grid->window() });
    setCurrentCell(row, col);
    m_grid->setFocus();
    return true;
}

void LineGrid::returnPressed(QWidget *widget)
{
    if (!m_delegate->isEditor(widget))
        return;
    commit();
    m_grid->setFocus();
}

void LineGrid::placeInTabOrder(QWidget *before, QWidget *after)
{
    QWidget::setTabOrder(before, m_grid);
    QWidget::setTabOrder(m_grid, after);
}

void LineGrid::setCurrentCell(int row, int col)
{
    m_grid->setCurrentIndex(m_grid->model()->index(row, col));
}

void LineGrid::setTotal(int col, const QString &text)
{
    m_totals->setText(0, col - 1, text);
}

void LineGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (int col : m_figureColumns)
        m_grid->setColumnEditable(col, !readOnly);
}

void LineGrid::syncTotalsColumns()
{
    // The totals' first cell stands under the number and the hidden id column. Their last reaches
    // under the lines' vertical scroll bar, which the totals lack, so that both scroll as far.
    const int underBar = qMax(0, m_totals->viewport()->width() - m_grid->viewport()->width());
    for (int col = IdColumn; col < m_columnCount; ++col) {
        int width = col == IdColumn ? m_grid->columnWidth(NumberColumn) : m_grid->columnWidth(col);
        if (col == m_columnCount - 1)
            width += underBar;
        if (m_totals->columnWidth(col - 1) != width)
            m_totals->setColumnWidth(col - 1, width);
    }
}

GoodsList::GoodsList(const QString &tip, QWidget *parent)
    : QObject(parent)
    , m_list(new ui::Grid(parent))
    , m_selectAll(new QCheckBox(u"全选"_s, parent))
{
    m_list->setToolTip(tip);
    m_list->setColumns({ u"选中"_s, QString(), u"商品(服务)名称"_s }, { 37, 0, 90 });
    m_list->setIdColumn(1);
    m_list->setCheckColumn(0);
    connect(m_selectAll, &QCheckBox::clicked, this,
            [this](bool checked) { m_list->setAllChecked(checked); });
    connect(m_list, &ui::Grid::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_list->rowCount() && doubleClicked)
            doubleClicked({ m_list->id(row).toLongLong() });
    });
}

namespace {
    const QList<ui::Grid::CellSource> &goodsColumns()
    {
        static const QList<ui::Grid::CellSource> columns { {},
                                                           ui::Grid::idField(u"spid"_s),
                                                           ui::Grid::field(u"ming"_s) };
        return columns;
    }
} // namespace

void GoodsList::load(db::Recordset rs)
{
    m_list->load(std::move(rs), goodsColumns());
}

void GoodsList::load(db::Connection &conn, const db::Sql &select, const QString &key)
{
    m_list->load(conn, select, key, goodsColumns());
}

void GoodsList::rewind()
{
    // Only rows already in can be ticked, so the rest stays with the database.
    for (int row : m_list->checkedRows())
        m_list->setChecked(row, false);
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    m_list->scrollToTop();
}

void GoodsList::follow(Session &session, const QStringList &topics, std::function<void()> reload)
{
    session.watch(this, topics, [this, reload = std::move(reload)] {
        const QList<qint64> kept = ticked();
        if (ui::guarded(m_list, reload))
            tick(kept);
    });
}

void GoodsList::tick(const QList<qint64> &spids)
{
    if (spids.isEmpty())
        return;
    m_list->fetchAll();
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (spids.contains(m_list->id(row).toLongLong()))
            m_list->setChecked(row, true);
}

QList<qint64> GoodsList::ticked() const
{
    QList<qint64> spids;
    for (int row : m_list->checkedRows())
        spids.append(m_list->id(row).toLongLong());
    return spids;
}

} // namespace tavelro::goods
