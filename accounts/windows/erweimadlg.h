#pragma once
// The QR dialog: shows the code of a service page that binds or unbinds a phone or logs an
// operator in, and waits until the phone that scanned it has confirmed. Each showing carries its
// own code, so two workstations of one account wait side by side without seeing or voiding each
// other's scans. What the confirmation means is the caller's to decide; it reads the confirmed
// scan row of the showing's code, which stays in place.

#include "qrpictureframe.h"
#include "qrwait.h"

class QLabel;

namespace tavelro {
class Session;
}

class CErweimaDlg : public tavelro::accounts::ScanWaitDialog
{
    Q_OBJECT
public:
    // What a confirmed scan of the showing does.
    using Mode = tavelro::accounts::QrAction;

    explicit CErweimaDlg(tavelro::Session &session, QWidget *parent = nullptr);

    // The line above the code that tells the operator what the scan does.
    static QString caption(Mode mode);

    // Makes the showing's code, clears any row under it, draws the code and starts the poll; a
    // clearing that fails ends the dialog as cancelled.
    bool OnInitDialog() override;
    // Draws the mode's page into the picture file and shows it; false when it cannot.
    bool MakeQrcode();
    // Esc and the close box.
    void reject() override;
    // Every end but the confirmation withdraws the showing's rows.
    void done(int result) override;

    // The page's address for the mode, as the code carries it.
    QString pageAddress() const;
    // The showing's code, by which the caller finds the confirmed scan row.
    QString code() const { return m_strCode; }

    // Set by the caller before the dialog runs.
    Mode m_mode = Mode::LogIn;
    QString m_strDianhua;

    QLabel *m_stcMode = nullptr;
    tavelro::accounts::QrPictureFrame *m_picture = nullptr;

protected:
    tavelro::accounts::CodeScan readScan() override;
    QString waitText() const override;

private:
    tavelro::Session &m_session;
    QString m_strCode;
};
