/*
 * Imports the older edition's members into the account in one transaction on the main connection.
 * importOldMembers checks the operator's right, reads every hy row joined to its hylei category
 * from the source, and skips any row whose card number and phone TakenMembers reports as taken.
 * For the rest it picks the category: the import card type when the old category row is gone,
 * otherwise an existing or newly added hy_hylei row of the same name, cached by name. It then
 * inserts the member. flag, figure and date turn the older server's loosely typed values into this
 * schema; unfit stops the whole import with a DbError on any value they cannot read.
 */
#include "oldimport.h"

#include "excelimport.h"
#include "membercards.h"
#include "reminders.h"
#include "takenmembers.h"
#include "topics.h"

#include "accounts/engine/rights.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/jiubanconn.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/paths.h"
#include "foundation/session/session.h"

#include <QFile>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

// A value of the older database that does not fit its column here stops the import.
[[noreturn]] void unfit(const db::Recordset &rs, const QString &column)
{
    // The message names the card number, the column and the raw value; it is thrown before the
    // import's commit().
    throw db::DbError(u"卡号 %1 的 %2 无法导入: %3"_s.arg(rs.text(u"bianhao").trimmed(), column,
                                                         rs.text(column)));
}

QString text(const db::Recordset &rs, const QString &column)
{
    return rs.text(column).trimmed();
}

// Flags: the older server gives bit columns as booleans, integer ones as numbers.
int flag(const db::Recordset &rs, const QString &column)
{
    // Examples: null or blank gives 0, "TRUE" gives 1, "2" gives 1, "0.0" gives 0, and "yes" stops
    // the import.
    const QVariant v = rs.value(column);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return 0;
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return 1;
    if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return 0;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok)
        unfit(rs, column);
    return n != 0 ? 1 : 0;
}

Decimal figure(const db::Recordset &rs, const QString &column)
{
    const QVariant v = rs.value(column);
    if (v.isNull())
        return {};
    // A double is written in fixed notation with six decimals, so Decimal::parse never sees an
    // exponent form: 12.5 becomes "12.500000".
    const QString t = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 6)
                                                      : v.toString().trimmed();
    if (t.isEmpty())
        return {};
    const std::optional<Decimal> d = Decimal::parse(t);
    if (!d)
        unfit(rs, column);
    return *d;
}

QDate date(const db::Recordset &rs, const QString &column)
{
    const QVariant v = rs.value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Text as the server wrote it: a date, maybe followed by a time.
    const QString t = v.toString().trimmed().section(QRegularExpression(u"[ T]"_s), 0, 0);
    if (t.isEmpty())
        return {};
    // The separated formats accept one-digit months and days; the unseparated one needs all eight
    // digits.
    for (const QString &format : { u"yyyy-M-d"_s, u"yyyy/M/d"_s, u"yyyy.M.d"_s, u"yyyyMMdd"_s }) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    // No format matched: the import stops here, so this function never falls off its end.
    unfit(rs, column);
}

} // namespace

QString oldEditionMarkerPath()
{
    return platform::dataPath(u"QHF_HY_Data\\Data\\tavelro.sql"_s);
}

bool oldEditionPresent()
{
    QFile marker(oldEditionMarkerPath());
    // Presence means the file opens for reading; a file that exists but cannot be opened counts as
    // absent.
    return marker.open(QIODevice::ReadOnly);
}

db::Sql oldMembersQuery()
{
    // The left join keeps members whose category row is gone, with a null leiid; hy and hylei
    // share column names, hence the aliases.
    return db::Sql("select b.lid as leiid,b.ming as lei,b.chongzhi,b.jifen as leijifen,b.zhekou,"
                   "b.jici,b.daoqi as dq,b.beizhu as bz,a.bianhao,a.ming,a.pinyin,a.dianhua,"
                   "a.dizhi,a.nong,a.chusheng,a.zheng,a.qq,a.jifen,a.xiaofei,a.yufu,a.daoqi,"
                   "a.zuofei,a.beizhu from hy a left join hylei b on a.lid=b.lid");
}

