// What a posting asks of the database, on both back ends: a recharge, a renewal and a stock order
// each commit once, the number's counter row made (on the account's first posting of the kind)
// and moved on in that one transaction, so a shop's disk syncs once per posting.

#include "tests/support/shop.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/platform/clock.h"
#include "goods/engine/stockposting.h"
#include "members/engine/kinds.h"
#include "members/engine/renewal.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

enum class Posting { Recharge, Renewal, StockOrder };

QVariant money(const char *text)
{
    return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text)));
}

struct Fixture : test::Shop
{
    qint64 storedValueCard = addMember(
        addCardType(u"储值卡"_s, { { "chongzhi", 1 } }), u"K001"_s, { { "dianhua", u"13800000001"_s } });
    qint64 countedType = addCardType(u"次卡"_s, { { "jici", 1 } });
    qint64 countedCard = addMember(countedType, u"K002"_s, { { "dianhua", u"13800000002"_s } });
    qint64 rice = addGoods(u"大米"_s);

    Fixture()
    {
        conn.Insert(u"hy_hyjici"_s,
                    { { "userid", userid },
                      { "lid", countedType },
                      { "shu", money("10") },
                      { "jine", money("300") } });
    }

    const documents::DocumentKind &kind(Posting posting) const
    {
        switch (posting) {
        case Posting::Recharge:
            return cashdesk::kinds::Recharge;
        case Posting::Renewal:
            return members::kinds::Renewal;
        case Posting::StockOrder:
            break;
        }
        return goods::documentKind(goods::OrderKind::Jinhuo);
    }

    // Posts one document of the kind under `doc`; returns its number, empty when refused.
    QString post(Posting posting, documents::DocumentNumber &doc)
    {
        const auto member = [&](members::MemberOperation &op, qint64 hyid, const QString &card) {
            op.hyid = hyid;
            op.shownCard = card;
            op.did = did;
            op.ygid = service.adminYgid;
            op.store = u"本店"_s;
        };
        switch (posting) {
        case Posting::Recharge: {
            cashdesk::RechargeRequest r;
            member(r, storedValueCard, u"K001"_s);
            r.cash = Decimal::fromInt(50);
            r.amount = r.cash;
            const cashdesk::RechargeResult result = cashdesk::postRecharge(conn, userid, doc, r);
            return result.refusal ? QString() : result.bianhao;
        }
        case Posting::Renewal: {
            members::RenewalRequest r;
            member(r, countedCard, u"K002"_s);
            r.amount = Decimal::fromInt(300);
            const members::RenewalResult result = members::postRenewal(conn, userid, doc, r);
            return result.refusal ? QString() : result.bianhao;
        }
        case Posting::StockOrder: {
            goods::OrderRequest r;
            r.did = did;
            r.ygid = service.adminYgid;
            r.lines = { { u"1"_s, rice, u"大米"_s, u"5"_s, u"2"_s, u"10"_s } };
            const goods::OrderResult result = goods::postOrder(conn, userid, doc, r);
            return result.refusal ? QString() : result.bianhao;
        }
        }
        return {};
    }
};

} // namespace

class TestPostingCommits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void aPostingCommitsOnce_data()
    {
        QTest::addColumn<Posting>("posting");
        QTest::addRow("recharge") << Posting::Recharge;
        QTest::addRow("renewal") << Posting::Renewal;
        QTest::addRow("stock order") << Posting::StockOrder;
    }

    // The account's first posting of the kind finds no counter row; the second finds it.
    void aPostingCommitsOnce()
    {
        QFETCH(Posting, posting);
        Fixture f;
        documents::DocumentNumber doc(f.kind(posting), QString::number(f.service.adminYgid));
        QStringList numbers;
        for (int i = 0; i < 2; ++i) {
            doc.open(f.conn, f.userid);
            const db::Connection::Traffic before = f.conn.traffic();
            numbers << f.post(posting, doc);
            QVERIFY2(!numbers.last().isEmpty(), "the posting was refused");
            QCOMPARE(f.conn.traffic().commits - before.commits, 1);
        }
        QVERIFY2(numbers.at(0).endsWith(u"001") && numbers.at(1).endsWith(u"002"),
                 qPrintable(numbers.join(u' ')));
        QCOMPARE(documents::readCounter(f.conn, f.userid, f.kind(posting)), 3);
    }
};

QTEST_GUILESS_MAIN(TestPostingCommits)
#include "tst_postingcommits.moc"
