#include "timing.h"
#include "checkout.h"
#include "kinds.h"
#include "sale.h"
#include "topics.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/options.h"
#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/model.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"
#include "foundation/util/days.h"
#include "foundation/util/figures.h"
#include "goods/engine/stockposting.h"
#include "members/engine/cardtypes.h"
#include "members/engine/topics.h"

#include <variant>

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

using namespace members;

namespace {

    const QString kGroup = u"jsxiaofei"_s;

    // Where the goods of a timing may come from: the units it is counted in.
    db::Sql timedGoodsQuery(const db::Sql &condition)
    {
        return db::Sql("select spid,ming,bianma,danwei,jia from hy_shangpin where ") + condition
            + db::Sql(" and danwei in (?,?) order by spid",
                      { unitText(TimingUnit::Hour), unitText(TimingUnit::Day) });
    }

    QList<TimedGoods> readGoods(db::Connection &conn, const db::Sql &sql)
    {
        QList<TimedGoods> list;
        for (db::Recordset rs = conn.GetRecordset(sql); !rs.atEnd(); rs.next())
            list.append({ rs.integer(u"spid"), rs.text(u"ming"), rs.text(u"bianma"),
                          timingUnit(rs.text(u"danwei")).value_or(TimingUnit::Hour),
                          rs.decimal(u"jia") });
        return list;
    }

    // The figures of OK that the start and the settlement both check and store.
    struct CheckedTiming
    {
        CardType type;
        int count = 0;
        Decimal jia;
        Decimal jine;
    };

    // A field's figure into `value`, or why it may not be stored, naming the field. An empty
    // field is 0, as the dialog has always posted it; any other text that is no number is
    // refused, never read as 0.
    std::optional<QString> fieldFault(const QString &field, const QString &text, Decimal &value)
    {
        const Figure figure = readField(text, figures::Money);
        if (!figure.ok())
            return figureFaultText(field, figure.fault, figures::Money);
        if (figure.value.isNegative())
            return field + kTimingNegative;
        value = figure.value;
        return std::nullopt;
    }

    // The member locked, then the checks of OK in their order, with the goods and the employee
    // held against their deletion until the commit.
    std::variant<QString, CheckedTiming> lockAndCheck(db::Connection &conn, qint64 userid,
                                                     MemberPosting &posting,
                                                     const TimingRequest &request)
    {
        if (std::optional<QString> refusal = posting.lockMember(request, kSaleCardExpiredOrVoid))
            return *refusal;
        const db::Recordset &member = posting.member();
        const std::optional<CardType> type = loadCardType(conn, userid, member.integer(u"lid"));
        if (!type)
            return kNoMember;
        if (expiryPassed(*type, member.date(u"daoqi"), platform::today()))
            return kSaleCardExpiredOrVoid;
        if (request.spid == 0)
            return kTimingNoGoods;
        CheckedTiming checked { *type, timingCount(request.unit, request.from, request.to), {}, {} };
        if (checked.count <= 0)
            return kTimingBadSpan;
        if (auto fault = fieldFault(u"计时单价"_s, request.jia, checked.jia))
            return *fault;
        if (auto fault = fieldFault(u"计时金额"_s, request.jine, checked.jine))
            return *fault;
        if (!goods::holdGoods(conn, userid, request.spid)
            || !timedGoodsById(conn, userid, request.spid))
            return kTimingNotTimedGoods;
        if (request.jingshou == 0)
            return accounts::kEmployeeMissing;
        if (std::optional<QString> refusal
            = documents::holdJournalNames(conn, userid, request.jingshou, 0))
            return *refusal;
        return checked;
    }

    TimingResult refused(const QString &text)
    {
        TimingResult result;
        result.refusal = text;
        return result;
    }

} // namespace

QString unitText(TimingUnit unit)
{
    return unit == TimingUnit::Hour ? u"小时"_s : u"天"_s;
}

std::optional<TimingUnit> timingUnit(const QString &danwei)
{
    if (danwei == u"小时")
        return TimingUnit::Hour;
    if (danwei == u"天")
        return TimingUnit::Day;
    return std::nullopt;
}

int timingCount(TimingUnit unit, const QDateTime &from, const QDateTime &to)
{
    if (unit == TimingUnit::Day)
        return int(from.date().daysTo(to.date()));
    return int(from.secsTo(to) / 3600);
}

QDateTime storedStart(TimingUnit unit, const QDateTime &from)
{
    if (unit == TimingUnit::Day)
        return dayStart(from.date());
    const QTime t = from.time();
    return QDateTime(from.date(), QTime(t.hour(), t.minute(), t.second()));
}

