// Receipts printed to a PDF file and read back with pdftotext: their lines, values, fonts, the
// papers they fit, footer, paging and the failures that print nothing. Runs on both back ends.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/pdfprinter.h"

#include "foundation/desktop/printer.h"
#include "foundation/platform/paths.h"
#include "members/windows/receiptprinter.h"

#include <QMap>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QGuiApplication>
#include <QTest>
#include <algorithm>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;
using test::expectInOrder;
using test::PdfPrinter;

namespace {

// Every receipt that prints the transaction time shows this fixed instant. The shared expected
// line is therefore "交易时间:2024-05-03 14:05:06", and a timed receipt that starts two hours earlier
// shows 12:05:06.
const QDateTime Now(QDate(2024, 5, 3), QTime(14, 5, 6));

// Operator fixture with the clock fixed and one member row, K0088. The helpers build the header
// and member parts that every print call takes, and add goods and sale lines for the checkout
// receipts.
struct Shop : test::OperatorFixture
{
    Shop()
    {
        // The clock must be fixed before anything prints; otherwise the transaction-time lines
        // would carry the real time and no expected list could match.
        seams.fixClock(Now);
        // Decimal::fromRaw holds six decimal places, so 150'500'000 is 150.5, the balance printed
        // as "卡上总额(次):150.5" and "卡上余额:150.5". The id is kept as text because ReceiptMember takes
        // it that way.
        hyid = QString::number(
            conn.Insert(QStringLiteral("hy_hy"),
                        { { "userid", service.userid },
                          { "bianhao", QStringLiteral("K0088") },
                          { "ming", QStringLiteral("张三") },
                          { "yufu", QVariant::fromValue(Decimal::fromRaw(150'500'000)) },
                          { "xiaofei", QVariant::fromValue(Decimal::fromInt(320)) },
                          { "jifen", QVariant::fromValue(Decimal::fromInt(32)) } }));
    }
    // Adds a goods row with the unit 小时 and returns its spid, which sale lines and timed receipts
    // refer to.
    qint64 addGoods(const QString &name)
    {
        return conn.Insert(QStringLiteral("hy_shangpin"),
                           { { "userid", service.userid },
                             { "ming", name },
                             { "danwei", QStringLiteral("小时") } });
    }
    // Sale lines are tied to a receipt only by its number, so every call with the same number adds
    // a row to the same checkout. Quantities and amounts are whole numbers here; fractional
    // amounts are set afterwards with an update.
    void addSaleLine(const QString &number, qint64 spid, int shu, int jine)
    {
        conn.Insert(QStringLiteral("hy_spxfmx"),
                    { { "userid", service.userid },
                      { "bianhao", number },
                      { "spid", spid },
                      { "shu", QVariant::fromValue(Decimal::fromInt(shu)) },
                      { "jine", QVariant::fromValue(Decimal::fromInt(jine)) } });
    }
    // No stored time is passed, so the receipt prints the fixed clock's time;
    // reprintShowsTheStoredTime sets it to get the stored one instead.
    ReceiptHeader header(const QString &number) const
    {
        return { QStringLiteral("本店"), number, theApp.m_strYgid, std::nullopt };
    }
    // Only the id, name and category are passed. The card number K0088 and the figures on the
    // receipts come from the member row found by this id, which is why deleting hy_hy makes
    // printing fail.
    ReceiptMember member() const
    {
        return { hyid, QStringLiteral("张三"), QStringLiteral("金卡") };
    }

