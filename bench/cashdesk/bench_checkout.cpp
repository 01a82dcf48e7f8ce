// The checkout dialog (会员消费) at 1,000, 10,000 and 100,000 goods of one account, as a cashier
// uses it: the dialog opened from the menu (made, its number, employees and goods read, shown and
// painted), a stored-value card looked up, a sale posted (a goods double-clicked in the list, OK,
// the confirmation's 结账, no receipt) until the dialog waits for the next member, the next card
// looked up, and a counted card looked up (the goods its type counts, read on their own); then
// the timed-consumption dialog (计时消费) opened, whose list holds the goods timed by the hour.
// Each step is painted before its time stops. On the embedded back end and, when TAVELRO_TEST_PG
// names a server, on PostgreSQL. Prints the medians and the sum of the sale and the next card: what
// one more customer costs once the dialog is open.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_checkout [rounds [embedded|postgres]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/accounts/operatorfixture.h"

#include "cashdesk/windows/hyczxfdlg.h"
#include "cashdesk/windows/hyxiaofeidlg.h"
#include "cashdesk/windows/jishidlg.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/util/decimal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int CountedGoods = 20;
constexpr int TimedGoods = 20;

QVariant money(int whole)
{
    return QVariant::fromValue(Decimal::fromInt(whole));
}

// The goods, by prepared statements in one transaction: every (goods / 20)th counted by the
// counted type, and as many others timed by the hour.
void addGoods(test::OperatorFixture &f, int goods, qint64 countedLid)
{
    bench::RawStatements raw(f.conn);
    raw.begin();
    QSqlQuery add = raw.prepared(u"insert into hy_shangpin (userid,bianma,ming,pinyin,danwei,jia,"
                                 "jiru) values (?,?,?,?,?,?,?) returning spid"_s);
    QSqlQuery counted
        = raw.prepared(u"insert into hy_hyjici (userid,lid,spid,shu,jine) values (?,?,?,?,?)"_s);
    for (int i = 0; i < goods; ++i) {
        const bool byHour = i % (goods / TimedGoods) == 1;
        raw.exec(add,
                 { f.service.userid, u"SP%1"_s.arg(i, 6, 10, QChar(u'0')), u"商品%1"_s.arg(i),
                   u"SP%1"_s.arg(i), byHour ? u"小时"_s : u"件"_s,
                   Decimal::fromInt(1 + i % 500).raw(), 0 });
        add.next();
        const qint64 spid = add.value(0).toLongLong();
        add.finish();
        if (i % (goods / CountedGoods) == 0)
            raw.exec(counted,
                     { f.service.userid, countedLid, spid, Decimal::fromInt(1).raw(),
                       Decimal::fromInt(0).raw() });
    }
    raw.plain(u"COMMIT"_s);
    // The statistics a shop's database holds once its goods grew over time.
    f.conn.analyze({ u"hy_shangpin"_s, u"hy_hyjici"_s });
}

// As the menu command opens it, painted.
void open(ui::Dialog &dlg)
{
    if (!dlg.initialise())
        qFatal("%s did not open", qPrintable(dlg.windowTitle()));
    dlg.show();
    dlg.repaint();
}

void lookUp(CHyxiaofeiDlg &dlg, const QString &card)
{
    dlg.m_edtKahao->setText(card);
    QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
    dlg.repaint();
    if (dlg.m_stcMing->text().isEmpty())
        qFatal("the card %s was not found", qPrintable(card));
}

void run(db::Backend backend, int rounds, int goods)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    const qint64 stored = f.addCardType(u"储值卡"_s, { { "chongzhi", 1 } });
    const qint64 counted = f.addCardType(u"次卡"_s, { { "jici", 1 } });
    f.addMember(stored, u"K001"_s, { { "ming", u"王小明"_s }, { "yufu", money(100000000) } });
    f.addMember(stored, u"K002"_s, { { "ming", u"李小红"_s }, { "yufu", money(100000000) } });
    f.addMember(counted, u"C001"_s, { { "ming", u"张三"_s }, { "yufu", money(1000) } });
    f.setOption(u"xiaofei"_s, u"结账发送短信"_s, false);
    addGoods(f, goods, counted);

    std::vector<double> opened, looked, sold, next, countedCard, timing;
    const auto customer = [&] {
        CHyxiaofeiDlg dlg(f.session());
        opened.push_back(timed([&] { open(dlg); }));
        if (dlg.m_lstGoods->rowCount() == 0)
            qFatal("no goods listed");
        looked.push_back(timed([&] { lookUp(dlg, u"K001"_s); }));
        const QString number = dlg.m_stcBianhao->text();
        // The confirmation's 结账, and no receipt.
        f.seams.scriptDialog([](QDialog *d) {
            auto *confirm = qobject_cast<CHyczxfDlg *>(d);
            if (!confirm || !confirm->initialise())
                qFatal("no checkout confirmation");
            confirm->m_btnOk->click();
            return confirm->result();
        });
        f.seams.answer(platform::IdNo);
        sold.push_back(timed([&] {
            emit dlg.m_lstGoods->cellDoubleClicked(0, 2);
            dlg.m_btnOk->click();
            dlg.repaint();
        }));
        if (dlg.m_stcBianhao->text() == number
            || f.seams.texts() != QStringList { u"交易完成,是否打印小票?"_s })
            qFatal("the sale was not posted: %s", qPrintable(f.seams.texts().join(u' ')));
        next.push_back(timed([&] { lookUp(dlg, u"K002"_s); }));
        countedCard.push_back(timed([&] { lookUp(dlg, u"C001"_s); }));
        if (dlg.m_lstGoods->rowCount() != CountedGoods)
            qFatal("the counted card lists %d goods", dlg.m_lstGoods->rowCount());
        f.seams.messages.clear();

        CJishiDlg timer(f.session());
        timing.push_back(timed([&] { open(timer); }));
        if (timer.m_lstGoods->rowCount() != TimedGoods)
            qFatal("the timing dialog lists %d goods", timer.m_lstGoods->rowCount());
    };
    // Warm-up.
    customer();
    for (auto *v : { &opened, &looked, &sold, &next, &countedCard, &timing })
        v->clear();
    for (int r = 0; r < rounds; ++r)
        customer();
    std::vector<double> nextCustomer;
    for (std::size_t i = 0; i < sold.size(); ++i)
        nextCustomer.push_back(sold[i] + next[i]);
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    QTextStream out(stdout);
    out << name << ", " << goods << " goods: opened " << median(opened) << " ms, card looked up "
        << median(looked) << " ms, sale posted " << median(sold) << " ms, next card "
        << median(next) << " ms, sale and next card " << median(nextCustomer)
        << " ms, counted card " << median(countedCard) << " ms; the timing dialog opened "
        << median(timing) << " ms\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runOnBackends(argc, argv, 7, [](db::Backend backend, int rounds) {
        for (int goods : { 1000, 10000, 100000 })
            run(backend, rounds, goods);
    });
}
