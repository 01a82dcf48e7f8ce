#include "invariants.h"

#include "accounts/engine/qualifiedtable.h"
#include "cashdesk/engine/kinds.h"
#include "documents/kinds.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/cursor.h"
#include "goods/engine/kinds.h"
#include "members/engine/kinds.h"
#include "members/engine/notices.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace tavelro::proof {

namespace {

    using documents::DocumentKind;

    // Cards read at once: a page of the account's cards, then their journal's and their
    // redemptions' sums over the page's keys, three statements however many rows stand behind.
    constexpr int CardPage = 10000;
    constexpr int NumberPage = 50000;

    QString figure(Decimal d) { return d.toPlainText(); }

    QString memberSubject(const QString &bianhao) { return u"member "_s + bianhao; }
    QString numberSubject(const QString &bianhao) { return u"number "_s + bianhao; }

    // What the rows of a card add to its figures.
    struct CardSums
    {
        qint64 rows = 0; // journal rows
        qint64 legacy = 0; // sales from before the journal kept their effect on the card
        Decimal yufu;
        Decimal xiaofei;
        Decimal jifen;
    };

    struct CardRow
    {
        qint64 hyid = 0;
        QString bianhao;
        bool counted = false;
        Baseline::Card figures;
        CardSums sums;

        Baseline::Card implied() const
        {
            return { figures.yufu - sums.yufu, figures.xiaofei - sums.xiaofei,
                     figures.jifen - sums.jifen };
        }
    };

    db::Sql saleKinds()
    {
        return db::Sql("(?,?)", { cashdesk::kinds::Sale.lei, cashdesk::kinds::TimedSale.lei });
    }

    // What a row may name that another table holds, and whose delete refuses while rows name
    // it (goods and their stock rows go together).
    struct Owner
    {
        const char *what; // "member"
        const char *table; // "hy_hy"
        const char *key; // "hyid"
    };
    constexpr Owner Member { "member", "hy_hy", "hyid" };
    constexpr Owner Goods { "goods", "hy_shangpin", "spid" };
    constexpr Owner Store { "store", "hy_dian", "did" };
    constexpr Owner Employee { "employee", "hy_yuangong", "ygid" };
    constexpr Owner CardType { "card type", "hy_hylei", "lid" };
    constexpr Owner Category { "goods category", "hy_splei", "leiid" };

    struct Reference
    {
        const char *table;
        const char *column;
        const char *rows; // what the table's rows are, as a finding tells them
        Owner owner;
    };
    // Read with the cards' pages, which sum these rows by member anyway.
    constexpr Reference JournalMember { "hy_caiwumx", "hyid", "journal rows", Member };
    constexpr Reference RedemptionMember { "hy_hyjifencl", "hyid", "redemptions", Member };

    // Every other column that names a member, goods, store or employee (as the operator of a
    // journal row, a member's salesperson or a timing's 经手), a card type or a goods category,
    // which no delete leaves behind. 0 names none. An order's employee and a redemption's
    // operator are not among them: deleting an employee looks only at the journal, the members
    // and the timings, and those lists show such a row without the name. Nor is a redemption's
    // gift: the gift list is cleared at will.
    constexpr Reference References[] = {
        { "hy_jishi", "hyid", "timings", Member },
        { "hy_spxfmx", "hyid", "goods lines", Member },
        { "hy_spxfmx", "spid", "goods lines", Goods },
        { "hy_jishi", "spid", "timings", Goods },
        { "hy_kucunmx", "spid", "stock movements", Goods },
        { "hy_jintui", "spid", "order lines", Goods },
        { "hy_kucun", "spid", "stock rows", Goods },
        { "hy_ckkucun", "spid", "store stock rows", Goods },
        { "hy_hyjici", "spid", "counted card rules", Goods },
        { "hy_caiwumx", "did", "journal rows", Store },
        { "hy_kucunmx", "did", "stock movements", Store },
        { "hy_jintui", "did", "order lines", Store },
        { "hy_ckkucun", "did", "store stock rows", Store },
        { "hy_yuangong", "did", "employees", Store },
        { "hy_caiwumx", "ygid", "journal rows", Employee },
        { "hy_hy", "ygid", "members", Employee },
        { "hy_jishi", "ygid", "timings", Employee },
        // A member's card type: the imports too hold the type they file members under (导入类别)
        // until they commit.
        { "hy_hy", "lid", "members", CardType },
        { "hy_shangpin", "leiid", "goods", Category },
    };

    // A record gone while `rows` rows of the reference still name its key.
    Finding orphan(const Reference &r, qint64 key, qint64 rows)
    {
        return { u"orphan"_s, QString::fromLatin1(r.owner.what) + u" id "_s + QString::number(key),
                 u"gone, named by "_s + QString::fromLatin1(r.rows) + u": "_s
                     + QString::number(rows) + u" ("_s + QString::fromLatin1(r.table) + u'.'
                     + QString::fromLatin1(r.column) + u')' };
    }

    // Calls `visit` with each page of the statement's records, read a page at a time by its key:
    // a table of millions of rows is never held at once.
    template<typename Visit>
    void forEachPage(db::Connection &conn, const db::Sql &select, const QString &key, Visit visit)
    {
        db::Cursor cursor = conn.openCursor(select, key);
        for (;;) {
            db::Recordset page = cursor.fetch(NumberPage);
            visit(page);
            if (cursor.atEnd())
                return;
            cursor.recycle(page);
        }
    }

