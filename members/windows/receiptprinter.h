#pragma once
// Prints the member receipts (see members/engine/receipt.h) to the printer that
// platform::makePrinter() gives, without a dialog; without one nothing is printed. A receipt is
// laid out on the printable width of that printer's paper, whatever its resolution: a 58 or
// 80 mm roll or an office printer's page. A missing settings, member or employee row shows the
// database's error and prints nothing at all.

#include "members/engine/receipt.h"

namespace tavelro::members {

void printRenewalReceipt(db::Connection &conn, qint64 userid, const RenewalReceipt &receipt);
void printRechargeReceipt(db::Connection &conn, qint64 userid, const RechargeReceipt &receipt);
void printCheckoutReceipt(db::Connection &conn, qint64 userid, const CheckoutReceipt &receipt);
void printTimedReceipt(db::Connection &conn, qint64 userid, const TimedReceipt &receipt);
void printTimedStartTicket(db::Connection &conn, qint64 userid, const TimedReceipt &receipt);
void printSampleReceipt(db::Connection &conn, qint64 userid, const QString &store = {});

} // namespace tavelro::members
