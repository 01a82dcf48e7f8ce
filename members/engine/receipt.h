#pragma once
// The small receipts of the member operations. Every kind shares one frame: a centred title, the
// document header, the kind's middle block, the account's footer text and, for some kinds, the
// brand line. Fonts, sizes and the footer come from the account's receipt settings.
//
// Receipts go to the printer that platform::makePrinter() gives, without a dialog; without one
// nothing is printed. A missing settings, member or employee row shows the database's error and
// prints nothing at all. The values the dialog shows are printed as given; the member's figures
// are read from the database when printing, so a reprint shows the present ones.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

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

void printRenewalReceipt(db::Connection &conn, const RenewalReceipt &receipt);
void printRechargeReceipt(db::Connection &conn, const RechargeReceipt &receipt);
// One line per goods line of the sale (number header.number); spans pages when it must.
void printCheckoutReceipt(db::Connection &conn, const CheckoutReceipt &receipt);
void printTimedReceipt(db::Connection &conn, const TimedReceipt &receipt);
void printTimedStartTicket(db::Connection &conn, const TimedReceipt &receipt);
// The sample of the receipt settings, with placeholders for every value.
void printSampleReceipt(db::Connection &conn);

// A stored time as a reprint shows it: "yyyy-MM-dd HH:mm:ss", like a new receipt's time.
QString storedTimeText(const QDateTime &time);

} // namespace tavelro::members
