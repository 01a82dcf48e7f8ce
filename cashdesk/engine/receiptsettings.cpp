/*
 * Reads and saves the account's single receipt-settings row in hy_xiaopiao. A read falls back to
 * the defaults when the row is missing. A save updates the row in place, and inserts it when the
 * update changed nothing. Both steps run inside one posting and one transaction, so they commit
 * together.
 */
#include "receiptsettings.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

namespace {
    // Bound as NULL when no size was chosen, so the statement keeps what the row holds.
    QVariant sizeOrNull(int tenths)
    {
        // A null int makes coalesce(?,daxiao1) keep the stored size; any size of 0 or below counts
        // as none chosen.
        return tenths > 0 ? QVariant(tenths) : QVariant(QMetaType::fromType<int>());
    }
} // namespace

members::ReceiptSettings defaultReceiptSettings()
{
    return { u"宋体"_s, 96, u"宋体"_s, 96, u"谢谢您的惠顾,欢迎您再次光临!"_s };
}

members::ReceiptSettings readOrDefaultReceiptSettings(db::Connection &conn, qint64 userid)
{
    // The row's presence is checked first, so an account without one gets the defaults.
    if (conn.GetRecordset(db::Sql("select userid from hy_xiaopiao where userid=?", { userid }))
            .isEmpty())
        return defaultReceiptSettings();
    return members::readReceiptSettings(conn, userid);
}

void saveReceiptSettings(db::Connection &conn, qint64 userid, const members::ReceiptSettings &s)
{
    db::runPosting(conn, [&] {
        db::Transaction transaction(conn);
        // nullif turns an empty face into NULL, so coalesce keeps the stored face. The footer is
        // written as given, even when empty.
        const int changed = conn.ExecuteSql(
            db::Sql("update hy_xiaopiao set ziti1=coalesce(nullif(?,''),ziti1),"
                    "ziti2=coalesce(nullif(?,''),ziti2),daxiao1=coalesce(?,daxiao1),"
                    "daxiao2=coalesce(?,daxiao2),beizhu=? where userid=?",
                    { s.titleFace, s.bodyFace, sizeOrNull(s.titleSize), sizeOrNull(s.bodySize),
                      s.footer, userid }));
        // No row changed means the account has no settings row. The insert takes any unchosen face
        // or size from the defaults, e.g. a titleSize of 0 stores 96.
        if (changed == 0) {
            const members::ReceiptSettings d = defaultReceiptSettings();
            conn.Insert(u"hy_xiaopiao"_s,
                        { { "userid", userid },
                          { "ziti1", s.titleFace.isEmpty() ? d.titleFace : s.titleFace },
                          { "ziti2", s.bodyFace.isEmpty() ? d.bodyFace : s.bodyFace },
                          { "daxiao1", s.titleSize > 0 ? s.titleSize : d.titleSize },
                          { "daxiao2", s.bodySize > 0 ? s.bodySize : d.bodySize },
                          { "beizhu", s.footer } });
        }
        transaction.commit();
    });
}

} // namespace tavelro::cashdesk
