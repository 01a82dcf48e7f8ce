#pragma once
// Verifies a member by a code sent to the member's phone. Each code sent takes one message from
// the account's stock; the dialog then asks the service's page to send it, without showing the
// page and without waiting for it. The service records what it sent in wx_yzm, and the code the
// operator types must equal the newest code recorded for the account and the phone. A resend is
// offered 60 seconds after a code went out.
//
//     CYzmDlg dlg(this);
//     dlg.m_strDianhua = memberPhone;
//     if (platform::runDialog(&dlg) != QDialog::Accepted)
//         return; // not verified: post nothing

#include "foundation/ui/dialog.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

namespace tavelro {
class Session;
}

class CYzmDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    static constexpr int CountdownSeconds = 60;
    static constexpr int TickInterval = 1000; // milliseconds
    static inline const QString SendingPath = QStringLiteral("/dx/user/moxian/tiaozhuan.asp");

    explicit CYzmDlg(tavelro::Session &session, QWidget *parent = nullptr);
    ~CYzmDlg() override;

    // Sends the first code and starts the countdown.
    bool OnInitDialog() override;
    // Makes a new code into m_strYzm.
    void MakeYzm();
    // One step of the countdown; the seconds left follow the clock, not the number of ticks.
    void OnTimer();
    // "重新发送": sends a new code once the countdown has ended and the stock allows it.
    void OnResend();
    // "确定": checks the typed code.
    void OnOK();
    // However the dialog ends, the countdown stops and a late answer is no longer shown.
    void done(int result) override;

    // The page that sends a code to a phone for the account.
    static QUrl sendingPage(const QString &code, const QString &phone, const QString &userid);

    bool isCountingDown() const { return m_timer.isActive(); }

    tavelro::Session &m_session;
    QString m_strDianhua; // the member's phone, set by the caller
    QString m_strYzm; // the code sent last
    int m_nSecond = 0; // seconds left of the countdown
    QString m_strInput; // the code typed

    QLabel *m_stcTishi = nullptr;
    QLabel *m_stcYzm = nullptr;
    QLineEdit *m_editYzm = nullptr;
    QPushButton *m_btnResend = nullptr;
    QPushButton *m_btnOk = nullptr;

signals:
    // The service answered a request to send a code (ok false: it could not be reached or
    // refused); tests wait for it instead of for the clock.
    void sendingFinished(bool ok);

private:
    // Whether the stock holds a message for a code, taking it for a first code; a refusal is
    // shown.
    enum class StockUse { Take, Check };
    bool stockAllows(StockUse use);
    void requestCode();
    void onSendingFinished(QNetworkReply *reply);
    void startCountdown();
    void endCountdown();
    void showSeconds();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    QDateTime m_sentAt;
};