QDateTime storedEnd(TimingUnit unit, const QDateTime &to)
{
    if (unit == TimingUnit::Day)
        return QDateTime(to.date(), QTime(23, 59, 59));
    return storedStart(unit, to);
}

Decimal timingAmount(Decimal price, int count)
{
    return price * Decimal::fromInt(count);
}

std::optional<Decimal> priceForAmount(Decimal amount, int count)
{
    if (count == 0)
        return std::nullopt;
    return Decimal::mulDiv(amount, Decimal::fromInt(1), Decimal::fromInt(count), 1);
}

QList<TimedGoods> timedGoods(db::Connection &conn, qint64 userid)
{
    return readGoods(conn, timedGoodsQuery(db::Sql("userid=?", { userid })));
}

QList<TimedGoods> findTimedGoods(db::Connection &conn, qint64 userid, const QString &text)
{
    if (text.isEmpty())
        return {};
    return readGoods(conn,
                     timedGoodsQuery(db::Sql("(ming=? or bianma=?) and userid=?",
                                             { text, text, userid })));
}

std::optional<TimedGoods> timedGoodsById(db::Connection &conn, qint64 userid, qint64 spid)
{
    const QList<TimedGoods> list
        = readGoods(conn, timedGoodsQuery(db::Sql("spid=? and userid=?", { spid, userid })));
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

TimingResult startTiming(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                         const TimingRequest &request)
{
    return db::runPosting(conn, [&]() -> TimingResult {
        MemberPosting posting(conn, userid);
        const auto checked = lockAndCheck(conn, userid, posting, request);
        if (const QString *refusal = std::get_if<QString>(&checked))
            return refused(*refusal);
        const CheckedTiming &timing = std::get<CheckedTiming>(checked);

        TimingResult result;
        result.bianhao = doc.claim(conn, userid);
        result.count = timing.count;
        result.amount = timing.jine;
        conn.Insert(u"hy_jishi"_s,
                    { { "userid", userid },
                      { "bianhao", result.bianhao },
                      { "ygid", request.jingshou },
                      { "hyid", request.hyid },
                      { "spid", request.spid },
                      { "shijian1", storedStart(request.unit, request.from) },
                      { "shijian2", storedEnd(request.unit, request.to) },
                      { "fangshi", unitText(request.unit) },
                      { "jia", QVariant::fromValue(timing.jia) },
                      { "jine", QVariant::fromValue(timing.jine) },
                      { "beizhu", request.beizhu },
                      { "jiesuan", 0 } });
        conn.announce(topics::Timings);
        posting.commit();
        return result;
    });
}

std::optional<StoredTiming> loadTiming(db::Connection &conn, qint64 userid,
                                       const QString &bianhao)
{
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select a.jsid,a.bianhao,a.ygid,a.hyid,a.spid,a.fangshi,a.shijian1,a.shijian2,"
                "a.jia,a.jine,a.beizhu,a.jiesuan,c.ming,c.bianma,c.jia as spjia from hy_jishi a"
                " left join hy_shangpin c on c.spid=a.spid and c.userid=a.userid"
                " where a.bianhao=? and a.userid=? order by a.jsid",
                { bianhao, userid })
        + db::Sql::byKey());
    if (rs.isEmpty())
        return std::nullopt;
    const std::optional<MemberCard> member = findMemberById(conn, userid, rs.integer(u"hyid"));
    if (!member)
        return std::nullopt;
    StoredTiming t;
    t.jsid = rs.integer(u"jsid");
    t.bianhao = rs.text(u"bianhao");
    t.member = *member;
    t.ygid = rs.integer(u"ygid");
    const TimingUnit unit = timingUnit(rs.text(u"fangshi")).value_or(TimingUnit::Hour);
    t.goods = { rs.integer(u"spid"), rs.text(u"ming"), rs.text(u"bianma"), unit,
                rs.decimal(u"spjia") };
    t.start = rs.dateTime(u"shijian1");
    t.end = rs.dateTime(u"shijian2");
    t.jia = rs.decimal(u"jia");
    t.jine = rs.decimal(u"jine");
    t.beizhu = rs.text(u"beizhu");
    t.operation = loadStoredOperation(conn, userid, bianhao);
    t.settled = rs.flag(u"jiesuan") || t.operation.has_value();
    return t;
}

