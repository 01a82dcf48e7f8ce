// Hand-written messages as the send dialog queues them, on both back ends: who gets a row in
// each mode and with which name, the refusals in their order with nothing queued, the stock
// charged by the texts actually queued, and a member list of several batches queued whole or not
// at all.

#include "tests/support/shop.h"

#include "foundation/db/bulkinsert.h"
#include "foundation/db/dberror.h"
#include "members/engine/memberlist.h"
#include "members/engine/notices.h"
#include "sms/engine/rules.h"
#include "sms/engine/sending.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using sms::SendMode;

namespace {

const QString kPhone = u"13800000000"_s;
// Fifty-six counted characters still cost one message: the row "56, stock 1" is queued.
// Fifty-seven cost two: "57 counted, stock 1" is refused, and two texts of 57 need a stock of 4.
const QString k56 = QString(56, u'a');
const QString k57 = QString(57, u'a');

// A shop account with one card type, a stock of 1000, and dxzt 1 with dxgl 0. The refusal rows
// show these as sending switched on and the sensitive-word check off, so a plain send passes
// unless a test changes them.
struct Fixture : test::Shop
{
    Fixture()
    {
        lid = addCardType(u"普通卡"_s);
        setStock(1000);
        setAccount(1, 0);
    }

    // An account of 0 means the fixture's own account. The returned id is the contact's hmid, the
    // key that passesOverTheGone deletes by.
    qint64 addContact(const QString &ming, const QString &hao, qint64 account = 0)
    {
        return conn.Insert(
            u"hy_dxhaoma"_s,
            { { "userid", account ? account : userid }, { "ming", ming }, { "hao", hao } });
    }
    // Adds a member of the fixture's card type with the given name and phone (dianhua); the
    // returned id is the member's hyid.
    qint64 addHolder(const QString &kahao, const QString &ming, const QString &dianhua)
    {
        return addMember(lid, kahao, { { "ming", ming }, { "dianhua", dianhua } });
    }
    // The stock in duanxin.cangku.shu is what queued messages are charged against; a send needing
    // more is refused with kNotEnoughStock.
    void setStock(int shu)
    {
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=? where yhid=?", { shu, userid }));
    }
    void setAccount(int dxzt, int dxgl)
    {
        conn.ExecuteSql(
            db::Sql("update yonghu.yonghu set dxzt=?,dxgl=? where yhid=?", { dxzt, dxgl, userid }));
    }
    // Words go into duanxin.mingan without any account column, so every account is checked against
    // the same list.
    void addWord(const QString &zi) { conn.Insert(u"duanxin.mingan"_s, { { "zi", zi } }); }

    // The queue as "phone text", in the order queued.
    QStringList queue()
    {
        // Ordering by fslbid gives the rows in the order the send inserted them.
        db::Recordset rs = conn.GetRecordset(
            db::Sql("select hao,neirong,yhid from duanxin.fslb order by fslbid"));
        QStringList rows;
        for (; !rs.atEnd(); rs.next()) {
            // A row of any other account adds an extra marker entry ahead of its own, so comparing
            // against the expected list fails visibly.
            if (rs.integer(u"yhid") != userid)
                rows << u"another account"_s;
            rows << rs.text(u"hao") + u' ' + rs.text(u"neirong");
        }
        return rows;
    }

    sms::SendResult send(const sms::SendRequest &r) { return sms::sendMessage(conn, userid, r); }
    // Free mode with the typed number and no picked ids, member or list statement.
    sms::SendRequest typed(const QString &number, const QString &content)
    {
        return { SendMode::Free, number, content, {}, 0, {} };
    }
    sms::SendRequest toMembers(const db::Sql &condition, const QString &content)
    {
        // listedMembers resolves the ids when the request is built, so a member added afterwards
        // is not on the list while the statement is still kept in the request.
        const db::Sql list = members::memberListSelect(userid, true) + condition;
        return { SendMode::Members,
                 sms::kNumberList,
                 content,
                 sms::listedMembers(conn, userid, list),
                 0,
                 list };
    }

    qint64 lid = 0;
};

} // namespace

