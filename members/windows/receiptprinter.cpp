#include "receiptprinter.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/desktop/printer.h"
#include "foundation/ui/guard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace tavelro::members {

namespace {

    constexpr qreal Unlimited = std::numeric_limits<qreal>::max();
    constexpr qreal NoWrap = 1e6; // a line width that nothing reaches

    QFont receiptFont(const QString &face, int tenths)
    {
        QFont font(face);
        if (tenths > 0)
            font.setPointSizeF(tenths / 10.0);
        return font;
    }

    // A text broken into lines no wider than the paper: between words, or inside a word that is
    // longer than a line (a web address, a long number). A labelled value ("交易时间:" + the
    // time) that needs more than one line starts its value on a line of its own.
    class Paragraph
    {
    public:
        enum Breaks { Words, AfterLabel };

        Paragraph(const QString &text, const QFont &font, const QPaintDevice *device, qreal width,
                  Qt::Alignment alignment, Breaks breaks = Words)
            : m_layout(withLineBreaks(text), font, device)
        {
            QTextOption option(alignment);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            m_layout.setTextOption(option);
            m_layout.beginLayout();
            const QString &laidOut = m_layout.text();
            const qsizetype label = breaks == AfterLabel ? labelLength(laidOut) : 0;
            for (QTextLine line = m_layout.createLine(); line.isValid();
                 line = m_layout.createLine()) {
                line.setLineWidth(width);
                if (line.lineNumber() == 0 && label > 0 && line.textLength() < laidOut.size()) {
                    line.setNumColumns(int(label));
                    if (line.naturalTextWidth() > width)
                        line.setLineWidth(width);
                }
            }
            m_layout.endLayout();
        }

        int lineCount() const { return m_layout.lineCount(); }
        QTextLine line(int i) const { return m_layout.lineAt(i); }
        // Draws line i with its baseline at the given height.
        void drawLine(QPainter &painter, int i, qreal baseline) const
        {
            const QTextLine l = line(i);
            l.draw(&painter, QPointF(0, baseline - l.ascent() - l.y()));
        }

    private:
        // Up to and with the first colon, when a value follows it.
        static qsizetype labelLength(const QString &text)
        {
            for (qsizetype i = 0; i + 1 < text.size(); ++i)
                if (text[i] == u':' || text[i] == u'：')
                    return i + 1;
            return 0;
        }

        static QString withLineBreaks(QString text)
        {
            text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
            text.replace(u'\n', QChar::LineSeparator);
            return text;
        }

        QTextLayout m_layout;
    };

    // The texts of each row, left to right.
    using Rows = std::map<int, std::vector<const ReceiptItem *>>;

    Rows rowsOf(const ReceiptLayout &sheet)
    {
        Rows rows;
        for (const ReceiptItem &item : sheet.items)
            rows[item.k].push_back(&item);
        for (auto &[k, row] : rows)
            std::stable_sort(row.begin(), row.end(), [](const ReceiptItem *a, const ReceiptItem *b) {
                return a->column < b->column;
            });
        return rows;
    }

    // Lays a receipt out on the printable area of the printer's paper, in the printer's device
    // units: the fonts are in points and the width is the paper's, so a receipt keeps its shape
    // from a 48 mm roll at 203 dpi to an office printer's A4 page at 1200 dpi.
    class ReceiptPainter
    {
    public:
        ReceiptPainter(QPrinter &printer, const ReceiptSettings &settings)
            : m_printer(printer)
            , m_title(receiptFont(settings.titleFace, settings.titleSize))
            , m_body(receiptFont(settings.bodyFace, settings.bodySize))
            , m_width(printer.width())
            , m_height(printer.height())
            , m_footer(settings.footer)
        {
            // A row is as high as a line that mixes Chinese and Latin letters: the Chinese come
            // from a fallback face when the chosen one lacks them, and it may stand taller.
            const Paragraph sample(QStringLiteral("单据编号:Xg0"), m_body, &printer, NoWrap,
                                   Qt::AlignLeft);
            m_pitch = std::max<qreal>(1, sample.line(0).height());
            m_ascent = sample.line(0).ascent();
        }

