// The member list's searches within card numbers, names, phones, addresses, identity and QQ
// numbers: the trigram indexes, and the service back end's index of characters and pairs for
// names and addresses of one or two characters, find exactly the members the plain search within
// the texts finds, also after members were added, changed and removed, and after an older
// database was upgraded.

#include "tests/support/plans.h"
#include "tests/support/shop.h"

#include "foundation/db/bulkinsert.h"
#include "foundation/db/cursor.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/transaction.h"
#include "foundation/db/statistics.h"
#include "members/engine/listsearch.h"
#include "members/engine/memberlist.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <limits>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString Title = u"会员信息查询"_s;
const QString ByNumber = u"按照卡号(编号)查找"_s;
const QString ByHolder = u"按照持卡人查找"_s;
const QString ByPhone = u"按照联系电话查找"_s;
const QString ByAddress = u"按照地址查找"_s;
const QString ByIdentity = u"按照证件号查找"_s;
const QString ByQq = u"按照QQ号查找"_s;

struct Fixture : test::Shop
{
    qint64 lid = addCardType(u"普卡"_s);

    Fixture()
    {
        members::registerListSearch();
        // Card number, name, pinyin code, phone; address, identity and QQ number.
        const QStringList rows[] = {
            { u"K10086"_s, u"张三丰"_s, u"ZSF"_s, u"13812345678"_s, u"东街1号"_s,
              u"330106199001011234"_s, u"10086"_s },
            { u"K20086"_s, u"张三"_s, u"zs"_s, u"13912345678"_s, u"东街12号"_s,
              u"33010619900101123X"_s, u"20086"_s },
            { u"K30001"_s, u"O'Brien \"Bob\""_s, u"OBB"_s, u"021-5555"_s },
            { u"K40001"_s, u"100%_off"_s, u"BFB"_s, u"021-6666"_s },
            { u"K50001"_s, u"C:\\tmp"_s, u"CT"_s, u""_s },
            { u"K60001"_s, u"xAbCx"_s, u"XABCX"_s, u""_s },
            { u"K70001"_s, u"Ça va"_s, u"CV"_s, u""_s },
            { u"K80001"_s, u"李四光"_s, u"LSG"_s, u""_s },
            { u"K90001"_s, u"𠮷野家"_s, u"JYJ"_s, u""_s },
        };
        for (const QStringList &r : rows)
            member(r);
        // Another account's namesake is never found.
        const qint64 other = service.addAccount(u"other"_s, u"13700000000"_s);
        conn.Insert(u"hy_hy"_s, { { "userid", other }, { "bianhao", u"K10086"_s },
                                  { "ming", u"张三丰"_s }, { "dianhua", u"13812345678"_s } });
    }

    qint64 member(const QStringList &r)
    {
        return addMember(lid, r[0],
                         { { "ming", r[1] }, { "pinyin", r[2] }, { "dianhua", r[3] },
                           { "dizhi", r.value(4) }, { "zheng", r.value(5) }, { "qq", r.value(6) } });
    }

    search::Input input(const QString &value) const
    {
        return { .value = value, .userid = userid, .today = QDate::currentDate() };
    }

    QList<qint64> found(const db::Sql &condition)
    {
        db::Recordset rs = conn.GetRecordset(members::memberListSelect(userid, true)
                                                   + condition
                                             + db::Cursor::orderBy(members::memberListKey()));
        QList<qint64> ids;
        for (int i = 0; i < rs.size(); ++i) {
            rs.seek(i);
            ids << rs.integer(u"hyid");
        }
        return ids;
    }

    // The plan of the list's first page under the condition.
    QString firstPagePlan(const db::Sql &condition, test::Planned planned = test::Planned::AsIs)
    {
        return test::planOf(conn,
                            members::memberListSelect(userid, true) + condition
                                + db::Cursor::orderBy(members::memberListKey())
                                + db::Sql(" limit 501"),
                            planned)
            .join(u'\n');
    }