    QString hyid;
};

// The full '=' rule is 35 characters long; the checkout and timed receipts close their member
// block with the 36-character one.
const QString Rule35(35, u'=');
const QString Rule36(36, u'=');
// Default footer of the account's receipt settings, printed whenever hy_xiaopiao.beizhu is left
// unchanged.
const QString Footer = QStringLiteral("谢谢您的惠顾,欢迎您再次光临!");

// Prints one receipt of the kind, as its window would; true when it was printed.
bool printKind(Shop &shop, const QString &kind)
{
    // Created for every kind, because the timed receipt below is built before the kind is looked
    // at. For the other kinds the goods row simply goes unused.
    const qint64 room = shop.addGoods(QStringLiteral("包间"));
    // In order: the header (its number set per kind below), the member, the goods id as text,
    // false for counting by hours rather than days, a start two hours before Now, the end at Now,
    // 2 units and the amount 60. These give the lines "包间 2 60" and "消费金额:60".
    TimedReceipt timed { shop.header(QString()),
                         shop.member(),
                         QString::number(room),
                         false,
                         Now.addSecs(-7200),
                         Now,
                         2,
                         QStringLiteral("60") };
    // The renewal carries an amount of 200 and an expiry of 2025-05-03, printed as
    // "到期时间:2025-05-03".
    if (kind == u"renewal"_s)
        return printRenewalReceipt(
            shop.conn, shop.service.userid,
            { shop.header(u"XK-0001"_s), shop.member(), u"200"_s, QDate(2025, 5, 3) });
    // Cash 100, credited 120, new total 270.5, and no expiry. printsEachKind checks that no "到期时间"
    // line appears.
    if (kind == u"recharge"_s)
        return printRechargeReceipt(shop.conn, shop.service.userid,
                                    { shop.header(u"CZ-0002"_s), shop.member(), u"100"_s,
                                      u"120"_s, u"270.5"_s, std::nullopt });
    // Three lines go on receipt XF-0003. The second is added at 0 and then raised to 80.5, because
    // addSaleLine takes whole numbers. At that point it is the only row whose amount is 0, so the
    // update touches nothing else.
    if (kind == u"checkout"_s) {
        shop.addSaleLine(u"XF-0003"_s, shop.addGoods(QStringLiteral("洗车")), 2, 30);
        shop.addSaleLine(u"XF-0003"_s, shop.addGoods(QStringLiteral("打蜡")), 1, 0);
        shop.conn.ExecuteSql(db::Sql("update hy_spxfmx set jine=? where jine=0",
                                     { QVariant::fromValue(Decimal::fromRaw(80'500'000)) }));
        // The goods row of this line is deleted after the sale line is added. printsEachKind then
        // checks that the receipt leaves out a line whose goods no longer exist, rather than
        // printing its name.
        const qint64 gone = shop.addGoods(QStringLiteral("已删商品"));
        shop.addSaleLine(u"XF-0003"_s, gone, 1, 5);
        shop.conn.ExecuteSql(db::Sql("delete from hy_shangpin where spid=?", { gone }));
        // With true, the receipt prints the count line "消费次数:3". With false, as in
        // checkoutContinuesOnANewPage, it prints the amount line "消费金额:" followed by the last
        // value.
        return printCheckoutReceipt(
            shop.conn, shop.service.userid,
            { shop.header(u"XF-0003"_s), shop.member(), true, u"3"_s, u"110.5"_s });
    }
    if (kind == u"timed"_s) {
        // Only the number changes; the settlement keeps the two hours ending at Now.
        timed.header.number = u"JSXF-0004"_s;
        return printTimedReceipt(shop.conn, shop.service.userid, timed);
    }
    if (kind == u"start"_s) {
        // Switching byDay to true, with a start and end two days apart, makes the ticket print
        // dates without times and drops the amount column: "名称 小时(天)" and "包间 2".
        timed.header.number = u"JSXF-0005"_s;
        timed.byDay = true;
        timed.start = QDateTime(QDate(2024, 5, 3), QTime(9, 0));
        timed.end = QDateTime(QDate(2024, 5, 5), QTime(9, 0));
        return printTimedStartTicket(shop.conn, shop.service.userid, timed);
    }
    // Any other kind, here "sample", prints the settings' preview. The empty store makes it fall
    // back to its placeholder title "XX单据".
    return printSampleReceipt(shop.conn, shop.service.userid, QString());
}

} // namespace