OldImportResult importOldMembers(db::Connection &conn, db::CAdoConnJiubanSql &source,
                                 qint64 userid, const Operator &op)
{
    return db::runPosting(conn, [&]() -> OldImportResult {
        OldImportResult result;
        // The right is checked before the source is read, so a refused operator touches neither
        // database.
        if (!accounts::rightGranted(conn, userid, op, kOldImportRight)) {
            result.refusal = kOldImportRefused;
            return result;
        }
        // The source is read in full before the transaction on the main connection opens.
        db::Recordset rows = source.GetRecordset(oldMembersQuery());

        db::Transaction transaction(conn);
        TakenMembers taken(conn, userid, TakenMembers::Blanks::Trimmed);

        const qint64 salesperson = salespersonForUse(conn, userid, op.ygid);
        QHash<QString, qint64> categories;
        qint64 importType = 0;
        bool categoryAdded = false;
        for (; !rows.atEnd(); rows.next()) {
            const QString bianhao = text(rows, u"bianhao"_s);
            const QString dianhua = text(rows, u"dianhua"_s);
            // Each imported row is added to taken below, so a card number or phone repeated within
            // the source itself is also skipped.
            if (taken.has(bianhao, dianhua)) {
                ++result.skipped;
                continue;
            }
            qint64 lid = 0;
            const QString lei = text(rows, u"lei"_s);
            auto category = categories.find(lei);
            // The import card type is fetched at most once, when the first member without a
            // category comes up.
            if (rows.isNull(u"leiid"_s)) {
                if (!importType)
                    importType = importCardType(conn, userid);
                lid = importType;
                ++result.uncategorised;
            } else if (category != categories.end()) {
                lid = *category;
            } else {
                // Held against its deletion until the import commits.
                const db::Recordset found = conn.GetRecordset(
                    db::Sql("select lid from hy_hylei where ming=? and userid=?", { lei, userid })
                    + db::Sql::forUse());
                lid = found.isEmpty() ? 0 : found.integer(u"lid");
                if (!lid) {
                    // A new category keeps only the old row's remark; its other settings start at
                    // 0.
                    lid = conn.Insert(u"hy_hylei"_s,
                                      { { "userid", userid },
                                        { "ming", lei },
                                        { "chongzhi", 0 },
                                        { "jifen", 0 },
                                        { "zhekou", 0 },
                                        { "jici", 0 },
                                        { "daoqi", 0 },
                                        { "beizhu", text(rows, u"bz"_s) } });
                    // Makes the card types announced below, only when a category was actually
                    // created.
                    categoryAdded = true;
                }
                categories.insert(lei, lid);
            }
            // Read once because it feeds both chusheng and the birthday key srmd.
            const QDate chusheng = date(rows, u"chusheng"_s);
            conn.Insert(u"hy_hy"_s,
                        { { "userid", userid },
                          { "lid", lid },
                          { "bianhao", bianhao },
                          { "ming", text(rows, u"ming"_s) },
                          { "pinyin", text(rows, u"pinyin"_s) },
                          { "dianhua", dianhua },
                          { "dizhi", text(rows, u"dizhi"_s) },
                          { "nong", flag(rows, u"nong"_s) },
                          { "chusheng", chusheng },
                          { "srmd", birthdayKey(chusheng) },
                          { "zheng", text(rows, u"zheng"_s) },
                          { "ygid", salesperson },
                          { "qq", text(rows, u"qq"_s) },
                          { "jifen", QVariant::fromValue(figure(rows, u"jifen"_s)) },
                          { "xiaofei", QVariant::fromValue(figure(rows, u"xiaofei"_s)) },
                          { "yufu", QVariant::fromValue(figure(rows, u"yufu"_s)) },
                          { "daoqi", date(rows, u"daoqi"_s) },
                          { "zuofei", flag(rows, u"zuofei"_s) },
                          { "beizhu", text(rows, u"beizhu"_s) } });
            taken.add(bianhao, dianhua);
            ++result.imported;
        }
        // Nothing is announced or analysed when every row was skipped.
        if (result.imported) {
            conn.announce(topics::Members);
            // The planner would otherwise go on counting the members the account held before.
            conn.analyze({ u"hy_hy"_s, u"hy_hylei"_s });
        }
        if (categoryAdded)
            conn.announce(topics::CardTypes);
        // The commit comes after the announcements and the analysis, so a failure in either
        // commits nothing.
        transaction.commit();
        return result;
    });
}

QString oldImportSummary(const OldImportResult &result)
{
    QString text = u"数据导入成功!\n导入会员 %1 个,跳过卡号或电话已存在的会员 %2 个。"_s
                       .arg(result.imported)
                       .arg(result.skipped);
    // The line about the import card type appears only when some member's category was missing.
    if (result.uncategorised)
        text += u"\n其中 %1 个会员的类别在2.0中已不存在,已归入“%2”。"_s.arg(result.uncategorised)
                    .arg(kImportCardType);
    return text;
}

} // namespace tavelro::members
