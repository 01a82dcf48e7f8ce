/*
 * Builds each receipt kind as a ReceiptLayout, without printing anything. titled sets the title,
 * addHeader or addTiming write the number, operator and time from row 3, and addMemberLines reads
 * the member row by hyid and writes three lines. The kind's own figures and the footer range
 * follow. Rows are fixed numbers, except in checkoutReceipt, where the goods lines push everything
 * below them down by their count. Each query goes through Source, which pairs the connection with
 * the account, so every lookup is limited by userid.
 */
#include "receipt.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/clock.h"
#include "foundation/platform/paths.h"

namespace tavelro::members {

using db::Recordset;
using db::Sql;

namespace {

    // storedTimeText uses the same format, so a reprint's time reads like a new receipt's.
    const QString NowFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString DateFormat = QStringLiteral("yyyy-MM-dd");
    const QString Equals = QStringLiteral("=");

    // The heading over goods lines, its words over the columns of the values.
    void addHeading(ReceiptLayout &sheet, int k, const QString &count, int countColumn,
                    bool withAmount)
    {
        // The name stands at column 0, the count at countColumn, and the amount at column 18, the
        // column the goods amounts also use.
        sheet.line(k, QStringLiteral("名称"));
        sheet.line(k, count, countColumn);
        if (withAmount)
            sheet.line(k, QStringLiteral("金额"), 18);
    }

    // What every kind reads: the connection and the account.
    struct Source
    {
        // A reference, so a Source lives only inside the public call that builds it on the stack.
        db::Connection &conn;
        qint64 userid;
    };

    // ygid is text; toLongLong gives 0 when it is not a number, so the query then looks for ygid
    // 0.
    QString employeeNumber(const Source &src, const QString &ygid)
    {
        Recordset rs
            = src.conn.GetRecordset(Sql("select * from hy_yuangong where ygid=? and userid=?",
                                        { ygid.toLongLong(), src.userid }));
        return rs.text(u"bianhao");
    }

    Recordset memberRow(const Source &src, const QString &hyid)
    {
        // Like the employee lookup, a hyid that is not a number becomes 0.
        Recordset rs = src.conn.GetRecordset(Sql("select * from hy_hy where hyid=? and userid=?",
                                                 { hyid.toLongLong(), src.userid }));
        rs.text(u"bianhao"); // no member row fails here, before anything is laid out
        return rs;
    }

    QString figure(const Recordset &member, QStringView column)
    {
        // A decimal column rendered as plain text; the values are read at print time, so a reprint
        // shows the present figures.
        return member.decimal(column).toPlainText();
    }

    void addNumberAndOperator(ReceiptLayout &sheet, const Source &src, const ReceiptHeader &header)
    {
        sheet.line(3, QStringLiteral("单据编号:") + header.number);
        sheet.line(4, QStringLiteral("经手人:") + employeeNumber(src, header.ygid));
    }

    void addHeader(ReceiptLayout &sheet, const Source &src, const ReceiptHeader &header)
    {
        addNumberAndOperator(sheet, src, header);
        // A reprint passes the stored journal time; otherwise the clock's current time is used.
        const QString time
            = header.stored ? storedTimeText(*header.stored) : platform::now().toString(NowFormat);
        sheet.line(5, QStringLiteral("交易时间:") + time);
    }

    // Card number, holder and type on three lines from `first`; returns the member row.
    Recordset addMemberLines(ReceiptLayout &sheet, const Source &src, const ReceiptMember &member,
                             int first)
    {
        Recordset row = memberRow(src, member.hyid);
        sheet.line(first, QStringLiteral("会员卡号:") + row.text(u"bianhao"));
        sheet.line(first + 1, QStringLiteral("会员姓名:") + member.name);
        sheet.line(first + 2, QStringLiteral("会员类别:") + member.type);
        return row;
    }

    void addExpiry(ReceiptLayout &sheet, int k, const std::optional<QDate> &expiry)
    {
        if (expiry)
            sheet.line(k, QStringLiteral("到期时间:") + expiry->toString(DateFormat));
    }

    // Start, end and the goods line of a timing, lines 3 to 10.
    void addTiming(ReceiptLayout &sheet, const Source &src, const TimedReceipt &r,
                   int countColumn, bool withAmount)
    {
        addNumberAndOperator(sheet, src, r.header);
        // byDay shows only yyyy-MM-dd; otherwise the time of day is shown too.
        const QString format = r.byDay ? DateFormat : NowFormat;
        sheet.line(5, QStringLiteral("开始时间:") + r.start.toString(format));
        sheet.line(6, QStringLiteral("结束时间:") + r.end.toString(format));
        sheet.rule(7, Equals, 35);
        addHeading(sheet, 8, QStringLiteral("小时(天)"), countColumn, withAmount);
        // The goods name is looked up by spid within the account; only its name is printed, on row
        // 9.
        Recordset goods
            = src.conn.GetRecordset(Sql("select * from hy_shangpin where spid=? and userid=?",
                                        { r.spid.toLongLong(), src.userid }));
        sheet.line(9, goods.text(u"ming"));
        sheet.line(9, QString::number(r.count), countColumn);
        if (withAmount)
            sheet.line(9, r.amount, 18);
        sheet.rule(10, Equals, 36);
    }

