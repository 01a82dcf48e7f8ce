// Member cards issued and edited, on both back ends: the refusals in their order, unique card
// numbers and phones, the rule rows a first posting needs checked before the card is written, the
// figures of back entry, the expiry option and the moves between card types.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "members/engine/membercards.h"

#include "foundation/db/dberror.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/transaction.h"

#include <QTest>
#include <QThread>
#include <memory>
#include <optional>
#include <map>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

// Fixture is built fresh in each test: the base shop, nine card types with the rule rows each
// needs, and one member already holding card K001 and phone 13800000001, so every test starts from
// the same rows.
struct Fixture : test::Shop
{
    // Maps each type name passed to addType to its lid, so a test can look up the lid it expects
    // in hy_hy.lid from the name it put in a form.
    std::map<QString, qint64> types;
    // Default member initializers run before the constructor body, so spid is set by the time
    // addType writes hy_hyjici rows that point at it.
    qint64 spid = addGoods(u"洗车"_s, 0, false);
    // The taken-number and taken-phone rows of issue and edit, the upgrade test and
    // editOfAMissingCard all lean on this member.
    qint64 existing = 0; // card K001, phone 13800000001, of 普通卡

    Fixture()
    {
        // Name, then the switches jici, chongzhi, jifen, daoqi, then which rule rows it has.
        addType(u"普通卡"_s, 0, 0, 0, 0);
        // 计次卡 has both the jici and daoqi switches and a counted row; loadShowsWhatWasIssued
        // expects typeExpires and typeCounts from it, and edit starts every card on it.
        addType(u"计次卡"_s, 1, 0, 0, 1, Counted);
        // Same jici and chongzhi as 计次卡 but jifen on and daoqi off, so edit accepts a move to it
        // yet writes no expiry there.
        addType(u"计次卡二"_s, 1, 0, 1, 0, Counted | Points);
        addType(u"储值卡"_s, 0, 1, 0, 1, Recharge);
        addType(u"计次储值"_s, 1, 1, 0, 0, Counted | Recharge);
        // The next three types turn one switch on without the rule row it needs; issue refuses
        // each with the matching kTypeLacks refusal.
        addType(u"缺计次"_s, 1, 0, 0, 0);
        addType(u"缺充值"_s, 0, 1, 0, 0);
        addType(u"缺积分"_s, 0, 0, 1, 0);
        // Having the counted row is not enough: the jifen switch without a hy_hyjifen row still
        // draws kTypeLacksPoints.
        addType(u"计次缺积分"_s, 1, 0, 1, 0, Counted);
        existing
            = addMember(types[u"普通卡"_s], u"K001"_s,
                        { { "ming", u"老王"_s }, { "dianhua", u"13800000001"_s }, { "ygid", 0 } });
    }

    // Bit flags combined with | in the constructor and tested with & in addType.
    enum Rules { Counted = 1, Recharge = 2, Points = 4 };
    // Inserts the type, records its lid, then writes one rule row per bit set; for example Counted
    // | Points (5) writes hy_hyjici and hy_hyjifen but no hy_hychongzhi. zhekou is always 0 here.
    void addType(const QString &ming, int jici, int chongzhi, int jifen, int daoqi, int rules = 0)
    {
        const qint64 lid = addCardType(ming,
                                       { { "jici", jici },
                                         { "chongzhi", chongzhi },
                                         { "jifen", jifen },
                                         { "zhekou", 0 },
                                         { "daoqi", daoqi } });
        types[ming] = lid;
        // 10 uses at 99.5 are the figures issue expects handed on as "10/99.5" for a renewal.
        if (rules & Counted)
            conn.Insert(u"hy_hyjici"_s,
                        { { "userid", userid },
                          { "lid", lid },
                          { "spid", spid },
                          { "shu", QVariant::fromValue(Decimal::fromInt(10)) },
                          { "jine", QVariant::fromValue(*Decimal::parse(u"99.5")) } });
        // A minimum of 50, which issue expects handed on as "50" for a recharge.
        if (rules & Recharge)
            conn.Insert(u"hy_hychongzhi"_s,
                        { { "userid", userid },
                          { "lid", lid },
                          { "zuidi", QVariant::fromValue(Decimal::fromInt(50)) } });
        // Only this row's presence is checked by the tests; its figures are read nowhere here.
        if (rules & Points)
            conn.Insert(u"hy_hyjifen"_s,
                        { { "userid", userid },
                          { "lid", lid },
                          { "xiaofei", QVariant::fromValue(Decimal::fromInt(10)) },
                          { "jifen", QVariant::fromValue(Decimal::fromInt(1)) } });
    }

