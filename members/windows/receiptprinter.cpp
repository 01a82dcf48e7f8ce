#include "receiptprinter.h"

#include "foundation/desktop/printer.h"
#include "foundation/ui/guard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <functional>

namespace tavelro::members {

namespace {

    // The pitch and the column unit come from the printer's own default font, so a receipt keeps
    // its proportions on every printer whatever fonts the account chose.
    struct Metrics
    {
        int p = 1; // line pitch
        int w = 1; // average character width
        int pageHeight = 0; // of the printable area

        int linesPerPage() const { return pageHeight / p - 3; }
    };

    Metrics metricsOf(QPrinter &printer)
    {
        const QFontMetrics fm(QFont(), &printer);
        return { std::max(1, fm.height()), std::max(1, fm.averageCharWidth()), printer.height() };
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

    void paint(QPrinter &printer, const ReceiptSettings &s, const Metrics &m,
               const ReceiptLayout &sheet)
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
        for (int page = 1; page <= sheet.pages; ++page) {
            if (page > 1)
                printer.newPage();
            for (const ReceiptItem &item : sheet.items)
                if (item.page == page)
                    painter.drawText(QPointF(item.column * m.w + 2, at(item.k) + ascent),
                                     item.text);
        }
        drawFooter(
            painter,
            QRect(QPoint(2, at(sheet.footerTop)), QPoint(399, 2 * at(sheet.footerBottom) - 1)),
            s.footer);
        if (sheet.brand >= 0)
            painter.drawText(QPointF(2, at(sheet.brand) + ascent), sheet.brandText);
        painter.end();
    }

    // The frame every kind shares: the settings, the printer, then the kind's layout for the
    // printer's page; a database error on the way is shown and nothing is printed.
    void printReceipt(db::Connection &conn, qint64 userid,
                      const std::function<ReceiptLayout(int linesPerPage)> &layout)
    {
        ui::guarded(nullptr, [&] {
            const ReceiptSettings settings = readReceiptSettings(conn, userid);
            const std::unique_ptr<QPrinter> printer = platform::makePrinter();
            if (!printer)
                return;
            const Metrics metrics = metricsOf(*printer);
            paint(*printer, settings, metrics, layout(metrics.linesPerPage()));
        });
    }

} // namespace

void printRenewalReceipt(db::Connection &conn, qint64 userid, const RenewalReceipt &r)
{
    printReceipt(conn, userid, [&](int) { return renewalReceipt(conn, userid, r); });
}

void printRechargeReceipt(db::Connection &conn, qint64 userid, const RechargeReceipt &r)
{
    printReceipt(conn, userid, [&](int) { return rechargeReceipt(conn, userid, r); });
}

void printCheckoutReceipt(db::Connection &conn, qint64 userid, const CheckoutReceipt &r)
{
    printReceipt(conn, userid,
                 [&](int linesPerPage) { return checkoutReceipt(conn, userid, r, linesPerPage); });
}

void printTimedReceipt(db::Connection &conn, qint64 userid, const TimedReceipt &r)
{
    printReceipt(conn, userid, [&](int) { return timedReceipt(conn, userid, r); });
}

void printTimedStartTicket(db::Connection &conn, qint64 userid, const TimedReceipt &r)
{
    printReceipt(conn, userid, [&](int) { return timedStartTicket(conn, userid, r); });
}

void printSampleReceipt(db::Connection &conn, qint64 userid, const QString &store)
{
    printReceipt(conn, userid, [&](int) { return sampleReceipt(store); });
}

} // namespace tavelro::members
