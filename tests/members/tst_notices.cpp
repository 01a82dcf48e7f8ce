// Notices to members: the templates filled per kind, the switches that stop a notice, the stock
// rule and the queued row, on both back ends.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "members/engine/notices.h"
#include "members/engine/topics.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

// Tests the member notice engine on each database back end. A Fixture built on the test Shop adds
// one member with a phone and a balance and turns on the notice option of all five kinds. It also
// offers helpers that rewrite a kind's template, the SMS stock, the SMS switch and the member's
// journal rows. Each slot builds its own Fixture, calls fillTemplate, buildNotice, noticeGate,
// queueNotice or withdrawNotice, and compares the Notice's outcome, text, count and key, the rows
// in duanxin.fslb and the topics announced. initTestCase_data adds one row per back end, and each
// _data slot feeds the slot of the same name through QFETCH.
const QDateTime kPosted(QDate(2024, 5, 3), QTime(14, 5, 6));
const QString kPhone = u"13812345678"_s;
// The name holds a single and a double quote, so the filled text and the queued row must carry
// quote characters through unchanged.
const QString kHolder = u"王'小\"明"_s;

// Uses the conn, userid and service it inherits from test::Shop, and adds one member under that
// account.
struct Fixture : test::Shop
{
    // The member's key from Insert, which journal rows and the notice structs refer to.
    qint64 hyid = 0;

    Fixture()
    {
        // The yufu of 12.5 matches the {现有余额} that the 消费 and 计时消费 rows expect.
        hyid = conn.Insert(u"hy_hy"_s,
                           { { "userid", userid },
                             { "bianhao", u"K001"_s },
                             { "ming", kHolder },
                             { "dianhua", kPhone },
                             { "yufu", QVariant::fromValue(*Decimal::parse(u"12.5")) } });
        // Every kind starts switched on, so a notice is built unless a test turns its kind off, as
        // stopsWithoutOptionPhoneOrSwitch does for 续卡.
        setOption(NoticeKind::Xuka, true);
        setOption(NoticeKind::Chongzhi, true);
        setOption(NoticeKind::Xiaofei, true);
        setOption(NoticeKind::JishiXiaofei, true);
        setOption(NoticeKind::Duihuan, true);
    }

    // Maps a kind to its option's group and name through noticeOption. The call to the base must
    // be qualified because this overload hides Shop::setOption.
    void setOption(NoticeKind kind, bool on)
    {
        const NoticeOption o = noticeOption(kind);
        Shop::setOption(o.group, o.name, on);
    }
    void setTemplate(NoticeKind kind, const QString &text)
    {
        // Exactly one row must change, so a kind without a template row fails here instead of
        // surfacing later inside buildNotice.
        QCOMPARE(
            conn.ExecuteSql(db::Sql("update hy_dxmoban set neirong=? where ming=? and userid=?",
                                    { text, templateName(kind), userid })),
            1);
    }
    void setStock(int shu)
    {
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=? where yhid=?", { shu, userid }));
    }
    void setSwitch(int dxzt)
    {
        conn.ExecuteSql(db::Sql("update yonghu.yonghu set dxzt=? where yhid=?", { dxzt, userid }));
    }
    // Journal rows are all dated kPosted, and the kinds that look up their row by number expect
    // {时间} to be noticeTime(kPosted).
    void addJournal(const QString &bianhao, const QString &lei, const char *mingxi)
    {
        conn.Insert(
            u"hy_caiwumx"_s,
            { { "userid", userid },
              { "hyid", hyid },
              { "bianhao", bianhao },
              { "lei", lei },
              { "mingxi", QVariant::fromValue(*Decimal::parse(QString::fromLatin1(mingxi))) },
              { "shijian", kPosted } });
    }
    // Counts every queued row, not only this account's.
    qint64 queued()
    {
        return conn.GetRecordset(db::Sql("select count(*) as n from duanxin.fslb")).integer(u"n");
    }
    qint64 stock()
    {
        return conn.GetRecordset(db::Sql("select shu from duanxin.cangku where yhid=?", { userid }))
            .integer(u"shu");
    }

