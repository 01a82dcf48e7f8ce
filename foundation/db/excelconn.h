#pragma once
// The workbook connection: reads one sheet of an Excel workbook as rows of texts, the way the
// member import takes its cards. Both kinds of workbook are read: the older .xls (Excel 97-2003)
// and .xlsx; the kind is told by the file's content, not by its name.
//
// The first row with a value holds the column names and is not returned; columns go by position
// from column A.
// A cell without a value reads as "" and every other cell as its text: a number as the shortest
// text that gives it back, in full up to 15 significant digits ("12", "3.05", a phone typed as a
// number "13800138000"), beyond that with an exponent; a date as "yyyy-MM-dd", a date with a time
// as "yyyy-MM-dd hh:mm:ss", a time as "hh:mm:ss"; TRUE and FALSE as Excel shows them. Empty rows
// between rows stay (as rows of empty texts); empty rows after the last value are dropped.
//
// Failures (a missing or unreadable file, a file that is not a workbook or is damaged, no sheet of
// that name) throw DbError with a text the operator can read.

#include "dberror.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavelro::db {

class CAdoConnExcel
{
public:
    // Opens the workbook; throws DbError when it cannot be read.
    void Connect(const QString &path);
    bool isOpen() const { return bool(m_book); }
    // The rows after the header row of the sheet named `sheet` (compared without regard to
    // case, as Excel names sheets). Throws DbError when there is no such sheet.
    QList<QStringList> GetRecordset(const QString &sheet) const;

    // A number as the workbook connection writes it (see above).
    static QString numberText(double value);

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
