// How the everyday reads and postings grow with the size of a shop: a shop of N members (10,000
// unless told), as many journal rows, stock movements and timings, and N/10 goods kept in stock in
// two stores, made set-wise. Then, through the engine's own functions, the median of a few rounds
// of: the expired cards (the member list's statement narrowed by their condition, its first page
// read, as 过期提醒 lists them), the expiring and birthday reminders (the count their dialog
// shows, then the same list as 查看 opens it); the member list window opened offscreen with both
// reminders set, until its first page and both reminder dialogs are up; a search of the member
// list by phone, a rare name, card number, three, two and one characters of a name, identity
// number and address (first page); one recharge posting (median of 50); the stock view over all
// stores and over one category (first page and the totals); the movements of one goods in all
// stores (first page); the checkout's goods and the timed goods found by code; the timing list
// (计时消费) on all times and on a month, and searched by document number, member and goods (first
// page); and 显示全部 then scrolling to the end: the member list's statement over all members
// loaded into a grid and brought in a page at a time as the view asks at its end, with the growth
// of the process's peak memory it costs. On the embedded back end and, when TAVELRO_TEST_PG names
// a server, on PostgreSQL. Prints one line per measurement with the back end and N. Windows need
// no display (offscreen unless QT_QPA_PLATFORM says otherwise).
//
// With "plans" last, it prints the plans of the list windows' first pages and of a page after
// the middle of each list instead, and of the first pages of the searches and the timing list's
// month, and of the goods found by code; with "all" last, those plans and then the times. With
// "plans accounts", the database holds beside the shop 100 small accounts of 100 members each,
// made as the shop is, and it prints each list's plans and the median time of its first page for
// the shop and for a small account. With "members" last, the member list's search as its dialog
// asks it, by the shape of each value (memberquestions.h), instead.
//
//     build/bin/bench_scale [members [rounds [embedded|postgres|both [plans [accounts]|all]]]]

#include "bench/measure.h"
#include "bench/plans.h"
#include "bench/scale/memberquestions.h"
#include "bench/scale/scaleshop.h"
#include "tests/support/testservice.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/listsearch.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/timing.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/db/transaction.h"
#include "foundation/ui/grid.h"
#include "goods/engine/goodslist.h"
#include "goods/engine/orderlines.h"
#include "goods/engine/stockqueries.h"
#include "members/engine/listsearch.h"
#include "members/engine/memberlist.h"
#include "members/engine/reminders.h"
#include "reports/engine/journal.h"

#include "foundation/ui/grid.h"
#include "members/windows/hytixingdlg.h"
#include "members/windows/hyxinxiview.h"
#include "shell/tavelroapp.h"
#include "tests/support/seams.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <functional>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::NameChars;
using tavelro::bench::median;
using tavelro::bench::processorMs;
using tavelro::bench::timed;

namespace {

// What a list window reads before it shows its first page.
constexpr int PageRows = ui::Grid::PageRows;
constexpr int Postings = 50;
const members::ReminderSetting Within7 { members::kTixingQian, 7 };
const members::ReminderSetting Within30 { members::kTixingQian, 30 };
const QString kMembersTitle = u"会员信息查询"_s;
const QString kTimingsTitle = u"计时消费查询"_s;

QString nameEnd(int i)
{
    return QString(NameChars[i % 50]) + NameChars[(i / 50) % 50] + NameChars[(i / 2500) % 50];
}

struct Shop : bench::ScaleShop
{
    using ScaleShop::ScaleShop;

    // A reminder as the operator waits for it: the count its dialog shows, then 查看's list.
    int reminder(const db::Sql &condition)
    {
        if (members::countMembers(conn, userid, condition) == 0)
            return 0;
        return firstPage(condition);
    }

    // The member list's statement narrowed by the condition, its first page read as the list
    // opens it.
    int firstPage(const db::Sql &condition)
    {
        db::Cursor cursor = conn.openCursor(members::memberListSelect(userid, true) + condition,
                                            members::memberListKey());
        return cursor.fetch(PageRows).size();
    }

    db::Sql search(const QString &name, const QString &value,
                   const QString &title = kMembersTitle) const
    {
        search::Input in;
        in.value = value;
        in.userid = userid;
        in.today = today;
        const std::optional<db::Sql> where = search::where(title, name, in);
        if (!where)
            qFatal("no search %s", qPrintable(name));
        return *where;
    }

    // The timing list narrowed by the condition, its first page read as its window opens it
    // (through the index of its order for a period asked alone).
    int timingsFirstPage(const db::Sql &condition)
    {
        db::Cursor cursor
            = conn.openCursor(cashdesk::timingListSelectFor(userid, condition) + condition,
                              cashdesk::timingListOrder());
        return cursor.fetch(PageRows).size();
    }

    // The page the timing list reads once the operator scrolls past its open timings: the
    // settled timings' first, each statement sent in turn as the list's cursor sends them after
    // the last open timing.
    int timingsSettledPage(const db::Sql &condition)
    {
        int read = 0;
        for (const db::Sql &statement : settledPageStatements(condition)) {
            read += int(conn.GetRecordset(statement).size());
            if (read >= PageRows)
                break;
        }
        return read;
    }

