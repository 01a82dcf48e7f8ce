#pragma once
// The shop the scale benchmarks measure on: N members with a journal row and a stock movement
// each and N/10 goods kept in stock in two stores, and when asked a timing each, made set-wise
// on a fresh service of either back end.

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"

#include <QDate>
#include <QString>

namespace tavelro::bench {

// The characters of the members' names after their number: a name's last three characters come
// back once in 125,000 members.
inline const QString NameChars = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施孔曹严华金魏陶姜戚谢邹喻柏窦章云苏潘葛奚范彭郎");

// The identity number of the member of that number: a region, a day of birth and a sequence,
// as the fill writes it.
inline QString identityNumber(int i)
{
    return QStringLiteral("33%1%2%3%4%5")
        .arg(1000 + i % 9000)
        .arg(1960 + (i / 7) % 40)
        .arg(1 + (i / 3) % 12, 2, 10, QChar(u'0'))
        .arg(1 + (i / 11) % 28, 2, 10, QChar(u'0'))
        .arg(1000 + (i / 9000) % 9000);
}

struct ScaleShop
{
    ScaleShop(db::Backend backend, int members, bool timings = false);
    virtual ~ScaleShop() = default;
    Q_DISABLE_COPY_MOVE(ScaleShop)

    test::TestService service;
    db::CAdoConn conn;
    qint64 userid;
    int n;
    QDate today;
    qint64 rechargeType = 0;

    // Ten card types (类别0 to 类别9), every second with validity and the first taking
    // recharges; the members (named 会员 and their number, then three characters their number
    // spells, with an identity number that ends in their number) spread over them, over birthdays of forty years and over expiries from a year ago
    // to a year ahead, one in fifty void; a journal row per member; N/10 goods with stock in both
    // stores and a movement per member; made in the service's account. Returns the card type
    // that takes recharges.
    static qint64 fill(db::CAdoConn &conn, const test::TestService &service, int members,
                       const QDate &today);
    // 200 goods timed by the hour (计时0 to 计时199, codes JS0 to JS199, not kept in stock) and
    // a timing of one to four hours for each member, in the order of the members, started 63
    // seconds apart at a million members (spread over the two years up to today at any size),
    // numbered as the program numbers them by the day they start, each of one of those goods in
    // turn; all settled but one in a thousand and the newest hundred. In one transaction.
    static void addTimings(db::CAdoConn &conn, const test::TestService &service, int members,
                           const QDate &today);
    // The same in another account of the service, its store and administrator given.
    static qint64 fill(db::CAdoConn &conn, qint64 userid, qint64 did, qint64 ygid, int members,
                       const QDate &today);
};

// With TAVELRO_BENCH_KEEP naming a folder, an embedded bench shop's file is copied into its
// `embedded` folder (the data root the program takes from TAVELRO_HOME), to be opened by the
// program; returns that folder, or nothing when nothing is kept.
QString keepEmbeddedShop(db::CAdoConn &conn, const test::TestService &service);

} // namespace tavelro::bench
