#pragma once
// The goods lines of a document that the operator fills (the purchase and return orders, the
// checkout): a grid of numbered lines with the goods' id in a hidden column, a totals row under
// it whose cells stand under the lines' columns, and the numeric editor of the figure cells.
//
//     m_lines = new goods::LineGrid({ .headers = {...}, .widths = {...}, .centred = {...},
//                                     .figures = { { ColShu, figures::Quantity }, ... } }, this);
//     m_lines->cellLeft = [this](int row, int col) { ...the document's rules, then totals... };
//     m_lines->setup(12);
//
// A row is a line while its id cell is not empty. New goods go into the first row without goods,
// so every row before it is a line; the grid grows when none is free. The editor opens on the
// figure cells of lines only, and never while the grid is read-only (view mode).
//
// The keyboard works the lines alike in every document: Tab enters the grid and leaves it for
// the next field (the arrows move within it), typing opens the figure cell under the cursor,
// and Return ends that cell, keeping what was typed, with the cursor still on it. A figure whose
// digits ran past the limit of a typed figure (a barcode scanned into the quantity) is not kept
// cut short: the cell keeps what it held, and the line is told of by its row and column
// ("错误:第1行,大米数量数值超出范围!") as the edit ends.

#include "foundation/db/recordset.h"
#include "foundation/db/sql.h"
#include "foundation/util/figures.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QCheckBox;
class QWidget;

namespace tavelro {
class Session;
namespace db {
    class Connection;
}
namespace ui {
    class Grid;
}
}

namespace tavelro::goods {

class LineGrid : public QObject
{
    Q_OBJECT
public:
    // Column 0 numbers the lines and column 1 holds the goods' id; the totals row has one column
    // less: its first cell stands under both.
    static constexpr int NumberColumn = 0;
    static constexpr int IdColumn = 1;
    static constexpr int NameColumn = 2; // the goods' name, for the messages

    struct Columns
    {
        QStringList headers;
        QList<int> widths; // in pixels
        QList<int> centred;
        QList<std::pair<int, FigureRule>> figures; // the cells the operator types, with their rule
    };

    LineGrid(const Columns &columns, QWidget *parent);
    ~LineGrid() override;

    ui::Grid *grid() const { return m_grid; }
    ui::Grid *totals() const { return m_totals; }

    // The operator left an edited figure cell of a line.
    std::function<void(int row, int col)> cellLeft;

    // `lines` numbered empty rows and an empty totals row that reads "合 计:".
    void setup(int lines);
    // Rows numbered 1 to n, whatever they hold.
    void numberRows();
    bool hasGoods(int row) const;
    // The first row without goods, numbered; a row is added when every row holds goods.
    int freeRow();
    // 添加: an empty numbered row at the end, made current.
    void addRow();
    // 删除: the current line goes (the first when none is current) and the rows are numbered
    // again; the last row left is emptied instead. A row without goods stays.
    void deleteCurrent();
    // Ends an open edit, keeping what was typed (the editor's cellLeft follows). False when the
    // figure typed ran past its limit: the operator has been told, and the cell holds what it
    // held before.
    bool commit();
    // Return pressed in `widget`: in the open editor it ends the edit (see commit) and gives
    // the focus back to the grid; any other widget is left alone.
    void returnPressed(QWidget *widget);
    // Tab goes from `before` into the grid, and from the grid on to `after`.
    void placeInTabOrder(QWidget *before, QWidget *after);
    // The cell the keyboard works next, as a line has just been added: its quantity.
    void setCurrentCell(int row, int col);
    // A figure under the line column `col`.
    void setTotal(int col, const QString &text);
    // Whether the operator may type into the figure cells.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

private:
    class Delegate;
    // The totals row takes the widths of the line columns above it.
    void syncTotalsColumns();
    // Tells of the cell whose figure the last edit refused, if any; true when it did.
    bool tellRefusedCell();

    ui::Grid *m_grid;
    ui::Grid *m_totals;
    Delegate *m_delegate;
    int m_columnCount;
    QStringList m_headers;
    QList<int> m_figureColumns;
    bool m_readOnly = false;
};

// The goods beside the lines, to put on them: a list of names with ticks, its 全选 box, and the
// goods the operator chose, ticked (they stay ticked) or double-clicked.
class GoodsList : public QObject
{
    Q_OBJECT
public:
    // `tip`: what a double click does ("双击添加商品").
    GoodsList(const QString &tip, QWidget *parent);

    ui::Grid *list() const { return m_list; }
    QCheckBox *selectAll() const { return m_selectAll; }

    // A double click on a row: its goods.
    std::function<void(const QList<qint64> &spids)> doubleClicked;

    // The goods of the recordset (columns spid and ming), in its order.
    void load(db::Recordset rs);
    // The same from the engine's statement (up to its conditions) read by its key: the first
    // page now, the rest as the list is scrolled (or all of it when 全选 ticks every goods).
    void load(db::Connection &conn, const db::Sql &select, const QString &key);
    // The list as a load leaves it, without reading it again: no ticks, no current row, scrolled
    // to the top.
    void rewind();
    // From now on `reload` lists the goods again after every change to records of `topics`,
    // wherever it was saved (the picker's 新增 among others); the ticks stay on the goods still
    // listed.
    void follow(Session &session, const QStringList &topics, std::function<void()> reload);
    // Ticks the goods of the list that are among `spids` (reading the rest of the list first).
    void tick(const QList<qint64> &spids);
    // The ticked goods, top to bottom.
    QList<qint64> ticked() const;

private:
    ui::Grid *m_list;
    QCheckBox *m_selectAll;
};

} // namespace tavelro::goods
