// Card types as the card type form saves and the list deletes them: the refusals leave nothing
// written, a save is whole or nothing, and rule rows belong to the type row they were saved with.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "members/engine/cardtypes.h"
#include "members/engine/topics.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace tavelro;
using namespace tavelro::db;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

using FormChange = std::function<void(CardTypeForm &)>;
// Registering both types as metatypes lets QTest::addColumn and QFETCH carry a form-changing
// lambda and the expected field through each data row.
Q_DECLARE_METATYPE(FormChange)
Q_DECLARE_METATYPE(tavelro::members::CardTypeField)

namespace {

// Both counts() and ruleCounts() return counts in this order, so the expected lists below follow
// it: for example, {1, 2, 1, 1, 1} puts two rows in hy_hyjici. Reordering these names would break
// every such comparison.
const char *const kTables[]
    = { "hy_hylei", "hy_hyjici", "hy_hyjifen", "hy_hyzhekou", "hy_hychongzhi" };

// The fixture opens a shop on the row's back end, records every topic list the connection
// announces, and adds two goods whose ids the forms use.
struct Fixture : test::Shop
{
    explicit Fixture(Backend backend)
        : Shop(backend)
    {
        // Topics are appended, not replaced. Each test clears the list just before the step it
        // checks, so it can tell that one save announced topics::CardTypes once, or that a refused
        // or failed save announced nothing.
        conn.setChangeReceiver([this](const QStringList &topics) { announced << topics; });
        // The two goods become goods[0] and goods[1], in that order.
        for (const char *ming : { "洗车", "打蜡" })
            goods << addGoods(QString::fromUtf8(ming), 0, false);
    }

    // Every switch on, each with a value that passes.
    CardTypeForm fullForm(const QString &ming = u"金卡"_s) const
    {
        // Every refusal row changes exactly one field of this form, so only one rule can fail at a
        // time.
        CardTypeForm f;
        f.ming = ming;
        f.beizhu = u"备注"_s;
        f.zhekou = f.jifen = f.jici = f.chongzhi = f.daoqi = true;
        f.percent = u"85.5"_s;
        f.spend = u"10"_s;
        f.points = u"2"_s;
        f.uses = u"12"_s;
        f.price = u"300"_s;
        // The goods are listed in reverse of their insertion order. This lets addEditDelete tell
        // the chosen order apart from insertion order, and check that goods[1] comes back first.
        f.countedGoods = { goods[1], goods[0] };
        f.minimum = u"50"_s;
        return f;
    }

    // Rows of the five tables, all accounts.
    QList<int> counts()
    {
        // No account is filtered out, so a stray row written under any userid also changes the
        // result.
        QList<int> n;
        for (const char *table : kTables)
            n << conn.GetRecordset(Sql("select count(*) as n from ")
                                   + Sql::identifier(QString::fromLatin1(table)))
                     .integer(u"n");
        return n;
    }

    // Rule rows of one type, in the rule tables' order.
    QList<int> ruleCounts(qint64 lid)
    {
        // Only rows whose lid matches are counted, whichever account owns them.
        QList<int> n;
        for (const char *table : kTables)
            n << conn.GetRecordset(Sql("select count(*) as n from ")
                                   + Sql::identifier(QString::fromLatin1(table))
                                   + Sql(" where lid=?", { lid }))
                     .integer(u"n");
        return n;
    }

    // These are the ids of the two goods added in the constructor, in insertion order.
    QList<qint64> goods;
    QStringList announced;
};

} // namespace