    QList<db::Sql> settledPageStatements(const db::Sql &condition) const
    {
        return db::Cursor::pageStatements(cashdesk::timingListSelectFor(userid, condition)
                                              + condition,
                                          cashdesk::timingListOrder(), { 0, 0 }, PageRows);
    }

    // The month the timing list is opened on: the one that began a year ago, in the middle of
    // the timings' two years.
    QDate timingMonth() const
    {
        const QDate d = today.addYears(-1);
        return QDate(d.year(), d.month(), 1);
    }


    // The timing of the member in the middle.
    db::Recordset middleTiming()
    {
        return conn.GetRecordset(db::Sql(
            "select a.jsid,a.bianhao,b.ming from hy_jishi a join hy_hy b on b.hyid=a.hyid"
            " where a.userid=? and b.userid=? and b.bianhao=?",
            { userid, userid, u"K%1"_s.arg(1000000 + n / 2) }));
    }
};

// The movements window of a goods in the middle of the list over all stores: its first page read
// from a cursor as the window opens it. The goods is found before the timing.
std::function<int()> movementsOfOneGoods(Shop &shop)
{
    const db::Recordset goods = shop.conn.GetRecordset(
        db::Sql("select spid from hy_shangpin where userid=? order by spid limit 1 offset ?",
                { shop.userid, std::max(1, shop.n / 10) / 2 }));
    const qint64 spid = goods.integer(u"spid");
    return [&shop, spid] {
        db::Cursor cursor = shop.conn.openCursor(goods::movementsSelect(shop.userid, spid, 0, {}),
                                                 goods::movementsKey());
        return int(cursor.fetch(PageRows).size());
    };
}

void report(const QString &backend, int n, const QString &what, const std::vector<double> &ms)
{
    QTextStream(stdout) << backend << " N=" << n << "  " << what << ": "
                        << QString::number(median(ms), 'f', 2) << " ms\n";
}

// The median of rounds of the work after one warm-up.
std::vector<double> rounds(int count, const std::function<void()> &work)
{
    work();
    std::vector<double> ms;
    for (int r = 0; r < count; ++r)
        ms.push_back(timed(work));
    return ms;
}

// 显示全部 on the member list, then the operator drags the scroll bar to the end: the view asks
// for the next page each time it reaches the last row in, until there is none. The member list's
// columns, as its window shows them.
void scrollToTheEnd(Shop &shop, const QString &name, int count)
{
    using ui::Grid;
    const auto yesNo = [](const QString &column) -> Grid::CellSource {
        return [column](const db::Recordset &rs) {
            if (rs.isNull(column))
                return QVariant();
            return QVariant(rs.integer(column) == 0 ? u"否"_s : u"是"_s);
        };
    };
    const QList<Grid::CellSource> columns {
        Grid::rowNumber(),           Grid::idField(u"hyid"_s),       Grid::field(u"lei"_s),
        Grid::field(u"bianhao"_s),   Grid::field(u"ming"_s),         Grid::field(u"dianhua"_s),
        Grid::field(u"dizhi"_s),     Grid::dateField(u"chusheng"_s), Grid::decimalField(u"jifen"_s),
        Grid::decimalField(u"yufu"_s), Grid::decimalField(u"xiaofei"_s), yesNo(u"szdaoqi"_s),
        Grid::dateField(u"daoqi"_s), yesNo(u"zuofei"_s),             Grid::field(u"jingshou"_s),
        Grid::field(u"beizhu"_s),
    };
    QStringList headers;
    for (qsizetype i = 0; i < columns.size(); ++i)
        headers << u"c%1"_s.arg(i);
    const QList<int> widths(columns.size(), 80);
    qint64 growthKb = 0;
    std::vector<double> ms, processor;
    // The first round is timed too: at a million rows a warm-up would double the run.
    for (int r = 0; r < count; ++r) {
        const qint64 before = bench::restartPeakMemory();
        int rows = 0;
        {
            Grid grid;
            grid.setColumns(headers, widths);
            const double cpu = processorMs();
            ms.push_back(timed([&] {
                grid.load(shop.conn.openCursor(members::memberListSelect(shop.userid, true),
                                               members::memberListKey()),
                          columns);
                while (grid.model()->canFetchMore({}))
                    grid.model()->fetchMore({});
            }));
            processor.push_back(processorMs() - cpu);
            rows = grid.rowCount();
            growthKb = std::max(growthKb, bench::memoryKb("VmHWM:") - before);
        }
        if (rows != shop.n)
            qFatal("the list showed %d rows of %d", rows, shop.n);
    }
    QTextStream(stdout) << name << " N=" << shop.n << "  显示全部 then scroll to the end: "
                        << QString::number(median(ms), 'f', 2) << " ms ("
                        << QString::number(median(processor), 'f', 0)
                        << " ms of processor time here), peak memory +"
                        << QString::number(double(growthKb) / 1024, 'f', 1) << " MB\n";
}

// The member list window as the operator opens it with both reminders set: from its making until
// it shows its first page and both reminders' dialogs came up (each is then cancelled).
struct MemberListOpening
{
    explicit MemberListOpening(Shop &shop)
    {
        theApp.Reset();
        Session &session = theApp.m_session;
        session.setUserid(shop.userid);
        session.setWorkstation(shop.service.xuhao);
        session.setStoreId(shop.service.did);
        session.setOperator({ shop.service.adminYgid, shop.service.adminNumber, u"系统管理员"_s });
        members::saveReminderSetting(shop.conn, shop.userid, members::ReminderKind::Shengri,
                                     Within7);
        members::saveReminderSetting(shop.conn, shop.userid, members::ReminderKind::Daoqi,
                                     Within30);
    }
    ~MemberListOpening() { theApp.Reset(); }