    // For example, store "A" with kind 续卡 gives the title "A续卡单据".
    ReceiptLayout titled(const ReceiptHeader &header, const QString &kind)
    {
        ReceiptLayout sheet;
        sheet.title = header.store + kind + QStringLiteral("单据");
        return sheet;
    }

} // namespace

// Records the footer's row range; the brand text is built only for a non-negative brandLine, so a
// call with no brand line leaves brandText empty.
void ReceiptLayout::footer(int top, int end, int brandLine)
{
    footerTop = top;
    footerEnd = end;
    brand = brandLine;
    if (brand >= 0)
        brandText = QStringLiteral("青禾坊") + QStringLiteral("软件:")
            + platform::makerSiteUrl().toString();
}

ReceiptSettings readReceiptSettings(db::Connection &conn, qint64 userid)
{
    Recordset rs = conn.GetRecordset(Sql("select * from hy_xiaopiao where userid=?", { userid }));
    // The brace list follows ReceiptSettings' field order: title face, title size, body face, body
    // size, footer. Only the current row of hy_xiaopiao is read.
    return { rs.text(u"ziti1"), int(rs.integer(u"daxiao1")), rs.text(u"ziti2"),
             int(rs.integer(u"daxiao2")), rs.text(u"beizhu") };
}

QString storedTimeText(const QDateTime &time)
{
    // The same text as a new receipt's time, whatever language the workstation runs in.
    return time.toString(NowFormat);
}

ReceiptLayout renewalReceipt(db::Connection &conn, qint64 userid, const RenewalReceipt &r)
{
    const Source src { conn, userid };
    ReceiptLayout sheet = titled(r.header, QStringLiteral("续卡"));
    addHeader(sheet, src, r.header);
    sheet.rule(6, Equals, 35);
    // Row 7 is left blank between the rule and the member lines on rows 8 to 10.
    const Recordset member = addMemberLines(sheet, src, r.member, 8);
    sheet.line(11, QStringLiteral("续卡金额:") + r.amount);
    // yufu is read from the database rather than taken from the caller, so it shows the balance as
    // it stands when the receipt is built.
    sheet.line(12, QStringLiteral("卡上总额(次):") + figure(member, u"yufu"));
    addExpiry(sheet, 13, r.expiry);
    sheet.rule(14, Equals, 35);
    // Footer lines start at row 15 and stop before row 30; the brand stands on row 19.
    sheet.footer(15, 30, 19);
    return sheet;
}

ReceiptLayout rechargeReceipt(db::Connection &conn, qint64 userid, const RechargeReceipt &r)
{
    const Source src { conn, userid };
    ReceiptLayout sheet = titled(r.header, QStringLiteral("充值"));
    addHeader(sheet, src, r.header);
    sheet.rule(6, Equals, 35);
    // The returned member row is not needed here, because the total, cash and credit all come from
    // the caller.
    addMemberLines(sheet, src, r.member, 8);
    sheet.line(11, QStringLiteral("充值现金:") + r.cash);
    sheet.line(12, QStringLiteral("充值金额(次):") + r.credited);
    sheet.line(13, QStringLiteral("卡上总额:") + r.total);
    addExpiry(sheet, 14, r.expiry);
    sheet.rule(15, Equals, 35);
    sheet.footer(16, 30, 20);
    return sheet;
}

ReceiptLayout checkoutReceipt(db::Connection &conn, qint64 userid, const CheckoutReceipt &r)
{
    const Source src { conn, userid };
    ReceiptLayout sheet = titled(r.header, QStringLiteral("消费"));
    addHeader(sheet, src, r.header);
    sheet.rule(6, Equals, 35);
    addHeading(sheet, 7, QStringLiteral("数量(次)"), 11, true);
    // These are the goods lines of this sale, found by the document number and ordered by spmxid.
    Recordset goods = conn.GetRecordset(
        Sql("select b.ming,a.shu,a.jine from hy_spxfmx a,hy_shangpin b where a.spid=b.spid"
            " and a.bianhao=? and a.userid=? order by a.spmxid",
            { r.header.number, userid }));
    // n counts the goods lines, which fill rows 9 to n+8. For example, with n=2 the rule is on row
    // 13, the member lines on 14 to 16, the total on 17, the rule on 21, the footer on 22 to
    // before 34, and the brand on 26.
    int n = 0;
    for (; !goods.atEnd(); goods.next(), ++n) {
        sheet.line(n + 9, goods.text(u"ming"));
        sheet.line(n + 9, figure(goods, u"shu"), 11);
        sheet.line(n + 9, figure(goods, u"jine"), 18);
    }
    // Rows n+9 and n+10 stay blank before the dashed rule.
    sheet.rule(n + 11, QStringLiteral("-"), 32);
    const Recordset member = addMemberLines(sheet, src, r.member, n + 12);
    // A counted card type prints the quantity total; any other prints the amount total.
    sheet.line(n + 15,
               r.counted ? QStringLiteral("消费次数:") + r.totalQuantity
                         : QStringLiteral("消费金额:") + r.totalAmount);
    sheet.line(n + 16, QStringLiteral("卡上余额(次):") + figure(member, u"yufu"));
    sheet.line(n + 17, QStringLiteral("累计消费:") + figure(member, u"xiaofei"));
    sheet.line(n + 18, QStringLiteral("累计积分:") + figure(member, u"jifen"));
    sheet.rule(n + 19, Equals, 36);
    // With n=0 this gives footer rows 20 to before 30, the same end as the fixed kinds; each goods
    // line moves the end down by two rows.
    sheet.footer(n + 20, 2 * (n + 15), n + 24);
    return sheet;
}

ReceiptLayout timedReceipt(db::Connection &conn, qint64 userid, const TimedReceipt &r)
{
    const Source src { conn, userid };
    ReceiptLayout sheet = titled(r.header, QStringLiteral("计时消费"));
    // Here the count stands at column 11 with the amount at column 18; the start ticket puts the
    // count at column 15 and prints no amount.
    addTiming(sheet, src, r, 11, true);
    // addTiming's last rule is on row 10, so row 11 stays blank and the member lines take rows 12
    // to 14.
    const Recordset member = addMemberLines(sheet, src, r.member, 12);
    sheet.line(15, QStringLiteral("消费金额:") + r.amount);
    sheet.line(16, QStringLiteral("卡上余额:") + figure(member, u"yufu"));
    sheet.line(17, QStringLiteral("累计消费:") + figure(member, u"xiaofei"));
    sheet.line(18, QStringLiteral("累计积分:") + figure(member, u"jifen"));
    // No brand line, so brand stays -1 and brandText stays empty.
    sheet.footer(20, 30);
    return sheet;
}

ReceiptLayout timedStartTicket(db::Connection &conn, qint64 userid, const TimedReceipt &r)
{
    const Source src { conn, userid };
    ReceiptLayout sheet = titled(r.header, QStringLiteral("计时消费"));
    addTiming(sheet, src, r, 15, false);
    // The member row is only used for the card number; the ticket prints no balance or totals.
    addMemberLines(sheet, src, r.member, 12);
    sheet.footer(17, 30);
    return sheet;
}

// Reads nothing from the database; only the transaction time is real, taken from the clock.
ReceiptLayout sampleReceipt(const QString &store)
{
    ReceiptLayout sheet;
    sheet.title = store + QStringLiteral("XX单据");
    // A full-width equals sign followed by a blank; the rule repeats it at most 12 times.
    const QString wideEquals = QStringLiteral("＝ ");
    sheet.line(3, QStringLiteral("单据编号:XX-XXXX-XX-XX-XXX"));
    sheet.line(4, QStringLiteral("经手人:XXX"));
    sheet.line(5, QStringLiteral("交易时间:") + platform::now().toString(NowFormat));
    sheet.rule(6, wideEquals, 12);
    addHeading(sheet, 7, QStringLiteral("数量(次)"), 11, true);
    for (int k : { 9, 10 }) {
        sheet.line(k, QStringLiteral("XXXX"));
        sheet.line(k, QStringLiteral("X"), 11);
        sheet.line(k, QStringLiteral("XXX"), 18);
    }
    sheet.rule(12, QStringLiteral("- "), 16);
    // Seven placeholder lines on rows 13 to 19, followed by the closing rule on row 20.
    const char16_t *const lines[]
        = { u"会员卡号:XXXXXX", u"会员姓名:XXX", u"会员类别:XXX", u"XX金额:XXX",
            u"卡上余额:XXX",    u"累计消费:XXX", u"累计积分:XXX" };
    int k = 13;
    for (const char16_t *text : lines)
        sheet.line(k++, QString::fromUtf16(text));
    sheet.rule(20, wideEquals, 12);
    sheet.footer(21, 34, 25);
    return sheet;
}

} // namespace tavelro::members
