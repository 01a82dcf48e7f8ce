#pragma once
// The grid of lists, pickers and documents: a table view over a model whose cells hold typed
// values (texts, whole numbers, money as Decimal, dates). The grid shows each value's text; code
// reads the values through the roles below, so an amount or a key never goes through its text.
//
// Rows and columns count from 0; the column headers are not a row. There is no current row
// (currentRow() == -1) until the operator picks one or the code sets one; every refill clears it.
//
//     grid->setColumns({"序号", "", "姓名"}, {Grid::fromTwips(800), 0, Grid::fromTwips(1200)});
//     grid->setIdColumn(1);
//     grid->load(rs, {Grid::rowNumber(), Grid::idField("hmid"), Grid::field("ming")});
//     connect(grid, &Grid::cellDoubleClicked, this, &Window::OnEdit);
//
// fill() puts every record in at once; load() puts in the first page and the rest a page at a
// time as the operator scrolls towards the end (the model's canFetchMore/fetchMore), so a list of
// 100,000 records opens as fast as one of a few hundred. Loaded from a cursor, the grid reads
// the records themselves only as it needs them too, by key, a few pages ahead at most (see
// db::Cursor), so scrolling to the end of a million rows takes time in proportion to the rows.
// rowCount() counts the rows in so far. The cells keep their typed values compactly (a tag and
// eight bytes each, short texts inside them, longer ones packed in blocks), so the million rows of
// the member list stay well within memory.
//
// A column of width 0 is hidden but still holds its values: windows keep the row's id there.
//
// The columns fit their texts and share out the grid's width: a column is at least as wide as it
// was set, wide enough for its header and for the texts of the first rows and of the rows in
// view, and what room is left goes to all of them. Only a sample of rows is measured, so a fill
// of 100,000 rows costs no more than one of a few hundred.

#include "foundation/db/cursor.h"
#include "foundation/db/recordset.h"

#include <QColor>
#include <QVariant>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <type_traits>

namespace tavelro::ui {

class GridModel;

class Grid : public QTableView
{
    Q_OBJECT
public:
    // The text a ticked row shows in the check column.
    static inline const QString Tick = QStringLiteral("√");

    enum Role {
        IdRole = Qt::UserRole + 1, // any cell: the value of the row's id column (see setIdColumn)
        ValueRole, // the cell's typed value: QString, qint64, int, Decimal, QDate or QDateTime
    };
    // The records a fetch adds to a loaded grid; the first page is bigger than any view.
    static constexpr int PageRows = 500;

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
    // The cell's typed value; invalid outside the grid.
    QVariant value(int row, int col) const;
    // The value of the row's id column; invalid without one.
    QVariant id(int row) const;
    // The column whose value IdRole gives for every cell of a row; -1 (the start) means none.
    void setIdColumn(int col);
    // A cell outside the grid is ignored.
    void setText(int row, int col, const QString &text);
    void setTextColor(int row, int col, const QColor &color);
    // Left-aligned and vertically centred unless set.
    void setColumnAlignment(int col, Qt::Alignment alignment);
    // Whether the operator may type into the cells of a column (off for every column at first).
    void setColumnEditable(int col, bool editable);

    int currentRow() const;
    void setCurrentRow(int row);

    // A row that stays last, below the rows a load brings in as the operator scrolls (a totals
    // row); set again, it changes its texts. Rows set by hand and every refill take it away.
    void setFooter(const QStringList &texts, const QColor &background = QColor());
    // The footer's row, or -1 without one.
    int footerRow() const;

    // Replaces every row at once; texts past the last column are dropped.
    void setRows(QList<QStringList> rows);

    // One column's value for the current record of a fill; the grid shows its text (see
    // displayText). A source that gives a QString shows it as it is. A window's own source is
    // any function of the recordset; the sources below name a column, which the grid finds once
    // for each page rather than for each cell.
    class CellSource
    {
    public:
        using Function = std::function<QVariant(const db::Recordset &)>;
        CellSource() = default;
        template<typename F,
                 std::enable_if_t<!std::is_same_v<std::decay_t<F>, CellSource>
                                      && std::is_invocable_r_v<QVariant, const F &,
                                                               const db::Recordset &>,
                                  bool> = true>
        CellSource(F function)
            : m_function(std::move(function))
        {
            if (m_function)
                m_kind = Kind::Function;
        }

