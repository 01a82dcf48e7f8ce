#include "excelimport.h"
#include "membercards.h"
#include "reminders.h"
#include "takenmembers.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/excelconn.h"
#include "foundation/db/transaction.h"
#include "foundation/util/decimal.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    bool allDigits(QStringView text)
    {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
    }

    // A run of digits without its leading zeros, "0" for zeros only.
    QString wholePart(QStringView digits)
    {
        qsizetype first = 0;
        while (first + 1 < digits.size() && digits.at(first) == u'0')
            ++first;
        return digits.mid(first).toString();
    }

    // An unforeseen failure's text, with its own words when there is memory to write them: the
    // entry point's handlers must not throw, and this is the one that allocates. The constant
    // alone is shared, not copied.
    QString unforeseenFailure(const char *what) noexcept
    {
        try {
            return kImportInternalError + u'\n' + QString::fromLocal8Bit(what);
        } catch (...) {
            return kImportInternalError;
        }
    }

    // The columns the import reads: card number, holder, phone, address, points.
    constexpr int ImportColumns = 5;

    // A number of more than 15 digits: Excel keeps only the first 15 of what was typed.
    bool beyondFifteenDigits(const db::ExcelCell &cell)
    {
        return cell.kind == db::ExcelCell::Kind::Number && std::fabs(cell.number) >= 1e15;
    }

    // What a text of the column longer than kImportTextChars stops with: the card number,
    // holder, phone, address and points columns in turn (a text that long is no number).
    const QString *const longTextRefusals[ImportColumns] = {
        &kImportLongCard, &kImportLongHolder, &kImportLongPhone, &kImportLongAddress,
        &kImportPointsNotNumber,
    };

} // namespace

qint64 importCardType(db::Connection &conn, qint64 userid)
{
    // Held against its deletion until the import commits.
    const db::Recordset rs
        = conn.GetRecordset(db::Sql("select lid from hy_hylei where ming=? and userid=?",
                                    { kImportCardType, userid })
                            + db::Sql::forUse());
    if (!rs.isEmpty())
        return rs.integer(u"lid");
    const qint64 lid = conn.Insert(u"hy_hylei"_s,
                                   { { "userid", userid },
                                     { "ming", kImportCardType },
                                     { "chongzhi", 0 },
                                     { "jifen", 0 },
                                     { "zhekou", 0 },
                                     { "jici", 0 },
                                     { "daoqi", 0 },
                                     { "beizhu", QString() } });
    conn.announce(topics::CardTypes);
    return lid;
}

bool ParseNumber(QString &text)
{
    // White space as the C library knows it: blanks, tabs and line ends, not the full-width blank.
    const auto space = [](QChar c) { return c.unicode() == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && space(text.at(first)))
        ++first;
    while (end > first && space(text.at(end - 1)))
        --end;
    text = text.mid(first, end - first);
    // The number was read into buffers of 260 characters; a longer text is no number here.
    if (text.isEmpty() || text.size() > 260)
        return false;
    const qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        if (!allDigits(text))
            return false;
        text = wholePart(text);
        return true;
    }
    const QStringView whole = QStringView(text).left(point);
    const QStringView decimals = QStringView(text).mid(point + 1);
    if (!allDigits(whole) || !allDigits(decimals))
        return false;
    text = wholePart(whole) + u'.' + decimals.toString();
    return true;
}

QString importDoneText(const ExcelImportResult &result)
{
    return kImportDone
        + u"\n导入 %1 个会员,跳过 %2 个已有会员。"_s.arg(result.imported).arg(result.skipped);
}

QString importStopText(const QString &what, int row, int column)
{
    return what + u"\n出错位置:"_s + db::excelCellName(row, column)
        + u"\n本次导入没有写入任何会员,请改正后重新导入。"_s;
}