TimingResult settleTiming(db::Connection &conn, qint64 userid, const QString &bianhao,
                          const SettleRequest &request, bool notify)
{
    return db::runPosting(conn, [&]() -> TimingResult {
        // The timing before the member, as its void takes them: a settlement and a void of the same
        // timing take turns on its row.
        db::Transaction transaction(conn);
        const db::Recordset stored = conn.GetRecordset(
            db::Sql("select jsid,hyid,fangshi,shijian1,shijian2,jiesuan from hy_jishi"
                    " where bianhao=? and userid=? order by jsid",
                    { bianhao, userid })
            + db::Sql::forUpdate());
        if (stored.isEmpty())
            return refused(kNoSuchTiming);
        const bool journaled = !conn.GetRecordset(db::Sql("select cwmxid from hy_caiwumx"
                                                          " where bianhao=? and userid=?",
                                                          { bianhao, userid }))
                                    .isEmpty();
        if (stored.flag(u"jiesuan") || journaled)
            return refused(kTimingSettled);
        if (request.hyid != stored.integer(u"hyid"))
            return refused(kNoMember);

        MemberPosting posting(conn, userid);
        const auto checked = lockAndCheck(conn, userid, posting, request);
        if (const QString *refusal = std::get_if<QString>(&checked))
            return refused(*refusal);
        const CheckedTiming &timing = std::get<CheckedTiming>(checked);
        const db::Recordset &member = posting.member();
        // A card that pays in money pays a timing from its balance; a counted card's balance is
        // uses, which a timing never takes.
        const bool debits = paysInMoney(timing.type);
        if (std::optional<QString> refusal = topUpRefusal(timing.type, request.topUp))
            return refused(*refusal);
        const Decimal topUp = request.topUp;
        if (debits && member.decimal(u"yufu") + topUp < timing.jine)
            return refused(kSaleBalanceChanged);
        const Decimal earned = Decimal::fromInt(pointsEarned(timing.type, timing.jine));
        const Decimal change = debits ? -timing.jine : Decimal();

        TimingResult result;
        result.bianhao = bianhao;
        result.count = timing.count;
        result.amount = timing.jine;
        if (!topUp.isZero())
            result.topUpBianhao = postTopUp(conn, userid, request, topUp);

        chargeCard(conn, userid, request,
                   { kinds::TimedSale, bianhao, request.jingshou, timing.jine, timing.jine, change,
                     earned },
                   topUp);
        const Decimal shu = timing.jia.isZero()
            ? Decimal()
            : Decimal::mulDiv(timing.jine, Decimal::fromInt(1), timing.jia, 0);
        conn.ExecuteSql(db::Sql("insert into hy_spxfmx"
                                " (userid, hyid, bianhao, spid, shu, jia, zhekou, jine, beizhu)"
                                " values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                { userid, request.hyid, bianhao, request.spid,
                                  QVariant::fromValue(shu), QVariant::fromValue(timing.jia),
                                  QVariant::fromValue(Decimal::fromInt(100)),
                                  QVariant::fromValue(timing.jine), request.beizhu }));
        if (conn.ExecuteSql(db::Sql("update hy_jishi set jiesuan=1 where jsid=? and jiesuan=0",
                                    { stored.integer(u"jsid") }))
            != 1)
            return refused(kTimingSettled);
        conn.announce(topics::Timings);

        result.earned = earned;
        result.points = member.decimal(u"jifen") + earned;
        if (!notify) {
            posting.commit();
            transaction.commit();
            return result;
        }
        JishiNotice n;
        n.phone = member.text(u"dianhua");
        n.bianhao = bianhao;
        n.hyid = request.hyid;
        n.holder = member.text(u"ming");
        n.byHour = timingUnit(stored.text(u"fangshi")) != TimingUnit::Day;
        n.start = stored.dateTime(u"shijian1");
        n.end = stored.dateTime(u"shijian2");
        n.amount = timing.jine.toPlainText();
        // A type without points earns none and tells no total.
        n.earned = earned.toPlainText();
        n.points = timing.type.jifen ? result.points.toPlainText() : u"0"_s;
        n.store = request.store;
        result.noticeError = posting.commit(n, result.notice);
        transaction.commit();
        return result;
    });
}

std::optional<QString> voidTiming(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    return db::runPosting(conn, [&]() -> std::optional<QString> {
        db::Transaction transaction(conn);
        if (!accounts::optionOn(conn, userid, kGroup, u"允许作废"_s))
            return kVoidNotAllowed;
        // Locked, so that two workstations voiding the timing at once take it back once: the second
        // finds it gone.
        const db::Recordset timing = conn.GetRecordset(
            db::Sql("select jsid from hy_jishi where bianhao=? and userid=? order by jsid",
                    { bianhao, userid })
            + db::Sql::forUpdate());
        if (timing.isEmpty())
            return kNoSuchTiming;
        // An open timing has no journal row: nothing goes back to the card.
        giveBackCharge(conn, userid, kinds::TimedSale, bianhao, paysInMoney);
        conn.ExecuteSql(db::Sql("delete from hy_spxfmx where bianhao=? and userid=?",
                                { bianhao, userid }));
        conn.ExecuteSql(db::Sql("delete from hy_jishi where bianhao=? and userid=?",
                                { bianhao, userid }));
        conn.announce(topics::Timings);
        transaction.commit();
        return std::nullopt;
    });
}

