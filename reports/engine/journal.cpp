#include "journal.h"

#include "cashdesk/engine/kinds.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/model.h"
#include "foundation/db/namechars.h"
#include "foundation/db/recordset.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/util/days.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tavelro::reports {

namespace {

    // A figure as the list shows it: negative for a consumption.
    db::Sql signedFigure(const char *column)
    {
        const db::Sql value = db::Sql::identifier(QString::fromLatin1(column));
        return db::Sql("case when a.lei in (?,?) then -",
                       { cashdesk::kinds::Sale.lei, cashdesk::kinds::TimedSale.lei })
            + value + db::Sql(" else ") + value + db::Sql(" end");
    }

    const db::Table &journalTable()
    {
        return *db::findTable(db::Database::Yqb, u"hy_caiwumx");
    }

    // Whether the filter names a store and an operator, as the query dialog always does.
    bool storeAndOperator(qint64 did, qint64 ygid)
    {
        return did != 0 && ygid != 0;
    }

    // The journal read through the index of the account's keys, or of one kind's, or of one
    // store's and operator's: those rows alone, each one's time, figures, number and member
    // checked without the row.
    db::Sql byKeys(const QString &lei, qint64 did, qint64 ygid)
    {
        if (storeAndOperator(did, ygid))
            return db::Sql::indexedBy(db::indexOver(
                journalTable(), { "userid", "did", "ygid", "cwmxid", "shijian", "lei", "jine",
                                  "mingxi", "bianhao", "hyid" }));
        return db::Sql::indexedBy(
            lei.isEmpty() ? db::indexOver(journalTable(), { "userid", "cwmxid" })
                          : db::indexOver(journalTable(), { "userid", "lei", "cwmxid" }));
    }

    // Every join names the account too: the service back end's keys lead with it. Each joins by
    // a unique key, so the joins add no rows.
    db::Sql journalFrom(qint64 userid, const db::Sql &readBy = {})
    {
        return db::Sql(" from hy_caiwumx a") + readBy
            + db::Sql(" left join hy_hy b on b.hyid=a.hyid and b.userid=a.userid"
                      " left join hy_hylei c on c.lid=b.lid and c.userid=a.userid"
                      " left join hy_yuangong d on d.ygid=a.ygid and d.userid=a.userid"
                      " left join hy_dian e on e.did=a.did and e.userid=a.userid"
                      " where a.userid=?",
                      { userid });
    }

    // The sums of the figures over the alias a, signed as the list signs each row.
    db::Sql signedSums()
    {
        return db::Sql("select coalesce(sum(") + signedFigure("a.jine")
            + db::Sql("), 0) as jine, coalesce(sum(") + signedFigure("a.mingxi")
            + db::Sql("), 0) as mingxi, ");
    }

    db::Sql journalColumns()
    {
        return db::Sql("select a.cwmxid, a.bianhao, a.lei, b.bianhao as kahao, b.ming,"
                       " c.ming as hylei, d.ming as jingshou, e.ming as dian, a.jine, a.mingxi,"
                       " a.shijian, a.beizhu, ")
            + signedFigure("a.jine") + db::Sql(" as xjine, ") + signedFigure("a.mingxi")
            + db::Sql(" as xmingxi");
    }

    // Rows of a text from which its totals, read member by member, take longer than a page found
    // by walking the span of keys and checking each row.
    constexpr qint64 ManyRows = 20000;

    // The rows of a list's first page.
    constexpr double PageRows = 500;
    // How many rows walking a span for a page may read for each row gathering them would.
    constexpr double WalkedPerGathered = 4;

    // A text found anywhere within a column, as the trigram index of the column's table finds
    // it; shorter texts have no trigram.
    bool hasTrigram(const QString &text)
    {
        return text.toUcs4().size() >= 3;
    }

    db::Sql::TrigramIndex searchIndex(const char *table, qint64 userid)
    {
        return search::trigramIndex(
            *db::findTable(db::Database::Yqb, QString::fromLatin1(table)), userid);
    }

    const db::Table &membersTable()
    {
        return *db::findTable(db::Database::Yqb, u"hy_hy"_s);
    }

