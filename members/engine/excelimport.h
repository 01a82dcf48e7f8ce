#pragma once
// Members brought in from an Excel workbook: one card per row of the sheet "Sheet1" after its
// header row, taking card number, holder, phone, address and points by column position, all filed
// under the card type "导入类别", which the import makes (every switch off) when the account has
// none. Rows without any value are passed over, wherever they stand.
//
// The whole import is one transaction, and the rows are written as the sheet is read, so a sheet
// of any length is never held whole. A row that stops it (no card number, no holder, points that
// are no plain number, a cell whose formula result the workbook does not hold, a card number
// typed as a number of more than 15 digits, which Excel keeps only the first 15 of, a text
// longer than a cell holds, a text of more than kImportTextChars characters) leaves the account
// as it was, the import card type included; the operator is told the row and column. A row
// whose card number or phone the account already has (or an earlier row of the sheet brought) is
// skipped and counted, so importing a workbook twice adds nobody. An import that commits has the
// member tables analysed, so that lists and searches plan for the members there now. Only the
// five columns read are held of each row.

#include <QDate>
#include <QString>

namespace tavelro::db {
class Connection;
class ExcelRows;
} // namespace tavelro::db

namespace tavelro::members {

inline const QString kImportCardType = QStringLiteral("导入类别");
inline const QString kImportSheet = QStringLiteral("Sheet1");
inline const QString kImportNoCardNumber = QStringLiteral("导入遇到错误:会员编号信息不能为空!");
inline const QString kImportNoHolder = QStringLiteral("导入遇到错误:会员持卡人信息不能为空!");
inline const QString kImportPointsNotNumber = QStringLiteral("导入遇到错误:积分必须为数字!");
inline const QString kImportNoValue
    = QStringLiteral("导入遇到错误:该单元格是公式,工作簿中没有保存它的计算结果,请把公式换成数值!");
inline const QString kImportLongCardNumber = QStringLiteral(
    "导入遇到错误:会员编号是超过15位的数字,EXCEL只保存了它的前15位,请把该列设为文本后重新输入!");
inline const QString kImportTooLong
    = QStringLiteral("导入遇到错误:该单元格的文字超过了EXCEL单元格能容纳的32767个字符!");
// The most characters of a text the import takes, blanks included. A member list kept by another
// program holds addresses of up to a hundred characters, and firms as holders; a text beyond
// this is no member's. Each column has its own refusal.
inline constexpr qsizetype kImportTextChars = 255;
inline const QString kImportLongCard
    = QStringLiteral("导入遇到错误:会员编号信息超过255个字符!");
inline const QString kImportLongHolder
    = QStringLiteral("导入遇到错误:会员持卡人信息超过255个字符!");
inline const QString kImportLongPhone
    = QStringLiteral("导入遇到错误:会员电话信息超过255个字符!");
inline const QString kImportLongAddress
    = QStringLiteral("导入遇到错误:会员地址信息超过255个字符!");
inline const QString kImportDone = QStringLiteral("数据导入成功!");
inline const QString kImportOutOfMemory
    = QStringLiteral("内存不足,本次导入没有写入任何会员。请关闭不用的窗口后重试。");
// A failure nobody foresaw; its own words follow on a line of their own when they can be written.
inline const QString kImportInternalError = QStringLiteral("程序内部错误,本次导入没有写入任何会员。");

// The number test of the points column. Blanks around go (in place); what remains must be a run
// of digits, or two runs joined by one point. Leading zeros of the whole part go ("007" → "7",
// "012.50" → "12.50"); the decimals stay as written. Signs, thousands separators, exponents, a
// point without digits on both sides and texts over 260 characters fail. A whole part of any
// length stays exact (no 32-bit limit here; what the points column cannot hold is refused by
// the import).
bool ParseNumber(QString &text);

struct ExcelImportResult
{
    int imported = 0;
    int skipped = 0; // card number or phone already in the account
    QString refusal; // the stop's message with its place (importStopText()); nothing was written
    // The workbook could not be read or turned out damaged, the database failed, or memory ran
    // out: what went wrong, as the database's errors are told. Nothing was written.
    QString failure;
    bool ok() const { return refusal.isEmpty() && failure.isEmpty(); }
};

// What the operator is told after a successful import.
QString importDoneText(const ExcelImportResult &result);
// What the operator is told of a stop: what went wrong (one of the texts above), the cell (row and
// column from 1), and that nothing was imported.
QString importStopText(const QString &what, int row, int column);

// The account's import card type, made with every switch off when it has none.
qint64 importCardType(db::Connection &conn, qint64 userid);

// Imports the rows for the operator `ygid`, with `today` as every card's expiry. Database
// failures, and a sheet found damaged on the way, throw DbError; nothing is written then.
ExcelImportResult importMembers(db::Connection &conn, qint64 userid, qint64 ygid,
                                db::ExcelRows &rows, const QDate &today);
// Reads the sheet "Sheet1" of the workbook first. Throws nothing: a workbook that cannot be read,
// a database failure, a lack of memory or any other fault comes back as the result's failure,
// with nothing written.
ExcelImportResult importMembersFromWorkbook(db::Connection &conn, qint64 userid, qint64 ygid,
                                            const QString &path, const QDate &today) noexcept;

} // namespace tavelro::members
