#pragma once
// Prints the member receipts (see members/engine/receipt.h) to the printer that
// platform::makePrinter() gives, without a dialog. Without a printer nothing is printed and the
// operator is told so (noPrinterText), whichever receipt it was. A receipt is laid out on the
// printable width of that printer's paper, whatever its resolution: a 58 or 80 mm roll or an
// office printer's page. A missing settings, member or employee row shows the database's error
// and prints nothing at all. Each returns whether the receipt was printed; the messages go over
// `parent`.

#include "members/engine/receipt.h"

class QWidget;

namespace tavelro::members {

// "没有可用的打印机,无法打印小票!"; the sample of the receipt settings names its 预览.
QString noPrinterText(const QString &what);

bool printRenewalReceipt(db::Connection &conn, qint64 userid, const RenewalReceipt &receipt,
                         QWidget *parent = nullptr);
bool printRechargeReceipt(db::Connection &conn, qint64 userid, const RechargeReceipt &receipt,
                          QWidget *parent = nullptr);
bool printCheckoutReceipt(db::Connection &conn, qint64 userid, const CheckoutReceipt &receipt,
                          QWidget *parent = nullptr);
bool printTimedReceipt(db::Connection &conn, qint64 userid, const TimedReceipt &receipt,
                       QWidget *parent = nullptr);
bool printTimedStartTicket(db::Connection &conn, qint64 userid, const TimedReceipt &receipt,
                           QWidget *parent = nullptr);
bool printSampleReceipt(db::Connection &conn, qint64 userid, const QString &store = {},
                        QWidget *parent = nullptr);

} // namespace tavelro::members