    // The account's members whose column holds the text. One or two characters have no
    // trigram: the service back end finds them by the index of a name's characters and pairs
    // (or one character of a name by their set), the embedded one by its table of them alone,
    // which for a text a tenth of a million members hold spares reading each of them.
    db::Sql membersHolding(qint64 userid, const char *column, const QString &text)
    {
        const QString name = QString::fromLatin1(column);
        const db::Sql plain
            = db::Sql::trigramCandidates(db::Sql("hyid"), searchIndex("hy_hy", userid), { name },
                                         text)
            + db::Sql(" and ") + db::Sql::contains(db::Sql::identifier(name), text);
        const db::Table &members = membersTable();
        const db::Sql all = db::Sql("select hyid from hy_hy where userid=?", { userid });
        const std::optional<db::Sql> shortText = search::shortTextWithin(members, name, text);
        const std::optional<db::Sql> shortOnEmbedded
            = search::shortTextHoldersOnEmbedded(members, name, text, userid);
        const std::optional<db::Sql> inNameChars
            = search::nameCharHolders(members, name, text, userid);
        const db::Sql service = inNameChars ? *inNameChars : all + (shortText ? *shortText : plain);
        return db::Sql::perBackend(shortOnEmbedded ? *shortOnEmbedded : all + plain, service);
    }

    // The row's own member holds the text: checked on each row read, without parallel workers, as
    // a walk that checks each row's member reads a few thousand rows for a page.
    db::Sql memberHolds(const char *column, const QString &text)
    {
        return db::Sql::withoutWorkers()
            + db::Sql(" and exists (select 1 from hy_hy m where m.hyid=a.hyid and"
                      " m.userid=a.userid and ")
            + db::Sql::contains(db::Sql::identifier(u"m."_s + QString::fromLatin1(column)), text)
            + db::Sql(")");
    }

    bool hasTexts(const JournalFilter &f)
    {
        return !f.card.isEmpty() || !f.kahao.isEmpty() || !f.ming.isEmpty()
            || !f.bianhao.isEmpty();
    }

    // Whether a text of the filter finds its rows by an index: a card number exactly, or a
    // text of three characters or more.
    bool textsFindRows(const JournalFilter &f)
    {
        return !f.card.isEmpty() || hasTrigram(f.kahao) || hasTrigram(f.ming)
            || hasTrigram(f.bianhao);
    }

    JournalFilter withoutTexts(JournalFilter f)
    {
        f.card.clear();
        f.kahao.clear();
        f.ming.clear();
        f.bianhao.clear();
        return f;
    }

    // Every time, or a period from the start of a day to the start of another.
    bool wholeDays(const JournalFilter &f)
    {
        return !f.from.isValid() || (f.from.time() == QTime(0, 0) && f.to.time() == QTime(0, 0));
    }

    // The kind, the store and the operator, over the alias a of the journal or of its totals
    // per day.
    db::Sql exactly(const JournalFilter &f)
    {
        db::Sql where = journalKind(f.lei);
        if (f.did != 0)
            where += db::Sql(" and a.did=?", { f.did });
        if (f.ygid != 0)
            where += db::Sql(" and a.ygid=?", { f.ygid });
        return where;
    }

    // The period checked on each row read, never the way the rows are found (an index can
    // serve neither form). Both back ends take a period and a span of keys for independent
    // conditions, so the rows of both look few to them, and would read the period by the index
    // of times and sort it for the first page.
    db::Sql checkedPeriod(db::Backend backend, const JournalFilter &f)
    {
        if (!f.from.isValid() && !f.to.isValid())
            return {};
        if (backend == db::Backend::Sqlite)
            return db::Sql(" and +a.shijian>=? and +a.shijian<?", { f.from, f.to });
        return db::Sql(" and (a.shijian>=? and a.shijian<?) is true", { f.from, f.to });
    }

    // An operation number is the filter's one text.
    bool numberAlone(const JournalFilter &f)
    {
        return !f.bianhao.isEmpty() && f.card.isEmpty() && f.kahao.isEmpty() && f.ming.isEmpty();
    }

    // The rows a walk of the span of base's keys reads: every key there, or through the index
    // of a store and an operator their rows alone.
    qint64 walkedRows(const JournalFilter &f, const JournalTotals &base)
    {
        return storeAndOperator(f.did, f.ygid) ? base.rows : base.last - base.first;
    }

    // Whether the filter's texts are checked on each row of the span of keys the totals without
    // them found (base), rather than their rows found first. Texts none of which finds its rows
    // by an index: when the walk reads few rows, and for an operation number alone always, as
    // its rows are the journal's own; a holder or card number over a longer walk is looked for
    // among all of the account's members instead. An operation number of a store and an
    // operator is checked in their index without the row: their rows, up to
    // StoreOperatorNumberRows, are read sooner so than a part that many numbers hold is found by
    // its trigrams, and nearly as soon as one that few do.
    bool checksRows(const JournalFilter &f, const JournalTotals *base)
    {
        if (!base)
            return false;
        if (textsFindRows(f))
            return numberAlone(f) && storeAndOperator(f.did, f.ygid)
                && base->rows <= StoreOperatorNumberRows;
        return (f.kahao.isEmpty() && f.ming.isEmpty()) || walkedRows(f, *base) < ShortTextSpan;
    }