    int open()
    {
        int reminders = 0;
        for (int i = 0; i < 2; ++i)
            seams.scriptDialog([&](QDialog *d) {
                if (auto *dlg = qobject_cast<CHytixingDlg *>(d); dlg && dlg->initialise())
                    ++reminders;
                return int(QDialog::Rejected);
            });
        CHyxinxiView view(theApp.m_session);
        view.resize(1200, 760);
        view.show();
        if (!view.OnInitialUpdate())
            qFatal("the member list did not open");
        QElapsedTimer waited;
        waited.start();
        while (reminders < 2) {
            QApplication::processEvents();
            if (waited.elapsed() > 60000)
                qFatal("the reminders did not come");
        }
        return view.m_grid->rowCount();
    }

    test::Seams seams;
};

using Measure = std::function<void(const QString &what, const std::function<int()> &work)>;

// The stock view narrowed to the account's first category, which holds all of its goods.
db::Sql firstCategory(db::Connection &conn, qint64 userid)
{
    return goods::goodsCategoryCondition(
        conn.GetRecordset(db::Sql("select min(leiid) as leiid from hy_splei where userid=?",
                                  { userid }))
            .integer(u"leiid"));
}

// The code of the goods in the middle.
QString goodsCode(const Shop &shop)
{
    return u"SP%1"_s.arg(std::max(1, shop.n / 10) / 2);
}

// The member list's searches within the texts of one member in the middle.
std::vector<std::pair<QString, db::Sql>> memberSearches(const Shop &shop)
{
    const int middle = shop.n / 2;
    return {
        { u"phone"_s, shop.search(u"按照联系电话查找"_s, QString::number(13810000000LL + middle)) },
        { u"a rare name"_s, shop.search(u"按照持卡人查找"_s, u"会员%1"_s.arg(middle)) },
        { u"card number"_s,
          shop.search(u"按照卡号(编号)查找"_s, u"K%1"_s.arg(1000000 + middle)) },
        { u"three characters of a name"_s, shop.search(u"按照持卡人查找"_s, nameEnd(middle)) },
        { u"two characters of a name"_s,
          shop.search(u"按照持卡人查找"_s, nameEnd(middle).right(2)) },
        { u"one character of a name"_s,
          shop.search(u"按照持卡人查找"_s, nameEnd(middle).left(1)) },
        { u"identity number"_s,
          shop.search(u"按照证件号查找"_s, bench::identityNumber(middle)) },
        { u"address"_s, shop.search(u"按照地址查找"_s, u"东街%1号"_s.arg(middle % 500)) },
    };
}

void measureSearches(Shop &shop, const Measure &measure)
{
    for (const auto &[by, condition] : memberSearches(shop))
        measure(u"member search by %1, first page"_s.arg(by),
                [&] { return shop.firstPage(condition); });
}

// The timing list (计时消费) as it opens on all times and on a month (its keys found first, as
// each fill finds them), and searched by document number, member and goods: their conditions.
std::vector<std::pair<QString, std::function<db::Sql()>>> timingLists(Shop &shop)
{
    const db::Recordset middle = shop.middleTiming();
    const QDate month = shop.timingMonth();
    const auto search = [&shop](const QString &name, const QString &value) {
        return [condition = shop.search(name, value, kTimingsTitle)] { return condition; };
    };
    return {
        { u"timing list"_s, [] { return db::Sql(); } },
        { u"timing list of a month"_s,
          [&shop, month] {
              return cashdesk::timingsOfMonth(shop.userid, month.year(), month.month());
          } },
        { u"timing search by document number"_s,
          search(u"按照单据编号查找"_s, middle.text(u"bianhao")) },
        { u"timing search by member"_s, search(u"按照会员查找"_s, middle.text(u"ming")) },
        { u"timing search by goods"_s, search(u"按照商品查找"_s, u"计时107"_s) },
    };
}

// The plans of the statements a page reads, one after another until it is full.
void printPagePlans(db::Connection &conn, const QString &what, const db::Sql &select,
                    const db::Order &order, const QVariantList &last = {})
{
    const QList<db::Sql> statements = db::Cursor::pageStatements(select, order, last, 501);
    for (qsizetype i = 0; i < statements.size(); ++i)
        bench::printPlan(conn, u"%1 (%2 of %3)"_s.arg(what).arg(i + 1).arg(statements.size()),
                         statements.at(i));
}

// The timing list's questions as its window sends them, each with values chosen by how many of
// the timings they find: the period asked as the window opens (a month, or a range of days), and
// each condition of its search dialog, alone and with 按时间范围 ticked.
struct TimingQuestion
{
    QString question;
    QString shape;
    // Made for each fill, as the window makes it: with `conn`, as the search dialog makes it on
    // the list's connection, the counts it asks first included; without, as it was made before
    // it asked any.
    std::function<db::Sql(db::Connection *conn)> condition;
    // A period asked as the window opens, which alone narrows the list.
    bool period = false;
};

std::vector<TimingQuestion> timingQuestions(Shop &shop)
{
    const qint64 userid = shop.userid;
    const db::Recordset middle = shop.middleTiming();
    const QString number = middle.text(u"bianhao");
    // The number's date and the four figures of its place in the day.
    const QString date = number.right(12).left(8);
    const QString card = u"K%1"_s.arg(1000000 + shop.n / 2);
    const QString staff = shop.conn
                              .GetRecordset(db::Sql("select ming from hy_yuangong where ygid=?",
                                                    { shop.service.adminYgid }))
                              .text(u"ming");
    const QDate today = shop.today;
    const QDate yearAgo = today.addYears(-1);
    struct Range
    {
        QString name;
        QDate from;
        QDate to;
    };
    const QList<Range> ranges {
        { u"a day"_s, yearAgo, yearAgo },
        { u"a month"_s, yearAgo, yearAgo.addMonths(1).addDays(-1) },
        { u"a year"_s, today.addYears(-1).addDays(1), today },
        { u"all dates"_s, QDate(2000, 1, 1), today },
        { u"a month without timings"_s, today.addMonths(1), today.addMonths(2).addDays(-1) },
    };
    std::vector<TimingQuestion> out;
    const QDate month = shop.timingMonth();
    const int later = today.addYears(1).year();
    out.push_back({ u"按月"_s, u"a month"_s,
                    [=](db::Connection *) {
                        return cashdesk::timingsOfMonth(userid, month.year(), month.month());
                    },
                    true });
    out.push_back({ u"按月"_s, u"a month without timings"_s,
                    [=](db::Connection *) { return cashdesk::timingsOfMonth(userid, later, 1); },
                    true });
    for (const Range &range : ranges)
        out.push_back({ u"按时间段"_s, range.name,
                        [=](db::Connection *) {
                            return cashdesk::timingsWithin(userid, range.from, range.to);
                        },
                        true });
    out.push_back({ u"显示全部"_s, u"every timing"_s, [](db::Connection *) { return db::Sql(); } });

    struct Value
    {
        QString condition;
        QString shape;
        QString value;
        QString category = {};
    };
    const QList<Value> values {
        { u"按照单据编号查找"_s, u"one (a whole number)"_s, number },
        { u"按照单据编号查找"_s, u"a few (a number but its last figure)"_s, number.chopped(1) },
        { u"按照单据编号查找"_s, u"a day's (its date)"_s, date },
        { u"按照单据编号查找"_s, u"a month's, 4 % (its year and month)"_s, date.left(6) },
        { u"按照单据编号查找"_s, u"half (a year)"_s, date.left(4) },
        { u"按照单据编号查找"_s, u"all (JSXF)"_s, u"JSXF"_s },
        { u"按照单据编号查找"_s, u"none"_s, u"JSXY"_s },
        { u"按照单据编号查找"_s, u"one character, all"_s, u"J"_s },
        { u"按照单据编号查找"_s, u"one character, none"_s, u"Y"_s },
        { u"按照单据编号查找"_s, u"two characters, all"_s, u"JS"_s },
        { u"按照单据编号查找"_s, u"two characters, none"_s, u"XJ"_s },
        { u"按照会员查找"_s, u"one (a whole name)"_s, middle.text(u"ming") },
        { u"按照会员查找"_s, u"a few (a card part of 10)"_s, card.chopped(1) },
        { u"按照会员查找"_s, u"two characters of 400 members"_s, nameEnd(shop.n / 2).right(2) },
        { u"按照会员查找"_s, u"one character of 6 %"_s, nameEnd(shop.n / 2).left(1) },
        { u"按照会员查找"_s, u"a tenth (a card part)"_s, card.left(3) },
        // The members made first: their timings lie at the far end of the list's order.
        { u"按照会员查找"_s, u"the ten oldest (a phone part)"_s, u"1381000000"_s },
        { u"按照会员查找"_s, u"all (会员)"_s, u"会员"_s },
        { u"按照会员查找"_s, u"none, two characters"_s, u"龘龘"_s },
        { u"按照会员查找"_s, u"none, one character"_s, u"龘"_s },
        { u"按照会员查找"_s, u"none"_s, u"没有此人"_s },
        { u"按照商品查找"_s, u"a goods of 0.5 %"_s, u"计时107"_s },
        { u"按照商品查找"_s, u"all goods (计时)"_s, u"计时"_s },
        { u"按照商品查找"_s, u"eleven goods of 200 (计时19)"_s, u"计时19"_s },
        { u"按照商品查找"_s, u"a goods without timings"_s, goodsCode(shop) },
        { u"按照商品查找"_s, u"none"_s, u"没有此物"_s },
        { u"按照经手人查找"_s, u"all"_s, QString(), staff },
        { u"按照计时方式查找"_s, u"小时, all"_s, QString(), u"小时"_s },
        { u"按照计时方式查找"_s, u"天, none"_s, QString(), u"天"_s },
        { u"显示正在计时消费"_s, u"a thousandth"_s, QString() },
        { u"显示已结算消费"_s, u"most"_s, QString() },
    };
    const auto searched = [=](const Value &v, const Range *range, db::Connection *conn) {
        search::Input in;
        in.conn = conn;
        in.value = v.value;
        in.category = v.category;
        in.userid = userid;
        in.today = today;
        if (range) {
            in.byTime = true;
            in.from = range->from;
            in.to = range->to;
        }
        const std::optional<db::Sql> where = search::where(kTimingsTitle, v.condition, in);
        if (!where)
            qFatal("no search %s", qPrintable(v.condition));
        return *where;
    };
    for (const Value &v : values) {
        out.push_back({ v.condition, v.shape,
                        [=](db::Connection *conn) { return searched(v, nullptr, conn); } });
        for (const Range &range : ranges)
            out.push_back({ v.condition + u" + "_s + range.name, v.shape,
                            [=](db::Connection *conn) { return searched(v, &range, conn); } });
    }
    return out;
}

// `<back end>: 计时消费 <question> <value shape>: <N> ms`, the condition made as the window
// makes it and the first page read as the window reads it, with the plan of each statement of
// the page beside it. Where the list reads the question otherwise than before the search asked
// the list's connection first, `(before <M> ms)` beside it, the two taking turns at going first,
// and the plans of before too.
void measureTimingQuestions(Shop &shop, int count, const QRegularExpression &asked, bool withBefore)
{
    const db::Backend backend = shop.conn.backend();
    const QString name = backend == db::Backend::Sqlite ? u"SQLite"_s : u"PostgreSQL"_s;
    const auto select = [&](const db::Sql &condition) {
        return cashdesk::timingListSelectFor(shop.userid, condition) + condition;
    };
    for (const TimingQuestion &q : timingQuestions(shop)) {
        if (!asked.match(q.question + u' ' + q.shape).hasMatch())
            continue;
        const db::Sql earlier = select(q.condition(nullptr));
        const db::Sql asked = q.condition(&shop.conn);
        const db::Sql now = select(asked);
        const bool changed = withBefore && earlier.render(backend).text != now.render(backend).text;
        int found = 0;
        std::vector<double> after, before;
        const auto ask = [&] {
            const db::Sql condition = q.condition(&shop.conn);
            found = shop.timingsFirstPage(condition);
        };
        const auto askBefore = [&] { shop.timingsFirstPage(q.condition(nullptr)); };
        // The first round warms up; then the two take turns at going first.
        for (int r = -1; r < count; ++r) {
            const double a = r % 2 == 0 || !changed ? timed(ask) : 0;
            const double b = changed ? timed(askBefore) : 0;
            const double c = r % 2 != 0 && changed ? timed(ask) : 0;
            if (r >= 0) {
                after.push_back(a + c);
                before.push_back(b);
            }
        }
        QTextStream out(stdout);
        out << name << ": 计时消费 " << q.question << ' ' << q.shape << ": "
            << QString::number(median(after), 'f', 1) << " ms (";
        if (changed)
            out << "before " << QString::number(median(before), 'f', 1) << " ms; ";
        out << found << " rows)\n";
        out.flush();
        const QString what = q.question + u' ' + q.shape;
        printPagePlans(shop.conn, what, now, cashdesk::timingListOrder());
        if (changed)
            printPagePlans(shop.conn, what + u" before"_s, earlier, cashdesk::timingListOrder());
        // A search alone, scrolled past the open timings, which fill its first pages where it
        // is common: the settled timings' first page is read by a statement of its own.
        if (q.period || q.question.contains(u'+') || q.question.startsWith(u"显示"_s))
            continue;
        std::vector<double> settled;
        int settledRows = 0;
        for (int r = -1; r < count; ++r) {
            const double ms = timed([&] {
                const db::Sql condition = q.condition(&shop.conn);
                settledRows
                    = shop.timingsSettledPage(condition);
            });
            if (r >= 0)
                settled.push_back(ms);
        }
        out << name << ": 计时消费 " << q.question << ' ' << q.shape
            << ", the settled timings' first page: " << QString::number(median(settled), 'f', 1)
            << " ms (" << settledRows << " rows)\n";
        out.flush();
        const QList<db::Sql> statements
            = shop.settledPageStatements(asked);
        for (qsizetype i = 0; i < statements.size(); ++i)
            bench::printPlan(
                shop.conn,
                u"%1, the settled timings' first page (%2 of %3)"_s.arg(what).arg(i + 1).arg(
                    statements.size()),
                statements.at(i));
    }
    // What the list's upkeep costs a timing's start: postings on members whose cards stand.
    db::Recordset cards = shop.conn.GetRecordset(
        db::Sql("select hyid,bianhao from hy_hy where userid=? and zuofei=0 and daoqi>?"
                " order by hyid limit ?",
                { shop.userid, shop.today.addDays(30), Postings + 1 }));
    const QList<cashdesk::TimedGoods> goods
        = cashdesk::findTimedGoods(shop.conn, shop.userid, u"JS7"_s);
    documents::DocumentNumber doc { cashdesk::kinds::TimedSale,
                                    QString::number(shop.service.adminYgid) };
    std::vector<double> postings;
    for (int i = 0; i <= Postings && i < cards.size(); ++i) {
        cards.seek(i);
        cashdesk::TimingRequest r;
        r.hyid = cards.integer(u"hyid");
        r.shownCard = cards.text(u"bianhao");
        r.did = shop.service.did;
        r.ygid = r.jingshou = shop.service.adminYgid;
        r.spid = goods.isEmpty() ? 0 : goods.first().spid;
        r.to = QDateTime::currentDateTime();
        r.from = r.to.addSecs(-7200);
        r.jia = u"10"_s;
        r.jine = u"20"_s;
        r.store = u"本店"_s;
        doc.open(shop.conn, shop.userid);
        const double ms = timed([&] {
            const cashdesk::TimingResult result
                = cashdesk::startTiming(shop.conn, shop.userid, doc, r);
            if (result.refusal)
                qFatal("timing refused: %s", qPrintable(*result.refusal));
        });
        if (i > 0)
            postings.push_back(ms);
    }
    QTextStream(stdout) << name << ": one timing started (median of " << postings.size()
                        << "): " << QString::number(median(postings), 'f', 2) << " ms\n";
}

void measureTimings(Shop &shop, const Measure &measure)
{
    for (const auto &[what, condition] : timingLists(shop))
        measure(what + u", first page"_s, [&] { return shop.timingsFirstPage(condition()); });
}

// The plans of the list windows' pages over an account: each list's first page and its page
// after the middle of its keys, as the cursor reads them. With rounds, the median time of the
// first page too.
void printListPlans(db::Connection &conn, qint64 userid, qint64 did, const QString &whose,
                    int rounds = 0)
{
    const auto middle = [&](const char *table, const char *key) {
        return conn
            .GetRecordset(db::Sql("select (min(") + db::Sql::identifier(QString::fromLatin1(key))
                          + db::Sql(")+max(") + db::Sql::identifier(QString::fromLatin1(key))
                          + db::Sql("))/2 as m from ")
                          + db::Sql::identifier(QString::fromLatin1(table))
                          + db::Sql(" where userid=?", { userid }))
            .integer(u"m");
    };
    const qint64 spid = middle("hy_shangpin", "spid");
    const reports::JournalList journal = reports::journalList(conn, userid, {});
    const reports::JournalTotals &all = journal.totals;
    struct List
    {
        QString name;
        db::Sql select;
        QString key;
        qint64 middle;
    };
    const List lists[] = {
        { u"member list"_s, members::memberListSelect(userid, true), members::memberListKey(),
          middle("hy_hy", "hyid") },
        { u"member list of a card type"_s,
          members::memberListSelect(userid, true) + members::memberCategoryCondition(u"类别3"_s),
          members::memberListKey(), middle("hy_hy", "hyid") },
        { u"goods list"_s, goods::goodsListSelect(userid), goods::goodsListKey(), spid },
        { u"stock, all stores"_s, goods::stockListSelect(userid, 0), goods::stockListKey(), spid },
        { u"stock, one store"_s, goods::stockListSelect(userid, did), goods::stockListKey(), spid },
        { u"stock of one category"_s, goods::stockListSelect(userid, 0) + firstCategory(conn, userid),
          goods::stockListKey(), spid },
        { u"movements of one goods"_s, goods::movementsSelect(userid, spid, 0, {}),
          goods::movementsKey(), middle("hy_kucunmx", "kcmxid") },
        { u"journal, 显示全部"_s,
          journal.select + journal.where,
          reports::journalKey(), (all.first + all.last) / 2 },
    };
    for (const List &list : lists) {
        const db::Sql page = db::Cursor::orderBy(list.key) + db::Sql(" limit 501");
        if (rounds > 0) {
            const std::vector<double> ms
                = ::rounds(rounds, [&] { conn.openCursor(list.select, list.key).fetch(PageRows); });
            QTextStream(stdout) << whose << list.name
                                << ", first page: " << QString::number(median(ms), 'f', 2)
                                << " ms\n";
        }
        bench::printPlan(conn, whose + list.name + u": first page"_s, list.select + page);
        bench::printPlan(conn, whose + list.name + u": page after the middle"_s,
                         list.select + db::Sql(" and ") + db::Sql::identifier(list.key)
                             + db::Sql(">?", { list.middle }) + page);
    }
    // The timing list, ordered by several columns: the page after the middle goes on from a
    // settled timing there.
    const db::Sql timings = cashdesk::timingListSelect(userid);
    printPagePlans(conn, whose + u"timing list: first page"_s, timings,
                   cashdesk::timingListOrder());
    printPagePlans(conn, whose + u"timing list: page after the middle"_s, timings,
                   cashdesk::timingListOrder(), { 1, middle("hy_jishi", "jsid") });
}

// The plans of the searches' first pages, the timing list's month among them, and of the goods
// found by code.
void printSearchPlans(Shop &shop)
{
    const qint64 userid = shop.userid;
    const db::Sql page = db::Sql(" limit 501");
    for (const auto &[by, condition] : memberSearches(shop))
        bench::printPlan(shop.conn, u"member search by %1: first page"_s.arg(by),
                         members::memberListSelect(userid, true) + condition
                             + db::Cursor::orderBy(members::memberListKey()) + page);
    for (const auto &[what, condition] : timingLists(shop)) {
        const db::Sql narrowed = condition();
        if (!narrowed.isEmpty())
            printPagePlans(shop.conn, what + u": first page"_s,
                           cashdesk::timingListSelect(userid) + narrowed,
                           cashdesk::timingListOrder());
    }
    // A page after the middle of the month, among its settled timings.
    const QDate month = shop.timingMonth();
    const db::Sql period = cashdesk::timingsOfMonth(userid, month.year(), month.month());
    const qint64 middle
        = shop.conn
              .GetRecordset(db::Sql("select (min(a.jsid)+max(a.jsid))/2 as m from hy_jishi a"
                                    " where a.userid=?",
                                    { userid })
                            + period)
              .integer(u"m");
    printPagePlans(shop.conn, u"timing list of a month: page after the middle"_s,
                   cashdesk::timingListSelect(userid) + period, cashdesk::timingListOrder(),
                   { 1, middle });
    bench::printPlan(shop.conn, u"checkout's goods found by code"_s,
                     goods::goodsByNameOrCode(userid, goodsCode(shop)));
}

// Beside the shop, small accounts as a file of several shops holds them, each made as the shop
// is with a hundred members; the one in the middle is returned.
constexpr int SmallAccounts = 100;
constexpr int SmallMembers = 100;

struct SmallAccount
{
    qint64 userid = 0;
    qint64 did = 0;
};

SmallAccount addSmallAccounts(Shop &shop)
{
    SmallAccount middle;
    for (int k = 0; k < SmallAccounts; ++k) {
        SmallAccount a;
        a.userid = shop.service.addAccount(u"shop%1"_s.arg(k),
                                           u"1370000%1"_s.arg(k, 4, 10, QChar(u'0')));
        a.did = shop.conn.Insert(u"hy_dian"_s, { { "userid", a.userid }, { "ming", u"总店"_s } });
        const qint64 ygid = shop.conn
                                .GetRecordset(db::Sql("select ygid from hy_yuangong where userid=?",
                                                      { a.userid }))
                                .integer(u"ygid");
        bench::ScaleShop::fill(shop.conn, a.userid, a.did, ygid, SmallMembers, shop.today);
        if (k == SmallAccounts / 2)
            middle = a;
    }
    return middle;
}

enum class Output { Times, Plans, Both, TimingQuestions, MemberQuestions };

void run(db::Backend backend, int n, int count, Output output, bool severalAccounts,
         const QRegularExpression &asked, bool withBefore)
{
    if (output == Output::MemberQuestions) {
        bench::ScaleShop shop(backend, n);
        bench::measureMemberQuestions(shop, count);
        return;
    }
    Shop shop(backend, n, true);
    const QString kept = bench::keepEmbeddedShop(shop.conn, shop.service);
    if (!kept.isEmpty())
        QTextStream(stdout) << "embedded: the shop kept in " << kept << " (account "
                            << shop.userid << ")\n";
    if (output == Output::TimingQuestions) {
        measureTimingQuestions(shop, count, asked, withBefore);
        return;
    }
    if (output == Output::Plans && severalAccounts) {
        const SmallAccount small = addSmallAccounts(shop);
        const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
        printListPlans(shop.conn, shop.userid, shop.service.did,
                       name + u", the shop beside %1 small accounts: "_s.arg(SmallAccounts), count);
        printListPlans(shop.conn, small.userid, small.did, name + u", a small account: "_s, count);
        return;
    }
    if (output != Output::Times) {
        printListPlans(shop.conn, shop.userid, shop.service.did, QString());
        printSearchPlans(shop);
        if (output == Output::Plans)
            return;
    }
    const QString name = backend == db::Backend::Sqlite ? u"embedded  "_s : u"PostgreSQL"_s;
    const auto measure = [&](const QString &what, const std::function<int()> &work) {
        int found = 0;
        report(name, n, what, rounds(count, [&] { found = work(); }));
        if (found == 0)
            qFatal("%s found nothing", qPrintable(what));
    };

    // 过期提醒 lists at once, without a count.
    measure(u"expired cards reminder, found and listed"_s,
            [&] { return shop.firstPage(members::expiredCondition(shop.today)); });
    measure(u"cards expiring within 30 days, found and listed"_s, [&] {
        return shop.reminder(members::expiringCondition(Within30, shop.today));
    });
    measure(u"birthdays within 7 days, found and listed"_s, [&] {
        return shop.reminder(members::birthdayCondition(Within7, shop.today));
    });
    MemberListOpening opening(shop);
    measure(u"opening 会员信息 with both reminders set"_s, [&] { return opening.open(); });
    measureSearches(shop, measure);

    measure(u"stock view over all stores, first page and totals"_s, [&] {
        db::Cursor cursor
            = shop.conn.openCursor(goods::stockListSelect(shop.userid, 0), goods::stockListKey());
        const int rows = cursor.fetch(PageRows).size();
        goods::stockTotal(shop.conn, shop.userid, 0, {});
        return rows;
    });
    measure(u"movements of one goods in all stores, first page"_s, movementsOfOneGoods(shop));
    const db::Sql category = firstCategory(shop.conn, shop.userid);
    measure(u"stock view of one category, first page and totals"_s, [&] {
        db::Cursor cursor = shop.conn.openCursor(goods::stockListSelect(shop.userid, 0) + category,
                                                 goods::stockListKey());
        const int rows = cursor.fetch(PageRows).size();
        goods::stockTotal(shop.conn, shop.userid, 0, category);
        return rows;
    });
    const QString code = goodsCode(shop);
    measure(u"checkout's goods found by code"_s,
            [&] { return int(goods::findGoods(shop.conn, shop.userid, code).size()); });
    measure(u"timed goods found by code"_s,
            [&] { return int(cashdesk::findTimedGoods(shop.conn, shop.userid, u"JS7"_s).size()); });
    measureTimings(shop, measure);

    // Recharges of members of the type that takes them, each posting timed alone.
    db::Recordset cards = shop.conn.GetRecordset(
        db::Sql("select hyid,bianhao from hy_hy where userid=? and lid=? and zuofei=0"
                " order by hyid limit ?",
                { shop.userid, shop.rechargeType, Postings + 1 }));
    if (cards.size() < Postings + 1)
        qFatal("too few members take recharges: run with more members");
    documents::DocumentNumber doc { cashdesk::kinds::Recharge,
                                    QString::number(shop.service.adminYgid) };
    doc.open(shop.conn, shop.userid);
    std::vector<double> postings;
    for (int i = 0; i <= Postings; ++i) {
        cashdesk::RechargeRequest r;
        cards.seek(i);
        r.hyid = cards.integer(u"hyid");
        r.shownCard = cards.text(u"bianhao");
        r.did = shop.service.did;
        r.ygid = shop.service.adminYgid;
        r.cash = Decimal::fromInt(100);
        r.amount = r.cash;
        r.store = u"本店"_s;
        const double ms = timed([&] {
            const cashdesk::RechargeResult result
                = cashdesk::postRecharge(shop.conn, shop.userid, doc, r);
            if (result.refusal)
                qFatal("recharge refused: %s", qPrintable(*result.refusal));
            doc.open(shop.conn, shop.userid);
        });
        if (i > 0)
            postings.push_back(ms);
    }
    report(name, n, u"one recharge posting (median of %1)"_s.arg(Postings), postings);
    scrollToTheEnd(shop, name, std::min(count, 3));
}

int argument(int argc, char **argv, int i, int fallback)
{
    return argc > i ? std::max(1, QString::fromLocal8Bit(argv[i]).toInt()) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // The member list window opens offscreen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argument(argc, argv, 1, 10000);
    const int count = argument(argc, argv, 2, 5);
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    members::registerListSearch();
    bench::registerMemberQuestionsBefore();
    cashdesk::registerListSearch();
    const QString shown = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const Output output = shown == u"plans" ? Output::Plans
        : shown == u"all"                   ? Output::Both
        : shown == u"timings"               ? Output::TimingQuestions
        : shown == u"members"               ? Output::MemberQuestions
                                            : Output::Times;
    const bool severalAccounts = argc > 5 && QString::fromLocal8Bit(argv[5]) == u"accounts";
    // With `timings`, the questions whose "<question> <value shape>" the pattern finds.
    const QRegularExpression asked(output == Output::TimingQuestions && argc > 5
                                       ? QString::fromLocal8Bit(argv[5])
                                       : QString());
    // `now` after the pattern: without the search made before the counts, some of whose
    // questions take a minute each.
    const bool withBefore = !(argc > 6 && QString::fromLocal8Bit(argv[6]) == u"now");
    if (only != u"postgres")
        run(db::Backend::Sqlite, n, count, output, severalAccounts, asked, withBefore);
    if (only != u"embedded" && test::postgresAvailable())
        run(db::Backend::Postgres, n, count, output, severalAccounts, asked, withBefore);
    return 0;
}