    // Every option these tests switch lives under the "faka" group.
    void setOption(const QString &name, bool on) { Shop::setOption(u"faka"_s, name, on); }

    // Counts hy_hy rows of all accounts; tests compare it before and after a call to tell whether
    // a card was written.
    qint64 cards()
    {
        return conn.GetRecordset(db::Sql("select count(*) as n from hy_hy")).integer(u"n");
    }

    // Reads the card by hyid alone, with no account filter, so a test can inspect rows of any
    // account.
    db::Recordset card(qint64 hyid)
    {
        return conn.GetRecordset(db::Sql("select * from hy_hy where hyid=?", { hyid }));
    }

    // The default number K002 and phone 13900000002 are held by no one, so a form passes
    // uniqueness unless a test overrides them; jifen 5, xiaofei 300 and yufu 12.5 are the figures
    // only back entry stores.
    MemberCardForm form(const QString &type, const QString &number = u"K002"_s,
                        const QString &phone = u"13900000002"_s) const
    {
        MemberCardForm f;
        f.bianhao = number;
        f.typeName = type;
        f.ming = u"张三"_s;
        f.pinyin = u"ZS"_s;
        f.dianhua = phone;
        f.chusheng = QDate(1990, 1, 1);
        f.daoqi = QDate(2030, 6, 1);
        f.jifen = u"5"_s;
        f.xiaofei = u"300"_s;
        f.yufu = u"12.5"_s;
        return f;
    }
};

} // namespace

