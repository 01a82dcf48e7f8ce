#include "memberquestions.h"

#include "bench/measure.h"
#include "bench/plans.h"

#include "foundation/db/cursor.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/ui/grid.h"
#include "members/engine/memberlist.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace tavelro::bench {

namespace {

    const QString kTitle = u"会员信息查询"_s;
    // The search as it was before it looked at the first members: every text by its index
    // (one and two characters as the planner weighs them).
    const QString kBeforeTitle = u"会员信息查询, every text by its index"_s;

    QString nameEnd(int i)
    {
        return QString(NameChars[i % 50]) + NameChars[(i / 50) % 50] + NameChars[(i / 2500) % 50];
    }

    struct Question
    {
        QString condition; // the condition's name in the dialog
        QString question; // as the line names it
        QString shape;
        QString value;
    };

    // The values are chosen by how many members hold them, as the fill writes them: named 会员,
    // their number and three characters their number spells; card numbers K and a million plus
    // their number; phones 138 and ten million plus their number; addresses 东街, their number
    // modulo 500 and 号; identity numbers ending in a sequence of their number.
    QList<Question> questions(const ScaleShop &shop)
    {
        const int middle = shop.n / 2;
        const QString holder = u"按照持卡人查找"_s;
        const QString card = u"按照卡号(编号)查找"_s;
        const QString address = u"按照地址查找"_s;
        const QString identity = u"按照证件号查找"_s;
        const QString phone = u"按照联系电话查找"_s;
        return {
            { holder, u"持卡人"_s, u"one, whole name"_s,
              u"会员%1"_s.arg(middle) + nameEnd(middle) },
            { holder, u"持卡人"_s, u"a few, three characters"_s, nameEnd(middle) },
            { holder, u"持卡人"_s, u"a tenth, three characters"_s, u"会员1"_s },
            { holder, u"持卡人"_s, u"none, three characters"_s, u"鑫磊森"_s },
            { holder, u"持卡人"_s, u"a few hundred, two characters"_s, nameEnd(middle).right(2) },
            { holder, u"持卡人"_s, u"all, two characters"_s, u"会员"_s },
            { holder, u"持卡人"_s, u"none, two characters"_s, u"鑫磊"_s },
            { holder, u"持卡人"_s, u"6 %, one character"_s, nameEnd(middle).left(1) },
            { holder, u"持卡人"_s, u"most, one character"_s, u"1"_s },
            { holder, u"持卡人"_s, u"all, one character"_s, u"会"_s },
            { holder, u"持卡人"_s, u"none, one character"_s, u"鑫"_s },
            { address, u"地址"_s, u"a five-hundredth"_s, u"东街%1号"_s.arg(middle % 500) },
            { address, u"地址"_s, u"a tenth, two characters"_s, u"0号"_s },
            { address, u"地址"_s, u"all, two characters"_s, u"东街"_s },
            { address, u"地址"_s, u"none, two characters"_s, u"西路"_s },
            { address, u"地址"_s, u"none, one character"_s, u"西"_s },
            { card, u"卡号"_s, u"one"_s, u"K%1"_s.arg(1000000 + middle) },
            { card, u"卡号"_s, u"a few (all but the last figure)"_s,
              u"K%1"_s.arg(1000000 + middle).chopped(1) },
            { card, u"卡号"_s, u"a tenth, further on"_s, u"K11"_s },
            { card, u"卡号"_s, u"all, two characters"_s, u"K1"_s },
            { card, u"卡号"_s, u"none"_s, u"K20"_s },
            { card, u"卡号"_s, u"none, two characters"_s, u"K2"_s },
            { card, u"卡号"_s, u"none, one character"_s, u"X"_s },
            { phone, u"联系电话"_s, u"none, two characters"_s, u"-1"_s },
            { phone, u"联系电话"_s, u"all, two characters"_s, u"13"_s },
            { identity, u"证件号"_s, u"one"_s, identityNumber(middle) },
            { identity, u"证件号"_s, u"a year of birth, 2.5 %"_s, u"1975"_s },
            { identity, u"证件号"_s, u"none"_s, u"99999999"_s },
        };
    }