// Every slot runs once for each back end row that initTestCase_data adds. A row whose server is
// absent is skipped in init.
class TestCardTypeSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // A form that breaks one rule is refused with its text and leaves every table as it was.
    void refusals_data()
    {
        // A row pairs a change to fullForm() with the refusal text it must produce and the field
        // that refusal points to.
        QTest::addColumn<FormChange>("change");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<CardTypeField>("field");
        const auto row
            = [](const char *name, FormChange change, const QString &refusal, CardTypeField field) {
                  QTest::newRow(name) << change << refusal << field;
              };
        using F = CardTypeField;
        row(
            "name empty", [](CardTypeForm &f) { f.ming.clear(); }, kCardTypeNameEmpty, F::Name);
        row(
            "name blanks", [](CardTypeForm &f) { f.ming = u"  "_s; }, kCardTypeNameEmpty, F::Name);
        row(
            "name 300", [](CardTypeForm &f) { f.ming = QString(300, u'卡'); }, kCardTypeNameTooLong,
            F::Name);
        row(
            "remark 300", [](CardTypeForm &f) { f.beizhu = QString(300, u'x'); },
            kCardTypeRemarkTooLong, F::Remark);
        // The blanks around the name still collide with the "银卡" type added in refusals(), so the
        // name check must trim before it compares.
        row(
            "same name", [](CardTypeForm &f) { f.ming = u" 银卡 "_s; }, kCardTypeExists, F::Name);
        // An empty text, "-", "." and "0.0" are all refused as a zero discount, not as
        // not-a-number.
        row(
            "discount empty", [](CardTypeForm &f) { f.percent.clear(); }, kCardTypeDiscountZero,
            F::Discount);
        row(
            "discount minus", [](CardTypeForm &f) { f.percent = u"-"_s; }, kCardTypeDiscountZero,
            F::Discount);
        row(
            "discount point", [](CardTypeForm &f) { f.percent = u"."_s; }, kCardTypeDiscountZero,
            F::Discount);
        row(
            "discount 0.0", [](CardTypeForm &f) { f.percent = u"0.0"_s; }, kCardTypeDiscountZero,
            F::Discount);
        // "1e3" would parse as 1000, but exponents are refused as not a number.
        row(
            "discount exponent", [](CardTypeForm &f) { f.percent = u"1e3"_s; }, kCardTypeNotANumber,
            F::Discount);
        row(
            "discount above 100", [](CardTypeForm &f) { f.percent = u"10013"_s; },
            kCardTypeDiscountRange, F::Discount);
        // The smallest excess over 100 is refused. The accepted row "100" shows that 100 itself
        // passes.
        row(
            "discount just above 100", [](CardTypeForm &f) { f.percent = u"100.00001"_s; },
            kCardTypeDiscountRange, F::Discount);
        row(
            "discount negative", [](CardTypeForm &f) { f.percent = u"-5"_s; },
            kCardTypeDiscountRange, F::Discount);
        row(
            "spend zero", [](CardTypeForm &f) { f.spend = u"0"_s; }, kCardTypePointsZero,
            F::Points);
        row(
            "points minus", [](CardTypeForm &f) { f.points = u"-"_s; }, kCardTypePointsZero,
            F::Points);
        row(
            "points quote", [](CardTypeForm &f) { f.points = u"2'"_s; }, kCardTypeNotANumber,
            F::Points);
        // With recharge off, a price of "." is refused as empty. The last accepted row shows a
        // price of "0" passing while recharge is on.
        row(
            "price zero, no recharge",
            [](CardTypeForm &f) {
                f.chongzhi = false;
                f.price = u"."_s;
            },
            kCardTypePriceEmpty, F::Price);
        row(
            "price exponent", [](CardTypeForm &f) { f.price = u"1e3"_s; }, kCardTypeNotANumber,
            F::Price);
        row(
            "uses exponent", [](CardTypeForm &f) { f.uses = u"1e3"_s; }, kCardTypeNotANumber,
            F::Uses);
        // The expected text is given literally here rather than through a named constant.
        row(
            "uses beyond range", [](CardTypeForm &f) { f.uses = QString(30, u'9'); },
            u"数值超出范围!"_s, F::Uses);
        row(
            "third decimal of the price", [](CardTypeForm &f) { f.price = u"300.005"_s; },
            u"小数不能超过2位!"_s, F::Price);
        row(
            "no goods", [](CardTypeForm &f) { f.countedGoods.clear(); }, kCardTypeNoGoods,
            F::Goods);
        // One unknown id is enough to refuse the whole list, even though the two known goods are
        // valid.
        row(
            "goods of no one", [](CardTypeForm &f) { f.countedGoods << 999999; }, kCardTypeNoGoods,
            F::Goods);
        row(
            "minimum exponent", [](CardTypeForm &f) { f.minimum = u"1e3"_s; }, kCardTypeNotANumber,
            F::Minimum);
    }
    // The "银卡" type is saved first for two reasons: the same-name row needs a name to collide
    // with, and the edit check needs an existing type to change.
    void refusals()
    {
        QFETCH(FormChange, change);
        QFETCH(QString, refusal);
        QFETCH(CardTypeField, field);
        Fixture f(test::currentBackend());
        const CardTypeResult other = addCardType(f.conn, f.service.userid, f.fullForm(u"银卡"_s));
        QVERIFY(other.ok());
        const QList<int> before = f.counts();
        f.announced.clear();

        CardTypeForm form = f.fullForm();
        change(form);
        const CardTypeResult added = addCardType(f.conn, f.service.userid, form);
        QCOMPARE(added.refusal, refusal);
        QCOMPARE(added.field, field);
        // A lid of 0 means no type row was created.
        QCOMPARE(added.lid, 0);

        // An edit of the other type meets the same checks; only the name test reads differently.
        const CardTypeResult edited = editCardType(f.conn, f.service.userid, other.lid, form);
        // Editing "银卡" to " 银卡 " meets its own name, so that edit is accepted. The test then
        // returns, because that edit wrote rows and the counts would no longer match.
        if (refusal == kCardTypeExists)
            QVERIFY(edited.ok()); // its own name
        else
            QCOMPARE(edited.refusal, refusal);
        if (edited.ok())
            return;
        // A refused edit must leave every table and the edited type's percent exactly as
        // fullForm() saved them.
        QCOMPARE(f.counts(), before);
        QVERIFY(f.announced.isEmpty());
        QCOMPARE(loadCardTypeForm(f.conn, f.service.userid, other.lid)->percent, u"85.5"_s);
    }

    // Values the number edit can produce that are numbers, and rules the form lets through.
    void accepted_data()
    {
        // The four expected columns are the texts loadCardTypeForm returns, which may differ from
        // what was typed.
        QTest::addColumn<FormChange>("change");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("uses");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("minimum");
        QTest::newRow("as typed") << FormChange([](CardTypeForm &) {}) << u"85.5"_s << u"12"_s
                                  << u"300"_s << u"50"_s;
        // A trailing point is accepted, and the value loads back without it.
        QTest::newRow("trailing point") << FormChange([](CardTypeForm &f) { f.percent = u"1."_s; })
                                        << u"1"_s << u"12"_s << u"300"_s << u"50"_s;
        QTest::newRow("full price, negative price") << FormChange([](CardTypeForm &f) {
            f.percent = u"100"_s;
            f.price = u"-0.5"_s;
        }) << u"100"_s << u"12"_s << u"-0.5"_s << u"50"_s;
        // Empty uses and a minimum of "-" both load back as "0". The price of "0" passes only
        // because recharge stays on.
        QTest::newRow("no limit, no minimum, price 0 with recharge")
            << FormChange([](CardTypeForm &f) {
                   f.uses.clear();
                   f.price = u"0"_s;
                   f.minimum = u"-"_s;
               })
            << u"85.5"_s << u"0"_s << u"0"_s << u"0"_s;
    }
    void accepted()
    {
        QFETCH(FormChange, change);
        QFETCH(QString, percent);
        QFETCH(QString, uses);
        QFETCH(QString, price);
        QFETCH(QString, minimum);
        Fixture f(test::currentBackend());
        CardTypeForm form = f.fullForm();
        change(form);
        const CardTypeResult added = addCardType(f.conn, f.service.userid, form);
        QVERIFY2(added.ok(), qPrintable(added.refusal));
        const auto loaded = loadCardTypeForm(f.conn, f.service.userid, added.lid);
        QVERIFY(loaded);
        QCOMPARE(loaded->percent, percent);
        QCOMPARE(loaded->uses, uses);
        QCOMPARE(loaded->price, price);
        QCOMPARE(loaded->minimum, minimum);
    }

    // The other account's type is saved first, so that its key differs from this account's type.
    // Rule rows saved under the wrong key then show up in ruleCounts.
    void addEditDelete()
    {
        Fixture f(test::currentBackend());
        const qint64 me = f.service.userid;
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);

        // Another account's type first: the rule rows follow this type's own key.
        QVERIFY(addCardType(f.conn, other,
                            CardTypeForm { .ming = u"他的卡"_s,
                                           .percent = u"90"_s,
                                           .spend = u"1"_s,
                                           .points = u"1"_s })
                    .ok());
        f.announced.clear();
        const CardTypeResult added = addCardType(f.conn, me, f.fullForm());
        QVERIFY(added.ok());
        QCOMPARE(f.announced, QStringList { topics::CardTypes });
        // There is one row in each rule table, except two in hy_hyjici, one for each counted
        // goods.
        QCOMPARE(f.ruleCounts(added.lid), (QList<int> { 1, 2, 1, 1, 1 }));
        auto loaded = loadCardTypeForm(f.conn, me, added.lid);
        QVERIFY(loaded);
        QCOMPARE(loaded->ming, u"金卡"_s);
        QCOMPARE(loaded->beizhu, u"备注"_s);
        QVERIFY(loaded->zhekou && loaded->jifen && loaded->jici && loaded->chongzhi
                && loaded->daoqi);
        QCOMPARE(loaded->spend, u"10"_s);
        QCOMPARE(loaded->points, u"2"_s);
        // The goods in the order chosen; the first one's row is the one renewals read.
        QCOMPARE(loaded->countedGoods, (QList<qint64> { f.goods[1], f.goods[0] }));
        QCOMPARE(loadCardType(f.conn, me, added.lid)->firstCounted()->spid, f.goods[1]);
        // Loading is scoped by account, so the other account cannot read this type.
        QVERIFY(!loadCardTypeForm(f.conn, other, added.lid));

        // An edit turning switches off keeps their rows; the counted goods are replaced.
        CardTypeForm form = f.fullForm(u"金卡二"_s);
        form.zhekou = false;
        form.chongzhi = false;
        form.countedGoods = { f.goods[0] };
        f.announced.clear();
        QVERIFY(editCardType(f.conn, me, added.lid, form).ok());
        QCOMPARE(f.announced, QStringList { topics::CardTypes });
        // The discount and recharge rows stay after their switches are turned off. The hy_hyjici
        // rows drop from two to one because only one goods is left.
        QCOMPARE(f.ruleCounts(added.lid), (QList<int> { 1, 1, 1, 1, 1 }));
        loaded = loadCardTypeForm(f.conn, me, added.lid);
        QCOMPARE(loaded->ming, u"金卡二"_s);
        QVERIFY(!loaded->zhekou && !loaded->chongzhi && loaded->jici);
        QCOMPARE(loaded->countedGoods, QList<qint64> { f.goods[0] });

        // Another account's type, and one that is gone, cannot be edited.
        QCOMPARE(editCardType(f.conn, other, added.lid, form).refusal, kCardTypeMissing);
        // The refused edit by the other account left every rule row in place.
        QCOMPARE(f.ruleCounts(added.lid), (QList<int> { 1, 1, 1, 1, 1 }));

        // A type a card uses stays, whole; another account cannot delete it either.
        const qint64 hyid = f.conn.Insert(
            u"hy_hy"_s, { { "userid", me }, { "lid", added.lid }, { "bianhao", u"001"_s } });
        // The member row that names this type makes the delete refuse.
        QCOMPARE(deleteCardType(f.conn, me, added.lid).refusal, kCardTypeInUse);
        // A delete by the other account reports ok, but the counts on the next line show it
        // removed nothing.
        QVERIFY(deleteCardType(f.conn, other, added.lid).ok());
        QCOMPARE(f.ruleCounts(added.lid), (QList<int> { 1, 1, 1, 1, 1 }));

        // Once the member row is removed, nothing names the type any more, so the next delete goes
        // through.
        f.conn.ExecuteSql(Sql("delete from hy_hy where hyid=?", { hyid }));
        const QList<int> all = f.counts();
        f.announced.clear();
        QVERIFY(deleteCardType(f.conn, me, added.lid).ok());
        QCOMPARE(f.announced, QStringList { topics::CardTypes });
        QCOMPARE(f.ruleCounts(added.lid), (QList<int> { 0, 0, 0, 0, 0 }));
        // Exactly one row leaves each table, and the other account's type remains.
        QCOMPARE(f.counts(),
                 (QList<int> { all[0] - 1, all[1] - 1, all[2] - 1, all[3] - 1, all[4] - 1 }));
    }

    // A statement failing half-way through a save leaves no part of it, nor its announcement.
    void failureHalfWay()
    {
        Fixture f(test::currentBackend());
        const qint64 me = f.service.userid;
        CardTypeForm kept = f.fullForm(u"银卡"_s);
        // Recharge is off here, while the later edit uses fullForm() with recharge on.
        kept.chongzhi = false;
        const CardTypeResult existing = addCardType(f.conn, me, kept);
        QVERIFY(existing.ok());
        // From here on, a save that writes to hy_hychongzhi throws DbError, as the two
        // expectations below require. The "银卡" type was saved before this point.
        f.refuse(u"insert"_s, u"hy_hychongzhi"_s);
        const QList<int> before = f.counts();
        f.announced.clear();

        // The add throws, and the counts show that the type row and any rule rows written before
        // the failure were all rolled back.
        QVERIFY_THROWS_EXCEPTION(DbError, addCardType(f.conn, me, f.fullForm()));
        QCOMPARE(f.counts(), before);

        // The edit had already replaced the points, discount and counted rows.
        CardTypeForm changed = f.fullForm(u"银卡二"_s);
        changed.percent = u"70"_s;
        changed.countedGoods = { f.goods[0] };
        // The edit fails after replacing other rule rows. The checks that follow show the name,
        // discount, goods order and recharge switch exactly as first saved.
        QVERIFY_THROWS_EXCEPTION(DbError, editCardType(f.conn, me, existing.lid, changed));
        QCOMPARE(f.counts(), before);
        const auto loaded = loadCardTypeForm(f.conn, me, existing.lid);
        QCOMPARE(loaded->ming, u"银卡"_s);
        QCOMPARE(loaded->percent, u"85.5"_s);
        QCOMPARE(loaded->countedGoods, (QList<qint64> { f.goods[1], f.goods[0] }));
        QVERIFY(!loaded->chongzhi);
        QVERIFY(f.announced.isEmpty());
    }
};

// The tests run without a GUI application object, since none of them shows a window.
QTEST_GUILESS_MAIN(TestCardTypeSave)
#include "tst_cardtypesave.moc"