class TestReceipt : public QObject
{
    Q_OBJECT

private slots:
    // Every test function runs once per back end row.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Each row lists, in order, the lines that the printed PDF must contain for one kind of
    // receipt.
    void printsEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        const QString time = QStringLiteral("交易时间:2024-05-03 14:05:06");
        QTest::newRow("renewal") << u"renewal"_s
                                 << QStringList { u"本店续卡单据"_s,
                                                  u"单据编号:XK-0001"_s,
                                                  u"经手人:0001"_s,
                                                  time,
                                                  Rule35,
                                                  u"会员卡号:K0088"_s,
                                                  u"会员姓名:张三"_s,
                                                  u"会员类别:金卡"_s,
                                                  u"续卡金额:200"_s,
                                                  u"卡上总额(次):150.5"_s,
                                                  u"到期时间:2025-05-03"_s,
                                                  Rule35,
                                                  Footer };
        QTest::newRow("recharge") << u"recharge"_s
                                  << QStringList { u"本店充值单据"_s,
                                                   u"单据编号:CZ-0002"_s,
                                                   u"经手人:0001"_s,
                                                   time,
                                                   Rule35,
                                                   u"会员卡号:K0088"_s,
                                                   u"会员姓名:张三"_s,
                                                   u"会员类别:金卡"_s,
                                                   u"充值现金:100"_s,
                                                   u"充值金额(次):120"_s,
                                                   u"卡上总额:270.5"_s,
                                                   Rule35,
                                                   Footer };
        // The checkout list has no "经手人" line, and its goods table is closed by 32 dashes. The 打蜡
        // line shows the updated 80.5, and the deleted goods' line is missing.
        QTest::newRow("checkout counted") << u"checkout"_s
                                          << QStringList { u"本店消费单据"_s,
                                                           u"单据编号:XF-0003"_s,
                                                           time,
                                                           Rule35,
                                                           u"名称 数量(次) 金额"_s,
                                                           u"洗车 2 30"_s,
                                                           u"打蜡 1 80.5"_s,
                                                           QString(32, u'-'),
                                                           u"会员卡号:K0088"_s,
                                                           u"会员姓名:张三"_s,
                                                           u"会员类别:金卡"_s,
                                                           u"消费次数:3"_s,
                                                           u"卡上余额(次):150.5"_s,
                                                           u"累计消费:320"_s,
                                                           u"累计积分:32"_s,
                                                           Rule36,
                                                           Footer };
        // The start and end lines carry seconds because the times come from Now, 14:05:06, and two
        // hours before it.
        QTest::newRow("timed settlement by hour")
            << u"timed"_s
            << QStringList { u"本店计时消费单据"_s,
                             u"单据编号:JSXF-0004"_s,
                             u"经手人:0001"_s,
                             u"开始时间:2024-05-03 12:05:06"_s,
                             u"结束时间:2024-05-03 14:05:06"_s,
                             Rule35,
                             u"名称 小时(天) 金额"_s,
                             u"包间 2 60"_s,
                             Rule36,
                             u"会员卡号:K0088"_s,
                             u"会员姓名:张三"_s,
                             u"会员类别:金卡"_s,
                             u"消费金额:60"_s,
                             u"卡上余额:150.5"_s,
                             u"累计消费:320"_s,
                             u"累计积分:32"_s,
                             Footer };
        QTest::newRow("timing start ticket by day") << u"start"_s
                                                    << QStringList { u"本店计时消费单据"_s,
                                                                     u"单据编号:JSXF-0005"_s,
                                                                     u"开始时间:2024-05-03"_s,
                                                                     u"结束时间:2024-05-05"_s,
                                                                     Rule35,
                                                                     u"名称 小时(天)"_s,
                                                                     u"包间 2"_s,
                                                                     Rule36,
                                                                     u"会员卡号:K0088"_s,
                                                                     u"会员姓名:张三"_s,
                                                                     u"会员类别:金卡"_s,
                                                                     Footer };
        // pdftotext leaves out the blanks between the sample's rule characters
        const QString Wide(12, u'＝');
        // The sample has three rules: two made of full-width '＝' characters and a line of 16
        // dashes. fitsThePaper counts them against these lengths.
        QTest::newRow("settings sample") << u"sample"_s
                                         << QStringList { u"XX单据"_s,
                                                          u"单据编号:XX-XXXX-XX-XX-XXX"_s,
                                                          u"经手人:XXX"_s,
                                                          time,
                                                          Wide,
                                                          u"名称 数量(次) 金额"_s,
                                                          u"XXXX X XXX"_s,
                                                          u"XXXX X XXX"_s,
                                                          u"----------------"_s,
                                                          u"会员卡号:XXXXXX"_s,
                                                          u"XX金额:XXX"_s,
                                                          u"累计积分:XXX"_s,
                                                          Wide,
                                                          Footer };
    }
    void printsEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        Shop shop;
        PdfPrinter pdf;
        // printKind is true only when a receipt was sent to the PDF printer.
        QVERIFY(printKind(shop, kind));
        if (kind == u"checkout"_s)
            QVERIFY(!pdf.lines().join(u'\n').contains(QStringLiteral("已删商品")));
        // Any message shown to the operator means printing went wrong, even if a page came out.
        QVERIFY(shop.seams.messages.isEmpty());
        const QStringList lines = pdf.lines();
        expectInOrder(lines, expected);
        if (kind == u"recharge"_s)
            QVERIFY(!lines.join(u'\n').contains(QStringLiteral("到期时间")));
        // The brand line appears on the renewal, recharge, checkout and sample receipts, and must
        // be absent from both timed ones.
        const bool branded = kind == u"renewal"_s || kind == u"recharge"_s || kind == u"checkout"_s
            || kind == u"sample"_s;
        QCOMPARE(lines.join(u'\n').contains(QStringLiteral("青禾坊软件:")), branded);
    }

    // Without validity the expiry line stays empty and the rule keeps its place.
    void ruleKeepsItsLineWithoutExpiry()
    {
        Shop shop;
        PdfPrinter pdf;
        printRenewalReceipt(shop.conn, shop.service.userid,
                            { shop.header(u"XK-0001"_s), shop.member(), u"200"_s, std::nullopt });
        // The first value of box() is used as a vertical position and the second as a text height.
        // The gap from the amount line to the total line gives one line pitch.
        const qreal amount = pdf.box(QStringLiteral("续卡金额")).first;
        const qreal total = pdf.box(QStringLiteral("卡上总额")).first;
        const qreal rule = pdf.box(QStringLiteral("=====")).first; // first is line 6
        const qreal header = pdf.box(QStringLiteral("交易时间")).first;
        const qreal pitch = total - amount;
        QVERIFY(pitch > 0);
        // The first rule must lie exactly one pitch below the time line, within 0.5 pt.
        QVERIFY(qAbs((rule - header) - pitch) < 0.5);
        QVERIFY(!pdf.lines().join(u'\n').contains(QStringLiteral("到期时间")));
        const QStringList lines = pdf.lines();
        // The two full rules are still printed even though the expiry line is empty.
        QCOMPARE(lines.count(Rule35), 2);
    }

    void reprintShowsTheStoredTime()
    {
        Shop shop;
        PdfPrinter pdf;
        const QDateTime stored(QDate(2023, 11, 20), QTime(9, 8, 7));
        ReceiptHeader header = shop.header(u"CZ-0002"_s);
        // A stored time replaces the fixed clock on the printed header.
        header.stored = stored;
        printRechargeReceipt(
            shop.conn, shop.service.userid, { header, shop.member(), u"100"_s, u"100"_s, u"250.5"_s, std::nullopt });
        // One format whatever the workstation's language (the tests run under C.UTF-8, where
        // it used to print "20 Nov 2023 09:08:07").
        expectInOrder(pdf.lines(), { QStringLiteral("交易时间:2023-11-20 09:08:07") });
        // A stored time at midnight still prints its time as 00:00:00 rather than a bare date.
        QCOMPARE(storedTimeText(QDateTime(QDate(2023, 11, 20), QTime(0, 0))),
                 u"2023-11-20 00:00:00"_s);
    }

    void usesTheAccountsFontsSizesAndFooter()
    {
        Shop shop;
        PdfPrinter pdf;
        // ziti1 and daxiao1 set the title face and size, ziti2 and daxiao2 the body's. Sizes are
        // in tenths of a point, so 200 and 96 give 20 pt and 9.6 pt, a ratio of about 2.08 that
        // the check below accepts between 1.7 and 2.4.
        shop.conn.ExecuteSql(db::Sql(
            "update hy_xiaopiao set ziti1=?,daxiao1=200,ziti2=?,daxiao2=96,beizhu=? where userid=?",
            { QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono"),
              QStringLiteral("多谢光临 See you"), shop.service.userid }));
        ReceiptHeader header = shop.header(u"XK-0001"_s);
        header.store = u"Shop"_s; // Latin letters, so the title's own face is used
        printRenewalReceipt(shop.conn, shop.service.userid, { header, shop.member(), u"200"_s, std::nullopt });
        // pdffonts lists the embedded fonts by their PostScript names, which contain no blanks;
        // hence "DejaVuSerif".
        const QString fonts = test::runProgram(QStringLiteral("pdffonts"), { pdf.path });
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSerif")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSansMono")), qPrintable(fonts));
        const qreal title = pdf.box(QStringLiteral("Shop")).second;
        const qreal body = pdf.box(QStringLiteral("单据编号")).second;
        QVERIFY2(title / body > 1.7 && title / body < 2.4,
                 qPrintable(QString::number(title / body)));
        // The account's footer takes the place of the default one after the closing rule.
        expectInOrder(pdf.lines(), { Rule35, QStringLiteral("多谢光临 See you") });
    }

    // Each kind on a 58 mm and an 80 mm roll at a receipt printer's 203 dpi and on an A4 page
    // at 1200 dpi: nothing leaves the printable area or lands on another text, the title is
    // centred over the whole width (on one line when it fits), the rules hold as many characters
    // as fit (the full count where there is room), and the footer's lines, all of them, come
    // before the brand line, which carries the maker's address.
    void fitsThePaper_data()
    {
        QTest::addColumn<test::Paper>("paper");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("store");
        QTest::addColumn<int>("titleSize"); // tenths of a point
        QTest::addColumn<int>("bodySize");
        // A Paper is its size in millimetres, its side margin in millimetres and its resolution in
        // dpi. The 58 mm roll thus leaves 58 - 2×5 = 48 mm of printable width, and A4 leaves 190
        // mm.
        const test::Paper roll58 { { 58, 297 }, 5, 203 };
        const test::Paper roll80 { { 80, 297 }, 4, 203 };
        const test::Paper a4 { { 210, 297 }, 10, 1200 };
        const std::pair<const char *, test::Paper> papers[]
            = { { "58mm", roll58 }, { "80mm", roll80 }, { "A4", a4 } };
        // Nine rows: every paper with the renewal, recharge and sample receipts, all at 9.6 pt.
        for (const auto &[name, paper] : papers)
            for (const char *kind : { "renewal", "recharge", "sample" })
                QTest::addRow("%s %s", name, kind)
                    << paper << QString::fromLatin1(kind) << u"本店"_s << 96 << 96;
        // The largest sizes the settings offer, and a store whose name needs two lines.
        for (const char *kind : { "renewal", "recharge", "sample" })
            QTest::addRow("58mm large %s", kind)
                << roll58 << QString::fromLatin1(kind) << u"青禾坊连锁会员店人民路分店"_s << 220
                << 140;
    }
    void fitsThePaper()
    {
        QFETCH(test::Paper, paper);
        QFETCH(QString, kind);
        QFETCH(QString, store);
        QFETCH(int, titleSize);
        QFETCH(int, bodySize);
        Shop shop;
        PdfPrinter pdf(paper);
        // A footer long enough to wrap over several lines on every paper here. It has no blanks,
        // so the words of its lines joined again must give back the same text.
        const QString footer = QStringLiteral("谢谢您的惠顾,欢迎您再次光临!本店地址:青禾路88号,"
                                              "营业时间9:00-21:00,会员热线400-800-1234。");
        shop.conn.ExecuteSql(db::Sql(
            "update hy_xiaopiao set daxiao1=?,daxiao2=?,beizhu=? where userid=?",
            { titleSize, bodySize, footer, shop.service.userid }));
        const QString maker = u"https://maker.example/yqb"_s;
        // The brand line prints this setting after its label, which the last check compares.
        platform::setSetting(u"MakerUrl"_s, maker);
        ReceiptHeader header = shop.header(u"XK-20240503-0001"_s);
        header.store = store;
        QString title;
        if (kind == u"renewal"_s) {
            title = store + u"续卡单据"_s;
            printRenewalReceipt(shop.conn, shop.service.userid,
                                { header, shop.member(), u"200"_s, QDate(2025, 5, 3) });
        } else if (kind == u"recharge"_s) {
            title = store + u"充值单据"_s;
            printRechargeReceipt(shop.conn, shop.service.userid,
                                 { header, shop.member(), u"100"_s, u"120"_s, u"270.5"_s,
                                   QDate(2025, 5, 3) });
        } else {
            title = store + u"XX单据"_s;
            printSampleReceipt(shop.conn, shop.service.userid, store);
        }
        QVERIFY(shop.seams.messages.isEmpty());
        QCOMPARE(pdf.pages(), 1);
        // makePrinter returns the printer the PDF capture stands behind; its paint rectangle is in
        // points. On the 58 mm roll the width is 48 mm × 72 / 25.4 ≈ 136.1 pt, which must match
        // within 0.5 mm.
        const QRectF area = platform::makePrinter()->pageLayout().paintRect(QPageLayout::Point);
        QVERIFY2(qAbs(area.width() * 25.4 / 72 - (paper.sizeMm.width() - 2 * paper.sideMarginMm))
                     < 0.5,
                 qPrintable(QString::number(area.width())));
        const QList<QPair<QString, QRectF>> words = pdf.words(1);
        const auto where = [](const QPair<QString, QRectF> &w) {
            return QStringLiteral("%1 at %2,%3..%4,%5")
                .arg(w.first)
                .arg(w.second.left())
                .arg(w.second.top())
                .arg(w.second.right())
                .arg(w.second.bottom());
        };

        // Every pair of words is compared. Boxes are shrunk by 0.5 pt on each side, so words that
        // only touch do not count as overlapping.
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QRectF box = words[i].second;
            QVERIFY2(box.left() >= area.left() - 0.5 && box.right() <= area.right() + 0.5,
                     qPrintable(where(words[i]) + u" leaves the printable area"_s));
            for (qsizetype j = i + 1; j < words.size(); ++j)
                QVERIFY2(!box.adjusted(0.5, 0.5, -0.5, -0.5)
                              .intersects(words[j].second.adjusted(0.5, 0.5, -0.5, -0.5)),
                         qPrintable(where(words[i]) + u" overlaps "_s + where(words[j])));
        }

        // The title: every word before the header's first line; each of its lines centred.
        qsizetype headerAt = 0;
        // The header's first line starts with "单据编号", so every word before it belongs to the
        // title.
        while (headerAt < words.size() && !words[headerAt].first.startsWith(u"单据编号"_s))
            ++headerAt;
        QVERIFY(headerAt < words.size());
        QString titleText;
        QMap<int, QRectF> titleLines;
        for (qsizetype i = 0; i < headerAt; ++i) {
            titleText += words[i].first;
            // Title words are grouped into lines by their rounded top, then united so that each
            // line's centre can be checked.
            QRectF &line = titleLines[qRound(words[i].second.top())];
            line = line.isNull() ? words[i].second : line.united(words[i].second);
            QVERIFY(words[i].second.bottom() <= words[headerAt].second.top() + 0.5);
        }
        QCOMPARE(titleText, title);
        // "本店" plus the kind's words fits on one line. The long store name must wrap onto more
        // than one.
        if (store == u"本店"_s)
            QCOMPARE(titleLines.size(), 1);
        else
            QVERIFY(titleLines.size() > 1);
        for (const QRectF &line : std::as_const(titleLines))
            QVERIFY2(qAbs(line.center().x() - area.center().x()) < 1.5,
                     qPrintable(QString::number(line.center().x() - area.center().x())));

        // The rules: each on a line of its own, its characters as many as fit, up to the
        // layout's own count.
        QMap<int, QList<QRectF>> ruleLines;
        QMap<int, QString> ruleTexts;
        // A rule word consists only of '=', '＝' or '-'. Words are grouped by rounded top, so a
        // rule that pdftotext splits at blanks is still counted as one line.
        for (const auto &[text, box] : words) {
            if (!text.isEmpty()
                && std::all_of(text.begin(), text.end(),
                               [](QChar c) { return c == u'=' || c == u'＝' || c == u'-'; })) {
                ruleLines[qRound(box.top())] << box;
                ruleTexts[qRound(box.top())] += text;
            }
        }
        QCOMPARE(ruleLines.size(), kind == u"sample"_s ? 3 : 2);
        for (auto it = ruleTexts.cbegin(); it != ruleTexts.cend(); ++it) {
            const QString &rule = it.value();
            // The layout's own lengths: 35 for '=' rules, 12 for the sample's full-width ones and
            // 16 for dashes.
            const int most = rule.startsWith(u'=') ? 35 : rule.startsWith(u'＝') ? 12 : 16;
            QVERIFY2(rule.size() <= most, qPrintable(rule));
            // A rule shorter than its full count must be one that cannot take another character.
            // For example, 20 characters 130 pt wide would need 130 × 21 / 20 = 136.5 pt for 21,
            // more than the 136.1 pt of the 58 mm roll.
            if (ruleLines[it.key()].size() == 1) { // a rule without blanks
                const qreal width = ruleLines[it.key()].first().width();
                QVERIFY2(rule.size() == most || width * (rule.size() + 1) / rule.size()
                             > area.width(),
                         qPrintable(rule + u' ' + QString::number(width)));
            }
            // Only A4 is wider than 200 mm, and there every rule must have its full count.
            if (paper.sizeMm.width() > 200)
                QCOMPARE(rule.size(), most);
        }

        // The footer, whole, between the last rule and the brand line, which stands below it.
        qsizetype brandAt = headerAt;
        while (brandAt < words.size() && !words[brandAt].first.startsWith(u"青禾坊软件"_s))
            ++brandAt;
        QVERIFY(brandAt < words.size());
        // The key is the rounded top of the last rule, so footer words must start more than 1 pt
        // below it.
        const qreal lastRule = ruleLines.lastKey();
        QString footerText;
        qreal footerBottom = 0;
        for (qsizetype i = headerAt; i < brandAt; ++i) {
            if (words[i].second.top() > lastRule + 1) {
                footerText += words[i].first;
                footerBottom = std::max(footerBottom, words[i].second.bottom());
            }
        }
        QCOMPARE(footerText, footer);
        QString brandText;
        // Every brand word must lie below the footer's lowest word, with 0.5 pt of slack.
        for (qsizetype i = brandAt; i < words.size(); ++i) {
            brandText += words[i].first;
            QVERIFY2(words[i].second.top() >= footerBottom - 0.5, qPrintable(where(words[i])));
        }
        QCOMPARE(brandText, u"青禾坊软件:"_s + maker);
    }

    // The workstation's printer is set to paint in the device's own resolution, which a
    // receipt printer gives as its dots per inch; the default mode would give the screen's.
    void printerPaintsInItsOwnResolution()
    {
        // A default QPrinterInfo selects the workstation's printer. Its resolution must exceed the
        // screen's logical dpi, showing that it paints at the device's own dots per inch.
        const auto printer = platform::printerFor(QPrinterInfo());
        QVERIFY(printer);
        QVERIFY2(printer->resolution() > qRound(qApp->primaryScreen()->logicalDotsPerInch()),
                 qPrintable(QString::number(printer->resolution())));
    }

    // A footer longer than its rectangle is cut at the rectangle's bottom.
    void longFooterIsClipped()
    {
        Shop shop;
        PdfPrinter pdf;
        QStringList words;
        // Four hundred words w0 … w399 make a footer far longer than any rectangle the layout can
        // give it.
        for (int i = 0; i < 400; ++i)
            words << QStringLiteral("w%1").arg(i);
        shop.conn.ExecuteSql(db::Sql("update hy_xiaopiao set beizhu=? where userid=?",
                                     { words.join(u' '), shop.service.userid }));
        printRenewalReceipt(shop.conn, shop.service.userid,
                            { shop.header(u"XK-0001"_s), shop.member(), u"200"_s, std::nullopt });
        const QString text = pdf.lines().join(u' ');
        // The first word must survive and the last must not, showing the text is cut at the end
        // rather than dropped.
        QVERIFY(text.contains(QStringLiteral("w0 ")));
        QVERIFY(!text.contains(QStringLiteral("w399")));
    }

    // Goods lines beyond the first page go on at the top of the next, and the member block
    // follows them there.
    void checkoutContinuesOnANewPage()
    {
        Shop shop;
        // The page is 150 mm tall, about 425.2 pt, so thirty goods lines cannot all fit on the
        // first page.
        PdfPrinter pdf(150);
        const int count = 30;
        // Goods 商品00 to 商品29 with amounts 1 to 30; the zero-padded numbers keep their printed
        // order the same as their insertion order.
        for (int i = 0; i < count; ++i)
            shop.addSaleLine(u"XF-0009"_s,
                             shop.addGoods(QStringLiteral("商品%1").arg(i, 2, 10, QChar(u'0'))), 1,
                             i + 1);
        // False selects the amount form, so the second page must show "消费金额:210".
        printCheckoutReceipt(
            shop.conn, shop.service.userid, { shop.header(u"XF-0009"_s), shop.member(), false, u"20"_s, u"210"_s });
        QCOMPARE(pdf.pages(), 2);
        const QStringList first = pdf.lines(1);
        const QStringList last = pdf.lines(2);
        // The member block must start only after all the goods lines, so none of it may appear on
        // the first page.
        QVERIFY(!first.join(u'\n').contains(QStringLiteral("会员卡号")));
        // Every goods line once, in order, the first page's last one before the second's first.
        QStringList goods;
        for (const QString &line : first + last)
            if (line.startsWith(u"商品"_s))
                goods << line;
        QCOMPARE(goods.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(goods[i], QStringLiteral("商品%1 1 %2").arg(i, 2, 10, QChar(u'0')).arg(i + 1));
        QVERIFY(first.last().startsWith(u"商品"_s));
        QVERIFY(last.first().startsWith(u"商品"_s));
        expectInOrder(first, { QStringLiteral("本店消费单据"), QStringLiteral("商品00 1 1") });
        expectInOrder(last, { QString(32, u'-'), QStringLiteral("消费金额:210"), Rule36, Footer });
        // The first page is filled to its end, not beyond it.
        const qreal pageEnd = 150 / 25.4 * 72;
        qreal lowest = 0;
        for (const auto &word : pdf.words(1))
            lowest = std::max(lowest, word.second.bottom());
        QVERIFY2(lowest < pageEnd && lowest > pageEnd - 72, qPrintable(QString::number(lowest)));
    }

    void missingRowShowsTheErrorAndPrintsNothing_data()
    {
        QTest::addColumn<int>("remove");
        // Each row deletes one of the rows a receipt reads: the account's receipt settings, the
        // member or the employee.
        QTest::newRow("settings") << 0;
        QTest::newRow("member") << 1;
        QTest::newRow("employee") << 2;
    }
    void missingRowShowsTheErrorAndPrintsNothing()
    {
        QFETCH(int, remove);
        Shop shop;
        PdfPrinter pdf;
        const QVariant id = shop.service.userid;
        const db::Sql removals[] = { db::Sql("delete from hy_xiaopiao where userid=?", { id }),
                                     db::Sql("delete from hy_hy where userid=?", { id }),
                                     db::Sql("delete from hy_yuangong where userid=?", { id }) };
        shop.conn.ExecuteSql(removals[remove]);
        printRenewalReceipt(shop.conn, shop.service.userid,
                            { shop.header(u"XK-0001"_s), shop.member(), u"200"_s, std::nullopt });
        // A missing row must produce exactly one message, and nothing may reach the PDF.
        QCOMPARE(shop.seams.messages.size(), 1);
        QVERIFY(!pdf.printed());
    }

    // Whichever receipt it is, one that cannot be printed tells the operator, with the words
    // the receipt settings' sample uses.
    void withoutAPrinterTheOperatorIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("printer");
        // The Kind is stored in the row as an int.
        const std::pair<const char *, test::PrinterMissing::Kind> printers[]
            = { { "none", test::PrinterMissing::Missing },
                { "refusing the job", test::PrinterMissing::Refusing } };
        // Ten rows: five kinds with each of the two printer failures. The sample is only tried
        // without any printer.
        for (const auto &[name, printer] : printers)
            for (const char *kind : { "renewal", "recharge", "checkout", "timed", "start" })
                QTest::addRow("%s, %s", kind, name) << QString::fromLatin1(kind) << int(printer);
        QTest::addRow("sample, none") << u"sample"_s << int(test::PrinterMissing::Missing);
    }
    void withoutAPrinterTheOperatorIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(int, printer);
        Shop shop;
        // The failure is in place before printKind runs and stays for the rest of the test.
        const test::PrinterMissing missing { test::PrinterMissing::Kind(printer) };
        QVERIFY(!printKind(shop, kind));
        // The sample prints a preview, so its message says 预览 where every other kind says 小票; the
        // caption is the same for both.
        QCOMPARE(shop.seams.texts(),
                 QStringList { kind == u"sample"_s ? u"没有可用的打印机,无法打印预览!"_s
                                                   : u"没有可用的打印机,无法打印小票!"_s });
        QCOMPARE(shop.seams.messages.first().caption, u"提示信息"_s);
    }
};

// A full application is needed because fonts, the screen's dpi and printers are used.
QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