    // How the members a text finds first narrow the journal's rows: few, each one's rows looked
    // up by the index of members; or many, as a sample of the members showed them, a set the
    // service back end's planner weighs against the rows the other conditions leave, and joins
    // by a hash of the members where those rows are read sooner than tens of thousands of
    // members are looked up one by one. The embedded back end reads the set so either way.
    enum class Holders { Few, Many };

    // How the filter's texts narrow the rows: by the members or operations they find first, or
    // checked on each row read.
    db::Sql textConditions(qint64 userid, const JournalFilter &f, bool checkRows,
                           Holders holders = Holders::Few)
    {
        db::Sql where;
        if (!f.card.isEmpty())
            where += db::Sql(" and ")
                + db::Sql::keyIn(db::Sql("a.hyid"),
                                 db::Sql("select hyid from hy_hy where userid=? and bianhao=?",
                                         { userid, f.card }));
        const auto member = [&](const char *column, const QString &text) {
            if (text.isEmpty())
                return;
            if (checkRows || (!hasTrigram(text) && textsFindRows(f)))
                where += memberHolds(column, text);
            else if (holders == Holders::Many)
                where += db::Sql(" and a.hyid in (") + membersHolding(userid, column, text)
                    + db::Sql(")");
            else
                where += db::Sql(" and ")
                    + db::Sql::keyIn(db::Sql("a.hyid"), membersHolding(userid, column, text));
        };
        member("bianhao", f.kahao);
        member("ming", f.ming);
        // Checked on each row, the number is an expression on the service back end: its planner
        // would take the trigram index for a few rows, which for one or two characters hands it
        // every row of the journal.
        if (!f.bianhao.isEmpty() && checkRows)
            where += db::Sql(" and ")
                + db::Sql::perBackend(db::Sql::contains(db::Sql("a.bianhao"), f.bianhao),
                                      db::Sql::contains(db::Sql("(a.bianhao||'')"), f.bianhao));
        else if (!f.bianhao.isEmpty())
            where += db::Sql::trigramCandidates(db::Sql("a.cwmxid"),
                                                searchIndex("hy_caiwumx", userid), { u"bianhao"_s },
                                                f.bianhao)
                + db::Sql(" and ") + db::Sql::contains(db::Sql("a.bianhao"), f.bianhao);
        return where;
    }

    // Whether the filter's texts are a holder's or a card number's parts alone, each found among
    // the members first (see textConditions()).
    bool membersFirst(const JournalFilter &f, bool checkRows)
    {
        if (checkRows || !hasTexts(f) || !f.card.isEmpty() || !f.bianhao.isEmpty())
            return false;
        const auto first = [&](const QString &text) {
            return text.isEmpty() || hasTrigram(text) || !textsFindRows(f);
        };
        return first(f.kahao) && first(f.ming);
    }

    // Rows of a character's holders up to which each holder's rows are looked up from the
    // service back end's set of the names' characters: beyond, the journal read whole for a hash
    // of the holders is sooner.
    constexpr double SetLookedUpRows = 100000;

    // Members holding the texts of a query from which on the rows of the others are read
    // instead, when those are fewer.
    constexpr qint64 ManyMembers = 1000;

    // The account's first members in the order of their keys that tell whether most members
    // hold a text: the answer chooses the quicker of two ways to the same totals, so a sample
    // serves, where all the members of a large shop would take longer than either way.
    constexpr qint64 SampledMembers = 10 * ManyMembers;

    // A member's card number and name hold the texts of membersFirst().
    db::Sql holdsTheTexts(const JournalFilter &f)
    {
        db::Sql holds;
        for (const auto &[column, text] :
             { std::pair { "bianhao", f.kahao }, std::pair { "ming", f.ming } }) {
            if (text.isEmpty())
                continue;
            holds += (holds.isEmpty() ? db::Sql() : db::Sql(" and "))
                + db::Sql::contains(db::Sql::identifier(QString::fromLatin1(column)), text);
        }
        return holds;
    }