db::Sql timingListSelect(qint64 userid, bool period)
{
    // A period alone is a stretch of keys in each stretch of the flag, which the index of the
    // order holds apart: read by the keys alone, the open timings of a year were sought among
    // all of its settled ones. The embedded back end takes the flag for one value over the
    // account (its analysis reads the first thousand timings of that index, all open) and
    // would never choose the index unless told.
    const db::Sql readBy = period
        ? db::Sql::indexedBy(db::indexOver(*db::findTable(db::Database::Yqb, u"hy_jishi"),
                                           { "userid", "jiesuan", "jsid desc", "spid", "hyid" }))
        : db::Sql();
    // The service back end looks up the names of the page's own timings alone, in the columns,
    // once the timings are sorted and cut to the page: through the joins it looked up the
    // member, goods and employee of every timing it gathered before sorting them (a month's
    // tens of thousands). Its planner drops a join that no condition names.
    const auto name = [](const QString &joined, const QString &table, const QString &key) {
        const db::Sql k = db::Sql::identifier(key);
        return db::Sql::perBackend(db::Sql::identifier(joined + u".ming"_s),
                                   db::Sql("(select n.ming from ") + db::Sql::identifier(table)
                                       + db::Sql(" n where n.") + k + db::Sql("=a.") + k
                                       + db::Sql(" and n.userid=a.userid)"));
    };
    // Outer joins: a timing stays listed, to be settled or voided, whatever name it has lost.
    return db::Sql("select a.jsid,a.bianhao,") + name(u"d"_s, u"hy_yuangong"_s, u"ygid"_s)
        + db::Sql(" as jingshou,") + name(u"b"_s, u"hy_hy"_s, u"hyid"_s) + db::Sql(" as hy,")
        + name(u"c"_s, u"hy_shangpin"_s, u"spid"_s)
        + db::Sql(" as sp,a.fangshi,a.shijian1,a.shijian2,a.jia,a.jine,a.beizhu,a.jiesuan"
                  " from hy_jishi a")
        + readBy
        + db::Sql(" left join hy_hy b on b.hyid=a.hyid and b.userid=a.userid"
                  " left join hy_shangpin c on c.spid=a.spid and c.userid=a.userid"
                  " left join hy_yuangong d on d.ygid=a.ygid and d.userid=a.userid"
                  " where a.userid=?",
                  { userid });
}

db::Sql timingListSelectFor(qint64 userid, const db::Sql &condition)
{
    const bool period = narrowedByPeriod(condition);
    if (period || !search::testsJoinedKeyAlone(condition))
        return timingListSelect(userid, period);
    // The timings are tested on the entries of the index of the order, which holds the member,
    // and each one that passes is read by its key: read as the walk passed it, every timing
    // before the first member's was read from the table (a card part of a tenth of a million
    // members, whose timings lay behind four hundred thousand others). Limited, the timing's
    // row is looked up for each key rather than joined, which the planner did by sorting every
    // timing by key.
    return db::Sql::perBackend(
        timingListSelect(userid),
        db::Sql("select a.jsid,r.bianhao,(select n.ming from hy_yuangong n where n.ygid=r.ygid"
                " and n.userid=a.userid) as jingshou,(select n.ming from hy_hy n where"
                " n.hyid=a.hyid and n.userid=a.userid) as hy,(select n.ming from hy_shangpin n"
                " where n.spid=a.spid and n.userid=a.userid) as sp,r.fangshi,r.shijian1,"
                "r.shijian2,r.jia,r.jine,r.beizhu,a.jiesuan from hy_jishi a cross join lateral"
                " (select x.bianhao,x.ygid,x.fangshi,x.shijian1,x.shijian2,x.jia,x.jine,x.beizhu"
                " from hy_jishi x where x.userid=a.userid and x.jsid=a.jsid limit 1) r"
                " left join hy_hy b on b.hyid=a.hyid and b.userid=a.userid"
                " left join hy_shangpin c on c.spid=a.spid and c.userid=a.userid"
                " left join hy_yuangong d on d.ygid=r.ygid and d.userid=a.userid"
                " where a.userid=?",
                { userid }));
}

QString timingListKey()
{
    return u"a.jsid"_s;
}

