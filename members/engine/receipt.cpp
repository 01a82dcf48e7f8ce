#include "receipt.h"

#include "foundation/ui/guard.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/platform/clock.h"
#include "foundation/platform/paths.h"
#include "foundation/desktop/printer.h"
#include "shell/tavelroapp.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <functional>
#include <vector>

namespace tavelro::members {

using db::Recordset;
using db::Sql;

namespace {

    const QString NowFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString DateFormat = QStringLiteral("yyyy-MM-dd");
    const QString GoodsHeading = QStringLiteral("名称        数量(次)  金额");

    QString rule(QChar c, int n)
    {
        return QString(n, c);
    }

    struct Settings
    {
        QString titleFace;
        int titleSize = 0; // tenths of a point
        QString bodyFace;
        int bodySize = 0;
        QString footer;
    };

    Settings readSettings(db::Connection &conn)
    {
        Recordset rs = conn.GetRecordset(
            Sql("select * from hy_xiaopiao where userid=?", { theApp.userid() }));
        return { rs.text(u"ziti1"), int(rs.integer(u"daxiao1")), rs.text(u"ziti2"),
                 int(rs.integer(u"daxiao2")), rs.text(u"beizhu") };
    }

    // The pitch and the column unit come from the printer's own default font, so a receipt keeps
    // its proportions on every printer whatever fonts the account chose.
    struct Metrics
    {
        int p = 1; // line pitch
        int w = 1; // average character width
        int pageHeight = 0; // of the printable area
    };

    Metrics metricsOf(QPrinter &printer)
    {
        const QFontMetrics fm(QFont(), &printer);
        return { std::max(1, fm.height()), std::max(1, fm.averageCharWidth()), printer.height() };
    }

    struct Item
    {
        int page;
        int k; // line number: y = 2 + k * p
        int column; // in average character widths: x = column * w + 2
        QString text;
    };

    // What one receipt draws, in lines of the layout; painting turns it into device units.
    struct Sheet
    {
        QString title;
        std::vector<Item> items;
        int page = 1;
        int footerTop = 0; // line of the footer's top
        int footerBottom = 0; // the footer ends at y = 2 * (2 + footerBottom * p)
        int brand = -1; // line of the brand, none when negative

        void line(int k, const QString &text, int column = 0)
        {
            items.push_back({ page, k, column, text });
        }
        void footer(int top, int bottom, int brandLine = -1)
        {
            footerTop = top;
            footerBottom = bottom;
            brand = brandLine;
        }
    };

    QString employeeNumber(db::Connection &conn, const QString &ygid)
    {
        Recordset rs = conn.GetRecordset(Sql("select * from hy_yuangong where ygid=? and userid=?",
                                             { ygid.toLongLong(), theApp.userid() }));
        return rs.text(u"bianhao");
    }

    Recordset memberRow(db::Connection &conn, const QString &hyid)
    {
        Recordset rs = conn.GetRecordset(Sql("select * from hy_hy where hyid=? and userid=?",
                                             { hyid.toLongLong(), theApp.userid() }));
        rs.text(u"bianhao"); // no member row fails here, before anything is drawn
        return rs;
    }

    QString figure(const Recordset &member, QStringView column)
    {
        return member.decimal(column).toPlainText();
    }

    void addNumberAndOperator(Sheet &sheet, db::Connection &conn, const ReceiptHeader &header)
    {
        sheet.line(3, QStringLiteral("单据编号:") + header.number);
        sheet.line(4, QStringLiteral("经手人:") + employeeNumber(conn, header.ygid));
    }

    void addHeader(Sheet &sheet, db::Connection &conn, const ReceiptHeader &header)
    {
        addNumberAndOperator(sheet, conn, header);
        const QString time
            = header.stored ? storedTimeText(*header.stored) : platform::now().toString(NowFormat);
        sheet.line(5, QStringLiteral("交易时间:") + time);
    }

    // Card number, holder and type on three lines from `first`; returns the member row.
    Recordset addMemberLines(Sheet &sheet, db::Connection &conn, const ReceiptMember &member,
                             int first)
    {
        Recordset row = memberRow(conn, member.hyid);
        sheet.line(first, QStringLiteral("会员卡号:") + row.text(u"bianhao"));
        sheet.line(first + 1, QStringLiteral("会员姓名:") + member.name);
        sheet.line(first + 2, QStringLiteral("会员类别:") + member.type);
        return row;
    }

    void addExpiry(Sheet &sheet, int k, const std::optional<QDate> &expiry)
    {
        if (expiry)
            sheet.line(k, QStringLiteral("到期时间:") + expiry->toString(DateFormat));
    }