ExcelImportResult importMembers(db::Connection &conn, qint64 userid, qint64 ygid,
                                db::ExcelRows &rows, const QDate &today)
{
    ExcelImportResult result;
    db::Transaction transaction(conn);
    const qint64 lid = importCardType(conn, userid);
    const qint64 salesperson = salespersonForUse(conn, userid, ygid);

    TakenMembers taken(conn, userid);

    const auto stop = [](const QString &what, int row, int column) {
        ExcelImportResult stopped;
        stopped.refusal = importStopText(what, row, column);
        return stopped; // the transaction rolls back as it goes
    };
    const QVariant zero = QVariant::fromValue(Decimal());
    // The sheet has no birthday column: every member gets the same placeholder day.
    const QDate birthday(1990, 1, 1);
    const QVariant birthdayKeyValue = birthdayKey(birthday);
    db::BulkInsert members(conn, u"hy_hy"_s,
                           { "userid", "lid", "bianhao", "ming", "dianhua", "dizhi", "jifen",
                             "pinyin", "nong", "chusheng", "srmd", "zheng", "ygid", "qq",
                             "xiaofei", "yufu", "daoqi", "zuofei", "beizhu" });
    while (rows.next()) {
        const db::ExcelRow &row = rows.row();
        for (int column = 0; column < ImportColumns; ++column) {
            const db::ExcelCell cell = row.cell(column);
            if (cell.kind == db::ExcelCell::Kind::NoValue)
                return stop(kImportNoValue, row.number, column + 1);
            if (cell.kind == db::ExcelCell::Kind::TooLong)
                return stop(kImportTooLong, row.number, column + 1);
            // Rows read for the import hold none of such a text (Long); rows read otherwise may
            // hold it whole.
            if (cell.kind == db::ExcelCell::Kind::Long || cell.text.size() > kImportTextChars)
                return stop(*longTextRefusals[column], row.number, column + 1);
        }
        // Stored without blanks at either end, as the member card dialog stores it.
        const QString bianhao = row.cell(0).text.trimmed();
        if (bianhao.isEmpty())
            return stop(kImportNoCardNumber, row.number, 1);
        if (beyondFifteenDigits(row.cell(0)))
            return stop(kImportLongCardNumber, row.number, 1);
        const QString dianhua = row.cell(2).text;
        if (taken.has(bianhao, dianhua)) {
            ++result.skipped;
            continue;
        }
        const QString ming = row.cell(1).text;
        if (ming.trimmed().isEmpty())
            return stop(kImportNoHolder, row.number, 2);
        QString points = row.cell(4).text;
        std::optional<Decimal> jifen = Decimal();
        if (ParseNumber(points))
            jifen = Decimal::parse(points); // nothing when the points column cannot hold it
        else if (!points.isEmpty())
            jifen.reset();
        if (!jifen)
            return stop(kImportPointsNotNumber, row.number, 5);

        members.add({ userid, lid, bianhao, ming, dianhua, row.cell(3).text,
                      QVariant::fromValue(*jifen), QString(), 0, birthday, birthdayKeyValue,
                      QString(), salesperson, QString(), zero, zero, today, 0, QString() });
        taken.add(bianhao, dianhua);
        ++result.imported;
    }
    members.flush();
    conn.announce(topics::Members);
    // Planned for the members the account holds now, not for the few it had before.
    conn.analyze({ u"hy_hy"_s, u"hy_hylei"_s });
    transaction.commit();
    return result;
}

ExcelImportResult importMembersFromWorkbook(db::Connection &conn, qint64 userid, qint64 ygid,
                                            const QString &path, const QDate &today) noexcept
{
    // The import's transaction has rolled back by the time anything is caught here.
    ExcelImportResult failed;
    try {
        db::CAdoConnExcel workbook;
        workbook.Connect(path);
        db::ExcelRows rows = workbook.GetRecordset(kImportSheet, ImportColumns, kImportTextChars);
        return importMembers(conn, userid, ygid, rows, today);
    } catch (const db::DbError &e) {
        failed.failure = e.description();
    } catch (const DecimalOverflow &e) {
        failed.failure = e.description();
    } catch (const std::bad_alloc &) {
        failed.failure = kImportOutOfMemory;
    } catch (const std::exception &e) {
        failed.failure = unforeseenFailure(e.what());
    } catch (...) {
        failed.failure = kImportInternalError;
    }
    return failed;
}

} // namespace tavelro::members
