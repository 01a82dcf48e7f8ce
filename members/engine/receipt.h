#pragma once
// The small receipts of the member operations, as data: what each line says and where it
// stands. Every kind shares one frame: a centred title, the document header, the kind's middle
// block, the account's footer text and, for some kinds, the brand line. Fonts, sizes and the
// footer come from the account's receipt settings. The windows print a layout (see
// members/windows/receiptprinter.h).
//
// The values the dialog shows are laid out as given; the member's figures are read from the
// database, so a reprint shows the present ones. A missing settings, member or employee row
// throws the database's error before anything is laid out.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tavelro::db {
class Connection;
}

namespace tavelro::members {

// The document's title and header lines.
struct ReceiptHeader
{
    QString store; // the title starts with the store's name
    QString number; // 单据编号
    QString ygid; // the employee whose number is printed as 经手人
    std::optional<QDateTime> stored; // a reprint: the stored journal time; none = now
};

// The member lines every kind prints; the card number is read by id.
struct ReceiptMember
{
    QString hyid;
    QString name;
    QString type;
};

struct RenewalReceipt
{
    ReceiptHeader header;
    ReceiptMember member;
    QString amount; // 续卡金额 as shown
    std::optional<QDate> expiry; // only for a card type with validity
};

struct RechargeReceipt
{
    ReceiptHeader header;
    ReceiptMember member;
    QString cash; // 充值现金
    QString credited; // 充值金额(次)
    QString total; // 卡上总额, the new balance as shown
    std::optional<QDate> expiry;
};

struct CheckoutReceipt
{
    ReceiptHeader header;
    ReceiptMember member;
    bool counted = false; // a counted card type prints the quantity instead of the amount
    QString totalQuantity;
    QString totalAmount;
};

// A timing: its receipts show start and end instead of the transaction time.
struct TimedReceipt
{
    ReceiptHeader header; // `stored` is not used
    ReceiptMember member;
    QString spid;
    bool byDay = false; // unit 天: dates only; 小时: dates and times
    QDateTime start;
    QDateTime end;
    int count = 0; // hours or days
    QString amount; // 消费金额
};

// The account's receipt settings.
struct ReceiptSettings
{
    QString titleFace;
    int titleSize = 0; // tenths of a point
    QString bodyFace;
    int bodySize = 0;
    QString footer;
};

ReceiptSettings readReceiptSettings(db::Connection &conn, qint64 userid);

// One text of a receipt's body, on row k: the rows are the body font's lines, counted from the
// top of the paper's printable area, and a row whose text wraps pushes the rows after it down.
// Texts on one row stand in columns counted in character cells of the body font (squeezed when
// the paper is too narrow for them). A rule repeats its text as often as the paper's width
// allows, at most `repeat` times.
struct ReceiptItem
{
    int k = 0;
    int column = 0;
    QString text;
    int repeat = 0; // a rule: how many times the text stands at most; 0 for a plain text
};

// What one receipt prints. The windows lay it out on the printable width of the printer's paper
// and begin a new page, at row 3, where the rows reach the paper's end.
struct ReceiptLayout
{
    QString title;
    std::vector<ReceiptItem> items;
    int footerTop = 0; // row of the footer's first line
    int footerEnd = 0; // the footer's lines stop before this row; further lines are left out
    int brand = -1; // row of the brand, or right after the footer's last line; none when negative
    QString brandText;

    void line(int k, const QString &text, int column = 0)
    {
        items.push_back({ k, column, text, 0 });
    }
    // The text repeated, at most `count` times, without a trailing blank.
    void rule(int k, const QString &text, int count) { items.push_back({ k, 0, text, count }); }
    void footer(int top, int end, int brandLine = -1);
};

ReceiptLayout renewalReceipt(db::Connection &conn, qint64 userid, const RenewalReceipt &receipt);
ReceiptLayout rechargeReceipt(db::Connection &conn, qint64 userid, const RechargeReceipt &receipt);
// One row per goods line of the sale (number header.number).
ReceiptLayout checkoutReceipt(db::Connection &conn, qint64 userid, const CheckoutReceipt &receipt);
ReceiptLayout timedReceipt(db::Connection &conn, qint64 userid, const TimedReceipt &receipt);
ReceiptLayout timedStartTicket(db::Connection &conn, qint64 userid, const TimedReceipt &receipt);
// The sample of the receipt settings, with placeholders for every value; its title starts with
// the store's name.
ReceiptLayout sampleReceipt(const QString &store = {});

// A stored time as a reprint shows it: "yyyy-MM-dd HH:mm:ss", like a new receipt's time.
QString storedTimeText(const QDateTime &time);

} // namespace tavelro::members