    // The title of the list's search sampled over its first 400 members: held by two of them,
    // or found by the index on a hundred members, a text is walked.
    static QString sampledOver400()
    {
        const QString title = u"会员信息查询, sampled"_s;
        search::Kind kind = *search::findKind(Title);
        kind.title = title;
        kind.indexed.first().orderSample = 400;
        search::registerKind(kind);
        return title;
    }

    // The list's search, and the same condition's plain search within the texts; the two agree.
    QList<qint64> search(const QString &condition, const QString &value)
    {
        const auto indexed = search::where(Title, condition, input(value));
        const auto plain = search::findCondition(Title, condition);
        if (!indexed || !plain) {
            qWarning("no condition %s", qPrintable(condition));
            return { -1 };
        }
        const QList<qint64> ids = found(*indexed);
        if (ids != found(plain->where(input(value)))) {
            qWarning("the indexed search differs for %s", qPrintable(value));
            return { -2 };
        }
        return ids;
    }

    // The embedded full-text table and index of characters and pairs agree with the rows they
    // index: the latter holds what it is filled with anew, no more.
    bool indexIntact()
    {
        if (service.backend() != db::Backend::Sqlite)
            return true;
        QSqlQuery q(conn.handle());
        if (!q.exec(u"insert into hy_hy_search(hy_hy_search,rank) values ('integrity-check',1)"_s)
            || !q.exec(u"create temp table kept as select * from hy_hy_grams"_s)
            || !q.exec(u"delete from hy_hy_grams"_s)
            || !q.prepare(
                db::fillShortGramsBetweenStatement(*db::findTable(db::Database::Yqb, u"hy_hy"))))
            return false;
        q.addBindValue(0);
        q.addBindValue(std::numeric_limits<qint64>::max());
        if (!q.exec()
            || !q.exec(u"select (select count(*) from (select * from kept except select * from"
                       " hy_hy_grams))+(select count(*) from (select * from hy_hy_grams except"
                       " select * from kept))"_s)
            || !q.next())
            return false;
        const bool same = q.value(0).toInt() == 0;
        return q.exec(u"drop table kept"_s) && same;
    }
};

} // namespace

class TestMemberSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void findsWhatThePlainSearchFinds_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        // Members found, or -1 where like's case folding differs by back end (the embedded one
        // folds ASCII letters only).
        QTest::addColumn<int>("count");
        QTest::newRow("chinese, three") << ByHolder << u"张三丰"_s << 1;
        QTest::newRow("chinese, two") << ByHolder << u"张三"_s << 2;
        QTest::newRow("chinese, one") << ByHolder << u"三"_s << 2;
        QTest::newRow("chinese, longer than any") << ByHolder << u"张三丰张三丰"_s << 0;
        QTest::newRow("pinyin code, other case") << ByHolder << u"zsf"_s << 1;
        QTest::newRow("pinyin code, two") << ByHolder << u"ZS"_s << 2;
        QTest::newRow("mixed case ascii") << ByHolder << u"aBc"_s << 1;
        QTest::newRow("non-ascii case") << ByHolder << u"ça v"_s << -1;
        QTest::newRow("single quote") << ByHolder << u"O'B"_s << 1;
        QTest::newRow("double quotes") << ByHolder << u"\"Bob\""_s << 1;
        QTest::newRow("a double quote alone") << ByHolder << u"\""_s << 1;
        QTest::newRow("percent and underscore") << ByHolder << u"0%_o"_s << 1;
        QTest::newRow("percent is no wildcard") << ByHolder << u"1%f"_s << 0;
        QTest::newRow("underscore is no wildcard") << ByHolder << u"10_"_s << 0;
        QTest::newRow("backslash") << ByHolder << u":\\t"_s << 1;
        QTest::newRow("backslash is no escape") << ByHolder << u"\\tm"_s << 1;
        QTest::newRow("two characters beyond the basic plane")
            << ByHolder << u"𠮷野"_s << 1;
        QTest::newRow("across name and pinyin") << ByHolder << u"四光L"_s << 0;
        QTest::newRow("across number and name") << ByNumber << u"86张"_s << 0;
        QTest::newRow("a name is no card number") << ByNumber << u"张三丰"_s << 0;
        QTest::newRow("card number digits") << ByNumber << u"0086"_s << 2;
        QTest::newRow("card number, two") << ByNumber << u"K1"_s << 1;
        QTest::newRow("phone, long") << ByPhone << u"13812345678"_s << 1;
        QTest::newRow("phone, part") << ByPhone << u"2345678"_s << 2;
        QTest::newRow("phone with a dash") << ByPhone << u"1-5"_s << 1;
        QTest::newRow("phone, two") << ByPhone << u"-6"_s << 1;
        QTest::newRow("card number, one, other case") << ByNumber << u"k"_s << 9;
        QTest::newRow("address") << ByAddress << u"东街1"_s << 2;
        QTest::newRow("address, two") << ByAddress << u"东街"_s << 2;
        QTest::newRow("address, one") << ByAddress << u"号"_s << 2;
        QTest::newRow("identity number") << ByIdentity << u"19900101"_s << 2;
        QTest::newRow("identity number, whole") << ByIdentity << u"330106199001011234"_s << 1;
        QTest::newRow("nothing typed") << ByHolder << QString() << 9;
        QTest::newRow("identity number, its letter") << ByIdentity << u"123x"_s << -1;
        QTest::newRow("QQ number") << ByQq << u"0086"_s << 2;
        // One and two characters of names and addresses: the service back end's index of
        // characters and pairs, with ilike's case folding.
        QTest::newRow("chinese, two, at the end") << ByHolder << u"三丰"_s << 1;
        QTest::newRow("one letter, other case") << ByHolder << u"b"_s << 3;
        QTest::newRow("non-ascii letter, other case") << ByHolder << u"ç"_s << -1;
        QTest::newRow("one character beyond the basic plane") << ByHolder << u"𠮷"_s << 1;
        QTest::newRow("a percent alone") << ByHolder << u"%"_s << 1;
        QTest::newRow("a backslash alone") << ByHolder << u"\\"_s << 1;
        QTest::newRow("an underscore and a letter") << ByHolder << u"_o"_s << 1;
    }

    void findsWhatThePlainSearchFinds()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(int, count);
        Fixture f;
        const QList<qint64> ids = f.search(condition, value);
        QVERIFY(!ids.contains(-1) && !ids.contains(-2));
        if (count >= 0)
            QCOMPARE(ids.size(), count);
        // Three characters and more go through the embedded index; one or two of a name, an
        // address, a card or phone number through the service's index of characters and pairs.
        const db::Sql condition_ = *search::where(Title, condition, f.input(value));
        const qsizetype length = value.toUcs4().size();
        QCOMPARE(condition_.render(db::Backend::Sqlite).text.contains(u" match ?"_s), length >= 3);
        QCOMPARE(condition_.render(db::Backend::Postgres).text.contains(QLatin1StringView(db::ShortGrams) + u'('),
                 length > 0 && length < 3 && condition != ByIdentity && condition != ByQq);
        // A long text is looked up in the embedded index by its last seven characters.
        if (length > 7)
            QVERIFY(condition_.render(db::Backend::Sqlite).values.first().toString().endsWith(
                u"\""_s + value.right(7) + u'"'));
    }

    // The members a search finds come from the index of the column searched: the trigram index
    // for three characters and more (the address and the identity number too), the index of
    // characters and pairs for one or two of a name or an address.
    void searchesReadTheirIndex_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("embedded");
        QTest::addColumn<QString>("service");
        QTest::newRow("address") << ByAddress << u"东街12号"_s << u"hy_hy_search"_s
                                 << u"ix_hy_hy_trgm_dizhi"_s;
        QTest::newRow("identity number") << ByIdentity << u"19900101"_s << u"hy_hy_search"_s
                                         << u"ix_hy_hy_trgm_zheng"_s;
        QTest::newRow("two characters of a name")
            << ByHolder << u"三丰"_s << u"hy_hy_grams"_s << u"ix_hy_hy_grams_ming"_s;
        QTest::newRow("one character of an address")
            << ByAddress << u"东"_s << u"hy_hy_grams"_s << u"ix_hy_hy_grams_dizhi"_s;
    }

    void searchesReadTheirIndex()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(QString, embedded);
        QFETCH(QString, service);
        Fixture f;
        const QString index = f.service.backend() == db::Backend::Postgres ? service : embedded;
        // Members enough that the service back end weighs its indexes against reading them all.
        {
            db::Transaction t(f.conn);
            db::BulkInsert members(f.conn, u"hy_hy"_s,
                                   { "userid", "lid", "bianhao", "ming", "dizhi", "zheng" });
            for (int i = 0; i < 3000; ++i)
                members.add({ f.userid, f.lid, u"B%1"_s.arg(i), u"会员%1"_s.arg(i),
                              u"西路%1号"_s.arg(i), u"4401%1"_s.arg(i * 7919) });
            members.flush();
            f.conn.analyze({ u"hy_hy"_s });
            t.commit();
        }
        db::waitForAnalysesBeside();
        const QString plan
            = test::planOf(f.conn,
                           db::Sql("select a.hyid from hy_hy a where a.userid=?", { f.userid })
                               + *search::where(Title, condition, f.input(value)),
                           test::Planned::WithoutScans)
                  .join(u'\n');
        QVERIFY2(plan.contains(index), qPrintable(plan));
    }

    void followsAddedChangedAndRemovedMembers()
    {
        Fixture f;
        const qint64 added = f.member({ u"K11111"_s, u"赵钱孙"_s, u"ZQS"_s, u"15000000001"_s });
        QCOMPARE(f.search(ByHolder, u"赵钱孙"_s), QList<qint64> { added });
        QCOMPARE(f.search(ByHolder, u"钱孙"_s), QList<qint64> { added });
        QCOMPARE(f.search(ByHolder, u"q"_s), QList<qint64> { added });
        QCOMPARE(f.search(ByPhone, u"15000000001"_s), QList<qint64> { added });

        f.conn.ExecuteSql(db::Sql("update hy_hy set ming=?,dianhua=? where hyid=?",
                                  { u"周吴郑"_s, u"15000000002"_s, added }));
        QVERIFY(f.search(ByHolder, u"赵钱孙"_s).isEmpty());
        QVERIFY(f.search(ByPhone, u"15000000001"_s).isEmpty());
        QCOMPARE(f.search(ByHolder, u"周吴郑"_s), QList<qint64> { added });
        QVERIFY(f.search(ByHolder, u"钱"_s).isEmpty());
        QCOMPARE(f.search(ByHolder, u"吴郑"_s), QList<qint64> { added });
        QCOMPARE(f.search(ByHolder, u"q"_s), QList<qint64> { added }); // the pinyin as it was
        QCOMPARE(f.search(ByPhone, u"15000000002"_s), QList<qint64> { added });
        QCOMPARE(f.search(ByNumber, u"K11111"_s), QList<qint64> { added });
        QVERIFY(f.indexIntact());

        // A change of other columns leaves the texts found.
        f.conn.ExecuteSql(db::Sql("update hy_hy set dizhi='东街1号', zuofei=1 where hyid=?", { added }));
        QCOMPARE(f.search(ByHolder, u"周吴郑"_s), QList<qint64> { added });
        QCOMPARE(f.search(ByHolder, u"郑"_s), QList<qint64> { added });
        QVERIFY(f.search(ByAddress, u"1号"_s).contains(added));

        f.conn.ExecuteSql(db::Sql("delete from hy_hy where hyid=?", { added }));
        QVERIFY(f.search(ByHolder, u"周吴郑"_s).isEmpty());
        QVERIFY(f.search(ByHolder, u"郑"_s).isEmpty());
        QVERIFY(!f.search(ByAddress, u"1号"_s).contains(added));
        QVERIFY(f.search(ByNumber, u"K11111"_s).isEmpty());
        QVERIFY(f.indexIntact());
    }

    // With the list's connection, the service back end first looks for a text in the list's
    // first members: a text held often there is checked on each member as the list walks its
    // order, as is one held seldom there but by many members further on; one held seldom is
    // gathered by its index. The embedded back end counts one or two characters by its index
    // alone: held by as many members as the sample is long, they are walked from the first
    // member who holds them, and otherwise gathered. Each finds what the plain search finds, on
    // either back end.
    void choosesByTheFirstMembers_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("walked"); // on the service back end
        QTest::newRow("common first, three") << ByHolder << u"常客1"_s << 100 << true;
        QTest::newRow("common first, two") << ByHolder << u"常客"_s << 339 << true;
        QTest::newRow("common first, one") << ByHolder << u"常"_s << 339 << true;
        QTest::newRow("common first, fewer than the index's bound")
            << ByHolder << u"早客"_s << 60 << true;
        QTest::newRow("common first, address") << ByAddress << u"北路"_s << 400 << true;
        QTest::newRow("few, three") << ByHolder << u"稀客甲"_s << 5 << false;
        QTest::newRow("few, two") << ByHolder << u"稀客"_s << 5 << false;
        QTest::newRow("few, one") << ByHolder << u"稀"_s << 5 << false;
        QTest::newRow("many further on, three") << ByHolder << u"晚到客"_s << 150 << true;
        QTest::newRow("many further on, two") << ByHolder << u"晚到"_s << 150 << true;
        QTest::newRow("many further on, one") << ByHolder << u"晚"_s << 150 << true;
        QTest::newRow("more than the sample further on") << ByHolder << u"后来"_s << 450 << true;
        QTest::newRow("none, three") << ByHolder << u"无此人"_s << 0 << false;
        QTest::newRow("none, two") << ByHolder << u"无人"_s << 0 << false;
        QTest::newRow("none, one") << ByAddress << u"鑫"_s << 0 << false;
        QTest::newRow("a card number's end") << ByNumber << u"C00012"_s << 1 << false;
        QTest::newRow("card numbers further on") << ByNumber << u"C01"_s << 150 << true;
    }

    void choosesByTheFirstMembers()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(int, count);
        QFETCH(bool, walked);
        Fixture f;
        const QString sampledTitle = Fixture::sampledOver400();
        {
            db::Transaction t(f.conn);
            db::BulkInsert members(f.conn, u"hy_hy"_s,
                                   { "userid", "lid", "bianhao", "ming", "dizhi" });
            const auto add = [&](int i, const QString &name, const QString &address) {
                members.add(
                    { f.userid, f.lid, u"C%1"_s.arg(i, 5, 10, QChar(u'0')), name, address });
            };
            // The first 400 in the list's order, one of the few among them; then the rest of the
            // few and the many further on.
            for (int i = 0; i < 400; ++i)
                add(i,
                    i == 200     ? u"稀客甲0"_s
                        : i < 60 ? u"早客%1"_s.arg(i)
                                 : u"常客%1"_s.arg(i),
                    u"北路%1号"_s.arg(i));
            for (int i = 1; i < 5; ++i)
                add(400 + i, u"稀客甲%1"_s.arg(i), u"南街"_s);
            for (int i = 0; i < 150; ++i)
                add(500 + i, u"晚到客%1"_s.arg(i), u"南街"_s);
            for (int i = 0; i < 450; ++i)
                add(700 + i, u"后来%1"_s.arg(i), u"南街"_s);
            members.flush();
            f.conn.analyze({ u"hy_hy"_s });
            t.commit();
        }
        db::waitForAnalysesBeside();
        search::Input in = f.input(value);
        in.conn = &f.conn;
        const db::Sql where = *search::where(sampledTitle, condition, in);
        const QList<qint64> ids = f.found(where);
        QCOMPARE(ids.size(), count);
        const db::Sql plain = search::findCondition(Title, condition)->where(f.input(value));
        QCOMPARE(ids, f.found(plain));
        const QString order
            = db::indexOver(*db::findTable(db::Database::Yqb, u"hy_hy"), { "userid", "hyid" });
        if (f.service.backend() == db::Backend::Sqlite) {
            if (value.size() >= 3) {
                QCOMPARE(where, *search::where(Title, condition, f.input(value)));
                return;
            }
            // The first page reads its members in the list's order without sorting them: from
            // the index of the key on a walk, by their keys as the index of characters and
            // pairs hands them when gathered.
            const QString plan = f.firstPagePlan(where);
            QVERIFY2(plan.contains(u"hy_hy_grams"_s) && !plan.contains(u"TEMP B-TREE"_s),
                     qPrintable(plan));
            QVERIFY2(plan.contains(u"SEARCH a USING INDEX "_s + order) == (count >= 400)
                         && plan.contains(u"SEARCH a USING INTEGER PRIMARY KEY"_s) == (count < 400),
                     qPrintable(plan));
            return;
        }
        QCOMPARE(where == plain, walked);
        // The first page by the walk reads the members in the list's order from the index of
        // its key; the few are found by their index.
        const QString plan = f.firstPagePlan(where, test::Planned::WithoutScansOrSorts);
        if (walked)
            QVERIFY2(plan.contains(u"Index Scan using "_s + order + u" on hy_hy a"_s)
                         && !plan.contains(u"Sort"_s),
                     qPrintable(plan));
        else if (count > 0)
            QVERIFY2(plan.contains(u"ix_hy_hy_"_s + (value.size() < 3 ? u"grams"_s : u"trgm"_s)),
                     qPrintable(plan));
        // The two counts before: the first members read in the list's order, and the text's
        // members by their index.
        const search::OrderSample sample = *search::orderSample(sampledTitle, condition, in);
        const QString first
            = test::planOf(f.conn, sample.inOrder, test::Planned::WithoutScansOrSorts).join(u'\n');
        QVERIFY2(first.contains(order) && !first.contains(u"Sort"_s), qPrintable(first));
        const QString indexed
            = test::planOf(f.conn, sample.byIndex, test::Planned::WithoutScans).join(u'\n');
        QVERIFY2(indexed.contains(u"Bitmap Index Scan"_s), qPrintable(indexed));
    }

    // The count by which the service back end tells a text many members hold further on from
    // one few hold reads the text's index, however common the statistics take the text for:
    // counted up to its bound as planned, it walked the members and tested each one.
    void aTextIsCountedByItsIndex()
    {
        Fixture f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end counts no text by its index");
        {
            db::Transaction t(f.conn);
            db::BulkInsert members(f.conn, u"hy_hy"_s, { "userid", "lid", "bianhao" });
            for (int i = 0; i < 10000; ++i)
                members.add({ f.userid, f.lid, u"C%1"_s.arg(i, 5, 10, QChar(u'0')) });
            members.flush();
            t.commit();
        }
        // As a shop's server keeps it: every page visible to all, so an index is read alone.
        QSqlQuery q(f.conn.handle());
        QVERIFY2(q.exec(u"vacuum (analyze) yqb.hy_hy"_s), qPrintable(q.lastError().text()));
        const QString sampledTitle = Fixture::sampledOver400();
        search::Input in = f.input(u"C01"_s);
        in.conn = &f.conn;
        const search::OrderSample sample = *search::orderSample(sampledTitle, ByNumber, in);
        QCOMPARE(f.conn.GetRecordset(sample.byIndex).integer(u"n"), sample.enoughByIndex);
        const QString plan = test::planOf(f.conn, sample.byIndex).join(u'\n');
        QVERIFY2(plan.contains(u"Bitmap Index Scan on ix_hy_hy_trgm_bianhao"_s), qPrintable(plan));
    }

    // One or two characters of a card or phone number, which the embedded back end indexes by
    // their characters and pairs nowhere: a text the list's first members hold often is walked
    // in the list's order, any other gathered from the number's own index, and never the whole
    // list walked for a text nobody holds. Each finds what the plain search finds.
    void shortNumbersOnEmbedded_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("walked"); // on the embedded back end
        QTest::newRow("card, two, common first") << ByNumber << u"C0"_s << 300 << true;
        QTest::newRow("card, one, common first") << ByNumber << u"c"_s << 300 << true;
        QTest::newRow("card, two, few further on") << ByNumber << u"D9"_s << 3 << false;
        QTest::newRow("card, two, none") << ByNumber << u"Z9"_s << 0 << false;
        QTest::newRow("card, one, none") << ByNumber << u"Z"_s << 0 << false;
        QTest::newRow("phone, two, common first") << ByPhone << u"39"_s << 301 << true;
        QTest::newRow("phone, two, few further on") << ByPhone << u"9-"_s << 3 << false;
        QTest::newRow("phone, one, none") << ByPhone << u"#"_s << 0 << false;
    }

    void shortNumbersOnEmbedded()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(int, count);
        QFETCH(bool, walked);
        Fixture f;
        {
            db::Transaction t(f.conn);
            db::BulkInsert members(f.conn, u"hy_hy"_s, { "userid", "lid", "bianhao", "dianhua" });
            for (int i = 0; i < 300; ++i)
                members.add({ f.userid, f.lid, u"C%1"_s.arg(i, 5, 10, QChar(u'0')),
                              u"139%1"_s.arg(i, 8, 10, QChar(u'0')) });
            for (int i = 0; i < 3; ++i)
                members.add({ f.userid, f.lid, u"D9%1"_s.arg(i), u"0579-%1"_s.arg(i) });
            members.flush();
            f.conn.analyze({ u"hy_hy"_s });
            t.commit();
        }
        db::waitForAnalysesBeside();
        search::Input in = f.input(value);
        in.conn = &f.conn;
        const db::Sql where = *search::where(Title, condition, in);
        const QList<qint64> ids = f.found(where);
        QCOMPARE(ids, f.found(search::findCondition(Title, condition)->where(f.input(value))));
        QCOMPARE(ids.size(), count);
        if (f.service.backend() != db::Backend::Sqlite)
            return;
        const db::Table &table = *db::findTable(db::Database::Yqb, u"hy_hy");
        const QString index = condition == ByNumber ? db::indexOver(table, { "userid", "bianhao" })
                                                    : db::indexOver(table, { "userid", "dianhua" });
        const QString plan = f.firstPagePlan(where);
        // Gathered: the number's index read alone, the page's members by their keys, in order.
        QVERIFY2(plan.contains(u"COVERING INDEX "_s + index) == !walked
                     && plan.contains(u"SEARCH a USING INTEGER PRIMARY KEY"_s) == !walked
                     && !plan.contains(u"TEMP B-TREE"_s),
                 qPrintable(plan));
    }

    // An older database gets its indexes, holding the members it has.
    void upgradeIndexesTheMembersThere()
    {
        Fixture f;
        QSqlQuery q(f.conn.handle());
        const bool embedded = f.service.backend() == db::Backend::Sqlite;
        // The index of version 9: the full-text table of four columns, and none of characters and
        // pairs.
        const QStringList drops = embedded
            ? QStringList { u"drop trigger hy_hy_search_ai"_s, u"drop trigger hy_hy_search_au"_s,
                            u"drop trigger hy_hy_search_ad"_s, u"drop table hy_hy_search"_s,
                            u"create virtual table hy_hy_search using fts5(bianhao, ming, pinyin,"
                            " dianhua, content='hy_hy', content_rowid='hyid', tokenize='trigram')"_s,
                            u"create trigger hy_hy_search_ai after insert on hy_hy begin insert into"
                            " hy_hy_search(rowid,bianhao,ming,pinyin,dianhua) values (new.hyid,"
                            "new.bianhao,new.ming,new.pinyin,new.dianhua); end"_s,
                            u"create trigger hy_hy_search_ad after delete on hy_hy begin insert into"
                            " hy_hy_search(hy_hy_search,rowid,bianhao,ming,pinyin,dianhua) values"
                            " ('delete',old.hyid,old.bianhao,old.ming,old.pinyin,old.dianhua); end"_s,
                            u"insert into hy_hy_search(hy_hy_search) values ('rebuild')"_s,
                            u"drop trigger hy_hy_grams_ai"_s, u"drop trigger hy_hy_grams_ad"_s,
                            u"drop trigger hy_hy_grams_au"_s, u"drop table hy_hy_grams"_s }
            : QStringList { u"drop index ix_hy_hy_trgm_bianhao"_s, u"drop index ix_hy_hy_trgm_ming"_s,
                            u"drop index ix_hy_hy_trgm_pinyin"_s, u"drop index ix_hy_hy_trgm_dianhua"_s,
                            u"drop index ix_hy_hy_trgm_dizhi"_s, u"drop index ix_hy_hy_trgm_zheng"_s,
                            u"drop index ix_hy_hy_trgm_qq"_s, u"drop index ix_hy_hy_grams_ming"_s,
                            u"drop index ix_hy_hy_grams_pinyin"_s, u"drop index ix_hy_hy_grams_dizhi"_s,
                            u"drop index ix_hy_hy_grams_bianhao"_s, u"drop index ix_hy_hy_grams_dianhua"_s };
        for (const QString &drop : drops)
            QVERIFY2(q.exec(drop), qPrintable(drop));
        f.conn.ExecuteSql(db::Sql("update schema_version set version=7"));
        f.conn.close();
        db::ensureDatabase(db::DbConfig::current());
        QCOMPARE(db::storedSchemaVersion(db::DbConfig::current()), db::schemaVersion());

        QCOMPARE(f.search(ByHolder, u"张三丰"_s).size(), 1);
        QCOMPARE(f.search(ByPhone, u"12345678"_s).size(), 2);
        QCOMPARE(f.search(ByAddress, u"东街12"_s).size(), 1);
        QCOMPARE(f.search(ByAddress, u"东街"_s).size(), 2);
        // Members written since are indexed with every column searched.
        const qint64 added = f.member({ u"K11111"_s, u"赵钱孙"_s, u"ZQS"_s, u""_s, u"南湖路9号"_s });
        QCOMPARE(f.search(ByAddress, u"南湖路"_s), QList<qint64> { added });
        QVERIFY(f.indexIntact());
        const db::Sql indexes = embedded
            ? db::Sql("select count(*) as n from hy_hy_search where hy_hy_search match ?",
                      { u"{dizhi} : \"东街1\""_s })
            : db::Sql("select count(*) as n from pg_indexes where indexname like 'ix_hy_hy_trgm_%'"
                      " or indexname like 'ix_hy_hy_grams_%'");
        // The embedded index finds both addresses; the service has an index per column, and one
        // of characters and pairs for the names, the address and the card and phone numbers.
        QCOMPARE(f.conn.GetRecordset(indexes).integer(u"n"), embedded ? 2 : 12);
    }
};

QTEST_GUILESS_MAIN(TestMemberSearch)
#include "tst_membersearch.moc"