    // Start, end and the goods line of a timing, lines 3 to 10.
    void addTiming(Sheet &sheet, db::Connection &conn, const TimedReceipt &r,
                   const QString &heading, int countColumn, bool withAmount)
    {
        addNumberAndOperator(sheet, conn, r.header);
        const QString format = r.byDay ? DateFormat : NowFormat;
        sheet.line(5, QStringLiteral("开始时间:") + r.start.toString(format));
        sheet.line(6, QStringLiteral("结束时间:") + r.end.toString(format));
        sheet.line(7, rule(u'=', 35));
        sheet.line(8, heading);
        Recordset goods
            = conn.GetRecordset(Sql("select * from hy_shangpin where spid=? and userid=?",
                                    { r.spid.toLongLong(), theApp.userid() }));
        sheet.line(9, goods.text(u"ming"));
        sheet.line(9, QString::number(r.count), countColumn);
        if (withAmount)
            sheet.line(9, r.amount, 18);
        sheet.line(10, rule(u'=', 36));
    }

    QString brandText()
    {
        return QStringLiteral("青禾坊") + QStringLiteral("软件:")
            + platform::makerSiteUrl().toString();
    }

    // Word-wrapped and left-aligned; lines that start below the rectangle are not drawn and the
    // last one is cut at its bottom, as the operators' printers always did.
    void drawFooter(QPainter &painter, const QRect &rect, QString text)
    {
        text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, painter.font(), painter.device());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rect.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        painter.save();
        painter.setClipRect(rect);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (rect.top() + line.y() >= rect.bottom())
                break;
            line.draw(&painter, rect.topLeft());
        }
        painter.restore();
    }

    QFont receiptFont(const QString &face, int tenths)
    {
        QFont font(face);
        if (tenths > 0)
            font.setPointSizeF(tenths / 10.0);
        return font;
    }

    void paint(QPrinter &printer, const Settings &s, const Metrics &m, const Sheet &sheet)
    {
        printer.setDocName(QStringLiteral("MyMenu printing"));
        QPainter painter;
        if (!painter.begin(&printer))
            return;
        painter.setFont(receiptFont(s.titleFace, s.titleSize));
        painter.drawText(QRect(QPoint(2, 0), QPoint(399, 999)), Qt::AlignHCenter | Qt::TextWordWrap,
                         sheet.title);
        painter.setFont(receiptFont(s.bodyFace, s.bodySize));
        const qreal ascent = QFontMetricsF(painter.font(), &printer).ascent();
        const auto at = [&](int k) { return 2 + k * m.p; };
        for (int page = 1; page <= sheet.page; ++page) {
            if (page > 1)
                printer.newPage();
            for (const Item &item : sheet.items)
                if (item.page == page)
                    painter.drawText(QPointF(item.column * m.w + 2, at(item.k) + ascent),
                                     item.text);
        }
        drawFooter(
            painter,
            QRect(QPoint(2, at(sheet.footerTop)), QPoint(399, 2 * at(sheet.footerBottom) - 1)),
            s.footer);
        if (sheet.brand >= 0)
            painter.drawText(QPointF(2, at(sheet.brand) + ascent), brandText());
        painter.end();
    }

    // The frame every kind shares. `fill` reads what the kind needs; any database error on the way
    // is shown and nothing is printed.
    void printReceipt(db::Connection &conn, const QString &title,
                      const std::function<void(Sheet &, const Metrics &)> &fill)
    {
        try {
            const Settings settings = readSettings(conn);
            const std::unique_ptr<QPrinter> printer = platform::makePrinter();
            if (!printer)
                return;
            const Metrics metrics = metricsOf(*printer);
            Sheet sheet;
            sheet.title = title;
            fill(sheet, metrics);
            paint(*printer, settings, metrics, sheet);
        } catch (const db::DbError &error) {
            ui::showDbError(error);
        }
    }

    QString titleOf(const ReceiptHeader &header, const QString &kind)
    {
        return header.store + kind + QStringLiteral("单据");
    }

} // namespace

QString storedTimeText(const QDateTime &time)
{
    // The same text as a new receipt's time, whatever language the workstation runs in.
    return time.toString(NowFormat);
}

void printRenewalReceipt(db::Connection &conn, const RenewalReceipt &r)
{
    printReceipt(conn, titleOf(r.header, QStringLiteral("续卡")),
                 [&](Sheet &sheet, const Metrics &) {
                     addHeader(sheet, conn, r.header);
                     sheet.line(6, rule(u'=', 35));
                     const Recordset member = addMemberLines(sheet, conn, r.member, 8);
                     sheet.line(11, QStringLiteral("续卡金额:") + r.amount);
                     sheet.line(12, QStringLiteral("卡上总额(次):") + figure(member, u"yufu"));
                     addExpiry(sheet, 13, r.expiry);
                     sheet.line(14, rule(u'=', 35));
                     sheet.footer(15, 15, 19);
                 });
}

void printRechargeReceipt(db::Connection &conn, const RechargeReceipt &r)
{
    printReceipt(conn, titleOf(r.header, QStringLiteral("充值")),
                 [&](Sheet &sheet, const Metrics &) {
                     addHeader(sheet, conn, r.header);
                     sheet.line(6, rule(u'=', 35));
                     addMemberLines(sheet, conn, r.member, 8);
                     sheet.line(11, QStringLiteral("充值现金:") + r.cash);
                     sheet.line(12, QStringLiteral("充值金额(次):") + r.credited);
                     sheet.line(13, QStringLiteral("卡上总额:") + r.total);
                     addExpiry(sheet, 14, r.expiry);
                     sheet.line(15, rule(u'=', 35));
                     sheet.footer(16, 15, 20);
                 });
}

