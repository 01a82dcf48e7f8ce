#pragma once
// The grid of lists, pickers and documents: a table view over a model that holds plain texts, so
// a list of 100,000 rows fills in one go and scrolls without asking the database again.
//
// Rows and columns count from 0; the column headers are not a row. There is no current row
// (currentRow() == -1) until the operator picks one or the code sets one; every refill clears it.
//
//     grid->setColumns({"序号", "", "姓名"}, {Grid::fromTwips(800), 0, Grid::fromTwips(1200)});
//     grid->fill(rs, {Grid::rowNumber(), Grid::field("hmid"), Grid::field("ming")});
//     connect(grid, &Grid::cellDoubleClicked, this, &Window::OnEdit);
//
// A column of width 0 is hidden but still holds its texts: windows keep the row's id there.
//
// The columns fit their texts and share out the grid's width: a column is at least as wide as it
// was set, wide enough for its header and for the texts of the first rows and of the rows in
// view, and what room is left goes to all of them. Only a sample of rows is measured, so a fill
// of 100,000 rows costs no more than one of a few hundred.

#include "foundation/db/recordset.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace tavelro::ui {

class GridModel;

class Grid : public QTableView
{
    Q_OBJECT
public:
    // The text a ticked row shows in the check column.
    static inline const QString Tick = QStringLiteral("√");

    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // Sets the columns (headers and widths in pixels; 0 hides a column) and removes every row.
    void setColumns(const QStringList &headers, const QList<int> &widths);
    // The old windows give widths in twips; at 96 dots an inch 15 twips make a pixel.
    static int fromTwips(int twips) { return twips / 15; }

    int columnCount() const;
    int rowCount() const;
    // Grows with empty rows or cuts rows off the end.
    void setRowCount(int rows);
    // Removes every row; the columns stay.
    void clear();

    QString text(int row, int col) const;
    // A cell outside the grid is ignored.
    void setText(int row, int col, const QString &text);
    void setTextColor(int row, int col, const QColor &color);
    // Left-aligned and vertically centred unless set.
    void setColumnAlignment(int col, Qt::Alignment alignment);
    // Whether the operator may type into the cells of a column (off for every column at first).
    void setColumnEditable(int col, bool editable);

    int currentRow() const;
    void setCurrentRow(int row);

    // Replaces every row at once: the fastest way to put many rows in.
    void setRows(QList<QStringList> rows);

    // One column's text for the current record of a fill.
    using CellSource = std::function<QString(const db::Recordset &)>;
    static CellSource field(const QString &column); // the column's text
    static CellSource decimalField(const QString &column); // a money or quantity column
    static CellSource rowNumber(); // 1, 2, 3 ... in the record's order
    // One row per record from the recordset's current position, one source per column (an empty
    // source leaves its cell empty). The recordset is read to its end.
    void fill(db::Recordset rs, const QList<CellSource> &columns);

    // A column that shows a tick for chosen rows: a click on any cell of a row ticks or clears
    // it. -1 (the start) means no check column.
    void setCheckColumn(int col);
    int checkColumn() const { return m_checkColumn; }
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    QList<int> checkedRows() const;

    // Fits the columns again (a fill and a resize do it themselves).
    void fitColumns();

signals:
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);
    // The operator changed a cell of an editable column.
    void cellEdited(int row, int col, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Fits the columns once control is back in the event loop, after a burst of cell writes.
    void fitColumnsLater();
    int contentWidth(int col, int firstRow, int lastRow) const;
    int headerWidth(int col) const;

    GridModel *m_model;
    int m_checkColumn = -1;
    QList<int> m_setWidths; // the widths given with the columns: the least each one gets
    bool m_fitPending = false;
    mutable QHash<char16_t, int> m_charWidths; // in the grid's font
};

} // namespace tavelro::ui