    // Each call inserts another journal row under the same number. The phone parameter lets a test
    // pass a blank phone.
    XukaNotice xuka(const QString &phone = kPhone)
    {
        addJournal(u"XK00120240503001"_s, u"续卡"_s, "10");
        return { phone,       u"XK00120240503001"_s, hyid,     kHolder,
                 u"100.50"_s, QDate(2025, 1, 31),    u"总店"_s };
    }
};

} // namespace

class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    // Skips the current back-end row when its server is not configured.
    void init() { test::skipRowWithoutServer(); }

    void fillsPlaceholdersOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("expected");
        // Both occurrences of {客户} are replaced, not just the first.
        QTest::addRow("every occurrence")
            << u"{客户},{客户}在{门店}"_s << u"张三"_s << u"张三,张三在总店"_s;
        QTest::addRow("no placeholders as it stands")
            << u"欢迎光临"_s << u"张三"_s << u"欢迎光临"_s;
        // A placeholder missing from the map and a lone trailing brace are left as they are.
        QTest::addRow("unknown stays") << u"{客户}{积分}{"_s << u"张三"_s << u"张三{积分}{"_s;
        // The holder's value itself contains {门店}. The expected text keeps it literal, so text
        // that was substituted in is never scanned again.
        QTest::addRow("a value is never filled again")
            << u"{客户}@{门店}"_s << u"{门店}'\""_s << u"{门店}'\"@总店"_s;
    }
    void fillsPlaceholdersOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, holder);
        QFETCH(QString, expected);
        QCOMPARE(fillTemplate(text, { { u"{客户}"_s, holder }, { u"{门店}"_s, u"总店"_s } }),
                 expected);
    }

    // The kind column holds the NoticeKind value, plus 100 for the by-the-day 计时消费 row. For
    // example, JishiXiaofei + 100 gives byDay true and kind % 100 back as JishiXiaofei.
    void fillsEachKindsTemplate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString t = noticeTime(kPosted);
        // {现有金额} is not filled for 续卡 and stays as written.
        QTest::addRow("续卡") << int(NoticeKind::Xuka)
                              << u"{客户}|{时间}|{现金}|{到期}|{现有次数}|{门店}|{现有金额}"_s
                              << kHolder + u"|"_s + t + u"|100.50|2025-01-31|13|总店|{现有金额}"_s;
        // The validity is nullopt, so {到期} shows 无, the same text expiryText gives.
        QTest::addRow("充值") << int(NoticeKind::Chongzhi)
                              << u"{客户}|{时间}|{充值金额}|{现金}|{现有金额}|{门店}|{到期}"_s
                              << kHolder + u"|"_s + t + u"|120|100|320.5|总店|无"_s;
        // Two journal rows share XF1: a 充值 of 50 and a 消费 of 88.5. {消费金额} must show 88.5, so the
        // 消费 row is the one read.
        QTest::addRow("消费 reads its own kind's row")
            << int(NoticeKind::Xiaofei)
            << u"{客户}|{时间}|{消费金额}|{现有余额}|{获得积分}|{累计积分}|{门店}"_s
            << kHolder + u"|"_s + t + u"|88.5|12.5|8|108|总店"_s;
        QTest::addRow("计时消费 by the hour")
            << int(NoticeKind::JishiXiaofei)
            << u"{客户}|{时间1}|{时间2}|{消费金额}|{现有余额}|{获得积分}|{累计积分}|{门店}"_s
            << kHolder + u"|2024-05-03 09:00:00|2024-05-03 11:30:15|25.0|12.5|0|0|总店"_s;
        // The by-hour flag goes in as !byDay, which is false here, so both times print as dates
        // only.
        QTest::addRow("计时消费 by the day") << int(NoticeKind::JishiXiaofei) + 100
                                             << u"{时间1}~{时间2}"_s << u"2024-05-03~2024-05-03"_s;
        QTest::addRow("兑换") << int(NoticeKind::Duihuan)
                              << u"{客户}|{时间}|{兑换积分}|{剩余积分}|{门店}"_s
                              << kHolder + u"|"_s + t + u"|50|58|总店"_s;
    }
    void fillsEachKindsTemplate()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Fixture f;
        const bool byDay = kind >= 100;
        const auto k = NoticeKind(kind % 100);
        f.setTemplate(k, text);
        Notice n;
        switch (k) {
        case NoticeKind::Xuka:
            n = buildNotice(f.conn, f.userid, f.xuka());
            break;
        case NoticeKind::Chongzhi:
            f.addJournal(u"CZ1"_s, u"充值"_s, "120");
            n = buildNotice(f.conn, f.userid,
                            ChongzhiNotice { kPhone, u"CZ1"_s, kHolder, u"120"_s, u"100"_s,
                                             u"320.5"_s, u"总店"_s, std::nullopt });
            break;
        case NoticeKind::Xiaofei:
            // A top-up at checkout shares the sale's number; the amount is the sale's.
            f.addJournal(u"XF1"_s, u"充值"_s, "50");
            f.addJournal(u"XF1"_s, u"消费"_s, "88.5");
            n = buildNotice(
                f.conn, f.userid,
                XiaofeiNotice { kPhone, u"XF1"_s, f.hyid, kHolder, u"8"_s, u"108"_s, u"总店"_s });
            break;
        case NoticeKind::JishiXiaofei:
            n = buildNotice(f.conn, f.userid,
                            JishiNotice { kPhone, u"JSXF1"_s, f.hyid, kHolder,
                                          QDateTime(QDate(2024, 5, 3), QTime(9, 0)),
                                          QDateTime(QDate(2024, 5, 3), QTime(11, 30, 15)), !byDay,
                                          u"25.0"_s, u"0"_s, u"0"_s, u"总店"_s });
            break;
        case NoticeKind::Duihuan:
            n = buildNotice(
                f.conn, f.userid,
                DuihuanNotice { kPhone, 7, kPosted, kHolder, u"50"_s, u"58"_s, u"总店"_s });
            break;
        }
        QCOMPARE(n.outcome, Notice::Ready);
        QCOMPARE(n.text, expected);
        QCOMPARE(n.phone, kPhone);
        // The key the void takes the notice back by.
        const QStringList keys { f.xuka().bianhao, u"CZ1"_s, u"XF1"_s, u"JSXF1"_s, redemptionKey(7) };
        QCOMPARE(n.key, keys.at(int(k)));
    }

    // One format whatever the machine's language: it once gave "3 May 2024 14:05:06" under
    // C.UTF-8 (the tests' own locale) and a 12-hour clock under en_US.
    void noticeTimeIsFixed_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        const QDateTime midnight(QDate(2023, 11, 20), QTime(0, 0));
        QTest::addRow("C") << QLocale::c() << kPosted << u"2024-05-03 14:05:06"_s;
        QTest::addRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << kPosted
                               << u"2024-05-03 14:05:06"_s;
        QTest::addRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << kPosted
                               << u"2024-05-03 14:05:06"_s;
        QTest::addRow("midnight keeps its time")
            << QLocale(QLocale::German, QLocale::Germany) << midnight << u"2023-11-20 00:00:00"_s;
    }
    void noticeTimeIsFixed()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        // The default locale is captured before it changes. It is restored before QCOMPARE because
        // a failing compare returns at once and would otherwise leave the locale set for later
        // slots.
        const QLocale before;
        QLocale::setDefault(locale);
        const QString text = noticeTime(time);
        QLocale::setDefault(before);
        QCOMPARE(text, expected);
    }

    void expiryOnlyWithValidity()
    {
        // A date prints as ISO yyyy-MM-dd, and no validity prints as 无.
        QCOMPARE(expiryText(QDate(2025, 1, 31)), u"2025-01-31"_s);
        QCOMPARE(expiryText(std::nullopt), u"无"_s);
    }

    void stopsWithoutOptionPhoneOrSwitch_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("outcome");
        QTest::addRow("option off") << u"option"_s << int(Notice::NotWanted);
        // The phone is two spaces, so a phone of only whitespace counts as no phone.
        QTest::addRow("no phone") << u"phone"_s << int(Notice::NoPhone);
        QTest::addRow("SMS switched off") << u"switch"_s << int(Notice::SmsOff);
    }
    // Whatever stops the notice, queueNotice of a notice that is not Ready returns 0, adds no row
    // and announces no topic.
    void stopsWithoutOptionPhoneOrSwitch()
    {
        QFETCH(QString, stop);
        QFETCH(int, outcome);
        Fixture f;
        if (stop == u"option")
            f.setOption(NoticeKind::Xuka, false);
        if (stop == u"switch") {
            f.setSwitch(0);
            // With the switch off neither the stock nor the template is read.
            f.conn.ExecuteSql(db::Sql("delete from hy_dxmoban where userid=?", { f.userid }));
            // With both rows gone, any read of them would throw db::DbError, as
            // missingRowsAreErrorsNotNotices shows for the template. So getting SmsOff proves the
            // switch is checked before either read.
            f.conn.ExecuteSql(db::Sql("delete from duanxin.cangku where yhid=?", { f.userid }));
        }
        const Notice n = buildNotice(f.conn, f.userid, f.xuka(stop == u"phone" ? u"  "_s : kPhone));
        QCOMPARE(int(n.outcome), outcome);
        QStringList announced;
        // The receiver is installed after buildNotice, so only what queueNotice announces is
        // counted.
        f.conn.setChangeReceiver([&](const QStringList &topics) { announced << topics; });
        QCOMPARE(queueNotice(f.conn, f.userid, n), 0);
        QCOMPARE(f.queued(), 0);
        QVERIFY(announced.isEmpty());
    }

    void needsStockForEveryMessage_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("count");
        // A template with no placeholders fills to its own length. 56 characters take one message,
        // and 57 take two.
        QTest::addRow("56 with 1") << 1 << 56 << int(Notice::Ready) << 1;
        // The count is the number of messages needed even when the stock falls short: 57
        // characters with a stock of 1 gives NoStock and a count of 2.
        QTest::addRow("57 with 1") << 1 << 57 << int(Notice::NoStock) << 2;
        QTest::addRow("57 with 2") << 2 << 57 << int(Notice::Ready) << 2;
        // With a stock of 0, even a single 5-character message is refused.
        QTest::addRow("empty stock") << 0 << 5 << int(Notice::NoStock) << 1;
    }
    void needsStockForEveryMessage()
    {
        QFETCH(int, stock);
        QFETCH(int, length);
        QFETCH(int, outcome);
        QFETCH(int, count);
        Fixture f;
        f.setStock(stock);
        f.setTemplate(NoticeKind::Xuka, QString(length, u'x'));
        const Notice n = buildNotice(f.conn, f.userid, f.xuka());
        QCOMPARE(int(n.outcome), outcome);
        QCOMPARE(n.count, count);
    }

    void gateAsksSwitchAndOneMessage()
    {
        Fixture f;
        // The templates are deleted first, so the gate is shown to answer without reading any
        // template.
        f.conn.ExecuteSql(db::Sql("delete from hy_dxmoban where userid=?", { f.userid }));
        f.setStock(1);
        QCOMPARE(noticeGate(f.conn, f.userid), Notice::Ready);
        f.setStock(0);
        QCOMPARE(noticeGate(f.conn, f.userid), Notice::NoStock);
        f.setSwitch(0);
        // The stock is already 0 here, yet the answer is SmsOff, so the switch takes precedence
        // over the stock.
        QCOMPARE(noticeGate(f.conn, f.userid), Notice::SmsOff);
    }

    void missingRowsAreErrorsNotNotices()
    {
        Fixture f;
        f.conn.ExecuteSql(db::Sql("delete from hy_dxmoban where ming=? and userid=?",
                                  { templateName(NoticeKind::Xuka), f.userid }));
        // A missing template throws instead of producing a Notice outcome.
        QVERIFY_THROWS_EXCEPTION(db::DbError, buildNotice(f.conn, f.userid, f.xuka()));
        // No journal row under the number: nothing is built from an unknown time.
        f.setTemplate(NoticeKind::Duihuan, u"x"_s);
        // The number NONE has no journal row, so building the notice throws.
        QVERIFY_THROWS_EXCEPTION(
            db::DbError,
            buildNotice(f.conn, f.userid,
                        XukaNotice { kPhone, u"NONE"_s, f.hyid, kHolder, {}, {}, {} }));
        QCOMPARE(f.queued(), 0);
    }

    // The signature is not part of the text, yet an account without its signature row gets no
    // notice built.
    void theSignatureRowMustExist()
    {
        Fixture f;
        QCOMPARE(buildNotice(f.conn, f.userid, f.xuka()).outcome, Notice::Ready);
        // The same build that was Ready above now throws once only the signature row is gone.
        f.conn.ExecuteSql(db::Sql("delete from hy_dxqianming where userid=?", { f.userid }));
        QVERIFY_THROWS_EXCEPTION(db::DbError, buildNotice(f.conn, f.userid, f.xuka()));
        QCOMPARE(f.queued(), 0);
    }

    void queuesOneRowWithTheDatabasesKey()
    {
        Fixture f;
        // Keys past a 16-bit integer go on upward.
        if (f.service.backend() == db::Backend::Postgres) {
            f.conn.GetRecordset(db::Sql(
                "select setval(pg_get_serial_sequence('duanxin.fslb','fslbid'),39999) as v"));
        } else {
            f.conn.Insert(u"duanxin.fslb"_s, { { "fslbid", 39999 }, { "yhid", 0 } });
            f.conn.ExecuteSql(db::Sql("delete from duanxin.fslb"));
        }
        f.setTemplate(NoticeKind::Xuka, u"尊敬的{客户},您于{时间}"_s);
        const Notice n = buildNotice(f.conn, f.userid, f.xuka());
        QStringList announced; // the list of waiting messages refreshes from these
        f.conn.setChangeReceiver([&](const QStringList &topics) { announced << topics; });
        const qint64 first = queueNotice(f.conn, f.userid, n);
        const qint64 second = queueNotice(f.conn, f.userid, n);
        // Each queued notice announces QueuedMessages once.
        QCOMPARE(announced, QStringList({ topics::QueuedMessages, topics::QueuedMessages }));
        // Both calls queue the same notice, and each gets its own, larger key.
        QCOMPARE(first, 40000);
        QVERIFY(second > first);
        const db::Recordset rs = f.conn.GetRecordset(db::Sql(
            "select fslbid,yhid,hao,neirong,shenhe from duanxin.fslb where fslbid=?", { first }));
        QCOMPARE(rs.size(), 1);
        QCOMPARE(rs.integer(u"yhid"), f.userid);
        QCOMPARE(rs.text(u"hao"), kPhone);
        QCOMPARE(rs.text(u"neirong"), u"尊敬的"_s + kHolder + u",您于"_s + noticeTime(kPosted));
        // A queued notice is expected to carry shenhe 1.
        QCOMPARE(rs.integer(u"shenhe"), 1);
        QCOMPARE(f.stock(), 10);
    }

    // A void takes back its own operation's notice only: not another operation's, not another
    // account's, and never the hand-written messages, which have no key.
    void withdrawsOnlyItsOperationsNotice()
    {
        Fixture f;
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        // Inserts a queued row whose text and bianhao are both the key. An empty key stands for a
        // hand-written message.
        const auto queue = [&](qint64 userid, const QString &key) {
            f.conn.Insert(u"duanxin.fslb"_s, { { "yhid", userid }, { "hao", kPhone },
                                               { "neirong", key }, { "bianhao", key } });
        };
        queue(f.userid, u"XK1"_s);
        queue(f.userid, u"XK2"_s);
        queue(f.userid, QString()); // written by hand
        queue(other, u"XK1"_s);
        {
            // Both withdrawals run inside one transaction that is committed afterwards.
            db::Transaction t(f.conn);
            withdrawNotice(f.conn, f.userid, u"XK1"_s);
            // Withdrawing with an empty key must leave the hand-written row in place.
            withdrawNotice(f.conn, f.userid, QString());
            t.commit();
        }
        QStringList left;
        for (db::Recordset rs = f.conn.GetRecordset(
                 db::Sql("select yhid,bianhao from duanxin.fslb order by fslbid"));
             !rs.atEnd(); rs.next())
            left << QString::number(rs.integer(u"yhid") == f.userid) + rs.text(u"bianhao");
        // Rows come in fslbid order, which is insertion order, each prefixed 1 for this account or
        // 0 for the other. Only this account's XK1 is gone; its XK2, its hand-written row and the
        // other account's XK1 remain.
        QCOMPARE(left, (QStringList { u"1XK2"_s, u"1"_s, u"0XK1"_s }));
    }
};

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