    // Calls `visit` for every card of the account with its sums, a page at a time, and
    // `unowned` with the journal's and the redemptions' rows of each member key that no card
    // has: each page's sums run from past the previous page's last card to its own, and after
    // the last card to the end.
    template<typename Visit, typename Unowned>
    void forEachCard(db::Connection &conn, qint64 userid, Visit visit, Unowned unowned)
    {
        qint64 after = 0;
        for (;;) {
            db::Recordset cards = conn.GetRecordset(db::Sql(
                "select m.hyid,m.bianhao,m.yufu,m.xiaofei,m.jifen,l.jici from hy_hy m"
                " left join hy_hylei l on l.lid=m.lid and l.userid=m.userid"
                " where m.userid=? and m.hyid>? order by m.hyid limit ?",
                { userid, after, CardPage }));
            QList<CardRow> rows;
            rows.reserve(cards.size());
            QHash<qint64, qsizetype> at;
            for (; !cards.atEnd(); cards.next()) {
                CardRow row;
                row.hyid = cards.integer(u"hyid");
                row.bianhao = cards.text(u"bianhao");
                row.counted = cards.flag(u"jici");
                row.figures = { cards.decimal(u"yufu"), cards.decimal(u"xiaofei"),
                                cards.decimal(u"jifen") };
                at.insert(row.hyid, rows.size());
                rows.append(row);
            }
            const bool end = rows.isEmpty();
            const qint64 upto = end ? std::numeric_limits<qint64>::max() : rows.last().hyid;
            // A recharge or renewal written before the journal kept its effect changed the
            // balance by its mingxi, as its void takes it back.
            for (db::Recordset j = conn.GetRecordset(
                     db::Sql("select hyid,count(*) as n,"
                             " sum(case when yufuzeng is not null then yufuzeng"
                             " when lei in (?,?) then mingxi else 0 end) as yufu,",
                             { cashdesk::kinds::Recharge.lei, members::kinds::Renewal.lei })
                     + db::Sql(" sum(case when lei in ") + saleKinds()
                     + db::Sql(" then mingxi else 0 end) as xiaofei,"
                               " sum(coalesce(jifenzeng,0)) as jifen,"
                               " sum(case when yufuzeng is null and lei in ")
                     + saleKinds()
                     + db::Sql(" then 1 else 0 end) as legacy from hy_caiwumx"
                               " where userid=? and hyid>? and hyid<=? group by hyid",
                               { userid, after, upto }));
                 !j.atEnd(); j.next()) {
                const auto i = at.constFind(j.integer(u"hyid"));
                if (i == at.cend()) {
                    unowned(JournalMember, j.integer(u"hyid"), j.integer(u"n"));
                    continue;
                }
                CardSums &s = rows[*i].sums;
                s.rows = j.integer(u"n");
                s.legacy = j.integer(u"legacy");
                s.yufu = j.decimal(u"yufu");
                s.xiaofei = j.decimal(u"xiaofei");
                s.jifen = j.decimal(u"jifen");
            }
            for (db::Recordset r = conn.GetRecordset(
                     db::Sql("select hyid,count(*) as n,sum(jifen2) as jifen from hy_hyjifencl"
                             " where userid=? and hyid>? and hyid<=? group by hyid",
                             { userid, after, upto }));
                 !r.atEnd(); r.next()) {
                const auto i = at.constFind(r.integer(u"hyid"));
                if (i == at.cend())
                    unowned(RedemptionMember, r.integer(u"hyid"), r.integer(u"n"));
                else
                    rows[*i].sums.jifen -= r.decimal(u"jifen");
            }
            for (const CardRow &row : std::as_const(rows))
                visit(row);
            if (end)
                return;
            after = upto;
        }
    }

    void checkCards(db::Connection &conn, qint64 userid, const Baseline *baseline,
                    QList<Finding> &out)
    {
        forEachCard(conn, userid, [&](const CardRow &row) {
            std::optional<Baseline::Card> opening;
            bool exact = false;
            if (baseline) {
                if (const auto i = baseline->cards.constFind(row.hyid); i != baseline->cards.cend()) {
                    opening = *i;
                    exact = true;
                }
            }
            if (!opening) {
                // Nothing recorded what a card without journal rows opened with.
                if (row.sums.rows == 0)
                    return;
                opening = Baseline::Card {};
            }
            const auto compare = [&](const char *rule, const char *column, Decimal stored,
                                     Decimal open, Decimal added) {
                if (stored == open + added)
                    return;
                QString detail = QString::fromLatin1(column) + u' ' + figure(stored);
                detail += open.isZero() ? u", journal says "_s + figure(added)
                                        : u", opening "_s + figure(open) + u" and journal say "_s
                                + figure(open + added);
                out.append({ QString::fromLatin1(rule), memberSubject(row.bianhao), detail });
            };
            // The effect of a sale from before the journal kept it depends on the card's rule of
            // that day: only a baseline knows what it was.
            const bool effectsKnown = exact || row.sums.legacy == 0;
            if (effectsKnown)
                compare(row.counted ? "uses" : "balance", "yufu", row.figures.yufu,
                        opening->yufu, row.sums.yufu);
            compare("consumption", "xiaofei", row.figures.xiaofei, opening->xiaofei,
                    row.sums.xiaofei);
            if (effectsKnown)
                compare("points", "jifen", row.figures.jifen, opening->jifen, row.sums.jifen);
        }, [&](const Reference &r, qint64 hyid, qint64 rows) { out.append(orphan(r, hyid, rows)); });
    }