        // False when the printer would not start the job.
        bool paint(const ReceiptLayout &sheet)
        {
            m_printer.setDocName(QStringLiteral("MyMenu printing"));
            if (!m_painter.begin(&m_printer))
                return false;
            const Rows rows = rowsOf(sheet);
            m_columns = columnsOf(rows);
            const Paragraph title(sheet.title, m_title, &m_printer, m_width, Qt::AlignHCenter);
            for (int i = 0; i < title.lineCount(); ++i) {
                title.drawLine(m_painter, i, m_y + title.line(i).ascent());
                m_y += title.line(i).height();
            }
            // The header starts on row 3, or below a title that needs more room.
            m_y = std::max(3 * m_pitch, m_y + m_pitch / 2);
            m_row = 3;

            for (const auto &[k, row] : rows) {
                moveTo(k);
                if (row.size() == 1 && row.front()->column == 0)
                    paintText(row.front()->repeat > 0 ? ruleText(*row.front())
                                                      : row.front()->text);
                else
                    paintColumns(row);
                m_row = k + 1;
            }

            moveTo(sheet.footerTop);
            const qreal footer
                = paintText(m_footer, (sheet.footerEnd - sheet.footerTop) * m_pitch,
                            Paragraph::Words);
            if (sheet.brand >= 0) {
                // On its own row when the footer leaves it free, else right below the footer.
                m_y += std::max<qreal>(0, (sheet.brand - sheet.footerTop) * m_pitch - footer);
                paintText(sheet.brandText);
            }
            return m_painter.end();
        }

    private:
        void moveTo(int k)
        {
            m_y += (k - m_row) * m_pitch;
            m_row = k;
        }

        // Starts a new page, at row 3, when a line of this height does not fit below the last.
        void makeRoom(qreal height)
        {
            if (m_y + height <= m_height || m_y <= 3 * m_pitch)
                return;
            m_printer.newPage();
            m_y = 3 * m_pitch;
        }

        // A body text wrapped across the width, its lines on rows of their own, as far as they
        // fit in the limit; returns the height it took.
        qreal paintText(const QString &text, qreal limit = Unlimited,
                        Paragraph::Breaks breaks = Paragraph::AfterLabel)
        {
            const Paragraph paragraph(text, m_body, &m_printer, m_width, Qt::AlignLeft, breaks);
            qreal used = 0;
            for (int i = 0; i < paragraph.lineCount(); ++i) {
                const qreal height = std::max(m_pitch, paragraph.line(i).height());
                if (used + height > limit + 0.5)
                    break;
                makeRoom(height);
                paragraph.drawLine(m_painter, i, m_y + m_ascent);
                m_y += height;
                used += height;
            }
            return used;
        }

        // Texts side by side in their columns; each stops short of the next column.
        void paintColumns(const std::vector<const ReceiptItem *> &row)
        {
            makeRoom(m_pitch);
            const QFontMetricsF metrics(m_body, &m_printer);
            for (size_t i = 0; i < row.size(); ++i) {
                const qreal x = m_columns[row[i]->column];
                const qreal end = i + 1 < row.size()
                    ? m_columns[row[i + 1]->column] - metrics.horizontalAdvance(u' ')
                    : m_width;
                const QString text = metrics.elidedText(row[i]->text, Qt::ElideRight, end - x);
                const Paragraph cell(text, m_body, &m_printer, NoWrap, Qt::AlignLeft);
                m_painter.save();
                m_painter.translate(x, 0);
                cell.drawLine(m_painter, 0, m_y + m_ascent);
                m_painter.restore();
            }
            m_y += m_pitch;
        }

        // As many repeats as the width holds, at most the rule's own count.
        QString ruleText(const ReceiptItem &item) const
        {
            const QFontMetricsF metrics(m_body, &m_printer);
            for (int n = item.repeat; n > 1; --n) {
                const QString text = item.text.repeated(n).trimmed();
                if (metrics.horizontalAdvance(text) <= m_width)
                    return text;
            }
            return item.text.trimmed();
        }

