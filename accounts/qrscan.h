#pragma once
// The QR codes an operator scans with WeChat on a phone: the address of the service's page each
// code carries, and the rows the service writes into wx_smlog once the phone has scanned
// (torf 0) and confirmed (torf 1). The program only reads those rows and clears them.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

enum class ScanState { Waiting, Scanned, Confirmed };

// The wait for a scan: a poll every 1,500 ms, given up at the 360th poll (nine minutes).
class ScanPoll
{
public:
    static constexpr int IntervalMs = 1500;
    static constexpr int TimeoutPolls = 360;

    // Counts one poll; true when it is the one at which the wait is given up.
    bool countAndTimedOut() { return ++m_polls >= TimeoutPolls; }
    int polls() const { return m_polls; }

private:
    int m_polls = 0;
};

// The account login's code: it is all that ties a confirmed scan to this workstation, so it is
// drawn from the system's secure generator and long enough that nobody can guess it or share it
// by chance with another workstation, yet short enough that the page address fits the picture.
constexpr int LoginCodeLength = 22;
QString makeLoginCode();

// The page that logs this workstation in to the account of the phone that scans it.
QString loginPageAddress(const QString &code);

struct CodeScan
{
    ScanState state = ScanState::Waiting;
    qint64 userid = 0; // the phone's account, once confirmed
};
// The scans of the login code; the account is not known yet, so nothing else restricts them.
CodeScan pollLoginCode(db::Connection &main, const QString &code);
// Deletes the code's rows: a used or abandoned code must never log anyone in later.
void withdrawLoginCode(db::Connection &main, const QString &code);

// What a QR code of the account asks the phone to do.
enum class QrAction { Bind, Unbind, LogIn };
// The page of the action for the account; bind and unbind carry the phone (empty: the phone that
// scans).
QString qrPageAddress(QrAction action, const QString &dianhua, qint64 userid);

// Deletes every scan row of the account, so that only a scan of the code shown next counts.
void clearAccountScans(db::Connection &main, qint64 userid);
// Any row of the account counts as the scan, whatever phone wrote it.
ScanState pollAccountScan(db::Connection &main, qint64 userid);

} // namespace tavelro::accounts