db::Order timingListOrder()
{
    // Open and settled timings each read as a stretch of their own, newest first, from the index
    // of the order: a page never sorts the account's timings, whatever narrows the list.
    return { { u"a.jiesuan"_s, false, { 0, 1 } }, { timingListKey(), true } };
}

namespace {

    // What every period below carries, and a search read as one, for narrowedByPeriod().
    constexpr QLatin1StringView PeriodMark("timing period");

    // The embedded back end's first and last key of the days from `day` to before `past`, read
    // by the statement they are in.
    db::Sql firstKeyOfDays(qint64 userid, const QDate &day, const QDate &past)
    {
        return db::Sql("(select min(jsid1) from hy_jishirq where userid=? and riqi>=? and riqi<?)",
                       { userid, day, past });
    }

    db::Sql lastKeyOfDays(qint64 userid, const QDate &day, const QDate &past)
    {
        return db::Sql("(select max(jsid2) from hy_jishirq where userid=? and riqi>=? and riqi<?)",
                       { userid, day, past });
    }

    // The keys of the timings that start from `first` to before `end`, as the days' kept first
    // and last keys enclose them, beside the period's own times that decide. Read by a few rows
    // a day in the statement itself, afresh for each page: a period's timings are as a rule a
    // stretch of keys (they are started in the order of their times), so the list's first page
    // is the first of that stretch in the list's own order, where by the times alone the back
    // ends would gather and sort all of the period's timings for it. A day without timings
    // leaves no keys, and a period of such days finds nothing at once.
    db::Sql startingWithin(qint64 userid, const QDateTime &first, const QDateTime &end,
                           const db::Sql &times)
    {
        const QDate day = first.date();
        const QDate past = end.date();
        // The service back end reads the bounds by functions whose results its planner weighs
        // (see timingDaysStatements()): from subqueries it took any period for a two hundredth
        // of the timings, and walked a year's keys testing each timing's member for a search
        // that a member's own timings answer.
        const db::Sql lower = db::Sql::perBackend(
            db::Sql("a.jsid>=") + firstKeyOfDays(userid, day, past),
            db::Sql("a.jsid>=hy_jishirq_first(?,?,?)", { userid, day, past }));
        const db::Sql upper = db::Sql("a.jsid<=") + lastKeyOfDays(userid, day, past);
        // The embedded back end guesses a bound of a range to leave a quarter of the rows, and
        // of two upper bounds of the key starts from the one written first: from the span's,
        // every later page would read the period again from its newest timing. Told that the
        // span's upper bound leaves half, it starts each page at the last timing read.
        return times + db::Sql(" and ") + lower + db::Sql(" and ")
            + db::Sql::perBackend(db::Sql("likelihood(") + upper + db::Sql(", 0.5)"),
                                  db::Sql("a.jsid<=hy_jishirq_last(?,?,?)", { userid, day, past }))
            + db::Sql::mark(PeriodMark);
    }

} // namespace

db::Sql timingsWithin(qint64 userid, const QDate &from, const QDate &to)
{
    // Compared as the stored times, so that the period holds what it always held. A timing
    // ends after it starts (its count is positive), so one that ends by the end of `to` starts
    // before it too: its start is among the days from `from` to `to`.
    const QDateTime first = dayStart(from);
    const QDateTime end = dayStart(to.addDays(1));
    return startingWithin(
        userid, first, end,
        db::Sql(" and a.shijian1>=? and a.shijian1<? and a.shijian2<?", { first, end, end }));
}

TimingKeys timingKeysWithin(qint64 userid, const QDate &from, const QDate &to)
{
    return { firstKeyOfDays(userid, from, to.addDays(1)),
             lastKeyOfDays(userid, from, to.addDays(1)) };
}

TimingKeys timingKeysOfAccount(qint64 userid)
{
    return { db::Sql("(select min(jsid1) from hy_jishirq where userid=?)", { userid }),
             db::Sql("(select max(jsid2) from hy_jishirq where userid=?)", { userid }) };
}

bool narrowedByPeriod(const db::Sql &condition)
{
    // Every period says so, asked alone or as a search's time range.
    return condition.isMarked(PeriodMark);
}

db::Sql readInOrder()
{
    return db::Sql::mark(PeriodMark);
}

db::Sql timingsOfMonth(qint64 userid, int year, int month)
{
    const QDate day(year, month, 1);
    const QDateTime first = dayStart(day);
    const QDateTime end = dayStart(day.addMonths(1));
    return startingWithin(userid, first, end,
                          db::Sql(" and a.shijian1>=? and a.shijian1<?", { first, end }));
}

} // namespace tavelro::cashdesk
