// The search dialog of the list windows: the fragment each condition gives, run inside the query
// of the list it belongs to on both back ends, with quotes, percent signs and Chinese in the
// values; and what the dialog shows and refuses.

#include "foundation/ui/chaxundlg.h"

#include "subsystems/subsystems.h"

#include "foundation/session/session.h"
#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using db::Sql;

// The metatype declaration lets a QVariantList serve as a data column.
Q_DECLARE_METATYPE(QVariantList)

namespace {

// kToday is the "today" given to every search. It decides which members count as expired and ends
// every date range.
const QDate kToday(2026, 12, 11);

// The lists' own queries, with the aliases the fragments expect.
Sql listQuery(const QString &kind)
{
    // Each list query binds the userid and provides the aliases a, b, c and d that the fragments
    // refer to. Any other kind, such as the goods and stock lists, falls through to the goods
    // query.
    if (kind == u"会员信息查询")
        return Sql(
            "select a.bianhao as k from hy_hy a, hy_hylei b where a.lid=b.lid and a.userid=?");
    if (kind == u"计时消费查询")
        return Sql("select a.bianhao as k from hy_jishi a left join hy_hy b on a.hyid=b.hyid"
                   " left join hy_shangpin c on a.spid=c.spid"
                   " left join hy_yuangong d on a.ygid=d.ygid where a.userid=?");
    if (kind == u"员工查询")
        return Sql("select a.ming as k from hy_yuangong a left join hy_dian b on a.did=b.did"
                   " where a.userid=?");
    return Sql("select a.ming as k from hy_shangpin a left join hy_splei b on a.leiid=b.leiid"
               " where a.userid=?");
}

} // namespace

class TestChaxunDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestService> m_service;
    Session m_session;
    std::unique_ptr<db::CAdoConn> m_conn;
    // Rows under this second account use the same names and values as the first account's rows. A
    // search missing its userid filter would therefore show extra rows.
    qint64 m_other = 0; // a second account, whose rows no search may show

    // The service is created lazily and is rebuilt and reseeded when the back-end row changes.
    // Tests of the same back end share one seeded database.
    test::TestService &service()
    {
        if (!m_service || m_service->backend() != test::currentBackend()) {
            dropService();
            m_service = std::make_unique<test::TestService>(test::currentBackend());
            m_conn = std::make_unique<db::CAdoConn>();
            m_session.setUserid(m_service->userid);
            seed();
        }
        return *m_service;
    }
    void dropService()
    {
        // The session's connections are closed before the service that owns the database is
        // dropped.
        m_session.closeConnections();
        m_session.clear();
        m_conn.reset();
        m_service.reset();
    }

    qint64 add(const char *table, const db::Connection::Values &values)
    {
        return m_conn->Insert(QString::fromLatin1(table), values);
    }

    // The seed rows carry quotes, percent signs, underscores and Chinese, so escaping is tested
    // against real rows.
    void seed()
    {
        const qint64 u = m_service->userid;
        m_other = m_service->addAccount(u"shop2"_s, u"13900000000"_s);
        // The card type's daoqi flag is 1 for gold and 0 for plain. The expired-card search
        // requires b.daoqi=1.
        const qint64 gold
            = add("hy_hylei", { { "userid", u }, { "ming", u"金卡"_s }, { "daoqi", 1 } });
        const qint64 plain
            = add("hy_hylei", { { "userid", u }, { "ming", u"普卡"_s }, { "daoqi", 0 } });
        const qint64 otherType
            = add("hy_hylei", { { "userid", m_other }, { "ming", u"金卡"_s }, { "daoqi", 1 } });
        struct M
        {
            const char *bianhao;
            QString ming;
            qint64 lid;
            QDate daoqi;
            int zuofei;
        };
        // For the expired search with today as 2026-12-11, A002 (gold, 12-10) is one day past and
        // matches. A004 (gold, today) gives 0, which is not > 0. A003 is past due, but its plain
        // type has flag 0, so only A002 is found.
        const QList<M> members = {
            { "A001", u"O'Brien"_s, gold, QDate(2027, 3, 1), 0 },
            { "A002", u"张三"_s, gold, QDate(2026, 12, 10), 0 },
            { "A003", u"50%折扣"_s, plain, QDate(2025, 1, 1), 1 },
            { "A004", u"500元"_s, gold, kToday, 0 },
            { "A005", u"李_四"_s, plain, QDate(2026, 12, 31), 0 },
        };
        qint64 firstMember = 0;
        for (const M &m : members) {
            const qint64 id = add("hy_hy",
                                  { { "userid", u },
                                    { "bianhao", QString::fromLatin1(m.bianhao) },
                                    { "ming", m.ming },
                                    { "pinyin", u"py"_s },
                                    { "lid", m.lid },
                                    { "daoqi", m.daoqi },
                                    { "zuofei", m.zuofei } });
            // firstMember holds A001's id. JS002 below uses firstMember + 1 as the next member
            // inserted.
            if (!firstMember)
                firstMember = id;
        }
        add("hy_hy",
            { { "userid", m_other },
              { "bianhao", u"B001"_s },
              { "ming", u"张三"_s },
              { "lid", otherType },
              { "daoqi", QDate(2020, 1, 1) } });

        const qint64 drinks = add("hy_splei", { { "userid", u }, { "lei", u"饮料's"_s } });
        const qint64 food = add("hy_splei", { { "userid", u }, { "lei", u"食品"_s } });
        // The codes T-100% and T-1000 differ only in the percent sign. A search for "100%" finds
        // only the tea when the % is matched literally, because as a wildcard it would also match
        // T-1000.
        const qint64 tea = add("hy_shangpin",
                               { { "userid", u },
                                 { "ming", u"绿茶"_s },
                                 { "bianma", u"T-100%"_s },
                                 { "pinyin", u"lc"_s },
                                 { "leiid", drinks } });
        add("hy_shangpin",
            { { "userid", u },
              { "ming", u"面包"_s },
              { "bianma", u"T-1000"_s },
              { "pinyin", u"mb"_s },
              { "leiid", food } });
        add("hy_shangpin",
            { { "userid", m_other }, { "ming", u"绿茶"_s }, { "bianma", u"T-100%"_s } });

        const qint64 store2 = add("hy_dian", { { "userid", u }, { "ming", u"二'店"_s } });
        add("hy_yuangong",
            { { "userid", u },
              { "bianhao", u"0007"_s },
              { "ming", u"王五"_s },
              { "jibie", u"一般用户"_s },
              { "did", store2 },
              { "tel", u"138'00"_s } });

        add("hy_dxhaoma", { { "userid", u }, { "ming", u"老王"_s }, { "hao", u"13800000001"_s } });
        add("hy_dxhaoma",
            { { "userid", u }, { "ming", u"O'Neil"_s }, { "hao", u"13900000002"_s } });
        add("hy_dxhaoma",
            { { "userid", m_other }, { "ming", u"老王"_s }, { "hao", u"13800000001"_s } });

        // JS001 starts and ends on kToday and is settled. JS002 starts 20 days earlier and is not
        // settled, so the "running" search finds it, while the range starting 2026-12-01 excludes
        // it.
        const QDateTime day(kToday, QTime(9, 0));
        add("hy_jishi",
            { { "userid", u },
              { "bianhao", u"JS001"_s },
              { "hyid", firstMember },
              { "spid", tea },
              { "ygid", m_service->adminYgid },
              { "fangshi", u"小时"_s },
              { "shijian1", day },
              { "shijian2", day.addSecs(3600) },
              { "jiesuan", 1 } });
        add("hy_jishi",
            { { "userid", u },
              { "bianhao", u"JS002"_s },
              { "hyid", firstMember + 1 },
              { "spid", tea },
              { "ygid", m_service->adminYgid },
              { "fangshi", u"天"_s },
              { "shijian1", day.addDays(-20) },
              { "shijian2", day.addDays(-19) },
              { "jiesuan", 0 } });
    }

    // Opens the dialog as a list window does, with the conditions of its kind.
    static bool open(CChaxunDlg &dlg, const QString &kind)
    {
        // The dialog is filled in as a list window fills it, with its title, conditions and their
        // count set before initialise.
        dlg.m_strTitle = kind;
        dlg.m_arrConditions = ui::chaxunConditions(kind);
        dlg.m_nConditions = int(dlg.m_arrConditions.size());
        return dlg.initialise();
    }

    QStringList run(const Sql &sql)
    {
        QStringList keys;
        // Column k of each row is collected and sorted, so the order of the query's rows does not
        // affect the comparison.
        for (db::Recordset rs = m_conn->GetRecordset(sql); !rs.atEnd(); rs.next())
            keys << rs.text(u"k");
        keys.sort();
        return keys;
    }

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    // The kinds are those the subsystems register.
    void initTestCase() { registerEngine(); }
    void cleanupTestCase() { dropService(); }

    // Each row gives the SQLite text of one condition's fragment and the values it binds. User
    // input appears only among the values, never in the text.
    void fragmentBindsEveryValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("byTime");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");
        const QString like = u" like ? escape '\\'"_s;
        // The quote stays inside the bound values. The full-text match and both LIKE patterns each
        // take a value.
        QTest::newRow("holder, quote")
            << u"会员信息查询"_s << u"按照持卡人查找"_s << u"O'Brien"_s << false
            << u" and a.hyid in (select rowid from hy_hy_search where hy_hy_search match ?)"
               " and (a.ming"_s
                + like + u" or a.pinyin"_s + like + u")"_s
            << QVariantList { u"{ming pinyin} : \"O'Brien\""_s, u"%O'Brien%"_s, u"%O'Brien%"_s };
        QTest::newRow("card type") << u"会员信息查询"_s << u"按照会员卡类别查找"_s << u"金卡"_s
                                   << false << u" and b.ming=?"_s << QVariantList { u"金卡"_s };
        QTest::newRow("expired")
            << u"会员信息查询"_s << u"显示到期会员卡"_s << QString() << false
            << u" and cast(julianday(date(?))-julianday(date(a.daoqi)) as integer)>0 and b.daoqi=1"_s
            << QVariantList { u"2026-12-11"_s };
        // A percent sign in the value is escaped with a backslash before being wrapped. "50%"
        // becomes "%50\%%".
        QTest::newRow("goods code, percent")
            << u"商品查询"_s << u"按照商品编号查找"_s << u"50%"_s << false
            << u" and a.spid in (select rowid from hy_shangpin_search where hy_shangpin_search"
               " match ?) and a.bianma"_s + like
            << QVariantList { u"{bianma} : \"50%\""_s, u"%50\\%%"_s };
        QTest::newRow("stock by category")
            << u"库存查询"_s << u"按照商品类别查找"_s << u"饮料"_s << false << u" and b.lei=?"_s
            << QVariantList { u"饮料"_s };
        // A store search with no store chosen still yields a fragment, but one with no text and no
        // values.
        QTest::newRow("staff without store") << u"员工查询"_s << u"按照所属门店查找"_s << QString()
                                             << false << QString() << QVariantList {};
        // The number query is a whole statement, and its userid comes from the input (7 here).
        QTest::newRow("number query")
            << u"号码查询"_s << u"按照号码查找"_s << u"138"_s << false
            << u"select hmid,ming,hao from hy_dxhaoma where hao"_s + like + u" and userid=?"_s
            << QVariantList { u"%138%"_s, 7 };
        QTest::newRow("timed, settled") << u"计时消费查询"_s << u"显示已结算消费"_s << QString()
                                        << false << u" and a.jiesuan=1"_s << QVariantList {};
        // A range from 2026-12-01 to kToday binds its end as the next day, 2026-12-12, which is
        // exclusive. The userid and the dates are bound again for each of the two lookups in
        // hy_jishirq.
        QTest::newRow("timed, range")
            << u"计时消费查询"_s << u"按照计时方式查找"_s << u"天"_s << true
            << u" and +a.fangshi=? and a.shijian1>=? and a.shijian1<? and a.shijian2<?"
               " and a.jsid>=(select min(jsid1) from hy_jishirq where userid=? and riqi>=?"
               " and riqi<?) and likelihood(a.jsid<=(select max(jsid2) from hy_jishirq"
               " where userid=? and riqi>=? and riqi<?), 0.5)"_s
            << QVariantList { u"天"_s,
                              u"2026-12-01 00:00:00"_s,
                              u"2026-12-12 00:00:00"_s,
                              u"2026-12-12 00:00:00"_s,
                              7,
                              u"2026-12-01"_s,
                              u"2026-12-12"_s,
                              7,
                              u"2026-12-01"_s,
                              u"2026-12-12"_s };
        // byTime is set here, but a member condition gives no date range.
        QTest::newRow("range outside timings")
            << u"会员信息查询"_s << u"显示作废会员卡"_s << QString() << true << u" and a.zuofei=1"_s
            << QVariantList {};
    }
    void fragmentBindsEveryValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(bool, byTime);
        QFETCH(QString, text);
        QFETCH(QVariantList, values);
        // The value fills both value fields, the range runs from 2026-12-01 to kToday, and 7 is
        // the userid that appears among the bound values.
        ui::ChaxunInput in { kind,   condition, value, value, byTime, QDate(2026, 12, 1),
                             kToday, 7,         kToday };
        const auto where = ui::chaxunWhere(in);
        QVERIFY(where);
        const Sql::Rendered r = where->render(db::Backend::Sqlite);
        QCOMPARE(r.text, text);
        QCOMPARE(r.values, values);
    }

    void unknownConditionGivesNothing()
    {
        ui::ChaxunInput unknown;
        unknown.kind = u"商品查询"_s;
        unknown.condition = u"按照持卡人查找"_s;
        // A condition that does not belong to the kind yields nothing.
        QVERIFY(!ui::chaxunWhere(unknown));
        QCOMPARE(ui::chaxunConditions(u"库存查询"_s),
                 QStringList({ u"选择类别查找"_s, u"按照商品类别查找"_s, u"按照商品编号查找"_s,
                               u"按照商品名称查找"_s }));
        QCOMPARE(ui::chaxunConditions(u"会员信息查询"_s).size(), 10);
    }

    void runsInItsList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("byTime");
        QTest::addColumn<QStringList>("expected");
        // The helper adds one row, and byTime defaults to false.
        auto row = [](const char *name, const char *kind, const char *cond, const QString &v,
                      const QStringList &keys, bool byTime = false) {
            QTest::newRow(name) << QString::fromUtf8(kind) << QString::fromUtf8(cond) << v << byTime
                                << keys;
        };
        // Lowercase "o'b" finds O'Brien, and its quote does not break the statement.
        row("quote in name", "会员信息查询", "按照持卡人查找", u"o'b"_s, { u"A001"_s });
        row("Chinese", "会员信息查询", "按照持卡人查找", u"张"_s, { u"A002"_s });
        row("percent is a percent", "会员信息查询", "按照持卡人查找", u"50%"_s, { u"A003"_s });
        // "_" matches only the name that contains an underscore, not any single character.
        row("underscore is an underscore", "会员信息查询", "按照持卡人查找", u"_"_s, { u"A005"_s });
        row("injection finds nothing", "会员信息查询", "按照持卡人查找", u"' or '1'='1"_s, {});
        // With no text given, all five of this account's members are found, but not the other
        // account's B001.
        row("empty text matches all", "会员信息查询", "按照卡号(编号)查找", QString(),
            { u"A001"_s, u"A002"_s, u"A003"_s, u"A004"_s, u"A005"_s });
        row("card type", "会员信息查询", "按照会员卡类别查找", u"普卡"_s, { u"A003"_s, u"A005"_s });
        // A card-type search with no type chosen finds nothing.
        row("no card type chosen", "会员信息查询", "按照会员卡类别查找", QString(), {});
        row("expired before today", "会员信息查询", "显示到期会员卡", QString(), { u"A002"_s });
        row("voided", "会员信息查询", "显示作废会员卡", QString(), { u"A003"_s });
        row("goods code with percent", "商品查询", "按照商品编号查找", u"100%"_s, { u"绿茶"_s });
        // "MB" finds the goods whose pinyin is "mb".
        row("goods by pinyin", "库存查询", "按照商品名称查找", u"MB"_s, { u"面包"_s });
        row("goods category with quote", "商品查询", "按照商品类别查找", u"饮料's"_s,
            { u"绿茶"_s });
        row("staff store with quote", "员工查询", "按照所属门店查找", u"二'店"_s, { u"王五"_s });
        row("staff phone with quote", "员工查询", "按照电话查找", u"8'0"_s, { u"王五"_s });
        row("staff level", "员工查询", "按照级别查找", u"系统管理员"_s, { u"pelto"_s });
        row("timed by member", "计时消费查询", "按照会员查找", u"O'B"_s, { u"JS001"_s });
        row("timed by goods", "计时消费查询", "按照商品查找", u"绿"_s, { u"JS001"_s, u"JS002"_s });
        row("timed running", "计时消费查询", "显示正在计时消费", QString(), { u"JS002"_s });
        // The same goods search limited to the range loses JS002, which started before 2026-12-01.
        row("timed in range", "计时消费查询", "按照商品查找", u"绿"_s, { u"JS001"_s }, true);
    }
    void runsInItsList()
    {
        QFETCH(QString, kind);
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(bool, byTime);
        QFETCH(QStringList, expected);
        const qint64 userid = service().userid;
        // The staff list shows the built-in administrator by its name.
        ui::ChaxunInput in { kind,   condition, value, value, byTime, QDate(2026, 12, 1),
                             kToday, userid,    kToday };
        const auto where = ui::chaxunWhere(in);
        QVERIFY(where);
        // The fragment is appended to the list's own query after its userid has been bound.
        QCOMPARE(run(listQuery(kind).bind(userid) + *where), expected);
    }

    void numberQueryIsTheWholeStatement()
    {
        service();
        ui::ChaxunInput in;
        in.kind = u"号码查询"_s;
        in.condition = u"按照姓名查找"_s;
        in.value = u"o'n"_s;
        in.userid = m_service->userid;
        // For the number list, the fragment is the whole statement and runs on its own. "o'n"
        // finds only O'Neil.
        db::Recordset rs = m_conn->GetRecordset(*ui::chaxunWhere(in));
        QCOMPARE(rs.size(), 1);
        QCOMPARE(rs.text(u"hao"), u"13900000002"_s);
        in.condition = u"按照号码查找"_s;
        in.value = u"138"_s;
        rs = m_conn->GetRecordset(*ui::chaxunWhere(in));
        QCOMPARE(rs.size(), 1); // not the other account's
        QCOMPARE(rs.text(u"ming"), u"老王"_s);
    }

    void promptIsRefused()
    {
        service();
        test::Seams seams;
        CChaxunDlg dlg(m_session);
        QVERIFY(open(dlg, u"商品查询"_s));
        QCOMPARE(dlg.windowTitle(), u"商品查询"_s);
        // Pressing OK with no category chosen shows the prompt through the seams, rejects the
        // dialog and leaves m_strWhere empty.
        dlg.OnOK();
        QCOMPARE(seams.texts(), QStringList { u"请选择相应类别查找!"_s });
        QCOMPARE(seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.m_strWhere.isEmpty());
    }

    void listsFollowTheCondition()
    {
        const qint64 userid = service().userid;
        test::Seams seams;
        CChaxunDlg dlg(m_session);
        QVERIFY(open(dlg, u"会员信息查询"_s));
        // The member list has no time range, so its checkbox is hidden.
        QVERIFY(dlg.m_chkByTime->isHidden());
        QVERIFY(!dlg.m_edtValue->isHidden());

        // Choosing a category condition swaps the text field for the category list.
        dlg.m_cboCondition->setCurrentText(u"按照会员卡类别查找"_s);
        QVERIFY(dlg.m_edtValue->isHidden());
        QVERIFY(!dlg.m_cboCategory->isHidden());
        // Only this account's types, in their order, none chosen yet.
        QStringList types;
        for (int i = 0; i < dlg.m_cboCategory->count(); ++i)
            types << dlg.m_cboCategory->itemText(i);
        QStringList own;
        for (db::Recordset rs = m_conn->GetRecordset(
                 Sql("select ming from hy_hylei where userid=? order by lid", { userid }));
             !rs.atEnd(); rs.next())
            own << rs.text(u"ming");
        QCOMPARE(types, own);
        QVERIFY(types.contains(u"普卡"_s));
        // No type is chosen until the user picks one.
        QCOMPARE(dlg.m_cboCategory->currentIndex(), -1);
        dlg.m_cboCategory->setCurrentText(u"普卡"_s);
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The dialog's m_strWhere is used exactly as a list window uses it, appended to the list's
        // query.
        QCOMPARE(run(listQuery(dlg.m_strTitle).bind(userid) + dlg.m_strWhere),
                 QStringList({ u"A003"_s, u"A005"_s }));

        // A condition that needs no value hides both inputs and their label.
        dlg.m_cboCondition->setCurrentText(u"显示到期会员卡"_s);
        QVERIFY(dlg.m_edtValue->isHidden() && dlg.m_cboCategory->isHidden());
        QVERIFY(dlg.m_stcValue->isHidden());
        QVERIFY(!dlg.m_bByTime);
    }

    void timedRangeFromPickers()
    {
        const qint64 userid = service().userid;
        test::Seams seams;
        // The clock is fixed at kToday 15:30, so the end picker starts on kToday.
        seams.fixClock(QDateTime(kToday, QTime(15, 30)));
        CChaxunDlg dlg(m_session);
        QVERIFY(open(dlg, u"计时消费查询"_s));
        QVERIFY(!dlg.m_chkByTime->isHidden());
        QVERIFY(dlg.m_dtpFrom->isHidden());
        dlg.m_chkByTime->setChecked(true);
        QVERIFY(!dlg.m_dtpFrom->isHidden() && !dlg.m_dtpTo->isHidden());
        QCOMPARE(dlg.m_dtpTo->date(), kToday);

        dlg.m_cboCondition->setCurrentText(u"按照经手人查找"_s);
        // The handler list starts with nothing chosen.
        QCOMPARE(dlg.m_cboCategory->currentIndex(), -1);
        dlg.m_cboCategory->setCurrentText(u"pelto"_s);
        dlg.m_dtpFrom->setDate(kToday);
        dlg.OnOK();
        QVERIFY(dlg.m_bByTime);
        // Both pickers are on kToday, so the range covers that one day.
        QCOMPARE(dlg.m_dtFrom.date(), kToday);
        // Started and ended on the one day of the range.
        QCOMPARE(run(listQuery(dlg.m_strTitle).bind(userid) + dlg.m_strWhere),
                 QStringList { u"JS001"_s });
    }

    void staffListsChooseTheirFirst()
    {
        service();
        test::Seams seams;
        CChaxunDlg dlg(m_session);
        QVERIFY(open(dlg, u"员工查询"_s));
        dlg.m_cboCondition->setCurrentText(u"按照级别查找"_s);
        // The staff conditions preselect the first entry of their list, unlike the member and
        // handler lists.
        QCOMPARE(dlg.m_cboCategory->currentText(), u"系统管理员"_s);
        dlg.m_cboCondition->setCurrentText(u"按照所属门店查找"_s);
        QCOMPARE(dlg.m_cboCategory->count(), 2); // the test store and 二'店
    }
};

QTEST_MAIN(TestChaxunDlg)
#include "tst_chaxundlg.moc"