// Through initTestCase_data every slot runs once per back-end row.
class TestMemberCards : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs each test function once for every global row added here.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void issue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("posting");
        QTest::addColumn<QString>("handed"); // uses/price of a renewal, minimum of a recharge

        // The columns hold ints, so the enums are cast here and compared as ints in issue.
        const int none = int(FirstPosting::None), renewal = int(FirstPosting::Renewal),
                  recharge = int(FirstPosting::Recharge);
        const int card = int(MemberCardField::CardNumber), type = int(MemberCardField::Type),
                  phone = int(MemberCardField::Phone), ok = int(MemberCardField::None);
        // A valid phone and name reused by the rows that should get past the earlier checks.
        const QString p = u"13900000002"_s, n = u"张三"_s;
        // The checks in their order: the first failing one is the one shown.
        QTest::newRow("no number")
            << u""_s << u" "_s << u""_s << u""_s << kCardNumberEmpty << card << none << u""_s;
        // The type is empty too, but the name is checked first.
        QTest::newRow("no name") << u""_s << u"K002"_s << u""_s << u""_s << kHolderEmpty
                                 << int(MemberCardField::Name) << none << u""_s;
        QTest::newRow("no type") << u""_s << u"K002"_s << n << u""_s << kNoCardType << type << none
                                 << u""_s;
        QTest::newRow("no phone") << u"普通卡"_s << u"K002"_s << n << u""_s << kPhoneEmpty << phone
                                  << none << u""_s;
        // Ten digits are refused.
        QTest::newRow("phone of 10") << u"普通卡"_s << u"K002"_s << n << u"1390000000"_s
                                     << kPhoneNot11 << phone << none << u""_s;
        // Eleven full-width digits are refused, while the eleven-character dotted phone below
        // passes, so the length rule is not a count of characters and is no digit test.
        QTest::newRow("full-width phone")
            << u"普通卡"_s << u"K002"_s << n << u"１３９００００００００"_s << kPhoneNot11 << phone
            << none << u""_s;
        QTest::newRow("number taken")
            << u"普通卡"_s << u"K001"_s << n << p << kCardOrPhoneExists << card << none << u""_s;
        // A taken phone reports the same refusal and the CardNumber field as a taken number.
        QTest::newRow("phone taken") << u"普通卡"_s << u"K002"_s << n << u"13800000001"_s
                                     << kCardOrPhoneExists << card << none << u""_s;
        // A type name the account does not have is refused at the Type field, after the uniqueness
        // checks pass.
        QTest::newRow("type gone meanwhile")
            << u"旧类别"_s << u"K002"_s << n << p << kNoCardType << type << none << u""_s;
        QTest::newRow("counted without goods")
            << u"缺计次"_s << u"K002"_s << n << p << kTypeLacksCounted << type << none << u""_s;
        QTest::newRow("stored value without minimum")
            << u"缺充值"_s << u"K002"_s << n << p << kTypeLacksRecharge << type << none << u""_s;
        QTest::newRow("points without rule")
            << u"缺积分"_s << u"K002"_s << n << p << kTypeLacksPoints << type << none << u""_s;
        QTest::newRow("counted with points without rule")
            << u"计次缺积分"_s << u"K002"_s << n << p << kTypeLacksPoints << type << none << u""_s;

        QTest::newRow("plain card")
            << u"普通卡"_s << u"K002"_s << n << p << u""_s << ok << none << u""_s;
        // Blanks at the ends of a card number are no part of it, a full-width one neither.
        QTest::newRow("number with blanks")
            << u"普通卡"_s << u" K002\u3000"_s << n << p << u""_s << ok << none << u""_s;
        // After trimming, "K001 " equals the existing card's number.
        QTest::newRow("number taken but for a blank")
            << u"普通卡"_s << u"K001 "_s << n << p << kCardOrPhoneExists << card << none << u""_s;
        // Quotes in number and name are stored as given.
        QTest::newRow("any 11 bytes pass") << u"普通卡"_s << u"K'2"_s << u"O'Neil"_s
                                           << u"139.0000000"_s << u""_s << ok << none << u""_s;
        QTest::newRow("counted: renewal")
            << u"计次卡"_s << u"K002"_s << n << p << u""_s << ok << renewal << u"10/99.5"_s;
        // The points rule does not change the posting: still a renewal with the counted row's
        // figures.
        QTest::newRow("counted with points: renewal")
            << u"计次卡二"_s << u"K002"_s << n << p << u""_s << ok << renewal << u"10/99.5"_s;
        QTest::newRow("stored value: recharge")
            << u"储值卡"_s << u"K002"_s << n << p << u""_s << ok << recharge << u"50"_s;
        // A type that both counts and takes stored value gets a recharge, not a renewal.
        QTest::newRow("counted stored value: recharge")
            << u"计次储值"_s << u"K002"_s << n << p << u""_s << ok << recharge << u"50"_s;
    }
    // Runs one issue row: a refusal must leave the card count unchanged, a success must add
    // exactly one card and describe the first posting to make.
    void issue()
    {
        QFETCH(QString, type);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, refusal);
        QFETCH(int, field);
        QFETCH(int, posting);
        QFETCH(QString, handed);
        Fixture f;
        const qint64 before = f.cards();
        MemberCardForm form = f.form(type, number, phone);
        // form() takes no name, so the row's name replaces the default after the form is built.
        form.ming = name;

        const MemberCardResult r = addMemberCard(f.conn, f.userid, form);
        QCOMPARE(r.refusal, refusal);
        QCOMPARE(int(r.field), field);
        QCOMPARE(f.cards(), before + (refusal.isEmpty() ? 1 : 0));
        if (!refusal.isEmpty())
            return;
        QCOMPARE(int(r.next.kind), posting);
        // The posting refers to the card just written.
        QCOMPARE(r.next.hyid, r.hyid);
        QCOMPARE(r.next.bianhao, number.trimmed());
        QCOMPARE(r.next.typeName, type);
        QCOMPARE(r.next.daoqi, form.daoqi);
        // For None rows handed is empty, so minimum must also come back empty then.
        const QString given = posting == int(FirstPosting::Renewal)
            ? r.next.uses + u'/' + r.next.price
            : r.next.minimum;
        QCOMPARE(given, handed);
        // A new card's figures wait for that first posting.
        const db::Recordset row = f.card(r.hyid);
        QCOMPARE(row.integer(u"userid"), f.userid);
        QCOMPARE(row.integer(u"lid"), f.types[type]);
        QCOMPARE(row.text(u"bianhao"), number.trimmed());
        QCOMPARE(row.text(u"dianhua"), phone);
        // The form carries yufu 12.5 and jifen 5, yet without back entry neither is written.
        QVERIFY(row.decimal(u"yufu").isZero());
        QVERIFY(row.decimal(u"jifen").isZero());
        QCOMPARE(row.date(u"daoqi"), form.daoqi);
        QCOMPARE(row.integer(u"zuofei"), 0);
    }

    // Uniqueness holds per account: the existing member's number and phone pass under another
    // account. Its type is inserted directly with all switches off, so no rule rows are needed.
    void sameNumberInAnotherAccount()
    {
        Fixture f;
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13700000000"_s);
        const qint64 lid
            = f.conn.Insert(u"hy_hylei"_s, { { "userid", other }, { "ming", u"卡"_s } });
        MemberCardForm form = f.form(u"卡"_s, u"K001"_s, u"13800000001"_s);
        const MemberCardResult r = addMemberCard(f.conn, other, form);
        QVERIFY2(r.ok(), qPrintable(r.refusal));
        QCOMPARE(f.card(r.hyid).integer(u"lid"), lid);
    }

    // Two workstations issue the same number at once; the one that loses the race must get the
    // ordinary refusal, not a database error.
    void twinIssuedMeanwhileIsRefused()
    {
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end's writing transactions wait for each other");
        Fixture f;
        // Another workstation issues K005 and has not committed when this one checks.
        db::CAdoConn other;
        // Held in an optional so the transaction can be committed at a chosen moment, after the
        // worker is already waiting.
        std::optional<db::Transaction> meanwhile(std::in_place, other);
        other.Insert(u"hy_hy"_s,
                     { { "userid", f.userid },
                       { "lid", f.types[u"普通卡"_s] },
                       { "bianhao", u"K005"_s },
                       { "dianhua", u"13900000005"_s } });
        MemberCardResult result;
        QString failure;
        // The worker runs on its own thread because its insert blocks on the lock; a DbError is
        // caught and kept so the check below reports it instead of ending the thread.
        std::unique_ptr<QThread> workstation(QThread::create([&] {
            try {
                db::CAdoConn conn;
                result = addMemberCard(conn, f.userid, f.form(u"普通卡"_s, u"K005"_s));
            } catch (const db::DbError &e) {
                failure = e.description();
            }
        }));
        workstation->start();
        // Its insert waits on the unique index for the other transaction.
        QTRY_VERIFY(test::lockWaiters(f.conn) > 0);
        // Committing releases the lock, and the worker's insert then meets the unique index.
        meanwhile->commit();
        // Waits at most 60 seconds for the worker to finish.
        QVERIFY(workstation->wait(QDeadlineTimer(60000)));
        QCOMPARE(failure, QString());
        QCOMPARE(result.refusal, kCardOrPhoneExists);
        // Only the other workstation's K005 exists.
        QCOMPARE(
            f.conn.GetRecordset(db::Sql("select count(*) as n from hy_hy where bianhao='K005'"))
                .integer(u"n"),
            1);
    }

    void backEntryStoresTheTypedFigures_data()
    {
        QTest::addColumn<QString>("yufu");
        QTest::addColumn<QString>("refusal");
        QTest::addRow("number") << u"12.5"_s << u""_s;
        // An empty figure is accepted and stored as 0, as backEntryStoresTheTypedFigures checks.
        QTest::addRow("empty is 0") << u""_s << u""_s;
        // Exponent form, a lone sign and a lone point are all refused as not numbers.
        QTest::addRow("exponent") << u"1e3"_s << kFigureNotANumber;
        QTest::addRow("lone sign") << u"-"_s << kFigureNotANumber;
        QTest::addRow("lone point") << u"."_s << kFigureNotANumber;
        // The balance is money: two decimals, below the limit of a typed figure.
        QTest::addRow("third decimal") << u"12.505"_s << u"小数不能超过2位!"_s;
        QTest::addRow("beyond the limit") << u"1000000000"_s << u"数值超出范围!"_s;
    }
    void backEntryStoresTheTypedFigures()
    {
        QFETCH(QString, yufu);
        QFETCH(QString, refusal);
        Fixture f;
        // With back entry on, the typed figures are stored instead of waiting for a first posting.
        f.setOption(kBackEntryOption, true);
        MemberCardForm form = f.form(u"计次卡"_s);
        form.yufu = yufu;
        form.salesperson = u"系统管理员"_s;
        const qint64 before = f.cards();
        const MemberCardResult r = addMemberCard(f.conn, f.userid, form);
        QCOMPARE(r.refusal, refusal);
        if (!r.ok()) {
            QCOMPARE(f.cards(), before);
            return;
        }
        // An old member brings its figures, and no posting follows.
        QCOMPARE(int(r.next.kind), int(FirstPosting::None));
        const db::Recordset row = f.card(r.hyid);
        // The balance is stored as typed, for example "12.5" reads back as "12.5".
        QCOMPARE(row.decimal(u"yufu").toPlainText(), yufu.isEmpty() ? u"0"_s : yufu);
        QCOMPARE(row.decimal(u"jifen").toPlainText(), u"5"_s);
        QCOMPARE(row.decimal(u"xiaofei").toPlainText(), u"300"_s);
        // Back entry writes no journal row.
        QCOMPARE(f.conn.GetRecordset(db::Sql("select count(*) as n from hy_caiwumx")).integer(u"n"),
                 0);
    }

    void loadShowsWhatWasIssued()
    {
        Fixture f;
        MemberCardForm form = f.form(u"计次卡"_s);
        // Quotes and comment markers in these fields must be stored and read back verbatim.
        form.dizhi = u"中山路'1'号"_s;
        form.chusheng = QDate(1989, 12, 5); // a lunar date kept as a date
        form.nong = true;
        form.qq = u"12345"_s;
        form.zheng = u"110'"_s;
        form.beizhu = u"备注\"; --"_s;
        // The form names the salesperson; issuing turns the name into the admin's ygid, as checked
        // below.
        form.salesperson = f.conn
                               .GetRecordset(db::Sql("select ming from hy_yuangong where ygid=?",
                                                     { f.service.adminYgid }))
                               .text(u"ming");
        QVERIFY(!form.salesperson.isEmpty());
        const MemberCardResult r = addMemberCard(f.conn, f.userid, form);
        QVERIFY2(r.ok(), qPrintable(r.refusal));
        QCOMPARE(f.card(r.hyid).integer(u"ygid"), f.service.adminYgid);
        // 1205 is the chusheng month 12 and day 5 written as MMDD.
        QCOMPARE(f.card(r.hyid).integer(u"srmd"), 1205); // the reminders' key of the lunar day

        std::optional<StoredMemberCard> card = loadMemberCard(f.conn, f.userid, r.hyid);
        QVERIFY(card);
        QCOMPARE(card->form.bianhao, form.bianhao);
        QCOMPARE(card->form.typeName, form.typeName);
        QCOMPARE(card->form.ming, form.ming);
        QCOMPARE(card->form.pinyin, form.pinyin);
        QCOMPARE(card->form.dizhi, form.dizhi);
        QCOMPARE(card->form.chusheng, form.chusheng);
        QVERIFY(card->form.nong);
        QCOMPARE(card->form.qq, form.qq);
        QCOMPARE(card->form.zheng, form.zheng);
        QCOMPARE(card->form.beizhu, form.beizhu);
        QCOMPARE(card->form.salesperson, form.salesperson);
        QCOMPARE(card->form.daoqi, form.daoqi);
        // Without back entry nothing was stored as the balance, so it loads as "0".
        QCOMPARE(card->form.yufu, u"0"_s);
        // 计次卡 has daoqi and jici on, and no journal row exists yet.
        QVERIFY(card->typeExpires && card->typeCounts && !card->hasJournal);

        // A salesperson since deleted leaves the name empty; another account's card is none.
        f.conn.ExecuteSql(db::Sql("update hy_hy set ygid=? where hyid=?", { 99999, r.hyid }));
        QCOMPARE(loadMemberCard(f.conn, f.userid, r.hyid)->form.salesperson, QString());
        // Another account's id finds no card.
        QVERIFY(!loadMemberCard(f.conn, f.userid + 1, r.hyid));
    }

    void edit_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("backEntry");
        QTest::addColumn<bool>("journalled");
        QTest::addColumn<bool>("expiryOption");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("yufu"); // stored afterwards (loaded as 7)
        QTest::addColumn<bool>("expiryWritten");

        const QString ok;
        const QString own = u"K002"_s, ownPhone = u"13900000002"_s;
        QTest::newRow("own number and phone")
            << u"计次卡"_s << own << ownPhone << false << false << false << ok << u"7"_s << false;
        // In an edit, another member's number or phone draws kCardOrPhoneOfAnother rather than
        // issue's refusal.
        QTest::newRow("number of another") << u"计次卡"_s << u"K001"_s << ownPhone << false << false
                                           << false << kCardOrPhoneOfAnother << u"7"_s << false;
        QTest::newRow("number of another but for a blank")
            << u"计次卡"_s << u" K001"_s << ownPhone << false << false << false
            << kCardOrPhoneOfAnother << u"7"_s << false;
        QTest::newRow("new number with blanks") << u"计次卡"_s << u" K003 "_s << ownPhone << false
                                                << false << false << ok << u"7"_s << false;
        QTest::newRow("phone of another")
            << u"计次卡"_s << own << u"13800000001"_s << false << false << false
            << kCardOrPhoneOfAnother << u"7"_s << false;
        // 计次卡二 differs from 计次卡 in jifen and daoqi and is accepted; each refused move below
        // differs in jici or chongzhi.
        QTest::newRow("to a type with the same switches")
            << u"计次卡二"_s << own << ownPhone << false << false << false << ok << u"7"_s << false;
        QTest::newRow("to a stored-value type") << u"储值卡"_s << own << ownPhone << false << false
                                                << false << kCardTypeMoveRefused << u"7"_s << false;
        QTest::newRow("to a counted stored-value type")
            << u"计次储值"_s << own << ownPhone << false << false << false << kCardTypeMoveRefused
            << u"7"_s << false;
        QTest::newRow("to a plain type") << u"普通卡"_s << own << ownPhone << false << false
                                         << false << kCardTypeMoveRefused << u"7"_s << false;
        // With back entry and no journal rows, the form's 12.5 replaces the stored 7.
        QTest::newRow("back entry without journal")
            << u"计次卡"_s << own << ownPhone << true << false << false << ok << u"12.5"_s << false;
        // Once a journal row exists, the stored balance stays 7 even with back entry on.
        QTest::newRow("back entry with journal")
            << u"计次卡"_s << own << ownPhone << true << true << false << ok << u"7"_s << false;
        // The expiry option writes the date only where the type has daoqi on; 计次卡二 has it off.
        QTest::newRow("expiry option, type with validity")
            << u"计次卡"_s << own << ownPhone << false << false << true << ok << u"7"_s << true;
        QTest::newRow("expiry option, type without validity")
            << u"计次卡二"_s << own << ownPhone << false << false << true << ok << u"7"_s << false;
    }
    // Issues a 计次卡 card, changes its balance behind the form, then edits it; a refusal must leave
    // name, number, void flag, type and expiry as issued.
    void edit()
    {
        QFETCH(QString, type);
        QFETCH(QString, number);
        QFETCH(QString, phone);
        QFETCH(bool, backEntry);
        QFETCH(bool, journalled);
        QFETCH(bool, expiryOption);
        QFETCH(QString, refusal);
        QFETCH(QString, yufu);
        QFETCH(bool, expiryWritten);
        Fixture f;
        // The date issued, which stays unless the expiry option and the type allow writing the new
        // one.
        const QDate issued(2027, 1, 1);
        MemberCardForm form = f.form(u"计次卡"_s);
        form.daoqi = issued;
        const qint64 hyid = addMemberCard(f.conn, f.userid, form).hyid;
        QVERIFY(hyid);
        // Uses a renewal added after the form loaded the card.
        f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=? where hyid=?",
                                  { QVariant::fromValue(Decimal::fromInt(7)), hyid }));
        if (journalled)
            f.conn.Insert(u"hy_caiwumx"_s,
                          { { "userid", f.userid },
                            { "hyid", hyid },
                            { "bianhao", u"XK1"_s },
                            { "lei", u"续卡"_s } });
        // Options are set after issuing, so the issue itself runs without back entry and stores no
        // figures.
        f.setOption(kBackEntryOption, backEntry);
        f.setOption(kExpiryEditOption, expiryOption);

        form = f.form(type, number, phone);
        form.ming = u"李四"_s;
        // The void flag is written only when the edit succeeds.
        form.zuofei = true;
        form.daoqi = QDate(2031, 3, 3);
        const MemberCardResult r = editMemberCard(f.conn, f.userid, hyid, form);
        QCOMPARE(r.refusal, refusal);
        const db::Recordset row = f.card(hyid);
        QCOMPARE(row.text(u"ming"), refusal.isEmpty() ? u"李四"_s : u"张三"_s);
        QCOMPARE(row.text(u"bianhao"), refusal.isEmpty() ? number.trimmed() : u"K002"_s);
        QCOMPARE(row.integer(u"zuofei"), refusal.isEmpty() ? 1 : 0);
        QCOMPARE(row.integer(u"lid"), f.types[refusal.isEmpty() ? type : u"计次卡"_s]);
        QCOMPARE(row.decimal(u"yufu").toPlainText(), yufu);
        QCOMPARE(row.date(u"daoqi"), expiryWritten ? form.daoqi : issued);
    }

    // The upgrade trims the card numbers stored before, per account, but never into another
    // member's number: of two that trim alike the older one gets it.
    void theUpgradeTrimsStoredNumbersWithoutMergingTwins()
    {
        Fixture f;
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13700000000"_s);
        // A card's number as stored before the upgrade and as expected after it.
        struct Row
        {
            qint64 userid;
            QString stored;
            QString upgraded;
            qint64 hyid = 0;
        };
        // " K001" keeps its blanks because K001 is taken; " K103" and "K103 " trim alike, so the
        // first inserted gets K103; the other account's "K001 " trims freely.
        QList<Row> rows { { f.userid, u" K101 "_s, u"K101"_s },
                          { f.userid, u"\tK102\u3000"_s, u"K102"_s },
                          { f.userid, u" K001"_s, u" K001"_s }, // K001 is taken
                          { f.userid, u" K103"_s, u"K103"_s },
                          { f.userid, u"K103 "_s, u"K103 "_s },
                          { other, u"K001 "_s, u"K001"_s } };
        for (Row &r : rows)
            r.hyid = f.conn.Insert(u"hy_hy"_s,
                                   { { "userid", r.userid },
                                     { "lid", f.types[u"普通卡"_s] },
                                     { "bianhao", r.stored },
                                     { "ming", u"张三"_s },
                                     { "dianhua", QString() } });
        // Marking the schema as version 6 lets ensureDatabase run its upgrade over these rows.
        f.conn.ExecuteSql(db::Sql("update schema_version set version=6"));
        // The connection is closed before the upgrade runs.
        f.conn.close();
        db::ensureDatabase(db::DbConfig::current());
        for (const Row &r : std::as_const(rows))
            QCOMPARE(f.card(r.hyid).text(u"bianhao"), r.upgraded);
        // The existing card keeps K001 after the upgrade.
        QCOMPARE(f.card(f.existing).text(u"bianhao"), u"K001"_s);
    }

    // The card exists but under another account, so the edit finds no member and changes nothing.
    void editOfAMissingCard()
    {
        Fixture f;
        const MemberCardResult r
            = editMemberCard(f.conn, f.userid + 1, f.existing, f.form(u"普通卡"_s));
        QCOMPARE(r.refusal, kMemberMissing);
        QCOMPARE(f.card(f.existing).text(u"ming"), u"老王"_s);
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestMemberCards)
#include "tst_membercards.moc"