    db::Sql ask(ScaleShop &shop, const Question &q, const QString &title, db::Connection *conn)
    {
        const search::Input in {
            .value = q.value, .userid = shop.userid, .today = shop.today, .conn = conn
        };
        const std::optional<db::Sql> where = search::where(title, q.condition, in);
        if (!where)
            qFatal("no search %s", qPrintable(q.condition));
        return *where;
    }

    // The search as it was before the counts: on SQLite one or two characters were checked on
    // each member, in the list's order.
    db::Sql searchBefore(ScaleShop &shop, const Question &q)
    {
        if (shop.conn.backend() == db::Backend::Sqlite && q.value.toUcs4().size() < 3) {
            const search::Input plain { .value = q.value,
                                        .userid = shop.userid,
                                        .today = shop.today };
            return search::findCondition(kTitle, q.condition)->where(plain);
        }
        return ask(shop, q, kBeforeTitle, nullptr);
    }

    // The list's first page as its window reads it.
    int firstPage(ScaleShop &shop, const db::Sql &condition)
    {
        db::Cursor cursor = shop.conn.openCursor(
            members::memberListSelect(shop.userid, true) + condition, members::memberListKey());
        return int(cursor.fetch(ui::Grid::PageRows).size());
    }

} // namespace

void registerMemberQuestionsBefore()
{
    search::Kind before = *search::findKind(kTitle);
    before.title = kBeforeTitle;
    for (search::IndexedTable &table : before.indexed)
        table.orderSample = 0;
    search::registerKind(before);
}

void measureMemberQuestions(ScaleShop &shop, int rounds)
{
    const QString backend
        = shop.conn.backend() == db::Backend::Sqlite ? u"SQLite"_s : u"PostgreSQL"_s;
    QTextStream out(stdout);
    for (const Question &q : questions(shop)) {
        std::vector<double> now, before;
        int rows = 0;
        // The first round warms up; then the two take turns at going first.
        for (int r = -1; r < rounds; ++r) {
            const auto after = [&] { rows = firstPage(shop, ask(shop, q, kTitle, &shop.conn)); };
            const auto earlier = [&] { firstPage(shop, searchBefore(shop, q)); };
            const double a = r % 2 == 0 ? timed(after) : 0;
            const double b = timed(earlier);
            const double c = r % 2 != 0 ? timed(after) : 0;
            if (r >= 0) {
                now.push_back(a + c);
                before.push_back(b);
            }
        }
        const search::Input plain { .value = q.value, .userid = shop.userid, .today = shop.today };
        const int held = members::countMembers(
            shop.conn, shop.userid, search::findCondition(kTitle, q.condition)->where(plain));
        out << backend << ": 会员信息 " << q.question << ' ' << q.shape << ": "
            << QString::number(median(now), 'f', 1) << " ms (before "
            << QString::number(median(before), 'f', 1) << " ms; " << held << " members hold "
            << q.value << ", " << rows << " on the first page)\n";
        out.flush();
        const search::Input sampled {
            .value = q.value, .userid = shop.userid, .today = shop.today, .conn = &shop.conn
        };
        if (const auto sample = search::orderSample(kTitle, q.condition, sampled);
            sample && shop.conn.backend() == db::Backend::Postgres) {
            printPlan(shop.conn, u"会员信息 %1 %2: the first members"_s.arg(q.question, q.shape),
                      sample->inOrder);
            printPlan(shop.conn, u"会员信息 %1 %2: by the index"_s.arg(q.question, q.shape),
                      sample->byIndex);
        }
        printPlan(shop.conn, u"会员信息 %1 %2: first page"_s.arg(q.question, q.shape),
                  members::memberListSelect(shop.userid, true) + ask(shop, q, kTitle, &shop.conn)
                      + db::Cursor::orderBy(members::memberListKey())
                      + db::Sql(" limit ?", { ui::Grid::PageRows + 1 }));
    }
}

} // namespace tavelro::bench