class TestSending : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Each mode's rows: the phone and the name each recipient is sent with, never another
    // account's contact or member.
    void queuesOneRowPerRecipient_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("rows");
        // A typed number gets the word 客户 in place of {客户}, even though it matches 老王's contact.
        QTest::addRow("typed number, also in the book")
            << u"typed"_s << QStringList { u"13700000001 您好客户,'店'😀"_s };
        // The other account's contact is passed among the ids but never queued.
        QTest::addRow("two contacts")
            << u"contacts"_s
            << QStringList { u"13700000001 您好老王,'店'😀"_s, u"13700000002 您好小李,'店'😀"_s };
        // Member mode ignores the typed 13111111111 and sends to the member's stored phone.
        QTest::addRow("one member, stored phone")
            << u"member"_s << QStringList { u"13900000001 您好张三,'店'😀"_s };
        // The condition keeps only 11-digit phones, so 李四 with his 7-digit phone is left out.
        QTest::addRow("member list")
            << u"members"_s
            << QStringList { u"13900000001 您好张三,'店'😀"_s, u"13900000003 您好王五,'店'😀"_s };
    }
    void queuesOneRowPerRecipient()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, rows);
        Fixture f;
        const qint64 other = f.service.addAccount(u"other"_s, u"13600000000"_s);
        const qint64 wang = f.addContact(u"老王"_s, u"13700000001"_s);
        const qint64 li = f.addContact(u"小李"_s, u"13700000002"_s);
        const qint64 theirs = f.addContact(u"别人"_s, u"13700000009"_s, other);
        const qint64 zhang = f.addHolder(u"K1"_s, u"张三"_s, u"13900000001"_s);
        f.addHolder(u"K2"_s, u"李四"_s, u"1390000"_s);
        f.addHolder(u"K3"_s, u"王五"_s, u"13900000003"_s);
        // The quotes and the emoji check that the text is stored as typed apart from the name.
        const QString content = u"您好{客户},'店'😀"_s;

        sms::SendRequest r;
        if (mode == u"typed")
            r = f.typed(u"13700000001"_s, content);
        else if (mode == u"contacts")
            r = { SendMode::Free, sms::kNumberList, content, { wang, li, theirs }, 0, {} };
        else if (mode == u"member")
            r = { SendMode::Member, u"13111111111"_s, content, {}, zhang, {} };
        else
            r = f.toMembers(db::Sql(" and length(a.dianhua)=11"), content);

        const sms::SendResult result = f.send(r);
        QVERIFY2(result.ok(), qPrintable(result.refusal));
        QCOMPARE(result.queued, rows.size());
        QCOMPARE(f.queue(), rows);
    }

    // The refusals in the order the operator meets them; none of them queues anything.
    void refusesAndQueuesNothing_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("dxzt");
        QTest::addColumn<int>("dxgl");
        QTest::addColumn<int>("stock");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("focus");
        // The focus column holds SendField as an int so it can go through the data table.
        const int number = int(sms::SendField::Number);
        const int content = int(sms::SendField::Content);
        const int none = int(sms::SendField::None);
        // Every refusal below has nothing switched on and no stock, yet still gets kNoNumber: the
        // number is checked before the account and the stock.
        QTest::addRow("no number")
            << QString() << QString() << 0 << 0 << 0 << sms::kNoNumber << number;
        QTest::addRow("no content")
            << kPhone << QString() << 0 << 0 << 0 << sms::kNoContent << content;
        // Both 10 and 12 digits are refused even with sending on and stock, and the focus goes
        // back to the number field.
        QTest::addRow("10 digits")
            << u"1380000000"_s << u"x"_s << 1 << 0 << 9 << sms::kBadNumber << number;
        QTest::addRow("12 digits")
            << u"138000000000"_s << u"x"_s << 1 << 0 << 9 << sms::kBadNumber << number;
        // 35 + 36 = 71 counted characters, refused as too long before the stock is looked at.
        QTest::addRow("71 counted") << kPhone << QString(35, u'字') + QString(36, u'a') << 1 << 0
                                    << 9 << sms::kTooLong << none;
        QTest::addRow("switched off")
            << kPhone << u"x"_s << 0 << 0 << 9 << members::kSmsSwitchedOff << none;
        // kNotEnoughStock comes from the members engine and is shared with member notices.
        QTest::addRow("stock 0") << kPhone << u"x"_s << 1 << 0 << 0 << members::kNotEnoughStock
                                 << none;
        QTest::addRow("57 counted, stock 1")
            << kPhone << k57 << 1 << 0 << 1 << members::kNotEnoughStock << none;
        // This is the only row with dxgl 1, and the only one whose refusal sends the focus to the
        // content and shows the words.
        QTest::addRow("sensitive word under control")
            << kPhone << u"买发票找我"_s << 1 << 1 << 9 << sms::kSendHasSensitiveWord << content;
    }
    void refusesAndQueuesNothing()
    {
        QFETCH(QString, number);
        QFETCH(QString, content);
        QFETCH(int, dxzt);
        QFETCH(int, dxgl);
        QFETCH(int, stock);
        QFETCH(QString, refusal);
        QFETCH(int, focus);
        Fixture f;
        f.setAccount(dxzt, dxgl);
        f.setStock(stock);
        // Every row has the word 发票 listed, so only the dxgl setting decides whether it refuses.
        f.addWord(u"发票"_s);
        const sms::SendResult result = f.send(f.typed(number, content));
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(int(result.focus), focus);
        QCOMPARE(result.showWords, refusal == sms::kSendHasSensitiveWord);
        QCOMPARE(f.queue(), QStringList());
    }

    // The stock must hold what the queued texts take, each recipient's text as filled in.
    void chargesTheQueuedTexts_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("sent");
        // A single text of 56 costs exactly one message.
        QTest::addRow("56, stock 1") << k56 << 1 << 1 << true;
        QTest::addRow("3 short, stock 3") << u"x"_s << 3 << 3 << true;
        // Three short texts cost 3, so a stock of 2 queues none of them rather than two.
        QTest::addRow("3 short, stock 2") << u"x"_s << 3 << 2 << false;
        QTest::addRow("two of 57, stock 4") << k57 << 2 << 4 << true;
        QTest::addRow("two of 57, stock 3") << k57 << 2 << 3 << false;
        // "{客户}" counts 4 in the field, and the name it becomes 6: 58 queued.
        QTest::addRow("name makes it long, stock 1")
            << QString(52, u'a') + u"{客户}"_s << 1 << 1 << false;
    }
    void chargesTheQueuedTexts()
    {
        QFETCH(QString, content);
        QFETCH(int, contacts);
        QFETCH(int, stock);
        QFETCH(bool, sent);
        Fixture f;
        f.setStock(stock);
        // Each name, such as 老王头儿了0, is 6 characters, and the numbers run 13700000000, 13700000001
        // and on.
        QList<qint64> ids;
        for (int i = 0; i < contacts; ++i)
            ids << f.addContact(u"老王头儿了"_s + QString::number(i),
                                u"1370000000"_s + QString::number(i));
        const sms::SendResult result
            = f.send({ SendMode::Free,
                       ids.size() == 1 ? u"13700000000"_s : sms::kNumberList,
                       content,
                       ids,
                       0,
                       {} });
        QCOMPARE(result.ok(), sent);
        QCOMPARE(result.refusal, sent ? QString() : members::kNotEnoughStock);
        // Whenever the stock falls short, nothing at all is queued.
        QCOMPARE(f.queue().size(), sent ? contacts : 0);
    }

    void sensitiveWordsOnlyUnderControl()
    {
        Fixture f;
        f.addWord(u"发票"_s);
        f.setAccount(1, 0);
        // With dxgl 0 a text holding a listed word is queued unchanged.
        QVERIFY(f.send(f.typed(kPhone, u"代开发票"_s)).ok());
        QCOMPARE(f.queue(), QStringList { kPhone + u" 代开发票"_s });
    }

    // A word list that cannot be read refuses the text instead of letting it through.
    void unreadableWordsRefuse()
    {
        Fixture f;
        f.setAccount(1, 1);
        // Dropping the word table while dxgl is 1 makes the check fail to read it; the send throws
        // DbError and the queue stays empty.
        f.breakWith(u"drop table duanxin.mingan"_s);
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.send(f.typed(kPhone, u"x"_s)));
        QCOMPARE(f.queue(), QStringList());
    }

    // Contacts and members gone since they were picked are passed over; nobody left refuses.
    void passesOverTheGone()
    {
        Fixture f;
        const qint64 wang = f.addContact(u"老王"_s, u"13700000001"_s);
        const qint64 li = f.addContact(u"小李"_s, u"13700000002"_s);
        const qint64 zhang = f.addHolder(u"K1"_s, u"张三"_s, u"13900000001"_s);
        const qint64 li4 = f.addHolder(u"K2"_s, u"李四"_s, u"13900000002"_s);
        // Built before the changes below, so the list holds 张三 and 李四 only.
        const sms::SendRequest list = f.toMembers({}, u"hi {客户}"_s);
        // Joined after the dialog opened: not on its list.
        f.addHolder(u"K3"_s, u"王五"_s, u"13900000003"_s);
        f.conn.ExecuteSql(db::Sql("delete from hy_hy where hyid=?", { li4 }));
        f.conn.ExecuteSql(db::Sql("delete from hy_dxhaoma where hmid=?", { li }));

        // Of the list only 张三 is still there: 李四 was deleted and 王五 was never on it.
        QCOMPARE(f.send(list).queued, 1);
        QCOMPARE(f.send({ SendMode::Free, sms::kNumberList, u"hi {客户}"_s, { wang, li }, 0, {} })
                     .queued,
                 1);
        // The member row comes first because it was queued by the first send.
        QCOMPARE(f.queue(), QStringList({ u"13900000001 hi 张三"_s, u"13700000001 hi 老王"_s }));

        f.conn.ExecuteSql(db::Sql("delete from hy_hy where hyid=?", { zhang }));
        // With its only member gone, Member mode refuses with kNobodyToSend and the queue keeps
        // its two rows.
        QCOMPARE(f.send({ SendMode::Member, kPhone, u"x"_s, {}, zhang, {} }).refusal,
                 sms::kNobodyToSend);
        QCOMPARE(f.queue().size(), 2);
    }

    // Two full batches of the back end and one row more go in one transaction: a stock one
    // message short, or a failure at the last row after the batches before it went in, leaves
    // the queue empty. The progress is told from none to all, a batch at a time.
    void queuesALongListWhole()
    {
        Fixture f;
        // The batch size is taken from a BulkInsert on the queue's own columns, so n = 2 × batch +
        // 1 spans two full batches and one row of a third.
        const qsizetype batch
            = db::BulkInsert(f.conn, u"duanxin.fslb"_s, { "yhid", "hao", "neirong", "shenhe" })
                  .batchRows();
        const int n = int(2 * batch + 1);
        {
            db::Transaction tx(f.conn);
            for (int i = 0; i < n; ++i)
                f.addHolder(u"K%1"_s.arg(i), u"会员%1"_s.arg(i),
                            u"139%1"_s.arg(i, 8, 10, QChar(u'0')));
            tx.commit();
        }
        const sms::SendRequest list = f.toMembers({}, u"{客户}您好"_s);
        QCOMPARE(list.ids.size(), n);

        // Each "会员N您好" costs one message, so n - 1 is one short and the whole list is refused.
        f.setStock(n - 1);
        QCOMPARE(f.send(list).refusal, members::kNotEnoughStock);
        QCOMPARE(f.queue().size(), 0);

        f.setStock(n);
        const QString last = u"139%1"_s.arg(n - 1, 8, 10, QChar(u'0'));
        // Only the insert of the last number fails, inside the third batch; the empty queue
        // afterwards shows the first two batches were undone too.
        f.refuse(u"insert"_s, u"duanxin.fslb"_s, u"new.hao = '%1'"_s.arg(last));
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.send(list));
        QCOMPARE(f.queue().size(), 0);

        f.dropRefusal();
        QList<qint64> told;
        const sms::SendResult sent
            = sms::sendMessage(f.conn, f.userid, list, [&](qint64 done, qint64 items) {
                  told << (items == n ? done : -1);
              });
        QCOMPARE(sent.queued, n);
        // The progress starts at 0 and rises by one batch per insert, ending at n.
        QCOMPARE(told, QList<qint64>({ 0, batch, 2 * batch, n }));
        const QStringList queued = f.queue();
        QCOMPARE(queued.size(), n);
        QCOMPARE(queued.last(), last + u" 会员%1您好"_s.arg(n - 1));
    }
};

QTEST_GUILESS_MAIN(TestSending)
#include "tst_sending.moc"