    // Whether the account's members that hold the texts of membersFirst() are ManyMembers or
    // more, found by the texts' indexes (column n: at most ManyMembers); and then how many hold
    // them (held) among how many of SampledMembers (n), each member's texts read at once rather
    // than their index walked for most of them. The rows of the members that do not hold them
    // are the others of the rows without the texts.
    db::Sql membersHoldingAtMost(qint64 userid, const JournalFilter &f)
    {
        const bool card = !f.kahao.isEmpty();
        db::Sql held = card ? membersHolding(userid, "bianhao", f.kahao)
                            : membersHolding(userid, "ming", f.ming);
        if (card && !f.ming.isEmpty())
            held += db::Sql(" and ")
                + db::Sql::keyIn(db::Sql("hyid"), membersHolding(userid, "ming", f.ming));
        const QString &indexed = card ? f.kahao : f.ming;
        if (!hasTrigram(indexed))
            return db::Sql::countUpTo(held, ManyMembers);
        // The service back end counts the members its trigram index hands over, up to the bound,
        // each checked for the texts as it comes: its holders as an array were every one of
        // them gathered first (a card part a tenth of a million members hold: 111,111 keys to
        // count 1,000). The index is read as for all of them, as planned for the bound the count
        // walked the members in the order of a column's own index and tested each.
        const db::Sql found = db::Sql("with k as materialized (select bianhao, ming from hy_hy"
                                      " where userid=? and ",
                                      { userid })
            + db::Sql::contains(card ? db::Sql("bianhao") : db::Sql("ming"),
                                 db::Sql::trigramProbe(indexed))
            + db::Sql(") select count(*) as n from (select 1 from k where ") + holdsTheTexts(f)
            + db::Sql(" limit ?) c", { ManyMembers });
        return db::Sql::perBackend(db::Sql::countUpTo(held, ManyMembers), found);
    }

    db::Sql membersHoldingAmongSome(qint64 userid, const JournalFilter &f)
    {
        return db::Sql("select count(*) as n, coalesce(sum(case when ") + holdsTheTexts(f)
            + db::Sql(" then 1 else 0 end), 0) as held from (select bianhao, ming from hy_hy"
                      " where userid=? order by hyid limit ?) s",
                      { userid, SampledMembers });
    }

    db::Sql membersLacking(qint64 userid, const JournalFilter &f)
    {
        return db::Sql(" and a.hyid in (select hyid from hy_hy where userid=? and not (",
                       { userid })
            + holdsTheTexts(f) + db::Sql("))");
    }

    // How the totals of a filter without texts are read.
    JournalTotalsRoute withoutTextsRoute(const JournalFilter &f)
    {
        const bool period = f.from.isValid() || f.to.isValid();
        if (!period && f.did == 0 && f.ygid == 0)
            return JournalTotalsRoute::KindTotals;
        if (wholeDays(f))
            return JournalTotalsRoute::DayTotals;
        return JournalTotalsRoute::PeriodRows;
    }

    // The totals of a filter without texts from those the database keeps per day (and per kind,
    // store and operator).
    db::Sql dailyTotalsSelect(qint64 userid, const JournalFilter &f)
    {
        db::Sql where = db::Sql(" from hy_caiwurhz a where a.userid=?", { userid });
        if (f.from.isValid())
            where += db::Sql(" and a.riqi>=? and a.riqi<?", { f.from.date(), f.to.date() });
        // A day of rows all taken out keeps its keys; they span nothing any more.
        return signedSums()
            + db::Sql("min(case when a.shu>0 then a.cwmxid1 end) as first,"
                      " max(case when a.shu>0 then a.cwmxid2 end) as last,"
                      " coalesce(sum(a.shu), 0) as n")
            + where + exactly(f);
    }

    // The statement of the totals of a filter (see journalList()).
    db::Sql totalsSelect(db::Backend backend, qint64 userid, const JournalFilter &f,
                         const JournalTotals *base, Holders holders = Holders::Few)
    {
        if (hasTexts(f)) {
            const bool checkRows = checksRows(f, base);
            // A store's and operator's rows, each checked, are summed from their index alone:
            // the embedded back end's planner would read the span of keys in the journal.
            return journalTotalsSelect(userid,
                                       textConditions(userid, f, checkRows, holders)
                                           + (checkRows ? journalSpan(backend, *base) : db::Sql())
                                           + exactly(f) + checkedPeriod(backend, f),
                                       checkRows && storeAndOperator(f.did, f.ygid)
                                           ? byKeys(f.lei, f.did, f.ygid)
                                           : db::Sql());
        }
        switch (withoutTextsRoute(f)) {
        case JournalTotalsRoute::KindTotals:
            return journalKindTotalsSelect(userid, f.lei);
        case JournalTotalsRoute::DayTotals:
            return dailyTotalsSelect(userid, f);
        default:
            return journalTotalsSelect(userid, exactly(f) + journalPeriod(f.from, f.to));
        }
    }

} // namespace

db::Sql journalSelect(qint64 userid)
{
    return journalColumns() + journalFrom(userid);
}

db::Sql journalSelectByKeys(qint64 userid, const QString &lei, qint64 did, qint64 ygid)
{
    return journalColumns() + journalFrom(userid, byKeys(lei, did, ygid));
}

