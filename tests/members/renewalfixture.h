/*
 * Sets up, on top of Shop, one account's data for renewal tests: the constructor adds the card
 * type and its single hy_hyjici rule, then one member on it. The readers then look up that
 * member's hy_hy row by hyid, and the renewal counter by userid. Default member initializers run
 * before the constructor body, so the member added there already starts from startExpiry, ten days
 * after today.
 */
#pragma once
// A counted card type (10 uses for 300 per renewal) with or without validity, a card of it with 3
// uses, and what the renewal tests read back: the card's uses and expiry and the counter.

#include "tests/support/shop.h"

#include "documents/numbers.h"
#include "foundation/platform/clock.h"
#include "members/engine/kinds.h"

#include <QTest>

namespace tavelro::test {

struct RenewalFixture : Shop
{
    explicit RenewalFixture(bool validity = true, db::Backend backend = currentBackend())
        : Shop(backend)
    {
        // The validity argument only chooses the daoqi switch; the jici switch is on in either
        // case.
        lid = addCardType(QStringLiteral("次卡"), { { "jici", 1 }, { "daoqi", validity ? 1 : 0 } });
        conn.Insert(QStringLiteral("hy_hyjici"),
                    { { "userid", userid },
                      { "lid", lid },
                      { "shu", money("10") },
                      { "jine", money("300") } });
        // This must come after lid is set; the returned hyid is the member that uses() and
        // expiry() read.
        hyid = addMember(QStringLiteral("K001"));
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid }));
    }

    static QVariant money(const char *text)
    {
        return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text)));
    }

    using Shop::addMember;
    // Each card gets its own dianhua by appending the card text, and starts with 3 in yufu and
    // startExpiry as its daoqi.
    qint64 addMember(const QString &card)
    {
        return addMember(lid, card,
                         { { "ming", QStringLiteral("王小明") },
                           { "dianhua", QStringLiteral("1380000") + card },
                           { "yufu", money("3") },
                           { "daoqi", startExpiry } });
    }

    void setExpiry(const QDate &date)
    {
        // Members added after this call start from the new date; the update itself touches only
        // the fixture's own member.
        startExpiry = date;
        conn.ExecuteSql(db::Sql("update hy_hy set daoqi=? where hyid=?", { date, hyid }));
    }

    void setOption(const QString &name, bool on)
    {
        // Every option goes under the xuka group.
        Shop::setOption(QStringLiteral("xuka"), name, on);
    }

    Decimal uses()
    {
        return conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
            .decimal(u"yufu");
    }
    QDate expiry()
    {
        return conn.GetRecordset(db::Sql("select daoqi from hy_hy where hyid=?", { hyid }))
            .date(u"daoqi");
    }
    int counter() { return documents::readCounter(conn, userid, members::kinds::Renewal); }

    QDate today = platform::today();
    QDate startExpiry = today.addDays(10);
    qint64 lid = 0;
    qint64 hyid = 0;
};

} // namespace tavelro::test