    // Calls `visit` with a row of spid, did, stock (ckkucun), moved (the movements' sum), n (their
    // number), goods and store (the names) for every goods and store with stock or movements.
    template<typename Visit> void forEachStoreStock(db::Connection &conn, qint64 userid, Visit visit)
    {
        db::Recordset rs = conn.GetRecordset(
            db::Sql("select y.spid,y.did,y.stock,y.moved,y.n,g.ming as goods,d.ming as store from"
                    " (select x.spid,x.did,sum(x.stock) as stock,sum(x.moved) as moved,"
                    " sum(x.n) as n from"
                    " (select spid,did,ckkucun as stock,0 as moved,0 as n from hy_ckkucun"
                    " where userid=?"
                    " union all select spid,did,0,case when lei=? then shu else -shu end,1"
                    " from hy_kucunmx where userid=?) x group by x.spid,x.did) y"
                    " left join hy_shangpin g on g.spid=y.spid and g.userid=?"
                    " left join hy_dian d on d.did=y.did and d.userid=?"
                    " order by y.spid,y.did",
                    { userid, goods::kinds::Purchase.lei, userid, userid, userid }));
        for (; !rs.atEnd(); rs.next())
            visit(rs);
    }

    QString goodsSubject(const db::Recordset &rs)
    {
        const QString name = rs.text(u"goods");
        return u"goods "_s + (name.isEmpty() ? QString::number(rs.integer(u"spid")) : name);
    }

    QString storeSubject(const db::Recordset &rs)
    {
        const QString name = rs.text(u"store");
        return goodsSubject(rs) + u" in store "_s
            + (name.isEmpty() ? QString::number(rs.integer(u"did")) : name);
    }

    void checkStock(db::Connection &conn, qint64 userid, const Baseline *baseline,
                    QList<Finding> &out)
    {
        for (db::Recordset rs = conn.GetRecordset(db::Sql(
                 "select y.spid,y.total,y.stores,g.ming as goods from"
                 " (select x.spid,sum(x.total) as total,sum(x.stores) as stores from"
                 " (select spid,kucun as total,0 as stores from hy_kucun where userid=?"
                 " union all select spid,0,ckkucun from hy_ckkucun where userid=?) x"
                 " group by x.spid) y left join hy_shangpin g on g.spid=y.spid and g.userid=?"
                 " where y.total<>y.stores order by y.spid",
                 { userid, userid, userid }));
             !rs.atEnd(); rs.next()) {
            out.append({ u"stock"_s, goodsSubject(rs),
                         u"kucun "_s + figure(rs.decimal(u"total")) + u", stores hold "_s
                             + figure(rs.decimal(u"stores")) });
        }
        forEachStoreStock(conn, userid, [&](const db::Recordset &rs) {
            const Decimal stock = rs.decimal(u"stock");
            const Decimal moved = rs.decimal(u"moved");
            std::optional<Decimal> opening;
            if (baseline) {
                const auto i = baseline->stock.constFind({ rs.integer(u"spid"), rs.integer(u"did") });
                if (i != baseline->stock.cend())
                    opening = *i;
            }
            if (!opening) {
                // Stock counted in the goods dialog without a movement is its own opening.
                if (rs.integer(u"n") == 0)
                    return;
                opening = Decimal();
            }
            if (stock == *opening + moved)
                return;
            out.append({ u"movements"_s, storeSubject(rs),
                         u"ckkucun "_s + figure(stock) + u", "_s
                             + (opening->isZero() ? QString()
                                                  : u"opening "_s + figure(*opening) + u" and "_s)
                             + u"movements say "_s + figure(*opening + moved) });
        });
    }

    // Every number of a table posted more than once, or standing for more than one document.
    void checkNumbers(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        const auto report = [&](const db::Sql &query, const QString &detail) {
            for (db::Recordset rs = conn.GetRecordset(query); !rs.atEnd(); rs.next())
                out.append({ u"number"_s, numberSubject(rs.text(u"bianhao")), detail });
        };
        report(db::Sql("select bianhao from hy_caiwumx where userid=? group by bianhao"
                       " having count(*)>1 order by bianhao",
                       { userid }),
               u"more than one journal row"_s);
        report(db::Sql("select bianhao from hy_jishi where userid=? group by bianhao"
                       " having count(*)>1 order by bianhao",
                       { userid }),
               u"more than one timing"_s);
        report(db::Sql("select bianhao from hy_spxfmx where userid=? group by bianhao"
                       " having count(distinct hyid)>1 order by bianhao",
                       { userid }),
               u"goods lines of more than one member"_s);
        for (const char *table : { "hy_kucunmx", "hy_jintui" }) {
            report(db::Sql("select bianhao from ") + db::Sql::identifier(QString::fromLatin1(table))
                       + db::Sql(" where userid=? group by bianhao,lei having count(distinct did)>1"
                                 " or count(distinct ygid)>1 or count(distinct beizhu)>1"
                                 " order by bianhao",
                                 { userid }),
                   QString::fromLatin1(table) + u" rows of more than one document"_s);
        }
    }

} // namespace

