#include "excelimport.h"
#include "membercards.h"
#include "takenmembers.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/excelconn.h"
#include "foundation/db/transaction.h"
#include "foundation/util/decimal.h"

#include <QSet>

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

    // The account's import card type, made with every switch off when it has none, and held
    // against its deletion until the import commits.
    qint64 importCardType(db::Connection &conn, qint64 userid)
    {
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

} // namespace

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

ExcelImportResult importMembers(db::Connection &conn, qint64 userid, qint64 ygid,
                                const QList<QStringList> &rows, const QDate &today)
{
    ExcelImportResult result;
    db::Transaction transaction(conn);
    const qint64 lid = importCardType(conn, userid);
    const qint64 salesperson = salespersonForUse(conn, userid, ygid);

    TakenMembers taken(conn, userid);

    const auto stop = [&](const QString &message) {
        ExcelImportResult stopped;
        stopped.refusal = message;
        return stopped; // the transaction rolls back as it goes
    };
    const QVariant zero = QVariant::fromValue(Decimal());
    for (const QStringList &row : rows) {
        const QString bianhao = row.value(0);
        if (bianhao.trimmed().isEmpty())
            return stop(kImportNoCardNumber);
        const QString dianhua = row.value(2);
        if (taken.has(bianhao, dianhua)) {
            ++result.skipped;
            continue;
        }
        const QString ming = row.value(1);
        if (ming.trimmed().isEmpty())
            return stop(kImportNoHolder);
        QString points = row.value(4);
        std::optional<Decimal> jifen = Decimal();
        if (ParseNumber(points))
            jifen = Decimal::parse(points); // nothing when the points column cannot hold it
        else if (!points.isEmpty())
            jifen.reset();
        if (!jifen)
            return stop(kImportPointsNotNumber);

        conn.Insert(u"hy_hy"_s,
                    { { "userid", userid },
                      { "lid", lid },
                      { "bianhao", bianhao },
                      { "ming", ming },
                      { "dianhua", dianhua },
                      { "dizhi", row.value(3) },
                      { "jifen", QVariant::fromValue(*jifen) },
                      { "pinyin", QString() },
                      { "nong", 0 },
                      { "chusheng", QDate(1990, 1, 1) },
                      { "zheng", QString() },
                      { "ygid", salesperson },
                      { "qq", QString() },
                      { "xiaofei", zero },
                      { "yufu", zero },
                      { "daoqi", today },
                      { "zuofei", 0 },
                      { "beizhu", QString() } });
        taken.add(bianhao, dianhua);
        ++result.imported;
    }
    conn.announce(topics::Members);
    transaction.commit();
    return result;
}

ExcelImportResult importMembersFromWorkbook(db::Connection &conn, qint64 userid, qint64 ygid,
                                            const QString &path, const QDate &today)
{
    db::CAdoConnExcel workbook;
    workbook.Connect(path);
    return importMembers(conn, userid, ygid, workbook.GetRecordset(kImportSheet), today);
}

} // namespace tavelro::members