        // Where each column starts: a multiple of the body font's average character, or of a
        // wider unit where a column's text (a heading's word) would reach the next column. On
        // paper too narrow for that, the columns move left from the right edge as far as their
        // widest texts need, and the first column's texts (names) are cut short.
        std::map<int, qreal> columnsOf(const Rows &rows) const
        {
            const QFontMetricsF metrics(m_body, &m_printer);
            const qreal gap = metrics.horizontalAdvance(u' ');
            qreal cell = metrics.averageCharWidth();
            std::map<int, qreal> widest;
            for (const auto &[k, row] : rows) {
                for (size_t i = 0; i < row.size(); ++i) {
                    if (row[i]->column == 0)
                        continue;
                    const qreal width = metrics.horizontalAdvance(row[i]->text);
                    widest[row[i]->column] = std::max(widest[row[i]->column], width);
                    if (i + 1 < row.size())
                        cell = std::max(cell,
                                        (width + gap) / (row[i + 1]->column - row[i]->column));
                }
            }
            std::map<int, qreal> x;
            qreal end = m_width;
            for (auto it = widest.rbegin(); it != widest.rend(); ++it) {
                x[it->first] = std::max<qreal>(0, std::min(it->first * cell, end - it->second));
                end = x[it->first] - gap;
            }
            x[0] = 0;
            return x;
        }

        QPrinter &m_printer;
        QPainter m_painter;
        QFont m_title;
        QFont m_body;
        qreal m_width;
        qreal m_height;
        QString m_footer;
        qreal m_pitch = 1; // a row
        qreal m_ascent = 0; // from a row's top to its baseline
        std::map<int, qreal> m_columns; // where each column starts
        qreal m_y = 0; // top of the next row on the page
        int m_row = 0; // the row that starts at m_y
    };

    // The frame every kind shares: the printer, the settings, then the kind's layout. Without a
    // printer, or one that will not take the job, the operator is told, so that nobody waits
    // for a slip that will not come; a database error on the way is shown and nothing is
    // printed.
    bool printReceipt(db::Connection &conn, qint64 userid, QWidget *parent, const QString &what,
                      const std::function<ReceiptLayout()> &layout)
    {
        const std::unique_ptr<QPrinter> printer = platform::makePrinter();
        bool printed = false;
        if (printer
            && !ui::guarded(parent, [&] {
                   const ReceiptSettings settings = readReceiptSettings(conn, userid);
                   const ReceiptLayout sheet = layout();
                   printed = ReceiptPainter(*printer, settings).paint(sheet);
               }))
            return false;
        if (!printed)
            platform::msg::info(noPrinterText(what), parent);
        return printed;
    }

    const QString Slip = QStringLiteral("小票");

} // namespace

QString noPrinterText(const QString &what)
{
    return QStringLiteral("没有可用的打印机,无法打印%1!").arg(what);
}

bool printRenewalReceipt(db::Connection &conn, qint64 userid, const RenewalReceipt &r,
                         QWidget *parent)
{
    return printReceipt(conn, userid, parent, Slip,
                        [&] { return renewalReceipt(conn, userid, r); });
}

bool printRechargeReceipt(db::Connection &conn, qint64 userid, const RechargeReceipt &r,
                          QWidget *parent)
{
    return printReceipt(conn, userid, parent, Slip,
                        [&] { return rechargeReceipt(conn, userid, r); });
}

bool printCheckoutReceipt(db::Connection &conn, qint64 userid, const CheckoutReceipt &r,
                          QWidget *parent)
{
    return printReceipt(conn, userid, parent, Slip,
                        [&] { return checkoutReceipt(conn, userid, r); });
}

bool printTimedReceipt(db::Connection &conn, qint64 userid, const TimedReceipt &r,
                       QWidget *parent)
{
    return printReceipt(conn, userid, parent, Slip, [&] { return timedReceipt(conn, userid, r); });
}

bool printTimedStartTicket(db::Connection &conn, qint64 userid, const TimedReceipt &r,
                           QWidget *parent)
{
    return printReceipt(conn, userid, parent, Slip,
                        [&] { return timedStartTicket(conn, userid, r); });
}

bool printSampleReceipt(db::Connection &conn, qint64 userid, const QString &store,
                        QWidget *parent)
{
    return printReceipt(conn, userid, parent, QStringLiteral("预览"),
                        [&] { return sampleReceipt(store); });
}

} // namespace tavelro::members
