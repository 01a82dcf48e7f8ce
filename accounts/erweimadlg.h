#pragma once
// The QR dialog: shows the code of a service page that binds or unbinds a phone or logs an
// operator in, and waits until the phone that scanned it has confirmed. What the confirmation
// means is the caller's to decide; it reads the confirmed scan row, which stays in place.

#include "qrparts.h"

#include "foundation/db/adoconn.h"

class QLabel;

class CErweimaDlg : public tavelro::accounts::ScanWaitDialog
{
    Q_OBJECT
public:
    static inline const QString BindMode = QStringLiteral("用微信扫描二维码绑定手机");
    static inline const QString UnbindMode = QStringLiteral("用微信扫描二维码解除绑定");
    static inline const QString LoginMode = QStringLiteral("扫描二维码登录");

    explicit CErweimaDlg(QWidget *parent = nullptr);

    // Clears the account's earlier scans, draws the code and starts the poll. A mode other than
    // the three is refused.
    bool OnInitDialog() override;
    // Draws the mode's page into the picture file and shows it; false when it cannot.
    bool MakeQrcode();
    // Esc and the close box.
    void reject() override;

    // The page's address for the mode, as the code carries it.
    QString pageAddress() const;

    // Set by the caller before the dialog runs.
    QString m_strMode;
    QString m_strDianhua;

    QLabel *m_stcMode = nullptr;
    tavelro::accounts::QrPictureFrame *m_picture = nullptr;

protected:
    tavelro::accounts::CodeScan readScan() override;
    QString waitText() const override;

private:
    tavelro::db::CAdoConn m_conn;
};