QString journalKey()
{
    return QStringLiteral("a.cwmxid");
}

db::Sql journalPeriod(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() && !to.isValid())
        return {};
    return db::Sql(" and a.shijian>=? and a.shijian<?", { from, to });
}

db::Sql journalKind(const QString &lei)
{
    return lei.isEmpty() ? db::Sql() : db::Sql(" and a.lei=?", { lei });
}

JournalFilter journalFilter(const JournalQuery &query)
{
    JournalFilter f;
    f.from = dayStart(query.from);
    f.to = dayStart(query.to.addDays(1));
    f.kahao = query.kahao;
    f.ming = query.ming;
    f.bianhao = query.bianhao;
    f.lei = query.lei;
    f.did = query.did;
    f.ygid = query.ygid;
    return f;
}

db::Sql journalTotalsSelect(qint64 userid, const db::Sql &condition, const db::Sql &readBy)
{
    // Amounts are whole millionths, so the database's sums are exact on both back ends. The
    // conditions name the journal alone, so a period's figures and keys come from the index of
    // its times alone.
    return signedSums()
        + db::Sql("min(a.cwmxid) as first, max(a.cwmxid) as last, count(*) as n"
                  " from hy_caiwumx a")
        + readBy + db::Sql(" where a.userid=?", { userid }) + condition;
}

db::Sql journalKindTotalsSelect(qint64 userid, const QString &lei)
{
    // The first and last key of each kind with rows are seeks in the journal's index of kinds
    // and keys, and the account's are the least and the greatest of its kinds'. On the embedded
    // back end an analysis that read a thousand rows of one kind in that index takes the kind
    // for the whole account, and the planner would walk the journal in key order from its first
    // row for the first of a kind: told that the kind is rare, it seeks.
    const db::Sql kindOfRow = db::Sql::rare(db::Sql("c.lei=a.lei"));
    // The stored sums signed by their kind, as the list signs each row.
    return db::Sql("select coalesce(sum(x.jine), 0) as jine, coalesce(sum(x.mingxi), 0) as mingxi,"
                   " min(x.first) as first, max(x.last) as last, coalesce(sum(x.shu), 0) as n"
                   " from (select ")
        + signedFigure("a.jine") + db::Sql(" as jine, ") + signedFigure("a.mingxi")
        + db::Sql(" as mingxi, a.shu, (select min(c.cwmxid) from hy_caiwumx c"
                  " where c.userid=a.userid and ")
        + kindOfRow
        + db::Sql(") as first, (select max(c.cwmxid) from hy_caiwumx c"
                  " where c.userid=a.userid and ")
        + kindOfRow
        + db::Sql(") as last from hy_caiwuhz a where a.userid=? and a.shu>0", { userid })
        + journalKind(lei) + db::Sql(") x");
}

namespace {

    JournalTotals totalsOf(const db::Recordset &rs)
    {
        if (rs.atEnd() || rs.isNull(u"first"))
            return {};
        return { rs.decimal(u"jine"), rs.decimal(u"mingxi"), rs.integer(u"first"),
                 rs.integer(u"last"), rs.integer(u"n") };
    }

    JournalTotals readTotals(db::Connection &conn, const db::Sql &select)
    {
        return totalsOf(conn.GetRecordset(select));
    }

    // What the count of the members that hold a filter's texts found (see othersTaken()).
    struct Holding
    {
        enum Held {
            Uncounted,
            ByNone,
            ByFew, // fewer than ManyMembers
            BySome, // at most half of the sample: heldBy
            ByMost, // totals
        };
        Held held = Uncounted;
        JournalTotals totals = {};
        std::optional<double> heldBy = {};
    };

    // The totals kept per kind (see journalKindTotalsSelect()) with the times of the account's
    // first and last operation (since, until), which its index of times finds by a seek each.
    db::Sql keptTotalsWithTimesSelect(qint64 userid, const QString &lei)
    {
        return db::Sql("select k.jine, k.mingxi, k.first, k.last, k.n,"
                       " (select min(c.shijian) from hy_caiwumx c where c.userid=?) as since,"
                       " (select max(c.shijian) from hy_caiwumx c where c.userid=?) as until"
                       " from (",
                       { userid, userid })
            + journalKindTotalsSelect(userid, lei) + db::Sql(") k");
    }

