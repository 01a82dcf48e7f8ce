#pragma once
// The imports' twin rule: a member is already there when the account has its card number, or
// its phone when one is given (many members have none). Read once per import; each imported
// member adds its own.

#include "foundation/db/adoconn.h"
#include "foundation/util/keyset.h"

#include <QString>

namespace tavelro::members {

class TakenMembers
{
public:
    // A source that pads its texts compares the account's without their end blanks too.
    enum class Blanks { Kept, Trimmed };
    TakenMembers(db::Connection &conn, qint64 userid, Blanks blanks = Blanks::Kept)
    {
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select bianhao,dianhua from hy_hy where userid=?", { userid }));
             !rs.atEnd(); rs.next()) {
            const QString card = rs.text(u"bianhao");
            const QString phone = rs.text(u"dianhua");
            if (blanks == Blanks::Trimmed)
                add(card.trimmed(), phone.trimmed());
            else
                add(card, phone);
        }
    }

    bool has(const QString &card, const QString &phone) const
    {
        return m_cards.contains(card) || (!phone.isEmpty() && m_phones.contains(phone));
    }
    void add(const QString &card, const QString &phone)
    {
        m_cards.insert(card);
        if (!phone.isEmpty())
            m_phones.insert(phone);
    }

private:
    // A million members' numbers and phones in a few dozen megabytes.
    KeySet m_cards;
    KeySet m_phones;
};

} // namespace tavelro::members