// The counter a number of the kind was issued with, or -1 when it does not read as one. The
// operator's id and the date are digits as the counter is: of the readings whose date is a day,
// the smallest counter, which asks least of the stored counter.
int issuedCounter(const DocumentKind &kind, const QString &number)
{
    if (!number.startsWith(kind.prefix))
        return -1;
    const QStringView rest = QStringView(number).mid(kind.prefix.size());
    constexpr qsizetype DateLength = 8;
    constexpr qsizetype CounterDigits = 3;
    int best = -1;
    for (qsizetype at = 0; at + DateLength + CounterDigits <= rest.size(); ++at) {
        // A top-up is numbered without the operator's id on the recharge's counter.
        if (at > 0 && !kind.carriesOperator)
            break;
        if (!rest.at(at).isDigit()
            || !QDate::fromString(rest.mid(at, DateLength), u"yyyyMMdd").isValid())
            continue;
        bool ok = false;
        const int counter = rest.mid(at + DateLength).toInt(&ok);
        if (ok && counter >= 0 && (best < 0 || counter < best))
            best = counter;
    }
    return best;
}

namespace {

    void checkCounters(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        QHash<QString, qint64> stored;
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select lei,bianhao from hy_bianhao where userid=?", { userid }));
             !rs.atEnd(); rs.next())
            stored.insert(rs.text(u"lei"), rs.integer(u"bianhao"));
        for (const DocumentKind *kind : documents::registeredKinds()) {
            const QString table = QString::fromLatin1(kind->postedIn);
            const db::Table *posted = db::findTable(db::Database::Yqb, table);
            const QString key = QString::fromLatin1(posted->key);
            db::Sql select = db::Sql("select ") + db::Sql::identifier(key)
                + db::Sql(",bianhao from ") + db::Sql::identifier(table)
                + db::Sql(" where userid=?", { userid });
            // A table of one kind (the timings) has no kind column.
            if (posted->column(u"lei"))
                select += db::Sql(" and lei=?", { kind->lei });
            int highest = -1;
            QString highestNumber;
            forEachPage(conn, select, key, [&](db::Recordset &page) {
                const int column = page.isEmpty() ? 0 : page.column(u"bianhao");
                for (; !page.atEnd(); page.next()) {
                    const QString number = db::readText(page.at(column));
                    const int counter = issuedCounter(*kind, number);
                    if (counter > highest) {
                        highest = counter;
                        highestNumber = number;
                    }
                }
            });
            if (highest < 0)
                continue;
            const auto i = stored.constFind(kind->lei);
            if (i == stored.cend()) {
                out.append({ u"counter"_s, u"counter "_s + kind->lei,
                             u"no counter, "_s + highestNumber + u" posted"_s });
            } else if (*i <= highest) {
                out.append({ u"counter"_s, u"counter "_s + kind->lei,
                             u"counter "_s + QString::number(*i) + u", "_s + highestNumber
                                 + u" posted"_s });
            }
        }
    }

    void reportLines(db::Connection &conn, const db::Sql &query, const QString &detail,
                     QList<Finding> &out)
    {
        for (db::Recordset rs = conn.GetRecordset(query); !rs.atEnd(); rs.next())
            out.append({ u"lines"_s, numberSubject(rs.text(u"bianhao")), detail });
    }

    void checkLines(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        const QString &sale = cashdesk::kinds::Sale.lei;
        const QString &timed = cashdesk::kinds::TimedSale.lei;
        reportLines(conn,
                    db::Sql("select c.bianhao from hy_caiwumx c where c.userid=? and c.lei=?"
                            " and not exists (select 1 from hy_spxfmx s where s.userid=c.userid"
                            " and s.bianhao=c.bianhao) order by c.bianhao",
                            { userid, sale }),
                    u"a sale without its goods lines"_s, out);
        reportLines(conn,
                    db::Sql("select x.bianhao from (select c.bianhao,"
                            " (select count(*) from hy_spxfmx s where s.userid=c.userid"
                            " and s.bianhao=c.bianhao) as n,"
                            " (select count(*) from hy_jishi j where j.userid=c.userid"
                            " and j.bianhao=c.bianhao and j.jiesuan=1) as settled"
                            " from hy_caiwumx c where c.userid=? and c.lei=?) x"
                            " where x.n<>1 or x.settled<>1 order by x.bianhao",
                            { userid, timed }),
                    u"a timed sale without its one line or its settled timing"_s, out);
        reportLines(conn,
                    db::Sql("select distinct s.bianhao from hy_spxfmx s where s.userid=?"
                            " and not exists (select 1 from hy_caiwumx c where c.userid=s.userid"
                            " and c.bianhao=s.bianhao and c.lei in ",
                            { userid })
                        + saleKinds() + db::Sql(") order by s.bianhao"),
                    u"goods lines without their journal row"_s, out);
        reportLines(conn,
                    db::Sql("select j.bianhao from hy_jishi j where j.userid=? and j.jiesuan=1"
                            " and not exists (select 1 from hy_caiwumx c where c.userid=j.userid"
                            " and c.bianhao=j.bianhao and c.lei=?) order by j.bianhao",
                            { userid, timed }),
                    u"a settled timing without its journal row"_s, out);
        // A sale's lines are its member's and add up to its amount; a timed sale's one line too.
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select c.bianhao,c.hyid,c.jine,x.lo,x.hi,x.jine as summed from"
                         " hy_caiwumx c join (select bianhao,min(hyid) as lo,max(hyid) as hi,"
                         " sum(jine) as jine from hy_spxfmx where userid=? group by bianhao) x"
                         " on x.bianhao=c.bianhao where c.userid=? and c.lei in ",
                         { userid, userid })
                 + saleKinds()
                 + db::Sql(" and (x.lo<>c.hyid or x.hi<>c.hyid or x.jine<>c.jine)"
                           " order by c.bianhao"));
             !rs.atEnd(); rs.next()) {
            const QString number = rs.text(u"bianhao");
            const qint64 hyid = rs.integer(u"hyid");
            if (rs.integer(u"lo") != hyid || rs.integer(u"hi") != hyid)
                out.append({ u"lines"_s, numberSubject(number),
                             u"goods lines of another member than its journal row's"_s });
            if (rs.decimal(u"summed") != rs.decimal(u"jine"))
                out.append({ u"lines"_s, numberSubject(number),
                             u"goods lines adding up to "_s + figure(rs.decimal(u"summed"))
                                 + u", its journal row says "_s + figure(rs.decimal(u"jine")) });
        }
        reportLines(conn,
                    db::Sql("select j.bianhao from hy_jishi j join hy_caiwumx c on"
                            " c.userid=j.userid and c.bianhao=j.bianhao and c.lei=?"
                            " where j.userid=? and j.jiesuan=1 and j.hyid<>c.hyid"
                            " order by j.bianhao",
                            { timed, userid }),
                    u"a settled timing of another member than its journal row's"_s, out);
        // A sale moves the stock of each line whose goods is kept, by the line's quantity.
        reportLines(conn,
                    db::Sql("select distinct x.bianhao from (select k.bianhao,sum(k.shu) as moved,"
                            " (select coalesce(sum(s.shu),0) from hy_spxfmx s where"
                            " s.userid=k.userid and s.bianhao=k.bianhao and s.spid=k.spid) as sold,"
                            " (select count(*) from hy_caiwumx c where c.userid=k.userid"
                            " and c.bianhao=k.bianhao and c.lei=?) as journal"
                            " from hy_kucunmx k where k.userid=? and k.lei=?"
                            " group by k.userid,k.bianhao,k.spid) x"
                            " where x.moved<>x.sold or x.journal=0 order by x.bianhao",
                            { sale, userid, sale }),
                    u"stock movements without their sale's lines"_s, out);
        reportLines(conn,
                    db::Sql("select distinct x.bianhao from (select bianhao,lei,spid,shu as line,"
                            " 0 as moved from hy_jintui where userid=? union all"
                            " select bianhao,lei,spid,0,shu from hy_kucunmx where userid=?"
                            " and lei in (?,?)) x group by x.bianhao,x.lei,x.spid"
                            " having sum(x.line)<>sum(x.moved) order by x.bianhao",
                            { userid, userid, goods::kinds::Purchase.lei,
                              goods::kinds::Return.lei }),
                    u"order lines and stock movements disagree"_s, out);
    }

    // The times of a member's operations as its notices name them.
    const QRegularExpression &noticeTime()
    {
        static const QRegularExpression re(u"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"_s);
        return re;
    }

    // A notice names its operation by key: the operation must stand, as a journal row of that
    // number or as the redemption of that key.
    void checkKeyedQueue(db::Connection &conn, qint64 userid, const db::Sql &queued,
                         QList<Finding> &out)
    {
        const db::Recordset untied = conn.GetRecordset(
            db::Sql("select f.fslbid,f.bianhao from ") + queued
            + db::Sql(" f where f.yhid=? and f.bianhao<>'' and not exists (select 1 from"
                      " hy_caiwumx c where c.userid=f.yhid and c.bianhao=f.bianhao)"
                      " order by f.fslbid",
                      { userid }));
        if (untied.isEmpty())
            return;
        // The rest are redemptions' notices, or broken: the account's redemptions read once.
        QSet<qint64> redemptions;
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select hyclid from hy_hyjifencl where userid=?", { userid }));
             !rs.atEnd(); rs.next())
            redemptions.insert(rs.integer(u"hyclid"));
        for (db::Recordset rs = untied; !rs.atEnd(); rs.next()) {
            const QString key = rs.text(u"bianhao");
            if (redemptions.contains(members::redemptionOf(key)))
                continue;
            out.append({ u"queue"_s, u"message "_s + QString::number(rs.integer(u"fslbid")),
                         u"tells of "_s + key + u", an operation that does not stand"_s });
        }
    }

    // A named time, "2026-03-01 09:59:58", as one number (20260301095958): the times of every
    // operation of the members messaged are held, and a number takes less room than its text.
    qint64 packedTime(QStringView text)
    {
        qint64 packed = 0;
        for (const QChar c : text) {
            if (c >= u'0' && c <= u'9')
                packed = packed * 10 + (c.unicode() - u'0');
        }
        return packed;
    }

    QString unpackedTime(qint64 packed)
    {
        const QString d = QString::number(packed).rightJustified(14, u'0');
        return d.first(4) + u'-' + d.sliced(4, 2) + u'-' + d.sliced(6, 2) + u' ' + d.sliced(8, 2)
            + u':' + d.sliced(10, 2) + u':' + d.sliced(12, 2);
    }

    // A message queued without a key (before notices kept theirs, or written by hand) is tied by
    // the times it names. A group send queues one to every member, and a shop sends many: the
    // queue's side of a join on the phone has no index, so the account's unkeyed messages are
    // read once in key order and their phones found among the members' in memory, and only the
    // operations of the members so reached are held. A phone is compared trimmed on both sides:
    // a notice queues its member's phone trimmed, a group send as the member keeps it, and an
    // old member's may carry spaces.
    void checkUnkeyedQueue(db::Connection &conn, qint64 userid, const db::Sql &queued,
                           QList<Finding> &out)
    {
        const db::Sql unkeyed = db::Sql("select fslbid,hao,neirong from ") + queued
            + db::Sql(" where yhid=? and bianhao='' and hao<>''", { userid });
        if (conn.GetRecordset(unkeyed + db::Sql(" limit 1")).isEmpty())
            return;

        struct Recipient
        {
            qint64 hyid = 0;
            QString bianhao;
        };
        QList<Recipient> recipients;
        // The members of each phone (two kept with and without spaces share one), in key order.
        QHash<QString, QList<qsizetype>> byPhone;
        forEachPage(conn,
                    db::Sql("select hyid,bianhao,dianhua from hy_hy where userid=? and dianhua<>''",
                            { userid }),
                    u"hyid"_s, [&](db::Recordset &page) {
                        for (; !page.atEnd(); page.next()) {
                            const QString phone = page.text(u"dianhua").trimmed();
                            if (phone.isEmpty())
                                continue;
                            byPhone[phone].append(recipients.size());
                            recipients.append({ page.integer(u"hyid"), page.text(u"bianhao") });
                        }
                    });

        // The messages to members that name a time, their times packed one after another.
        struct Message
        {
            qint64 fslbid = 0;
            const QList<qsizetype> *to = nullptr; // in byPhone, which no longer grows
            qsizetype first = 0;
            qsizetype count = 0;
        };
        QList<Message> messages;
        QList<qint64> named;
        QSet<qint64> reached;
        forEachPage(conn, unkeyed, u"fslbid"_s, [&](db::Recordset &page) {
            if (page.isEmpty())
                return;
            const int id = page.column(u"fslbid");
            const int hao = page.column(u"hao");
            const int neirong = page.column(u"neirong");
            for (; !page.atEnd(); page.next()) {
                const QString text = db::readText(page.at(neirong));
                QRegularExpressionMatchIterator found = noticeTime().globalMatch(text);
                if (!found.hasNext())
                    continue;
                const auto to = byPhone.constFind(db::readText(page.at(hao)).trimmed());
                if (to == byPhone.cend())
                    continue;
                Message m { db::readInteger(page.at(id)), &*to, named.size(), 0 };
                for (; found.hasNext(); ++m.count)
                    named.append(packedTime(found.next().capturedView()));
                for (const qsizetype r : *to)
                    reached.insert(recipients.at(r).hyid);
                messages.append(m);
            }
        });
        if (messages.isEmpty())
            return;

        // The times of the reached members' journal rows, redemptions and timings' starts.
        QSet<QPair<qint64, qint64>> times;
        const auto readTimes = [&](const char *table, const char *key, const char *column) {
            const QString keyName = QString::fromLatin1(key);
            const db::Sql select = db::Sql("select ") + db::Sql::identifier(keyName)
                + db::Sql(",hyid,")
                + db::Sql::text120(db::Sql::identifier(QString::fromLatin1(column)))
                + db::Sql(" as t from ") + db::Sql::identifier(QString::fromLatin1(table))
                + db::Sql(" where userid=?", { userid });
            forEachPage(conn, select, keyName, [&](db::Recordset &page) {
                if (page.isEmpty())
                    return;
                const int hyid = page.column(u"hyid");
                const int t = page.column(u"t");
                for (; !page.atEnd(); page.next()) {
                    const qint64 member = db::readInteger(page.at(hyid));
                    if (reached.contains(member))
                        times.insert({ member, packedTime(db::readText(page.at(t))) });
                }
            });
        };
        readTimes("hy_caiwumx", "cwmxid", "shijian");
        readTimes("hy_hyjifencl", "hyclid", "shijian");
        readTimes("hy_jishi", "jsid", "shijian1");

        const auto tied = [&](const Message &m, qint64 t) {
            return std::any_of(m.to->cbegin(), m.to->cend(), [&](qsizetype r) {
                return times.contains({ recipients.at(r).hyid, t });
            });
        };
        // A notice tells one member of an operation of that member's, whose time it names; a
        // group send tells every member of the same event ("店庆活动时间 2026-12-20 10:00:00",
        // each with the member's name filled in). A time named to two phones or more that have
        // no operation at it is an event's, not a notice's. A notice left behind by its void
        // names a time of one member's only, and is still found.
        struct Untied
        {
            const QList<qsizetype> *phone = nullptr;
            bool several = false;
        };
        QHash<qint64, Untied> untied;
        for (const Message &m : std::as_const(messages)) {
            for (qsizetype i = m.first; i < m.first + m.count; ++i) {
                const qint64 t = named.at(i);
                if (tied(m, t))
                    continue;
                Untied &u = untied[t];
                if (!u.phone)
                    u.phone = m.to;
                else if (u.phone != m.to)
                    u.several = true;
            }
        }

        for (const Message &m : std::as_const(messages)) {
            const auto begin = named.cbegin() + m.first;
            if (std::any_of(begin, begin + m.count,
                            [&](qint64 t) { return tied(m, t) || untied.value(t).several; }))
                continue;
            QStringList told;
            for (auto t = begin; t != begin + m.count; ++t)
                told.append(unpackedTime(*t));
            out.append({ u"queue"_s, u"message "_s + QString::number(m.fslbid),
                         u"to member "_s + recipients.at(m.to->first()).bianhao + u" names "_s
                             + told.join(u", "_s)
                             + u", a time of none of the member's operations"_s });
        }
    }

    // An operation tells of itself once: a key queued twice would text the member twice.
    void checkQueuedOnce(db::Connection &conn, qint64 userid, const db::Sql &queued,
                         QList<Finding> &out)
    {
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select bianhao,count(*) as n from ") + queued
                 + db::Sql(" where yhid=? and bianhao<>'' group by bianhao having count(*)>1"
                           " order by bianhao",
                           { userid }));
             !rs.atEnd(); rs.next()) {
            out.append({ u"queue"_s, u"notice "_s + rs.text(u"bianhao"),
                         u"queued "_s + QString::number(rs.integer(u"n")) + u" times"_s });
        }
    }

    void checkQueue(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        const db::Sql queued = accounts::tableSql(conn, db::Database::Duanxin, "fslb");
        checkQueuedOnce(conn, userid, queued, out);
        checkKeyedQueue(conn, userid, queued, out);
        checkUnkeyedQueue(conn, userid, queued, out);
    }

    // Rows naming what is gone, by what they name: one finding for each missing record and
    // table. The values named are gathered first, so each is looked up once however many rows
    // name it.
    void checkOrphans(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        for (const Reference &r : References) {
            const db::Sql column = db::Sql::identifier(QString::fromLatin1(r.column));
            const db::Sql key = db::Sql::identifier(QString::fromLatin1(r.owner.key));
            for (db::Recordset rs = conn.GetRecordset(
                     db::Sql("select x.ref,x.n from (select ") + column
                     + db::Sql(" as ref,count(*) as n from ")
                     + db::Sql::identifier(QString::fromLatin1(r.table))
                     + db::Sql(" where userid=? and ", { userid }) + column
                     + db::Sql("<>0 group by ") + column
                     + db::Sql(") x where not exists (select 1 from ")
                     + db::Sql::identifier(QString::fromLatin1(r.owner.table))
                     + db::Sql(" o where o.userid=? and o.", { userid }) + key
                     + db::Sql("=x.ref) order by x.ref"));
                 !rs.atEnd(); rs.next())
                out.append(orphan(r, rs.integer(u"ref"), rs.integer(u"n")));
        }
    }

    // A redemption stores the points before it, those redeemed and those left.
    void checkRedemptions(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select hyclid,jifen1,jifen2,jifen3 from hy_hyjifencl where userid=?"
                         " and jifen1-jifen2<>jifen3 order by hyclid",
                         { userid }));
             !rs.atEnd(); rs.next()) {
            out.append({ u"redemption"_s, u"redemption "_s + QString::number(rs.integer(u"hyclid")),
                         u"jifen1 "_s + figure(rs.decimal(u"jifen1")) + u" less jifen2 "_s
                             + figure(rs.decimal(u"jifen2")) + u", jifen3 "_s
                             + figure(rs.decimal(u"jifen3")) });
        }
    }

    // The journal's totals kept per kind (hy_caiwuhz, kept by the database's triggers) are the
    // sums of the kind's journal rows; a kind without rows keeps zeros or no row. So are those
    // kept per day, kind, store and operator (hy_caiwurhz), whose first and last key enclose
    // their rows' keys.
    void checkTotals(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        struct Sums
        {
            Decimal jine;
            Decimal mingxi;
            qint64 rows = 0;
            qint64 first = 0;
            qint64 last = 0;
            bool operator==(const Sums &o) const
            {
                return jine == o.jine && mingxi == o.mingxi && rows == o.rows;
            }
            // Kept keys that take in the keys of the rows.
            bool encloses(const Sums &rows) const
            {
                return rows.rows == 0 || (first <= rows.first && last >= rows.last);
            }
        };
        // The rows of a statement by the text of their group's columns.
        const auto read = [&](const db::Sql &statement, const QStringList &group) {
            QMap<QString, Sums> sums;
            for (db::Recordset rs = conn.GetRecordset(statement); !rs.atEnd(); rs.next()) {
                QStringList names;
                for (const QString &column : group)
                    names << column + u' ' + rs.text(column);
                sums.insert(names.join(u' '),
                            { rs.decimal(u"jine"), rs.decimal(u"mingxi"), rs.integer(u"shu"),
                              rs.integer(u"first"), rs.integer(u"last") });
            }
            return sums;
        };
        const auto told = [](const Sums &s) {
            return u"jine "_s + figure(s.jine) + u" mingxi "_s + figure(s.mingxi) + u" rows "_s
                + QString::number(s.rows);
        };
        const auto compare = [&](const QMap<QString, Sums> &journal, const QMap<QString, Sums> &kept,
                                 bool keys) {
            QStringList groups = journal.keys() + kept.keys();
            groups.removeDuplicates();
            groups.sort();
            for (const QString &group : std::as_const(groups)) {
                const Sums rows = journal.value(group);
                const Sums totals = kept.value(group);
                if (!(rows == totals))
                    out.append({ u"totals"_s, group,
                                 u"kept "_s + told(totals) + u", journal says "_s + told(rows) });
                else if (keys && !totals.encloses(rows))
                    out.append({ u"totals"_s, group,
                                 u"kept keys %1-%2, journal says %3-%4"_s.arg(totals.first)
                                     .arg(totals.last)
                                     .arg(rows.first)
                                     .arg(rows.last) });
            }
        };
        const QStringList kind { u"kind"_s };
        compare(read(db::Sql("select lei as kind,sum(jine) as jine,sum(mingxi) as mingxi,"
                             "count(*) as shu,0 as first,0 as last from hy_caiwumx where userid=?"
                             " group by lei",
                             { userid }),
                     kind),
                read(db::Sql("select lei as kind,jine,mingxi,shu,0 as first,0 as last"
                             " from hy_caiwuhz where userid=?",
                             { userid }),
                     kind),
                false);
        const QStringList day { u"day"_s, u"kind"_s, u"store"_s, u"operator"_s };
        const db::Sql days = conn.backend() == db::Backend::Postgres
            ? db::Sql("select cast(shijian as date) as day")
            : db::Sql("select substr(shijian,1,10) as day");
        compare(read(days
                         + db::Sql(",lei as kind,did as store,ygid as operator,sum(jine) as jine,"
                                   "sum(mingxi) as mingxi,count(*) as shu,min(cwmxid) as first,"
                                   "max(cwmxid) as last from hy_caiwumx where userid=?"
                                   " group by 1,lei,did,ygid",
                                   { userid }),
                     day),
                read(db::Sql("select riqi as day,lei as kind,did as store,ygid as operator,jine,"
                             "mingxi,shu,cwmxid1 as first,cwmxid2 as last from hy_caiwurhz"
                             " where userid=?",
                             { userid }),
                     day),
                true);
    }

    // The timing list reads a period's timings between the first and last key its days keep
    // (hy_jishirq, kept by the database's triggers): a timing beyond its day's keys, or on a day
    // that keeps none, is left out of every period that holds it. One finding a day, naming the
    // keys kept and those of the timings outside them.
    void checkTimingDays(db::Connection &conn, qint64 userid, QList<Finding> &out)
    {
        const db::Sql day = conn.backend() == db::Backend::Postgres
            ? db::Sql("cast(t.shijian1 as date)")
            : db::Sql("substr(t.shijian1,1,10)");
        for (db::Recordset rs = conn.GetRecordset(
                 db::Sql("select ") + day
                 + db::Sql(" as day,k.jsid1,k.jsid2,count(*) as n,min(t.jsid) as first,"
                           "max(t.jsid) as last from hy_jishi t left join hy_jishirq k"
                           " on k.userid=t.userid and k.riqi=")
                 + day
                 + db::Sql(" where t.userid=? and t.shijian1 is not null and (k.riqi is null"
                           " or t.jsid<k.jsid1 or t.jsid>k.jsid2) group by 1,k.jsid1,k.jsid2"
                           " order by 1",
                           { userid }));
             !rs.atEnd(); rs.next()) {
            const QString kept = rs.isNull(u"jsid1")
                ? u"no kept keys"_s
                : u"kept keys %1-%2"_s.arg(rs.integer(u"jsid1")).arg(rs.integer(u"jsid2"));
            out.append({ u"timing days"_s, u"day "_s + rs.text(u"day"),
                         kept + u", timings outside them: %1, keys %2-%3"_s.arg(rs.integer(u"n"))
                                        .arg(rs.integer(u"first"))
                                        .arg(rs.integer(u"last")) });
        }
    }

    QList<Finding> check(db::Connection &conn, qint64 userid, const Baseline *baseline)
    {
        QList<Finding> out;
        checkCards(conn, userid, baseline, out);
        checkStock(conn, userid, baseline, out);
        checkNumbers(conn, userid, out);
        checkCounters(conn, userid, out);
        checkLines(conn, userid, out);
        checkQueue(conn, userid, out);
        checkOrphans(conn, userid, out);
        checkRedemptions(conn, userid, out);
        checkTotals(conn, userid, out);
        checkTimingDays(conn, userid, out);
        return out;
    }

} // namespace

Baseline takeBaseline(db::Connection &conn, qint64 userid)
{
    Baseline b;
    forEachCard(
        conn, userid, [&](const CardRow &row) { b.cards.insert(row.hyid, row.implied()); },
        [](const Reference &, qint64, qint64) { });
    forEachStoreStock(conn, userid, [&](const db::Recordset &rs) {
        b.stock.insert({ rs.integer(u"spid"), rs.integer(u"did") },
                       rs.decimal(u"stock") - rs.decimal(u"moved"));
    });
    return b;
}

QList<Finding> checkAccount(db::Connection &conn, qint64 userid)
{
    return check(conn, userid, nullptr);
}

QList<Finding> checkAccount(db::Connection &conn, qint64 userid, const Baseline &baseline)
{
    return check(conn, userid, &baseline);
}

QString findingLine(const Finding &finding)
{
    return finding.rule + u'\t' + finding.subject + u'\t' + finding.detail;
}

} // namespace tavelro::proof