    // The totals of membersFirst()'s filter f when most of the account's members hold its texts:
    // the totals without the texts (base, read here unless given) less those of the members that
    // lack them, whose rows the index of members, stores and operators gives alone. Read member
    // by member, the holders' rows would be every row of the journal's. A member whose card or
    // name holds a text and the list's joined names agree: a member with journal rows is never
    // deleted. Without a span of their own, the holders' rows lie within base's. Texts no member
    // holds find nothing at once.
    //
    // Where fewer hold them, heldBy is the share of the sample that holds them.
    Holding othersTaken(db::Connection &conn, qint64 userid, const JournalFilter &f,
                        std::optional<JournalTotals> base, QList<db::Sql> &read)
    {
        read << membersHoldingAtMost(userid, f);
        const qint64 some = conn.GetRecordset(read.last()).integer(u"n");
        if (some == 0)
            return { Holding::ByNone };
        if (some < ManyMembers)
            return { Holding::ByFew };
        read << membersHoldingAmongSome(userid, f);
        const db::Recordset members = conn.GetRecordset(read.last());
        const qint64 held = members.integer(u"held");
        const qint64 sampled = members.integer(u"n");
        if (2 * held <= sampled)
            return { Holding::BySome, {}, double(held) / double(std::max<qint64>(sampled, 1)) };
        if (!base) {
            read << totalsSelect(conn.backend(), userid, withoutTexts(f), nullptr);
            base = readTotals(conn, read.last());
        }
        if (base->rows == 0)
            return { Holding::ByMost };
        read << journalTotalsSelect(
            userid, membersLacking(userid, f) + exactly(f) + checkedPeriod(conn.backend(), f));
        const JournalTotals others = readTotals(conn, read.last());
        if (others.rows == base->rows)
            return { Holding::ByMost };
        JournalTotals totals = *base;
        totals.jine -= others.jine;
        totals.mingxi -= others.mingxi;
        totals.rows -= others.rows;
        return { Holding::ByMost, totals };
    }

    // The route of the totals (see journalPage()): the filter's own, whose period is taken out
    // where the kept totals stand for it (keptStands); base, the totals without its texts where
    // they were read for it; holding, how many members the count of its texts' holders found.
    JournalTotalsRoute totalsRoute(const JournalFilter &f, bool keptStands,
                                   const JournalTotals *base, const Holding &holding)
    {
        if (!hasTexts(f))
            return keptStands ? JournalTotalsRoute::KindTotalsOverThePeriod : withoutTextsRoute(f);
        if (holding.held == Holding::ByNone)
            return JournalTotalsRoute::NoHolder;
        if (holding.held == Holding::ByMost)
            return JournalTotalsRoute::OthersTaken;
        // Texts checked on each row read walk the span without them whatever their own totals:
        // those are read after the first page, and may read many of the journal's rows where a
        // page reads few. An operation number of a store and an operator is summed from their
        // index alone first, and the page walks the span of its own rows: the service back end
        // fetches each row an index gives before it checks the number, and a number few rows
        // hold would have it fetch every row of the store and operator.
        if (checksRows(f, base))
            return numberAlone(f) && storeAndOperator(f.did, f.ygid)
                ? JournalTotalsRoute::NumberInStoreAndOperator
                : JournalTotalsRoute::RowsCheckedAfterPage;
        // So too a holder's or card number's text whose rows by the sample's share of its
        // holders are ManyRows or more, where the walk of the span without it reads a page
        // sooner than those rows are gathered (as for the dense span of pageRoute()): its
        // totals, member by member, come after the page.
        const double heldRows = holding.heldBy && base ? *holding.heldBy * double(base->rows) : 0;
        if (heldRows < double(ManyRows)
            || PageRows * double(walkedRows(f, *base)) / heldRows >= WalkedPerGathered * heldRows)
            return JournalTotalsRoute::TextRows;
        // The rows of a character of a name whose holders the service back end's set gives in
        // the order of their keys are looked up holder by holder in the index of members alone,
        // up to SetLookedUpRows: sooner than the whole journal read for a hash of them.
        const bool lookedUp = heldRows <= double(SetLookedUpRows)
            && search::inNameChars(membersTable(), QString::fromLatin1(db::NameCharsColumn), f.ming)
            && f.kahao.isEmpty();
        return lookedUp ? JournalTotalsRoute::HoldersLookedUpAfterPage
                        : JournalTotalsRoute::HoldersAsSetAfterPage;
    }

    // Whether the route leaves the list's own totals to be read after the page.
    bool totalsAfterPage(JournalTotalsRoute route)
    {
        return route == JournalTotalsRoute::RowsCheckedAfterPage
            || route == JournalTotalsRoute::HoldersLookedUpAfterPage
            || route == JournalTotalsRoute::HoldersAsSetAfterPage;
    }