void printCheckoutReceipt(db::Connection &conn, const CheckoutReceipt &r)
{
    printReceipt(
        conn, titleOf(r.header, QStringLiteral("消费")), [&](Sheet &sheet, const Metrics &m) {
            addHeader(sheet, conn, r.header);
            sheet.line(6, rule(u'=', 35));
            sheet.line(7, GoodsHeading);
            Recordset goods = conn.GetRecordset(
                Sql("select b.ming,a.shu,a.jine from hy_spxfmx a,hy_shangpin b where a.spid=b.spid"
                    " and a.bianhao=? and a.userid=? order by a.spmxid",
                    { r.header.number, theApp.userid() }));
            const int perPage = m.pageHeight / m.p - 3;
            int i = 0;
            for (; !goods.atEnd(); goods.next(), ++i) {
                if (i - (sheet.page - 1) * perPage + 7 > perPage)
                    ++sheet.page;
                const int k = i - (sheet.page - 1) * perPage + 9;
                sheet.line(k, goods.text(u"ming"));
                sheet.line(k, figure(goods, u"shu"), 11);
                sheet.line(k, figure(goods, u"jine"), 18);
            }
            const int n = i - (sheet.page - 1) * perPage;
            sheet.line(n + 11, rule(u'-', 32));
            const Recordset member = addMemberLines(sheet, conn, r.member, n + 12);
            sheet.line(n + 15,
                       r.counted ? QStringLiteral("消费次数:") + r.totalQuantity
                                 : QStringLiteral("消费金额:") + r.totalAmount);
            sheet.line(n + 16, QStringLiteral("卡上余额(次):") + figure(member, u"yufu"));
            sheet.line(n + 17, QStringLiteral("累计消费:") + figure(member, u"xiaofei"));
            sheet.line(n + 18, QStringLiteral("累计积分:") + figure(member, u"jifen"));
            sheet.line(n + 19, rule(u'=', 36));
            sheet.footer(n + 20, n + 15, n + 24);
        });
}

void printTimedReceipt(db::Connection &conn, const TimedReceipt &r)
{
    printReceipt(
        conn, titleOf(r.header, QStringLiteral("计时消费")), [&](Sheet &sheet, const Metrics &) {
            addTiming(sheet, conn, r, QStringLiteral("名称        小时(天)  金额"), 11, true);
            const Recordset member = addMemberLines(sheet, conn, r.member, 12);
            sheet.line(15, QStringLiteral("消费金额:") + r.amount);
            sheet.line(16, QStringLiteral("卡上余额:") + figure(member, u"yufu"));
            sheet.line(17, QStringLiteral("累计消费:") + figure(member, u"xiaofei"));
            sheet.line(18, QStringLiteral("累计积分:") + figure(member, u"jifen"));
            sheet.footer(20, 15);
        });
}

void printTimedStartTicket(db::Connection &conn, const TimedReceipt &r)
{
    printReceipt(
        conn, titleOf(r.header, QStringLiteral("计时消费")), [&](Sheet &sheet, const Metrics &) {
            addTiming(sheet, conn, r, QStringLiteral("名称            小时(天)"), 15, false);
            addMemberLines(sheet, conn, r.member, 12);
            sheet.footer(17, 15);
        });
}

void printSampleReceipt(db::Connection &conn)
{
    printReceipt(conn, QStringLiteral("XX单据"), [&](Sheet &sheet, const Metrics &) {
        const QString wideRule = QStringLiteral("＝ ＝ ＝ ＝ ＝ ＝ ＝ ＝ ＝ ＝ ＝ ＝");
        sheet.line(3, QStringLiteral("单据编号:XX-XXXX-XX-XX-XXX"));
        sheet.line(4, QStringLiteral("经手人:XXX"));
        sheet.line(5, QStringLiteral("交易时间:") + platform::now().toString(NowFormat));
        sheet.line(6, wideRule);
        sheet.line(7, GoodsHeading);
        for (int k : { 9, 10 }) {
            sheet.line(k, QStringLiteral("XXXX"));
            sheet.line(k, QStringLiteral("X"), 11);
            sheet.line(k, QStringLiteral("XXX"), 18);
        }
        sheet.line(12, QStringLiteral("- - - - - - - - - - - - - - - -"));
        const char16_t *const lines[]
            = { u"会员卡号:XXXXXX", u"会员姓名:XXX", u"会员类别:XXX", u"XX金额:XXX",
                u"卡上余额:XXX",    u"累计消费:XXX", u"累计积分:XXX" };
        int k = 13;
        for (const char16_t *text : lines)
            sheet.line(k++, QString::fromUtf16(text));
        sheet.line(20, wideRule);
        sheet.footer(21, 17, 25);
    });
}

} // namespace tavelro::members
