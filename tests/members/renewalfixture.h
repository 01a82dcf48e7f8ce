#pragma once
// A counted card type (10 uses for 300 per renewal) with or without validity, a card of it with 3
// uses, and what the renewal tests read back: the card's uses and expiry, row counts, the
// counter, and a trigger that makes one statement of a posting fail.

#include "tests/support/testservice.h"

#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/platform/clock.h"
#include "members/engine/kinds.h"

#include <QSqlQuery>
#include <QTest>

namespace tavelro::test {

struct RenewalFixture
{
    explicit RenewalFixture(bool validity = true, db::Backend backend = currentBackend())
        : service(backend)
    {
        lid = conn.Insert(QStringLiteral("hy_hylei"),
                          { { "userid", userid },
                            { "ming", QStringLiteral("次卡") },
                            { "jici", 1 },
                            { "daoqi", validity ? 1 : 0 } });
        conn.Insert(QStringLiteral("hy_hyjici"),
                    { { "userid", userid },
                      { "lid", lid },
                      { "shu", money("10") },
                      { "jine", money("300") } });
        hyid = addMember(QStringLiteral("K001"));
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid }));
    }

    static QVariant money(const char *text)
    {
        return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text)));
    }

    qint64 addMember(const QString &card)
    {
        return conn.Insert(QStringLiteral("hy_hy"),
                           { { "userid", userid },
                             { "lid", lid },
                             { "bianhao", card },
                             { "ming", QStringLiteral("王小明") },
                             { "dianhua", QStringLiteral("1380000") + card },
                             { "yufu", money("3") },
                             { "daoqi", startExpiry } });
    }

    void setExpiry(const QDate &date)
    {
        startExpiry = date;
        conn.ExecuteSql(db::Sql("update hy_hy set daoqi=? where hyid=?", { date, hyid }));
    }

    void setOption(const QString &name, bool on)
    {
        QCOMPARE(conn.ExecuteSql(db::Sql(
                     "update hy_shezhi set canshu=? where lei='xuka' and ming=? and userid=?",
                     { on ? 1 : 0, name, userid })),
                 1);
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
    qint64 count(const char *table) { return test::rowCount(conn, table); }
    int counter() { return documents::readCounter(conn, userid, members::kinds::Renewal); }

    // Every `event` ("insert", "update") on `table` fails until dropRefusal().
    void refuse(const QString &event, const QString &table)
    {
        QSqlQuery q(conn.handle());
        if (conn.backend() == db::Backend::Postgres) {
            QVERIFY(q.exec(QStringLiteral("create or replace function refuse_row() returns "
                                          "trigger language plpgsql as $$ begin raise exception "
                                          "'refused'; end $$")));
            QVERIFY(q.exec(QStringLiteral("create trigger refuse before %1 on %2 for each row "
                                          "execute function refuse_row()")
                               .arg(event, table)));
        } else {
            QVERIFY(q.exec(QStringLiteral("create trigger refuse before %1 on %2 begin select "
                                          "raise(abort, 'refused'); end")
                               .arg(event, table)));
        }
        m_refused = table;
    }
    void dropRefusal()
    {
        QSqlQuery q(conn.handle());
        const bool pg = conn.backend() == db::Backend::Postgres;
        QVERIFY(q.exec(QStringLiteral("drop trigger refuse")
                       + (pg ? QStringLiteral(" on ") + m_refused : QString())));
    }

    TestService service;
    db::CAdoConn conn;
    qint64 userid = service.userid;
    QDate today = platform::today();
    QDate startExpiry = today.addDays(10);
    qint64 lid = 0;
    qint64 hyid = 0;

private:
    QString m_refused;
};

} // namespace tavelro::test