    // The route of the first page, once the totals are in (see journalPage()).
    JournalPageRoute pageRoute(const JournalFilter &f, JournalTotalsRoute route,
                               const JournalTotals &totals, const JournalTotals *base)
    {
        // Totals read first that count no row leave the page nothing to look for: the texts'
        // members are not looked for again, however many hold them.
        if (!totalsAfterPage(route) && totals.rows == 0)
            return JournalPageRoute::Nothing;
        if (!hasTexts(f))
            return JournalPageRoute::WalkSpan;
        if (totalsAfterPage(route) || route == JournalTotalsRoute::NumberInStoreAndOperator)
            return JournalPageRoute::WalkSpanCheckingRows;
        // Where the texts' rows are many among the keys they span, a page is read sooner by
        // walking the span by the key and checking each row than by gathering all of the texts'
        // rows, joining their names and sorting them: the walk may read a few times as many rows
        // (each a seek of the key and of the row's member, no more), and it spares looking for
        // all of the members again.
        double span = double(totals.last - totals.first + 1);
        if (base && storeAndOperator(f.did, f.ygid))
            span = std::min(span, double(base->rows));
        const double walked = PageRows * span / std::max<double>(totals.rows, 1);
        return walked < WalkedPerGathered * double(totals.rows)
            ? JournalPageRoute::WalkSpanCheckingRows
            : JournalPageRoute::GatherTextRows;
    }

} // namespace

JournalTotals journalTotals(db::Connection &conn, qint64 userid, const db::Sql &condition)
{
    return readTotals(conn, journalTotalsSelect(userid, condition));
}

JournalTotals journalKindTotals(db::Connection &conn, qint64 userid, const QString &lei)
{
    return readTotals(conn, journalKindTotalsSelect(userid, lei));
}

db::Sql journalSpan(db::Backend backend, const JournalTotals &totals)
{
    // Keys start at 1: without rows the span holds none. The embedded back end, which keeps no
    // histograms, guesses a bound of a range to leave a quarter of the rows, and of two lower
    // bounds of the key starts from the one written first: from the span's, every later page
    // would read the list again from its first row. Told that the span's lower bound leaves half,
    // it starts each page after the last row read (the list's own bound, a quarter).
    if (backend == db::Backend::Sqlite)
        return db::Sql(" and likelihood(a.cwmxid>=?, 0.5) and a.cwmxid<=?",
                       { totals.first, totals.last });
    return db::Sql(" and a.cwmxid>=? and a.cwmxid<=?", { totals.first, totals.last });
}

JournalList journalPage(db::Connection &conn, qint64 userid, const JournalFilter &filter)
{
    const db::Backend backend = conn.backend();
    JournalList list;
    // A period of the whole journal (its days all, as the query dialog reads it) counts what
    // the totals kept per kind count: read in one statement with the times of the first and
    // last operation, they stand when the period takes both in.
    JournalFilter counted = filter;
    std::optional<JournalTotals> kept;
    if (filter.from.isValid() && filter.did == 0 && filter.ygid == 0) {
        list.totalsRead << keptTotalsWithTimesSelect(userid, filter.lei);
        const db::Recordset rs = conn.GetRecordset(list.totalsRead.last());
        if (rs.isNull(u"since")
            || (filter.from <= rs.dateTime(u"since") && filter.to > rs.dateTime(u"until"))) {
            counted.from = counted.to = {};
            kept = totalsOf(rs);
        }
    }
    // The totals without the texts: those kept, or a few rows of those kept per day.
    std::optional<JournalTotals> base;
    const auto readBase = [&] {
        if (kept) {
            base = kept;
            return;
        }
        list.totalsRead << totalsSelect(backend, userid, withoutTexts(counted), nullptr);
        base = readTotals(conn, list.totalsRead.last());
    };
    if (hasTexts(counted)
        && (!textsFindRows(counted)
            || (numberAlone(counted) && storeAndOperator(counted.did, counted.ygid))))
        readBase();
    Holding holding;
    // The totals without the texts, where they are wanted, are a few rows of those kept per day
    // or kind.
    if (membersFirst(counted, checksRows(counted, base ? &*base : nullptr)) && wholeDays(counted))
        holding = othersTaken(conn, userid, counted, base ? base : kept, list.totalsRead);
    // Texts found by their trigrams that a share of the sampled members hold are weighed by the
    // rows that share of the totals without them comes to, as a short text is: where those are
    // many, a page walked by the key comes sooner than all of their rows summed first (a tenth
    // of a million members, 200-1,100 ms before the page).
    if (!base && holding.held == Holding::BySome && holding.heldBy.value_or(0) > 0)
        readBase();
    const JournalTotals *without = base ? &*base : nullptr;

    list.route.totals = totalsRoute(counted, kept.has_value(), without, holding);
    switch (list.route.totals) {
    case JournalTotalsRoute::KindTotalsOverThePeriod:
        list.totals = *kept;
        break;
    case JournalTotalsRoute::NoHolder:
    case JournalTotalsRoute::OthersTaken:
        list.totals = holding.totals;
        break;
    case JournalTotalsRoute::RowsCheckedAfterPage:
    case JournalTotalsRoute::HoldersLookedUpAfterPage:
    case JournalTotalsRoute::HoldersAsSetAfterPage:
        list.totals = *base;
        list.totalsLeft = totalsSelect(
            backend, userid, counted, without,
            list.route.totals == JournalTotalsRoute::HoldersAsSetAfterPage ? Holders::Many
                                                                           : Holders::Few);
        break;
    default:
        list.totalsRead << totalsSelect(backend, userid, counted, without);
        list.totals = readTotals(conn, list.totalsRead.last());
    }

    list.route.page = pageRoute(filter, list.route.totals, list.totals, without);
    // Unless a text found its rows first, the page walks the span: by the account's keys (or
    // its kind's) alone, in a file of several accounts too.
    list.select = list.route.page == JournalPageRoute::GatherTextRows
        ? journalSelect(userid)
        : journalSelectByKeys(userid, filter.lei, filter.did, filter.ygid);
    if (list.route.page == JournalPageRoute::WalkSpanCheckingRows
        || list.route.page == JournalPageRoute::GatherTextRows)
        list.where = textConditions(userid, filter,
                                    list.route.page == JournalPageRoute::WalkSpanCheckingRows);
    list.where
        += exactly(filter) + checkedPeriod(backend, filter) + journalSpan(backend, list.totals);
    return list;
}

