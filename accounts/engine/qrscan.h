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
// The code of one showing of the QR dialog, drawn like the account login's. The page of a phone
// binding also carries the phone, so its code takes what room the picture has left, never less
// than ShowingCodeMinLength: the account and the phone the service checks guard that page too.
constexpr int ShowingCodeMinLength = 6;
QString makeShowingCode(QrAction action, const QString &dianhua, qint64 userid);
// The page of the action for the account and the showing's code; bind and unbind carry the phone
// (empty: the phone that scans).
QString qrPageAddress(QrAction action, const QString &dianhua, qint64 userid, const QString &code);

// The scans of one showing of the account's QR code. Each workstation's showing has its own
// code, so a phone confirming one showing logs in or binds at that workstation only, and a
// showing opened elsewhere leaves this one's rows alone.
ScanState pollShowingScan(db::Connection &main, qint64 userid, const QString &code);
// Deletes the showing's rows: a used or abandoned code must never count later.
void withdrawShowingCode(db::Connection &main, qint64 userid, const QString &code);

} // namespace tavelro::accounts
