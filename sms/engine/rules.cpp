/*
 * Reads an account's SMS settings and the shared sensitive words, and queues hand-written
 * messages. All SMS tables are reached by name through the one main connection.
 */
#include "rules.h"

#include "accounts/engine/qualifiedtable.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "members/engine/notices.h"
#include "members/engine/topics.h"

using namespace Qt::StringLiterals;

namespace tavelro::sms {

namespace {

    using db::Database;
    using db::Sql;

} // namespace

AccountSms accountSms(db::Connection &conn, qint64 userid)
{
    const db::Recordset account = conn.GetRecordset(
        Sql("select dxzt,dxgl,shenhe from ") + accounts::tableSql(conn, Database::Yonghu, "yonghu")
        + Sql(" where yhid=?", { userid }));
    // A missing account row is thrown rather than read as everything switched off.
    if (account.isEmpty())
        throw db::DbError(u"帐号记录不存在"_s);
    AccountSms sms;
    sms.switchedOn = account.integer(u"dxzt") != 0;
    // Only the value 1 turns content control on, while any nonzero dxzt switches SMS on.
    sms.contentControlled = account.integer(u"dxgl") == 1;
    sms.review = int(account.integer(u"shenhe"));
    sms.stock = members::messageStock(conn, userid);
    return sms;
}

QStringList sensitiveWords(db::Connection &conn)
{
    db::Recordset rs = conn.GetRecordset(Sql("select zi from ")
                                         + accounts::tableSql(conn, Database::Duanxin, "mingan")
                                         + Sql(" order by mgid"));
    QStringList words;
    for (; !rs.atEnd(); rs.next())
        words << rs.text(u"zi");
    return words;
}

QString firstSensitiveWord(db::Connection &conn, const QString &text)
{
    for (const QString &word : sensitiveWords(conn)) {
        // An empty word would be found in every text and stop every message of the account.
        if (!word.isEmpty() && text.contains(word))
            return word;
    }
    return {};
}

void queueMessages(db::Connection &conn, qint64 userid, const QList<Outgoing> &rows, int review,
                   const QueueProgress &progress)
{
    db::runPosting(conn, [&] {
        db::Transaction tx(conn);
        db::BulkInsert queue(conn, accounts::tableOn(conn, Database::Duanxin, "fslb"),
                             { "yhid", "hao", "neirong", "shenhe" });
        const qint64 items = rows.size();
        // Example: 2500 rows in batches of 1000 report 0, 1000, 2000 and then 2500. With exactly
        // 2000 rows, the test added<items skips 2000, so only the final call reports it.
        const qint64 batch = queue.batchRows();
        if (progress)
            progress(0, items);
        qint64 added = 0;
        for (const Outgoing &row : rows) {
            queue.add({ userid, row.phone, row.text, review });
            // A full batch has just been written.
            if (++added % batch == 0 && progress && added < items)
                progress(added, items);
        }
        queue.flush();
        if (progress)
            progress(items, items);
        // An empty list queues and announces nothing, yet still reports 0 of 0 twice.
        if (!rows.isEmpty())
            conn.announce(members::topics::QueuedMessages);
        // The commit comes last, so a throw from any row, from the flush or from the announcement
        // leaves the batch uncommitted.
        tx.commit();
    });
}

} // namespace tavelro::sms