JournalList journalList(db::Connection &conn, qint64 userid, const JournalFilter &filter)
{
    JournalList list = journalPage(conn, userid, filter);
    journalListTotals(conn, list);
    return list;
}

const JournalTotals &journalListTotals(db::Connection &conn, JournalList &list)
{
    if (!list.totalsLeft.isEmpty()) {
        list.totalsRead << list.totalsLeft;
        list.totals = readTotals(conn, list.totalsLeft);
        list.totalsLeft = {};
    }
    return list.totals;
}

QString journalRouteName(const JournalRoute &route)
{
    const auto totals = [](JournalTotalsRoute r) {
        switch (r) {
        case JournalTotalsRoute::KindTotals:
            return "KindTotals";
        case JournalTotalsRoute::KindTotalsOverThePeriod:
            return "KindTotalsOverThePeriod";
        case JournalTotalsRoute::DayTotals:
            return "DayTotals";
        case JournalTotalsRoute::PeriodRows:
            return "PeriodRows";
        case JournalTotalsRoute::TextRows:
            return "TextRows";
        case JournalTotalsRoute::NoHolder:
            return "NoHolder";
        case JournalTotalsRoute::OthersTaken:
            return "OthersTaken";
        case JournalTotalsRoute::RowsCheckedAfterPage:
            return "RowsCheckedAfterPage";
        case JournalTotalsRoute::HoldersLookedUpAfterPage:
            return "HoldersLookedUpAfterPage";
        case JournalTotalsRoute::HoldersAsSetAfterPage:
            return "HoldersAsSetAfterPage";
        case JournalTotalsRoute::NumberInStoreAndOperator:
            return "NumberInStoreAndOperator";
        }
        return "?";
    };
    const auto page = [](JournalPageRoute r) {
        switch (r) {
        case JournalPageRoute::WalkSpan:
            return "WalkSpan";
        case JournalPageRoute::WalkSpanCheckingRows:
            return "WalkSpanCheckingRows";
        case JournalPageRoute::GatherTextRows:
            return "GatherTextRows";
        case JournalPageRoute::Nothing:
            return "Nothing";
        }
        return "?";
    };
    return QString::fromLatin1(totals(route.totals)) + u", "_s
        + QString::fromLatin1(page(route.page));
}

bool journalHasOperation(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    return !conn.GetRecordset(db::Sql("select cwmxid from hy_caiwumx where bianhao=? and userid=?",
                                      { bianhao, userid }))
                .atEnd();
}

QList<NamedKey> journalOperators(db::Connection &conn, qint64 userid)
{
    QList<NamedKey> result;
    for (db::Recordset rs = conn.GetRecordset(db::Sql(
             "select ygid, ming from hy_yuangong where userid=? order by ygid", { userid }));
         !rs.atEnd(); rs.next())
        result.append({ rs.integer(u"ygid"), rs.text(u"ming") });
    return result;
}

} // namespace tavelro::reports
