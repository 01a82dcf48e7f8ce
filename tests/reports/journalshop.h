#pragma once
// A shop whose journal holds one operation of every kind, posted as the cash desk posts them: a
// renewal of a counted card and a recharge of a stored-value card by the cashier of 一店, a sale
// on the stored-value card by a clerk of 二店 (both gone since), and a timed consumption on the
// counted card, each at a moment of its own; and a recharge of another shop that never shows.
// The stored-value card's number and its holder carry quotes.
//
//   kind      card   holder    type    operator  store  cash  amount   time
//   续卡      K001   王小明    次卡    收银员    一店    300      10   2024-03-01 00:00:00
//   充值      K'02   O'Brien   储值卡  收银员    一店    100     100   2024-03-31 23:59:59
//   消费      K'02   O'Brien   储值卡                     -20     -20   2024-04-01 00:00:00
//   计时消费  K001   王小明    次卡    收银员    一店      0    -8.5   2024-02-29 23:59:59

#include "tests/support/shop.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/sale.h"
#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/db/model.h"
#include "foundation/db/recordset.h"
#include "foundation/db/transaction.h"
#include "members/engine/kinds.h"
#include "members/engine/renewal.h"

#include <QSqlQuery>
#include <QTest>

namespace tavelro::test {

struct JournalShop : Shop
{
    static Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    static QVariant money(const char *text) { return QVariant::fromValue(dec(text)); }

    qint64 store1 = addStore(QStringLiteral("一店"));
    qint64 store2 = addStore(QStringLiteral("二店"));
    qint64 cashier = addEmployee(QStringLiteral("001"), QStringLiteral("收银员"), store1);
    qint64 clerk = addEmployee(QStringLiteral("002"), QStringLiteral("小李"), store2);
    qint64 counted = addCardType(QStringLiteral("次卡"), { { "jici", 1 } });
    qint64 stored = addCardType(QStringLiteral("储值卡"), { { "chongzhi", 1 } });
    qint64 k001 = 0;
    qint64 k02 = 0;
    QString renewal, recharge, sale, timed;

    explicit JournalShop(db::Backend backend = currentBackend())
        : Shop(backend)
    {
        conn.Insert(QStringLiteral("hy_hyjici"),
                    { { "userid", userid }, { "lid", counted }, { "shu", money("10") },
                      { "jine", money("300") } });
        conn.Insert(QStringLiteral("hy_hychongzhi"),
                    { { "userid", userid }, { "lid", stored }, { "zuidi", money("0") } });
        k001 = addMember(counted, QStringLiteral("K001"),
                         { { "ming", QStringLiteral("王小明") }, { "dianhua", QStringLiteral("1") } });
        k02 = addMember(stored, QStringLiteral("K'02"),
                        { { "ming", QStringLiteral("O'Brien") }, { "dianhua", QStringLiteral("2") } });
        const qint64 haircut = addGoods(QStringLiteral("理发"), 0, false);

        renewal = postRenewal();
        recharge = postRecharge(conn, userid, k02);
        sale = postSale(haircut);
        timed = QStringLiteral("JS'1");
        {
            db::Transaction t(conn);
            documents::JournalEntry entry;
            entry.hyid = k001;
            entry.did = store1;
            entry.ygid = cashier;
            entry.bianhao = timed;
            entry.lei = cashdesk::kinds::TimedSale.lei;
            entry.jine = dec("0");
            entry.mingxi = dec("8.5");
            documents::writeJournal(conn, userid, entry);
            t.commit();
        }
        setTime(renewal, { QDate(2024, 3, 1), QTime(0, 0) });
        setTime(recharge, { QDate(2024, 3, 31), QTime(23, 59, 59) });
        setTime(sale, { QDate(2024, 4, 1), QTime(0, 0) });
        setTime(timed, { QDate(2024, 2, 29), QTime(23, 59, 59) });

        // Another shop's recharge, at the same moment as ours.
        const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("139"));
        const qint64 otherType = addCardType(QStringLiteral("他店卡"), { { "chongzhi", 1 } });
        conn.ExecuteSql(db::Sql("update hy_hylei set userid=? where lid=?", { other, otherType }));
        const qint64 stranger = conn.Insert(QStringLiteral("hy_hy"),
                                            { { "userid", other }, { "lid", otherType },
                                              { "bianhao", QStringLiteral("K001") },
                                              { "ming", QStringLiteral("外人") } });
        db::Transaction t(conn);
        documents::JournalEntry entry;
        entry.hyid = stranger;
        entry.bianhao = QStringLiteral("CZ-OTHER");
        entry.lei = cashdesk::kinds::Recharge.lei;
        entry.jine = entry.mingxi = dec("1000");
        documents::writeJournal(conn, other, entry);
        t.commit();
        setTime(QStringLiteral("CZ-OTHER"), { QDate(2024, 3, 1), QTime(0, 0) });

