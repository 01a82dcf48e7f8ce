#pragma once
// The workbook connection: reads one sheet of an Excel workbook row by row, the way the member
// import takes its cards. Both kinds of workbook are read: the older .xls (Excel 97-2003) and
// .xlsx; the kind is told by the file's content, not by its name.
//
// Rows are handed out as the sheet is read, so a sheet of any size takes little memory: only the
// workbook's shared texts are held, each no further than the rows hold a text (GetRecordset()). An .xlsx sheet is streamed out of the zip, never unpacked
// whole, and read by a thread of its own a few hundred rows (at most about a mebibyte of cells)
// ahead of the caller, in order; the rows' object stops it when it goes. A row holds only its
// cells with a value, so blank cells cost nothing, however far a sheet's formatting reaches to
// the right or down, and neither do blank lines between the rows. The first row with a value
// holds the column names and is not handed out, and neither is a row without any value
// (LibreOffice leaves those out of an .xlsx, gnumeric keeps them): each row carries its own
// number in the sheet instead. Columns go by position from column A.
//
// A cell without a value, or with a text of blanks only, reads as "" (an empty cell); every other
// cell reads as its text: a number as the shortest
// text that gives it back, in full up to 15 significant digits ("12", "3.05", a phone typed as a
// number "13800138000"), beyond that with an exponent; a date as "yyyy-MM-dd", a date with a time
// as "yyyy-MM-dd hh:mm:ss", a time as "hh:mm:ss", each from the cell's number by Excel's count of
// days, in both kinds of workbook alike; but a number in a date or time format that names no day
// (a phone typed into a column formatted as dates, namesNoDay()) as the number it is; TRUE
// and FALSE as Excel shows them. A text is
// what the cell shows: the characters of its runs, without the file's own line breaks and
// indentation between them, exactly; in an .xlsx, a text longer than a cell holds (32,767
// characters) reads as TooLong, never as a part of it. What an .xlsx holds where no cell's
// value is (text, comments, instructions, long attributes between or inside the rows) costs
// nothing held, however long.
//
// A formula cell reads as the result the workbook saved with it, which is what Excel and
// LibreOffice show. Programs that write workbooks without computing them (xlwt, openpyxl) save
// no result, and LibreOffice saves a text result into an .xls as 0; such a cell reads as NoValue,
// never as an empty text or a 0 that was not there.
//
// Failures (a missing or unreadable file, a file that is not a workbook or is damaged, no sheet of
// that name) throw DbError with a text the operator can read; damage found in the middle of a
// sheet is thrown by the row that meets it.

#include "dberror.h"
#include "xmlbound.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace tavelro::db {

struct ExcelCell
{
    enum class Kind {
        Empty,
        Text, // a text, a date or time, TRUE/FALSE, an error such as #N/A
        Number, // a plain number: `number` holds it, `text` its text
        NoValue, // a formula whose result the workbook does not hold
        TooLong, // a text longer than a cell holds: no text is held
        Long, // a text longer than the rows were asked to hold (GetRecordset()): no text is held
    };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
};

struct ExcelRow
{
    int number = 0; // the row's number in the sheet, from 1
    // The cells with a value by their column (from A as 0), in column order; empty cells are left
    // out.
    QList<std::pair<int, ExcelCell>> cells;

    // The cell in the column, an empty one when the row has none there.
    ExcelCell cell(qsizetype column) const;
    // No cell with a value.
    bool isBlank() const { return cells.isEmpty(); }
};

// Where a cell is, as the operator finds it in the sheet: "第5行第E列" (row and column from 1).
QString excelCellName(int row, int column);

// The rows of one sheet after its header row, read as they are asked for.
class ExcelRows
{
public:
    class Source;
    explicit ExcelRows(std::unique_ptr<Source> source);
    ExcelRows(ExcelRows &&) noexcept;
    ExcelRows &operator=(ExcelRows &&) noexcept;
    ~ExcelRows();

    // Moves to the next row with a value; false after the last. Throws DbError when the sheet
    // turns out to be damaged.
    bool next();
    const ExcelRow &row() const { return m_row; }

private:
    std::unique_ptr<Source> m_source;
    ExcelRow m_row;
    bool m_headerRead = false;
};

class CAdoConnExcel
{
public:
    // Opens the workbook; throws DbError when it cannot be read.
    void Connect(const QString &path);
    bool isOpen() const { return bool(m_book); }
    // The rows of the sheet named `sheet` (compared without regard to case, as Excel names
    // sheets). Throws DbError when there is no such sheet. The rows keep the workbook open.
    // With `columns`, the cells of only that many columns from A are read: what a row holds to
    // the right of them costs nothing. With `longest`, a text of more characters than that (but
    // not of blanks only) reads as Long, and is held no further than it takes to tell that,
    // shared texts included: a workbook's long texts cost nothing held.
    ExcelRows GetRecordset(const QString &sheet, int columns = 16384,
                           qsizetype longest = kCellChars) const;

    // A number as the workbook connection writes it (see above).
    static QString numberText(double value);
    // Whether a serial day number names no day: past 9999-12-31, the last day a workbook counts
    // (day 2,958,465 from 1900, 2,957,003 from 1904), as LibreOffice and gnumeric show it, or
    // day 60 from 1900, the 29 February 1900 that Excel counts and the calendar has not, as
    // gnumeric shows it. A cell formatted as a date shows the number itself then.
    static bool namesNoDay(double serial, bool from1904);

    // The texts of the failures.
    static QString notReadable(const QString &path);
    static QString notAWorkbook(const QString &path);
    static QString noSheet(const QString &sheet);

    class Workbook;

private:
    QString m_path;
    std::shared_ptr<const Workbook> m_book;
};

} // namespace tavelro::db