        explicit operator bool() const { return m_kind != Kind::None; }
        QVariant operator()(const db::Recordset &rs) const;
        // The same for a caller that reads many records of one result, without a QVariant
        // between: the index of the source's column in the result, found once (-1 for a source
        // that names none), then each record's value handed to `put`, typed (a QString, qint64,
        // int, Decimal, QDate, QDateTime or an invalid QVariant), read at that index. A source
        // that names nothing hands nothing.
        int column(const db::Recordset &rs) const;
        template<typename Put>
        void read(const db::Recordset &rs, int column, Put &&put) const;

    private:
        friend class Grid;

        enum class Kind : quint8 { None, Function, Text, Id, Decimal, Date, DateTime, RowNumber };
        CellSource(Kind kind, const QString &column)
            : m_kind(kind)
            , m_column(column)
        {
        }

        Kind m_kind = Kind::None;
        QString m_column;
        Function m_function;
    };
    static CellSource field(const QString &column); // the column's text
    static CellSource idField(const QString &column); // a key: a whole number
    static CellSource decimalField(const QString &column); // a money or quantity column: Decimal
    static CellSource dateField(const QString &column); // a date, shown as 2024-01-31
    // A moment, shown as 2024-01-31 08:05:09.
    static CellSource dateTimeField(const QString &column);
    static CellSource rowNumber(); // 1, 2, 3 ... in the record's order
    // The text the grid shows for a value: a Decimal without trailing zeros, a date as
    // yyyy-MM-dd, a moment as yyyy-MM-dd HH:mm:ss, nothing for a null value.
    static QString displayText(const QVariant &value);
    // One row per record from the recordset's current position, one source per column (an empty
    // source leaves its cell empty). The recordset is read to its end.
    void fill(db::Recordset rs, const QList<CellSource> &columns);

    // Called for each row as it comes in, with the recordset on its record: a list writes the
    // cells a value alone does not give (flags as words, colours).
    using RowHook = std::function<void(int row, const db::Recordset &)>;
    // Like fill, but the rows come in a page at a time: the first page now, the next ones as the
    // view reaches the end of those in, or at fetchAll().
    void load(db::Recordset rs, const QList<CellSource> &columns, RowHook hook = {});
    // Like load, reading the records from the cursor a page at a time. A database error on the
    // way ends the load with the rows in so far and is shown as every database error is.
    void load(db::Cursor cursor, const QList<CellSource> &columns, RowHook hook = {});
    // The same over a statement an engine built (up to its conditions) and the key it is read
    // by, for a window, which hands statements on and runs none. Throws DbError when the first
    // page cannot be read.
    void load(db::Connection &conn, const db::Sql &select, const QString &key,
              const QList<CellSource> &columns, RowHook hook = {});
    // Whether a load still holds records that are not rows yet.
    bool canFetchMore() const;
    // Brings in every record a load still holds, for work that needs all of them.
    void fetchAll();

    // A column that shows a tick for chosen rows: a click on any cell of a row ticks or clears
    // it; ticking all brings in the rows a load still holds first. -1 (the start) means no
    // check column.
    void setCheckColumn(int col);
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

template<typename Put>
inline void Grid::CellSource::read(const db::Recordset &rs, int column, Put &&put) const
{
    switch (m_kind) {
    case Kind::None:
        return;
    case Kind::Function:
        put(m_function(rs));
        return;
    case Kind::Text:
        put(db::readText(rs.at(column)));
        return;
    case Kind::Id:
        put(db::readInteger(rs.at(column)));
        return;
    case Kind::Decimal:
        put(db::readDecimal(rs.at(column)));
        return;
    case Kind::Date:
        if (const QDate date = db::readDate(rs.at(column)); date.isValid())
            put(date);
        else
            put(QVariant());
        return;
    case Kind::DateTime:
        if (const QDateTime when = db::readDateTime(rs.at(column)); when.isValid())
            put(when);
        else
            put(QVariant());
        return;
    case Kind::RowNumber:
        put(rs.position() + 1);
        return;
    }
}

} // namespace tavelro::ui