        // The clerk left and 二店 closed after the sale.
        conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { clerk }));
        conn.ExecuteSql(db::Sql("delete from hy_dian where did=?", { store2 }));
    }

    // The embedded back end's statistics of the journal as an analysis of a file of a million
    // rows leaves them, the account taken for `accountRows` of them and every further column of
    // an index for one row (see Sql::indexedBy()): as the figure of one shop, or of a large
    // shop among many small ones. The connection given plans by them from then on.
    void journalFigures(db::Connection &on, qint64 accountRows)
    {
        conn.analyze({ QStringLiteral("hy_caiwumx") });
        const db::Table &journal = *db::findTable(db::Database::Yqb, u"hy_caiwumx");
        QSqlQuery stat(conn.handle());
        for (std::size_t i = 0; i < journal.indexes.size(); ++i) {
            QString figures = QStringLiteral("1000000 %1").arg(accountRows);
            for (std::size_t column = 1; column < journal.indexes[i].columns.size(); ++column)
                figures += QStringLiteral(" 1");
            stat.prepare(QStringLiteral("update sqlite_stat1 set stat=? where idx=?"));
            stat.addBindValue(figures);
            stat.addBindValue(db::indexName(journal, i));
            if (!stat.exec() || stat.numRowsAffected() != 1)
                qFatal("no statistics of %s", qPrintable(db::indexName(journal, i)));
        }
        // A connection not open yet reads them as it opens.
        if (on.isOpen() && !QSqlQuery(on.handle()).exec(QStringLiteral("analyze sqlite_schema")))
            qFatal("statistics not read");
    }

    void setTime(const QString &bianhao, const QDateTime &when)
    {
        conn.ExecuteSql(db::Sql("update hy_caiwumx set shijian=? where bianhao=?", { when, bianhao }));
    }

    QString postRenewal()
    {
        documents::DocumentNumber doc(members::kinds::Renewal, QString::number(cashier));
        doc.open(conn, userid);
        members::RenewalRequest r;
        r.hyid = k001;
        r.shownCard = QStringLiteral("K001");
        r.did = store1;
        r.ygid = cashier;
        r.amount = dec("300");
        const members::RenewalResult result = members::postRenewal(conn, userid, doc, r);
        if (result.refusal)
            qFatal("renewal refused: %s", qPrintable(*result.refusal));
        return result.bianhao;
    }

    // On the connection given: the session's is watched by the open windows.
    QString postRecharge(db::Connection &on, qint64 account, qint64 hyid)
    {
        documents::DocumentNumber doc(cashdesk::kinds::Recharge, QString::number(cashier));
        doc.open(on, account);
        cashdesk::RechargeRequest r;
        r.hyid = hyid;
        r.shownCard = QStringLiteral("K'02");
        r.did = store1;
        r.ygid = cashier;
        r.cash = r.amount = dec("100");
        const cashdesk::RechargeResult result = cashdesk::postRecharge(on, account, doc, r);
        if (result.refusal)
            qFatal("recharge refused: %s", qPrintable(*result.refusal));
        return result.bianhao;
    }

    QString postSale(qint64 spid)
    {
        documents::DocumentNumber doc(cashdesk::kinds::Sale, QString::number(clerk));
        doc.open(conn, userid);
        cashdesk::SaleRequest r;
        r.hyid = k02;
        r.shownCard = QStringLiteral("K'02");
        r.did = store2;
        r.ygid = cashier;
        r.jingshou = clerk;
        r.lines = { { QStringLiteral("1"), spid, QStringLiteral("理发"), QStringLiteral("2"),
                      QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("20") } };
        const cashdesk::SaleResult result = cashdesk::postSale(conn, userid, doc, r, false);
        if (result.refusal)
            qFatal("sale refused: %s", qPrintable(*result.refusal));
        return result.bianhao;
    }
};

} // namespace tavelro::test
