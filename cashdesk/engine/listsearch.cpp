#include "listsearch.h"
#include "timing.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/searchcatalog.h"

#include <limits>

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::cashdesk {

namespace {

    // How a search is read, by what its indexes find (see byCounts()). A period (or an
    // account) of fewer keys than WalkedAlways is walked whatever the search: the walk costs
    // about what counting there would. A text of at least ManyFound members or goods is held
    // by timings all over the list. One held by Dense of the HeadKeys newest timings of the
    // period fills the first page within a short walk. Else its timings of the period are
    // gathered by its index, unless there are GatheredBelow or more: the walk then costs less
    // than gathering them.
    constexpr qint64 WalkedAlways = 20000;
    constexpr int ManyFound = 5000;
    constexpr qint64 HeadKeys = 20000;
    constexpr int Dense = 200;
    constexpr int GatheredBelow = 50000;
    // An entry of an index tested costs about a fourth of a timing read and tested on a walk.
    constexpr qint64 IndexOverWalk = 4;
    // How many of the newest timings that hold a text the settled timings' walk looks up by
    // their keys (see amongNewestHolders()): a page's worth twice over.
    constexpr int NewestHolders = 1000;

    // What the search's own index finds: the members or goods whose texts hold it (nothing for
    // the timings' own numbers), and the keys (one column) of the timings between two keys.
    struct Found
    {
        Sql candidates = {};
        std::function<Sql(const Sql &first, const Sql &last)> keys = {};
        // Found in what a timing keeps from its start (its number): a text that no timing
        // holds now can be held only by a timing started since.
        bool kept = false;
        // Where the keys are read by testing each entry of an index of all of the account's
        // timings: the test on a timing `t`.
        Sql tested = {};
        // Where the keys are read from an index that hands them newest first (the numbers'
        // full-text table): the select of all of them, by rowid.
        Sql newestFirst = {};
        // Where the candidates are members or goods: the test on a timing `t` of the text within
        // its own member's or goods' row, and the condition on a timing `a` that its member or
        // goods is among the candidates.
        Sql heldBy = {};
        Sql amongCandidates = {};
    };

    // Up to `enough` rows of the statement.
    qint64 counted(db::Connection &conn, const Sql &select, int enough)
    {
        return conn.GetRecordset(Sql::countUpTo(select, enough)).integer(u"n");
    }

    // A text many timings hold, but few of the newest: the walk of the settled timings passes
    // all of those newer than its first page (a year's part of the numbers: the half of the
    // timings after that year, each read from the table for its number) before the page
    // fills. The newest NewestHolders that hold it, read newest first from their index, are
    // looked up by their keys on the entries of the index of the order; older entries, from
    // the last of those on, are read and tested as before. The open timings are few and walked
    // as they are. Both bounds are read by the statement, so a timing started since is found.
    Sql amongNewestHolders(const Sql &newestFirst)
    {
        const Sql last = Sql("coalesce((") + newestFirst
            + Sql(" order by rowid desc limit 1 offset ?),0)", { NewestHolders - 1 });
        return Sql(" and (a.jiesuan=0 or +a.jsid in (") + newestFirst + Sql(" and rowid>=") + last
            + Sql(") or +a.jsid<") + last + Sql(")");
    }

    // A search on the embedded back end, beside a period or alone, read by what its index
    // finds. Beside a period it is read through the index of the list's order within the
    // period's keys (narrowedByPeriod()); alone, in the list's own order over all of the
    // account's timings. A text common among those timings is tested on each as the order
    // reaches it, and fills the first page within a short walk; a rarer one reads just the keys
    // its index finds between the bounds, in the list's order, so a text that none of the
    // timings hold never walks them, and a number part every number holds is never gathered
    // for a page.
    std::optional<Sql> byCounts(const search::Input &in, const Sql &test,
                                const std::function<Found(const search::Input &)> &found)
    {
        if (!in.conn || in.conn->backend() != db::Backend::Sqlite)
            return std::nullopt;
        const Sql walked
            = test + (in.byTime ? timingsWithin(in.userid, in.from, in.to) : readInOrder());
        db::Connection &conn = *in.conn;
        // Alone, the bounds hold every key: the days' kept keys leave out a timing that has no
        // start, which the list shows all the same. Those keys still count the newest timings.
        const TimingKeys keys = in.byTime
            ? timingKeysWithin(in.userid, in.from, in.to)
            : TimingKeys { Sql("?", { std::numeric_limits<qint64>::min() }),
                           Sql("?", { std::numeric_limits<qint64>::max() }) };
        const TimingKeys span = in.byTime ? keys : timingKeysOfAccount(in.userid);
        const db::Recordset read = conn.GetRecordset(Sql("select ") + span.first + Sql(" as lo,")
                                                     + span.last + Sql(" as hi"));
        const qint64 lo = read.integer(u"lo");
        const qint64 hi = read.integer(u"hi");
        if (read.isNull(u"lo") || hi - lo < WalkedAlways)
            return walked;
        const Found f = found(in);
        if (!f.keys)
            return walked;
        // Whether Dense of the newest keys within the bounds pass the test on a timing `t`.
        const auto heldByNewest = [&](const Sql &test) {
            const Sql newest("select 1 from hy_jishi t not indexed where t.userid=? and t.jsid>=?"
                             " and t.jsid<=? and ",
                             { in.userid, std::max(lo, hi - HeadKeys), hi });
            return counted(conn, newest + test, Dense) >= Dense;
        };
        // Held by many members or goods, it fills the page within a short walk unless the newest
        // timings lack it. Then the walk passes many timings: each is looked up among the
        // candidates, gathered once, where its member's or goods' row was read and tested (a
        // card part of a tenth of a million members, whose timings lay behind four hundred
        // thousand others).
        if (!f.candidates.isEmpty() && counted(conn, f.candidates, ManyFound) >= ManyFound) {
            if (f.heldBy.isEmpty() || heldByNewest(f.heldBy))
                return walked;
            return f.amongCandidates + walked;
        }
        // Tested on every entry of the account's index: a period of a fraction of the account's
        // keys is walked for less, and a text held by Dense of the newest keys fills the page
        // within a short walk, both known without reading that index. Alone, the bounds read
        // above are the account's.
        if (!f.tested.isEmpty()) {
            if (in.byTime) {
                const TimingKeys all = timingKeysOfAccount(in.userid);
                const db::Recordset account = conn.GetRecordset(
                    Sql("select ") + all.first + Sql(" as lo,") + all.last + Sql(" as hi"));
                if ((hi - lo) * IndexOverWalk < account.integer(u"hi") - account.integer(u"lo"))
                    return walked;
            }
            if (heldByNewest(f.tested))
                return walked;
        }
        // Its timings within the bounds, and of them the newest keys', counted in one reading:
        // all of them are counted where there are fewer than GatheredBelow.
        const Sql first = in.byTime ? Sql("?", { lo }) : keys.first;
        const Sql last = in.byTime ? Sql("?", { hi }) : keys.last;
        const db::Recordset held = conn.GetRecordset(
            Sql("with c(k) as (") + f.keys(first, last)
            + Sql(" limit ?) select count(*) as n,coalesce(sum(k>=?),0) as head,"
                  "(select max(jsid) from hy_jishi) as newest from c",
                  { GatheredBelow, std::max(lo, hi - HeadKeys) }));
        if (held.integer(u"head") >= Dense)
            return walked;
        if (held.integer(u"n") >= GatheredBelow)
            return f.newestFirst.isEmpty() ? walked : amongNewestHolders(f.newestFirst) + walked;
        // Nothing holds it: each page reads just the timings started since, where gathering
        // again would read the whole index of the numbers for every statement of the page.
        if (f.kept && held.integer(u"n") == 0)
            return Sql(" and a.jsid>?", { held.integer(u"newest") }) + walked;
        // The keys read afresh for each page, as the period's are.
        return Sql(" and a.jsid in (") + f.keys(keys.first, keys.last) + Sql(")") + walked;
    }

    const db::Table &timingsTable()
    {
        return *db::findTable(db::Database::Yqb, u"hy_jishi"_s);
    }

    // The account, where the set of the characters and pairs of the numbers of `t` holds the
    // text; else no row.
    Sql numbersHoldingAccount(const db::Table &t, const search::Input &in)
    {
        return Sql("select userid from ") + Sql::identifier(db::numberGramsTableName(t))
            + Sql(" where userid=? and gram=lower(?)", { in.userid, in.value });
    }

    // One or two characters hold no trigram for a full-text table to find (see
    // shortTextHolders()).
    bool noTrigram(const search::Input &in)
    {
        return in.value.toUcs4().size() < 3;
    }

    // The timings whose numbers the numbers' full-text table finds, read there between the
    // keys: a part every number holds costs no more than the keys' share. One or two
    // characters, which hold no trigram, are tested on each entry of the index of the numbers,
    // which holds the keys too: a tenth of the time of a walk that reads each timing's row.
    // Only where the set of the numbers' characters and pairs holds them: else the account is
    // none, the index is sought for no entry, and no timing is tested before.
    Found numbersFound(const search::Input &in)
    {
        if (noTrigram(in)) {
            const Sql index
                = Sql::indexedBy(db::indexOver(timingsTable(), { "userid", "bianhao" }));
            const Sql tested = Sql::contains(Sql("t.bianhao"), in.value);
            const Sql held = numbersHoldingAccount(timingsTable(), in);
            const bool none = in.conn->GetRecordset(held).atEnd();
            return { .keys =
                         [=](const Sql &first, const Sql &last) {
                             return Sql("select t.jsid as k from hy_jishi t") + index
                                 + Sql(" where t.userid=(") + held + Sql(") and ") + tested
                                 + Sql(" and t.jsid>=") + first + Sql(" and t.jsid<=") + last;
                         },
                     .kept = true,
                     .tested = none ? Sql() : tested };
        }
        const Sql::TrigramIndex index = search::trigramIndex(timingsTable(), in.userid);
        return { .keys =
                     [=, text = in.value](const Sql &first, const Sql &last) {
                         return Sql::trigramKeys(index, { u"bianhao"_s }, text, first, last);
                     },
                 .kept = true,
                 .newestFirst = Sql::trigramKeys(index, { u"bianhao"_s }, in.value) };
    }

    // The rows of `t` that may hold one or two characters in the columns: those whose
    // characters and pairs hold them, and, where the set of the characters and pairs of the
    // table's numbers holds them too, those whose numbers do, tested on each row. Nothing where
    // a column is in neither, or where the set holds them when the question is asked: a text
    // that numbers hold, such as a digit or two, is held by many rows. The set is asked again
    // by the statement, so that a number given the text since is found.
    std::optional<Sql> shortTextHolders(const db::Table &t, const QStringList &columns,
                                        const search::Input &in)
    {
        Sql places, numbers;
        for (const QString &column : columns) {
            if (t.isShortSearchedEmbedded(column)) {
                for (qsizetype n = 0; n < qsizetype(t.shortSearched.size()); ++n) {
                    if (column == QLatin1StringView(t.shortSearched[n]))
                        places += places.isEmpty() ? Sql("?", { n }) : Sql(",?", { n });
                }
            } else if (t.isShortSearched(column)) {
                if (!numbers.isEmpty())
                    numbers += Sql(" or ");
                numbers += Sql::contains(Sql::identifier(u"r."_s + column), in.value);
            } else {
                return std::nullopt;
            }
        }
        const Sql held = numbersHoldingAccount(t, in);
        if (!numbers.isEmpty() && !in.conn->GetRecordset(held).atEnd())
            return std::nullopt;
        const Sql key = Sql::identifier(QString::fromLatin1(t.key));
        Sql holders = Sql("select ") + key + Sql(" from ")
            + Sql::identifier(db::shortGramsTableName(t))
            + Sql(" where userid=? and col in (", { in.userid }) + places
            + Sql(") and gram=lower(?)", { in.value });
        // The account where the set holds the text, else none: a seek of no rows, where an
        // exists() beside the account was tested on each of its rows.
        if (!numbers.isEmpty())
            holders += Sql(" union all select r.") + key + Sql(" from ")
                + Sql::identifier(QString::fromLatin1(t.name)) + Sql(" r where r.userid=(") + held
                + Sql(") and (") + numbers + Sql(")");
        return holders;
    }

    // The timings of the members (or goods) that hold the text, through the timings' index of
    // `via`, which holds their keys: named, as the analysis takes the goods for one over the
    // account. Those that the full-text table of `table` finds, or for one or two characters
    // the index of characters and pairs of its texts and the set of those of its numbers.
    std::function<Found(const search::Input &)> timingsOf(const char *via, const QString &table,
                                                          const QStringList &columns)
    {
        return [=](const search::Input &in) -> Found {
            const db::Table &t = *db::findTable(db::Database::Yqb, table);
            const std::optional<Sql> shortHolders
                = noTrigram(in) ? shortTextHolders(t, columns, in) : std::nullopt;
            if (noTrigram(in) && !shortHolders)
                return {};
            const Sql candidates = shortHolders
                ? *shortHolders
                : Sql::trigramKeys(search::trigramIndex(t, in.userid), columns, in.value);
            const Sql index = Sql::indexedBy(db::indexOver(timingsTable(), { "userid", via }));
            const Sql column = Sql::identifier(u"t."_s + QString::fromLatin1(via));
            QStringList held;
            for (const QString &c : columns)
                held << u"h."_s + c;
            const Sql heldBy = Sql("exists(select 1 from ") + Sql::identifier(table)
                + Sql(" h where h.") + Sql::identifier(QString::fromLatin1(t.key)) + Sql("=")
                + column + Sql(" and h.userid=t.userid and ") + Sql::containsAny(held, in.value)
                + Sql(")");
            return Found { .candidates = candidates,
                           .keys =
                               [=, userid = in.userid](const Sql &first, const Sql &last) {
                                   return Sql("select t.jsid as k from hy_jishi t") + index
                                       + Sql(" where t.userid=? and ", { userid }) + column
                                       + Sql(" in (") + candidates + Sql(") and t.jsid>=") + first
                                       + Sql(" and t.jsid<=") + last;
                               },
                           .heldBy = heldBy,
                           .amongCandidates = Sql(" and ")
                               + Sql::identifier(u"a."_s + QString::fromLatin1(via)) + Sql(" in (")
                               + candidates + Sql(")") };
        };
    }

    // The timings of the unit chosen, by the embedded back end's index of the units.
    Found unitFound(const search::Input &in)
    {
        const Sql index = Sql::indexedBy(db::indexOver(timingsTable(), { "userid", "fangshi" }));
        return { .keys
                 = [=, userid = in.userid, unit = in.category](const Sql &first, const Sql &last) {
                       return Sql("select t.jsid as k from hy_jishi t") + index
                           + Sql(" where t.userid=? and t.fangshi=? and t.jsid>=", { userid, unit })
                           + first + Sql(" and t.jsid<=") + last;
                   } };
    }

    // The condition, read beside a period and alone as byCounts() reads it.
    void readWithinPeriod(search::Condition &c,
                          const std::function<Found(const search::Input &)> &found)
    {
        c.withinTime = [test = c.where, found](const search::Input &in) {
            return byCounts(in, test(in), found);
        };
        c.alone = c.withinTime;
    }

    // The containing() condition, read beside a period and alone as byCounts() reads it.
    search::Condition
    containingWithinPeriod(const QString &name, const QString &alias, const QStringList &columns,
                           const std::function<Found(const search::Input &)> &found)
    {
        QStringList aliased;
        for (const QString &column : columns)
            aliased << alias + u'.' + column;
        search::Condition c = search::containing(name, aliased);
        readWithinPeriod(c, found);
        return c;
    }

    // On the list's connection to the service back end a text is first looked for in an
    // account's first timings, or members, and counted by its index: one held by a fiftieth of
    // the sample, or by as many rows as the index counts to, is tested with a like on each
    // timing as the list reads its order (a walk of a few thousand timings to the first page);
    // one held more seldom finds its rows first, one or two characters by the index of their
    // characters and pairs, a member's longer text by its candidates, and their timings are
    // sorted. Tested on each timing read, the characters and pairs of a number or of a
    // member's texts were worked out afresh for every timing; gathered, a text that a tenth of
    // the members hold had all of their timings read and sorted.
    constexpr int Sampled = 2000;
    constexpr int OftenInSample = Sampled / 50;
    constexpr int ManyByIndex = 5000;

} // namespace

void registerListSearch()
{
    using namespace search;
    Condition staff = equalTo(u"按照经手人查找"_s, u"d.ming"_s);
    staff.where = [byName = staff.where](const Input &in) {
        if (!in.conn || in.conn->backend() != db::Backend::Postgres)
            return byName(in);
        // On the list's connection to the service back end the name is read as its employee's
        // key (a name is the account's one employee's), whose share of the timings the planner
        // knows: through the name it took any employee for one of a few hundred, and beside a
        // month gathered and sorted the month's tens of thousands of timings where one
        // employee's fill the page at once.
        const db::Recordset employee = in.conn->GetRecordset(Sql(
            "select ygid from hy_yuangong where userid=? and ming=?", { in.userid, in.category }));
        return employee.atEnd() ? byName(in)
                                : Sql(" and a.ygid=?", { employee.integer(u"ygid") });
    };
    staff.namesQuery = [](qint64 userid) {
        return Sql("select ming from hy_yuangong where userid=? order by ygid asc", { userid });
    };
    Condition unit = equalTo(u"按照计时方式查找"_s, u"a.fangshi"_s);
    unit.names = QStringList { u"小时"_s, u"天"_s };
    // Alone, the unit is tested on each timing in the list's order: by the embedded index of
    // the units the planner gathered and sorted every timing of a unit most of them have.
    unit.where = [](const Input &in) {
        return Sql(" and ")
            + Sql::perBackend(Sql("+a.fangshi=?", { in.category }),
                              Sql("a.fangshi=?", { in.category }));
    };
    readWithinPeriod(unit, unitFound);
    // Planned without parallel workers, as a short text's lookup is: the list's statement of the
    // other flag's stretch holds no timing, which the service back end's planner knows only as
    // it runs it, and for the settled timings it sent workers after the account's timings, whose
    // start cost more than the page.
    const auto settled = [](const QString &name, bool done) {
        const Sql flag
            = Sql::withoutWorkers() + (done ? Sql(" and a.jiesuan=1") : Sql(" and a.jiesuan=0"));
        return Condition { .name = name, .field = Field::None, .where = [flag](const Input &) {
                              return flag;
                          } };
    };
    Condition number
        = containingWithinPeriod(u"按照单据编号查找"_s, u"a"_s, { u"bianhao"_s }, numbersFound);
    number.where = [plain = number.where](const Input &in) {
        if (in.value.toUcs4().size() >= 3)
            return plain(in);
        // One or two characters hold no trigram: the service back end's trigram index of the
        // numbers would hand every timing to the test, which its planner takes for a few. The
        // number as an expression keeps the planner to the list's order, or to the period's
        // keys, where the text is common enough to be tested on each timing read.
        return Sql(" and ")
            + Sql::perBackend(Sql::contains(Sql("a.bianhao"), in.value),
                              Sql::contains(Sql("(a.bianhao||'')"), in.value));
    };
    const QStringList members { u"ming"_s, u"bianhao"_s, u"dianhua"_s, u"pinyin"_s };
    const QStringList goods { u"bianma"_s, u"ming"_s, u"pinyin"_s };
    registerKind(
        { .title = u"计时消费查询"_s,
          .conditions = {
              number,
              staff,
              containingWithinPeriod(u"按照会员查找"_s, u"b"_s, members,
                                     timingsOf("hyid", u"hy_hy"_s, members)),
              containingWithinPeriod(u"按照商品查找"_s, u"c"_s, goods,
                                     timingsOf("spid", u"hy_shangpin"_s, goods)),
              unit,
              settled(u"显示正在计时消费"_s, false),
              settled(u"显示已结算消费"_s, true),
          },
          // A timing lies in the range when it started on or after the first day and ended by
          // the end of the last.
          .timeRange = timingsWithin,
          // A member's or goods' few timings are found by their key among the timings.
          .indexed = { { .alias = u"a"_s,
                         .table = u"hy_jishi"_s,
                         .ownOrderOnService = true,
                         .orderSample = Sampled,
                         .newestFirst = true,
                         .oftenInSample = OftenInSample,
                         .manyByIndex = ManyByIndex },
                       { .alias = u"b"_s,
                         .table = u"hy_hy"_s,
                         .via = u"a.hyid"_s,
                         .orderSample = Sampled,
                         .oftenInSample = OftenInSample,
                         .manyByIndex = ManyByIndex },
                       { .alias = u"c"_s,
                         .table = u"hy_shangpin"_s,
                         .via = u"a.spid"_s,
                         .orderSample = Sampled,
                         .oftenInSample = OftenInSample,
                         .sampleAlone = true } } });
}

} // namespace tavelro::cashdesk
